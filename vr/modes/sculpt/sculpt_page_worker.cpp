#include "vr/modes/sculpt/sculpt_page_worker.h"

#include <algorithm>
#include <mutex>
#include <system_error>
#include <vector>

#include "support/utilcore/messages.h"

namespace sculpt {

namespace {

// Every page's worker, for the finish each frame and the join at the
// mode's close; the lock covers only the list.
struct Page_Worker_List {
  std::mutex mutex;
  std::vector<Page_Worker*> all;
};

Page_Worker_List& Page_Workers() {
  static Page_Worker_List list;
  return list;
}

std::vector<Page_Worker*> Page_Workers_Copy() {
  Page_Worker_List& list = Page_Workers();
  const std::lock_guard lock(list.mutex);
  return list.all;
}

}  // namespace

Page_Worker::Page_Worker(const char* name, const char* unit) : name_(name), unit_(unit) {
  Page_Worker_List& list = Page_Workers();
  const std::lock_guard lock(list.mutex);
  list.all.push_back(this);
}

Page_Worker::~Page_Worker() {
  if (thread_.joinable()) thread_.join();
  Page_Worker_List& list = Page_Workers();
  const std::lock_guard lock(list.mutex);
  list.all.erase(std::remove(list.all.begin(), list.all.end(), this), list.all.end());
}

int Page_Worker::Start(void (*body)(), void (*finish)(), int line) {
  if (busy_.exchange(true)) return 0;
  if (thread_.joinable()) thread_.join();  // ended and finished
  ended_.store(false);
  finish_ = finish;
  try {
    thread_ = std::thread([this, body] {
      if (body != nullptr) body();
      ended_.store(true);
    });
  } catch (const std::system_error& e) {
    Error_Fct(hwnd, Level_Error, "Unable to start %s\n %s", name_, e.what());
    Error_Fct(hwnd, Level_Trace, "file:%s line:%d", unit_, line);
    finish_ = nullptr;
    busy_.store(false);
    return -1;
  }
  return 1;
}

int Page_Worker::Finish() {
  if (!busy_.load() || !ended_.load()) return 0;
  if (thread_.joinable()) thread_.join();
  void (*finish)() = finish_;
  finish_ = nullptr;
  if (finish != nullptr) finish();
  busy_.store(false);
  return 1;
}

void Page_Worker::Join() {
  if (thread_.joinable()) thread_.join();
  (void)Finish();
}

void Page_Workers_Finish() {
  for (Page_Worker* w : Page_Workers_Copy()) (void)w->Finish();
}

void Page_Workers_Join() {
  for (Page_Worker* w : Page_Workers_Copy()) w->Join();
}

}  // namespace sculpt
