// Threads on pthreads. The gate and the end of the body are signalled through
// a state record shared by the owner and the thread, so a timed join needs no
// non-portable join call and a detached thread (owner destroyed on the thread
// itself) never touches freed memory.
#include "platform/os/os_thread.h"

#include <pthread.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/os/os_system.h"

struct Os_Thread::State {
  std::mutex m;
  std::condition_variable cv;
  std::function<void()> body;
  pthread_t handle{};
  Os_Thread_Id id = 0;
  bool id_ready = false;
  bool released = false;
  bool done = false;
};

namespace {

void* Thread_Start(void* arg) {
  // The thread keeps its own reference: the owner may be gone before it ends.
  std::unique_ptr<std::shared_ptr<Os_Thread::State>> hold(
      static_cast<std::shared_ptr<Os_Thread::State>*>(arg));
  Os_Thread::State& st = **hold;
  {
    std::unique_lock lock(st.m);
    st.id = Os_Thread_Current_Id();
    st.id_ready = true;
    st.cv.notify_all();
    st.cv.wait(lock, [&] { return st.released; });
  }
  try {
    st.body();
  } catch (...) {
    // Nothing may leave a thread body; the thread just ends.
  }
  {
    std::lock_guard lock(st.m);
    st.body = nullptr;
    st.done = true;
  }
  st.cv.notify_all();
  return nullptr;
}

std::size_t Stack_Size_Round(std::size_t size) {
  std::size_t minimum = PTHREAD_STACK_MIN;
  if (size < minimum) size = minimum;
  long page = sysconf(_SC_PAGESIZE);
  std::size_t p = page > 0 ? static_cast<std::size_t>(page) : 4096;
  if (size % p != 0) {
    if (size > SIZE_MAX - p) return 0;
    size += p - size % p;
  }
  return size;
}

}  // namespace

Os_Thread::Os_Thread() = default;

Os_Thread::~Os_Thread() { Finish(); }

Os_Thread::Os_Thread(Os_Thread&& other) noexcept
    : state_(std::move(other.state_)), error_(std::move(other.error_)) {}

Os_Thread& Os_Thread::operator=(Os_Thread&& other) noexcept {
  if (this != &other) {
    Finish();
    state_ = std::move(other.state_);
    error_ = std::move(other.error_);
  }
  return *this;
}

int Os_Thread::Create(std::function<void()> body, std::size_t stack_size) {
  if (state_) {
    error_ = "thread already created";
    return 0;
  }
  if (!body) {
    error_ = "no thread body";
    return 0;
  }
  auto st = std::make_shared<State>();
  st->body = std::move(body);

  pthread_attr_t attr;
  int rc = pthread_attr_init(&attr);
  if (rc != 0) {
    error_ = Os_Error_Text(rc);
    return 0;
  }
  if (stack_size != 0) {
    std::size_t rounded = Stack_Size_Round(stack_size);
    rc = rounded == 0 ? EINVAL : pthread_attr_setstacksize(&attr, rounded);
  }
  auto* arg = new std::shared_ptr<State>(st);
  if (rc == 0) rc = pthread_create(&st->handle, &attr, Thread_Start, arg);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    delete arg;
    error_ = Os_Error_Text(rc);
    return 0;
  }
  {
    // The id must be known before the creator can release or record it.
    std::unique_lock lock(st->m);
    st->cv.wait(lock, [&] { return st->id_ready; });
  }
  state_ = std::move(st);
  error_.clear();
  return 1;
}

int Os_Thread::Release() {
  if (!state_) return 0;
  // Once released, the body may destroy this owner: touch only the local copy.
  std::shared_ptr<State> st = state_;
  std::lock_guard lock(st->m);
  st->released = true;
  st->cv.notify_all();
  return 1;
}

int Os_Thread::Join(unsigned timeout_ms) {
  if (!state_) return 1;
  if (state_->id == Os_Thread_Current_Id()) return 0;  // would wait for itself
  {
    std::unique_lock lock(state_->m);
    auto ended = [&] { return state_->done; };
    if (timeout_ms == Os_Infinite) {
      state_->cv.wait(lock, ended);
    } else {
      auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
      if (!state_->cv.wait_until(lock, until, ended)) return 0;
    }
  }
  // The body has ended; the join only waits for the last few instructions.
  pthread_join(state_->handle, nullptr);
  state_.reset();
  return 1;
}

Os_Thread_Id Os_Thread::Id() const { return state_ ? state_->id : 0; }

void Os_Thread::Finish() {
  if (!state_) return;
  if (state_->id == Os_Thread_Current_Id()) {
    // A thread cannot wait for itself: it finishes on its own.
    Release();
    pthread_detach(state_->handle);
    state_.reset();
    return;
  }
  Release();
  (void)Join(Os_Infinite);
}

namespace {
// Every lock and unlock asks for the caller's id; on a virtual machine the
// system call costs more than the lock itself, so each thread asks once.
// A forked child's thread has a new id: the handler forgets the one asked.
// Per-thread cache. Key: the thread. Invalidated: in a forked child, by the
// handler below. Test: tests/platform/os/test_thread.cpp
// (Os_Thread.ForkedChildSeesItsOwnId).
thread_local Os_Thread_Id current_id = 0;

void Forget_Current_Id() { current_id = 0; }

const int fork_handler_set = pthread_atfork(nullptr, nullptr, Forget_Current_Id);
}  // namespace

Os_Thread_Id Os_Thread_Current_Id() {
  (void)fork_handler_set;
  if (current_id == 0) current_id = static_cast<Os_Thread_Id>(gettid());
  return current_id;
}

void Os_Sleep(unsigned ms) {
  if (ms == 0) {
    std::this_thread::yield();
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

namespace {
constexpr int Nice_Per_Step = 5;
constexpr int Nice_Weakest = 19;

// The nice level of the process's first thread: what normal means here.
int Nice_Normal() {
  errno = 0;
  const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
  return nice == -1 && errno != 0 ? 0 : nice;
}
}  // namespace

int Os_Thread_Priority_Set(int priority) {
  int nice = Nice_Normal() - priority * Nice_Per_Step;
  if (nice > Nice_Weakest) nice = Nice_Weakest;
  // PRIO_PROCESS with a thread id names that thread alone on Linux.
  errno = 0;
  return setpriority(PRIO_PROCESS, static_cast<id_t>(Os_Thread_Current_Id()), nice) == 0 ? 1 : 0;
}

int Os_Thread_Priority_Get() {
  errno = 0;
  const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(Os_Thread_Current_Id()));
  if (nice == -1 && errno != 0) return Os_Priority_Normal;
  return -((nice - Nice_Normal()) / Nice_Per_Step);
}
