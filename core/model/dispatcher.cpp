// The worker-thread dispatcher: controllers, the dispatcher and the workers' end.
#include "core/model/dispatcher.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <list>
#include <mutex>
#include <new>
#include <shared_mutex>

#include "core/model/broadcast.h"
#include "core/model/model_texts.h"
#include "core/model/model_ui.h"
#include "core/model/model_variables.h"
#include "core/model/undo_pixel.h"
#include "core/model/undo_ring.h"
#include "platform/os/os_sync.h"
#include "plugin_api/names/system_host_names.h"
#include "plugin_api/names/system_ui_names.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/strings.h"

namespace {

Model_Variable g_thread_nb(var_names::COMPUTER_THREAD_NB);
Model_Variable g_thread_id(var_names::COMPUTER_THREAD_ID);
Model_Variable g_timeout(var_names::COMPUTER_TIMEOUT);
Model_Variable g_lock_action(var_names::INTERFACE_LOCK_ACTION);
Model_Variable g_lock_focus(var_names::INTERFACE_LOCK_FOCUS);

Os_Mutex g_exclusion;
// The running job's id table and slot semaphore; NULL between jobs. Both
// outlive every worker of their job.
// Readers hold the table lock shared, so a table is never freed under them.
std::shared_mutex g_table_lock;
std::uint32_t* g_ids = nullptr;
int g_id_nb = 0;
std::atomic<Os_Semaphore*> g_semaphore{nullptr};
// Per thread, not a cache: whether this worker already ended its slot of the
// job.
thread_local bool t_ended = false;

// Set by Fct_Dispatch_Stop: jobs start no more workers.
std::atomic<bool> g_stop{false};

// Controllers started by Fct_Dispatch_Launch, guarded by g_launch_lock.
std::mutex g_launch_lock;
std::list<Os_Thread> g_controllers;

// A process that ends without the host's shutdown (exit() from a library)
// with jobs still running: they are told to stop and waited for a little;
// one still busy then is left to the end of the process rather than waited
// for without end. This runs from an exit handler that the first launch
// registers, not from a destructor of this library: the handlers and the
// destructors run in the reverse order of their registration, so the
// controllers end before whatever they use that existed at that launch (the
// host's variable registry, the plug-ins' state) is destroyed, whereas this
// library's destructors run after those of everything loaded above it.
constexpr unsigned Exit_Join_Ms = 1000;

void Stop_Controllers_At_Exit() {
  g_stop = true;
  std::list<Os_Thread> list;
  {
    std::lock_guard lock(g_launch_lock);
    list.swap(g_controllers);
  }
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(Exit_Join_Ms);
  for (Os_Thread& thread : list) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (thread.Join(static_cast<unsigned>(std::max<long long>(left.count(), 0))) == 0) {
      (void)new Os_Thread(std::move(thread));  // never joined: the process ends under it
    }
  }
}

void Set_Byte(Model_Variable& var, std::uint8_t value) {
  if (auto* p = var.As<std::uint8_t>()) std::atomic_ref<std::uint8_t>(*p).store(value);
}

int Thread_Nb() {
  auto* nb = g_thread_nb.As<std::uint16_t>();
  const int value = nb != nullptr ? std::atomic_ref<std::uint16_t>(*nb).load() : 1;
  return value > 0 ? value : 1;
}

void Publish_Ids(std::uint32_t* table, int count) {
  std::unique_lock lock(g_table_lock);
  g_id_nb = table != nullptr ? count : 0;
  g_ids = table;
  if (auto** var = g_thread_id.As<std::uint32_t*>()) std::atomic_ref<std::uint32_t*>(*var).store(table);
}

unsigned Timeout_Ms(const Dispatch_Job* job) {
  unsigned long long ms;
  if (job->timeout > 0) {
    ms = static_cast<unsigned long long>(job->timeout) * 1000ull;
  } else {
    auto* seconds = g_timeout.As<std::uint32_t>();
    ms = (seconds != nullptr ? *seconds : 30u) * 1250ull;
  }
  return ms >= Os_Infinite ? Os_Infinite - 1 : static_cast<unsigned>(ms);
}

void Memory_Error(int line, const char* var, long long count, long long size) {
  Error_Fct(nullptr, Level_Error, model_texts::Line_Of_Memory_Error_In_Calloc, line, "fct_dispatch", var, count, size);
}

enum class Job_Kind { Gli, Tag, Other };

// Everything a controller takes, given back on every way out.
class Job_Hold {
 public:
  explicit Job_Hold(Dispatch_Job* job) : job_(job) {}
  ~Job_Hold() {
    if (ids_ != nullptr) {
      Publish_Ids(nullptr, 0);
      std::free(ids_);
    }
    if (held_broadcast_) Fct_Update(UPDATE_RELEASE, nullptr, nullptr, nullptr);
    End_Wait();
    std::free(job_->items);
    job_->items = nullptr;
    if (held_exclusion_) g_exclusion.Unlock();
    Set_Byte(g_lock_focus, 0);
    Set_Byte(g_lock_action, 0);
  }
  Job_Hold(const Job_Hold&) = delete;
  Job_Hold& operator=(const Job_Hold&) = delete;

  // The exclusion of one job at a time; an exclusion left by a controller
  // that ended holding it is taken over (and held, so it is given back).
  Os_Wait_Result Take_Exclusion() {
    const Os_Wait_Result r = g_exclusion.Lock_Wait(DISPATCH_EXCLUSION_MS);
    held_exclusion_ = r != Os_Wait_Result::Timeout;
    return r;
  }
  void Show_Wait() {
    End_Wait();
    wait_ui_ = Model_Wait_Begin();
  }
  void End_Wait() {
    Model_Wait_End(wait_ui_);
    wait_ui_ = nullptr;
  }
  void Hold_Broadcast() { held_broadcast_ = Fct_Update(UPDATE_DELAY, nullptr, nullptr, nullptr) == 1; }
  bool Make_Ids() {
    const int nb = Thread_Nb();
    ids_ = static_cast<std::uint32_t*>(std::calloc(static_cast<std::size_t>(nb), sizeof(std::uint32_t)));
    if (ids_ == nullptr) {
      Memory_Error(__LINE__, "(*Computer_Thread_Id)", nb, sizeof(std::uint32_t));
      return false;
    }
    Publish_Ids(ids_, nb);
    return true;
  }
  // The end of a job: ids go, broadcasting is released and told.
  void Release_Early() {
    Publish_Ids(nullptr, 0);
    std::free(ids_);
    ids_ = nullptr;
    if (held_broadcast_) Fct_Update(UPDATE_RELEASE, nullptr, nullptr, nullptr);
    held_broadcast_ = false;
    Fct_Update(UPDATE_DISPATCH_DONE, nullptr, nullptr, nullptr);
  }

 private:
  Dispatch_Job* job_;
  std::uint32_t* ids_ = nullptr;
  bool held_exclusion_ = false;
  bool held_broadcast_ = false;
  Model_Ui* wait_ui_ = nullptr;  // the interface showing the wait cursor, NULL when none is shown
};

void Save_Label_Undo(const Dispatch_Job* job) {
  Undo_Pixel_TAG* payload = Undo_Pixel_Stop_TAG();
  if (payload == nullptr) return;
  char size[32];
  Int_2_Byte(Undo_TAG_Size(payload), size);
  if (Undo_Save_Command(UNDO_KIND_PIXEL_TAG, payload, "%s: %s " STYLE_BLUE "(%s)",
                        job->undo_text_1 != nullptr ? job->undo_text_1 : "",
                        job->undo_text_2 != nullptr ? job->undo_text_2 : "", size) == 0) {
    std::free(payload);
  }
}

unsigned Controller(void* job_pointer, Job_Kind kind, const char* name) {
  auto* job = static_cast<Dispatch_Job*>(job_pointer);
  if (job == nullptr) return 1;
  Job_Hold hold(job);
  switch (hold.Take_Exclusion()) {
    case Os_Wait_Result::Taken: break;
    case Os_Wait_Result::Timeout:
      Error_Fct(nullptr, Level_Error, model_texts::Dispatch_Exclusion_Timeout, name);
      return 1;
    case Os_Wait_Result::Abandoned:
      // The job before ended without its end steps: what it left is not
      // known, so this one does not run either.
      Error_Fct(nullptr, Level_Error, model_texts::Dispatch_Exclusion_Abandoned, name);
      return 1;
  }
  // A job that waited for the exclusion while the program began to end does not start.
  if (g_stop) return 1;
  hold.Show_Wait();
  hold.Hold_Broadcast();
  if (!hold.Make_Ids()) return 1;
  if (kind == Job_Kind::Tag) Undo_Pixel_Start_TAG();
  const int done = Fct_Dispatch(job);
  if (kind == Job_Kind::Tag) {
    if (done == 0) Error_Fct(nullptr, Level_Warning, model_texts::Problem_In_Fct_Dispatch_TAG);
    Save_Label_Undo(job);
  }
  hold.Release_Early();
  if (job->end_callback != nullptr) job->end_callback(job->user_data);
  hold.End_Wait();
  for (int i = 0; i < job->item_nb && job->items != nullptr && kind != Job_Kind::Other; ++i) {
    const Update_Word update =
        kind == Job_Kind::Gli ? UPDATE_DISPLAY_GLI : (UPDATE_DATA_TAG | UPDATE_DISPLAY_TAG);
    Fct_Update(update, nullptr, job->items[i], nullptr);
    Fct_Redraw(DRAW_DB_OPENGL.Nth(1), nullptr, job->items[i], nullptr);
  }
  if (kind == Job_Kind::Other && job->redraw_mask != 0) Fct_Redraw(job->redraw_mask, nullptr, nullptr, nullptr);
  return 1;
}

// Stores `id` in the first free entry of the running job's table.
void Note_Id(Os_Thread_Id id) {
  std::shared_lock lock(g_table_lock);
  std::uint32_t* table = g_ids;
  const int nb = g_id_nb;
  for (int i = 0; table != nullptr && i < nb; ++i) {
    std::uint32_t expected = 0;
    if (std::atomic_ref<std::uint32_t>(table[i]).compare_exchange_strong(expected, id)) return;
  }
}

}  // namespace

void Fct_Dispatch_Init() {}

Os_Mutex& Dispatch_Exclusion() { return g_exclusion; }

void Fct_Dispatch_Cleanup() {
  std::list<Os_Thread> controllers;
  {
    std::lock_guard lock(g_launch_lock);
    controllers.swap(g_controllers);
  }
  for (Os_Thread& thread : controllers) {
    while (thread.Join(Os_Infinite) == 0) {
    }
  }
  g_stop = false;
}

void Fct_Dispatch_Stop() { g_stop = true; }

int Fct_Dispatch_Join(unsigned timeout_ms) {
  std::lock_guard lock(g_launch_lock);
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (auto it = g_controllers.begin(); it != g_controllers.end();) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (it->Join(static_cast<unsigned>(std::max<long long>(left.count(), 0))) == 0) return 0;
    it = g_controllers.erase(it);
  }
  return 1;
}

unsigned Fct_Dispatch_GLI(void* job) { return Controller(job, Job_Kind::Gli, "Fct_Dispatch_GLI"); }
unsigned Fct_Dispatch_TAG(void* job) { return Controller(job, Job_Kind::Tag, "Fct_Dispatch_TAG"); }
unsigned Fct_Dispatch_Other(void* job) { return Controller(job, Job_Kind::Other, "Fct_Dispatch_Other"); }

int Fct_Dispatch_Launch(unsigned (*controller)(void*), Dispatch_Job* job) {
  if (controller == nullptr || job == nullptr) return 0;
  static std::once_flag at_exit;
  std::call_once(at_exit, [] { (void)std::atexit(&Stop_Controllers_At_Exit); });
  std::lock_guard lock(g_launch_lock);
  g_controllers.remove_if([](Os_Thread& t) { return t.Join(0) == 1; });
  Os_Thread thread;
  if (thread.Create([controller, job] { controller(job); }) == 0) {
    Error_Fct(nullptr, Level_Error, model_texts::Unable_To_Start_Thread, thread.Error_Text().c_str());
    std::free(job->items);
    job->items = nullptr;
    Set_Byte(g_lock_focus, 0);
    Set_Byte(g_lock_action, 0);
    return 0;
  }
  thread.Release();
  g_controllers.push_back(std::move(thread));
  return 1;
}

int Fct_Dispatch(Dispatch_Job* job) {
  if (job == nullptr) return 0;
  const unsigned timeout = Timeout_Ms(job);
  const int spacing = std::max(job->spacing, 1);
  const int n = std::max(job->item_nb, 0);
  const int n_threads = std::max(1, std::min(n / spacing, Thread_Nb()));
  if (Flag_Trace >= 2) Error_Fct(nullptr, Level_Trace_1, model_texts::In_Fct_Dispatch_Nb_thread, n_threads);
  if (Flag_Trace >= 1) {
    char stack[32];
    Int_2_Byte(static_cast<long long>(n_threads) * job->stack_size, stack);
    Error_Fct(nullptr, Level_Trace, model_texts::Fct_Dispatch_Stack, stack);
  }
  Os_Semaphore semaphore(n_threads, n_threads);
  auto* threads = new (std::nothrow) Os_Thread[n > 0 ? n : 1];
  if (threads == nullptr) {
    Memory_Error(__LINE__, "hThread", n, sizeof(Os_Thread));
    return 0;
  }
  auto* data = static_cast<Dispatch_Data*>(std::calloc(n > 0 ? n : 1, sizeof(Dispatch_Data)));
  if (data == nullptr) {
    delete[] threads;
    Memory_Error(__LINE__, "data", n, sizeof(Dispatch_Data));
    return 0;
  }
  g_semaphore = &semaphore;
  int started = 0;
  bool stop = false;
  for (int residue = 0; residue < spacing && !stop; ++residue) {
    for (int i = residue; i < n && !stop; i += spacing) {
      data[i] = {job->items != nullptr ? job->items[i] : nullptr, job->shared, job->progress, job->user_data};
      if (g_stop || Model_Progress_Aborted(job->progress)) {
        stop = true;
        break;
      }
      if (semaphore.Wait(timeout) == 0) {
        Error_Fct(nullptr, Level_Error, model_texts::Fct_Dispatch_Semaphore_Timeout);
        stop = true;
        break;
      }
      // A worker that ended meanwhile may have asked to stop.
      if (g_stop || Model_Progress_Aborted(job->progress)) {
        (void)semaphore.Release();
        stop = true;
        break;
      }
      Os_Thread& thread = threads[started];
      Dispatch_Worker_Fct worker = job->worker;
      Dispatch_Data* record = &data[i];
      const int made = worker != nullptr ? thread.Create(
                                               [worker, record] {
                                                 t_ended = false;
                                                 worker(record);
                                                 if (!t_ended) Fct_Dispatch_End();
                                               },
                                               job->stack_size)
                                         : 0;
      if (made == 0) {
        Error_Fct(nullptr, Level_Error, model_texts::Unable_To_Start_Thread,
                  worker != nullptr ? thread.Error_Text().c_str() : "no worker");
        Error_Fct(nullptr, Level_Trace, model_texts::File_Line, "fct_dispatch", __LINE__);
        (void)semaphore.Release();  // no worker will give the slot back
        continue;
      }
      Note_Id(thread.Id());
      thread.Release();
      ++started;
    }
  }
  if (Flag_Trace >= 1) Error_Fct(nullptr, Level_Trace, model_texts::Fct_Dispatch_All_Threads_Have_Started);
  for (int k = 0; k < started; ++k) {
    if (threads[k].Join(timeout) == 0) {
      Error_Fct(nullptr, Level_Error, model_texts::Fct_Dispatch_Thread_Timeout, k);
      // The job's state stays until this worker is done with it.
      while (threads[k].Join(Os_Infinite) == 0) {
      }
    }
  }
  delete[] threads;
  std::free(data);
  if (Flag_Trace >= 1) Error_Fct(nullptr, Level_Trace, model_texts::Fct_Dispatch_All_Threads_Are_Finished);
  g_semaphore = nullptr;
  if (job->progress != nullptr && Model_Progress_Aborted(job->progress)) {
    Error_Fct(nullptr, Level_Warning, model_texts::Operation_Aborted_After_Frames, started);
  }
  Fct_Redraw(DRAW_HIGHLIGHT.Nth(1), nullptr, nullptr, nullptr);
  if (job->progress != nullptr) Model_Progress_End(job->progress);
  Set_Byte(g_lock_focus, 0);
  Model_Progress_Stop();
  return 1;
}

void Fct_Dispatch_End() {
  t_ended = true;
  {
    std::shared_lock lock(g_table_lock);
    const Os_Thread_Id me = Os_Thread_Current_Id();
    for (int i = 0; g_ids != nullptr && i < g_id_nb; ++i) {
      std::uint32_t expected = me;
      if (std::atomic_ref<std::uint32_t>(g_ids[i]).compare_exchange_strong(expected, 0)) break;
    }
  }
  if (Os_Semaphore* semaphore = g_semaphore.load()) (void)semaphore->Release();
}

int Dispatch_Thread_Slot() {
  std::shared_lock lock(g_table_lock);
  const Os_Thread_Id me = Os_Thread_Current_Id();
  for (int i = 0; g_ids != nullptr && i < g_id_nb; ++i) {
    if (std::atomic_ref<std::uint32_t>(g_ids[i]).load() == me) return i;
  }
  return -1;
}

int Dispatch_Thread_Table_Size() {
  std::shared_lock lock(g_table_lock);
  return g_ids != nullptr ? g_id_nb : 0;
}
