#include "vr/modes/common/vr_page_worker.h"

#include <system_error>
#include <utility>

#include "support/utilcore/messages.h"
#include "vr/modes/common/vr_stroke_queue.h"

namespace {

constexpr char Worker_Unable[] = "Unable to start %s\n %s";
constexpr char Worker_Where[] = "file:%s line:%d";

// Every page worker, for the joins at the mode's close. Workers are made
// and destroyed with their pages (static storage), so the list only
// changes at load and unload.
std::mutex& Worker_List_Mutex() {
  static std::mutex m;
  return m;
}
VR_Page_Worker*& Worker_List() {
  static VR_Page_Worker* first = nullptr;
  return first;
}

std::atomic<int> worker_failures{0};

}  // namespace

VR_Page_Worker::VR_Page_Worker(const char* unit) : unit_(unit) {
  const std::lock_guard<std::mutex> lock(Worker_List_Mutex());
  next_ = Worker_List();
  Worker_List() = this;
}

VR_Page_Worker::~VR_Page_Worker() {
  Join();
  const std::lock_guard<std::mutex> lock(Worker_List_Mutex());
  for (VR_Page_Worker** p = &Worker_List(); *p != nullptr; p = &(*p)->next_) {
    if (*p == this) {
      *p = next_;
      break;
    }
  }
}

int VR_Page_Worker::Start(const char* name, std::function<void()> body, int line, void (*finish)()) {
  bool idle = false;
  if (!busy_.compare_exchange_strong(idle, true, std::memory_order_acq_rel)) return 0;
  // The last worker cleared busy as its last act, or its finish has run: it
  // has ended or is about to.
  if (thread_.joinable()) thread_.join();
  ended_.store(false);
  finish_ = finish;
  try {
    if (worker_failures.load() > 0 && worker_failures.fetch_sub(1) > 0)
      throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    thread_ = std::thread([this, work = std::move(body), finishes = finish != nullptr] {
      // The strokes drawn before the press go first (with no edit worker
      // left there is nothing to wait for).
      (void)vr_scene::Stroke_Marks().Wait_Settled();
      work();
      if (finishes) {
        ended_.store(true, std::memory_order_release);
      } else {
        busy_.store(false, std::memory_order_release);
      }
    });
  } catch (const std::system_error& e) {
    finish_ = nullptr;
    busy_.store(false, std::memory_order_release);
    Error_Fct(hwnd, Level_Error, Worker_Unable, name, e.what());
    Error_Fct(hwnd, Level_Trace, Worker_Where, unit_, line);
    return 0;
  }
  return 1;
}

int VR_Page_Worker::Finish() {
  if (finish_ == nullptr || !ended_.load(std::memory_order_acquire)) return 0;
  if (thread_.joinable()) thread_.join();
  void (*finish)() = finish_;
  finish_ = nullptr;
  ended_.store(false);
  finish();
  busy_.store(false, std::memory_order_release);
  return 1;
}

void VR_Page_Worker::Join() {
  if (thread_.joinable()) thread_.join();
  (void)Finish();
}

void VR_Page_Worker::Fail_Starts(int count) { worker_failures.store(count); }

void VR_Page_Workers_Finish() {
  const std::lock_guard<std::mutex> lock(Worker_List_Mutex());
  for (VR_Page_Worker* w = Worker_List(); w != nullptr; w = w->next_) (void)w->Finish();
}

bool VR_Page_Workers_Busy() {
  const std::lock_guard<std::mutex> lock(Worker_List_Mutex());
  for (VR_Page_Worker* w = Worker_List(); w != nullptr; w = w->next_)
    if (w->Busy()) return true;
  return false;
}

void VR_Page_Workers_Join() {
  const std::lock_guard<std::mutex> lock(Worker_List_Mutex());
  for (VR_Page_Worker* w = Worker_List(); w != nullptr; w = w->next_) w->Join();
}
