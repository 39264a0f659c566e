// Locks built on one standard mutex and condition variable each: the owner's
// thread id and a hold count make them recursive and let a wrong Unlock fail
// cleanly instead of corrupting the lock. Waits run on the steady clock, so a
// change of the wall clock neither shortens nor stretches a time-out.
#include "platform/os/os_sync.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::chrono::steady_clock::time_point Deadline(unsigned timeout_ms) {
  return std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
}

}  // namespace

// The mutexes the calling thread holds, given back as abandoned when the
// thread ends still holding them (a waiter would otherwise wait forever).
// Only the owning thread touches its list.
struct Os_Mutex_Holds {
  std::vector<Os_Mutex*> held;
  Os_Mutex_Holds();
  ~Os_Mutex_Holds();
};

namespace {

// Per thread, not a cache: the mutexes this thread holds.
thread_local Os_Mutex_Holds t_holds;
// The list while it lives. Trivially destroyed, so still readable while the
// thread's other objects are torn down: no mutex is noted once the list is
// gone. Read first on every lock and unlock, it spares them the checked
// access to the list itself, which costs several thread-local look-ups.
thread_local Os_Mutex_Holds* t_holds_alive = nullptr;

Os_Mutex_Holds* Holds() {
  if (Os_Mutex_Holds* holds = t_holds_alive) return holds;
  (void)&t_holds;  // made at the thread's first use; never again once gone
  return t_holds_alive;
}

void Note_Held(Os_Mutex* m) {
  if (Os_Mutex_Holds* holds = Holds()) holds->held.push_back(m);
}

void Note_Released(Os_Mutex* m) {
  Os_Mutex_Holds* holds = t_holds_alive;
  if (holds == nullptr) return;
  auto& v = holds->held;
  v.erase(std::remove(v.begin(), v.end(), m), v.end());
}

}  // namespace

Os_Mutex_Holds::Os_Mutex_Holds() { t_holds_alive = this; }

Os_Mutex_Holds::~Os_Mutex_Holds() {
  t_holds_alive = nullptr;
  for (Os_Mutex* m : held) m->Abandon();
}

void Os_Mutex::Abandon() {
  std::lock_guard lock(m_);
  if (depth_ == 0) return;
  depth_ = 0;
  owner_ = 0;
  abandoned_ = true;
  cv_.notify_one();
}

Os_Mutex::~Os_Mutex() {
  if (Owned_By_Caller()) Note_Released(this);
}

int Os_Mutex::Lock(unsigned timeout_ms) { return Lock_Wait(timeout_ms) == Os_Wait_Result::Timeout ? 0 : 1; }

Os_Wait_Result Os_Mutex::Lock_Wait(unsigned timeout_ms) {
  const Os_Thread_Id me = Os_Thread_Current_Id();
  std::unique_lock lock(m_);
  if (depth_ > 0 && owner_ == me) {
    if (depth_ == UINT_MAX) return Os_Wait_Result::Timeout;
    ++depth_;
    return Os_Wait_Result::Taken;
  }
  auto free = [&] { return depth_ == 0; };
  // A free mutex is taken at once, with no deadline to work out.
  if (free()) timeout_ms = 0;
  // A try (no wait) never sleeps on the condition: a timed wait that has
  // already expired still registers the caller as a waiter, so every Unlock
  // meanwhile wakes it through the kernel. Workers that try the progress
  // strip's lock at every file made the GUI thread's unlocks cost a
  // system call each.
  if (timeout_ms == 0) {
    if (!free()) return Os_Wait_Result::Timeout;
  } else if (timeout_ms == Os_Infinite) {
    cv_.wait(lock, free);
  } else if (!cv_.wait_until(lock, Deadline(timeout_ms), free)) {
    return Os_Wait_Result::Timeout;
  }
  owner_ = me;
  depth_ = 1;
  const bool abandoned = abandoned_;
  abandoned_ = false;
  lock.unlock();
  Note_Held(this);
  return abandoned ? Os_Wait_Result::Abandoned : Os_Wait_Result::Taken;
}

int Os_Mutex::Unlock() {
  const Os_Thread_Id me = Os_Thread_Current_Id();
  std::lock_guard lock(m_);
  if (depth_ == 0 || owner_ != me) return 0;
  if (--depth_ > 0) return 1;
  Note_Released(this);
  owner_ = 0;
  // Signalled under the lock: the next owner may destroy the mutex as soon
  // as it has it, so nothing here may touch it after the unlock.
  cv_.notify_one();
  return 1;
}

int Os_Mutex::Owned_By_Caller() const {
  const Os_Thread_Id me = Os_Thread_Current_Id();
  std::lock_guard lock(m_);
  return depth_ > 0 && owner_ == me ? 1 : 0;
}

Os_Mutex* Os_Mutex_Open_Named(const char* name) {
  if (name == nullptr || name[0] == '\0') return nullptr;
  // Never destroyed: a named mutex may still be used by threads that run
  // while static objects are torn down at exit.
  static std::mutex* table_lock = new std::mutex;
  static auto* table = new std::map<std::string, std::unique_ptr<Os_Mutex>, std::less<>>;
  std::lock_guard lock(*table_lock);
  auto it = table->find(std::string_view(name));
  if (it == table->end()) it = table->emplace(name, std::make_unique<Os_Mutex>()).first;
  return it->second.get();
}

Os_Lock_Guard::Os_Lock_Guard(Os_Mutex* mutex, unsigned timeout_ms) {
  if (mutex != nullptr && mutex->Lock(timeout_ms) == 1) mutex_ = mutex;
}

Os_Lock_Guard::~Os_Lock_Guard() {
  if (mutex_ != nullptr) mutex_->Unlock();
}

Os_Semaphore::Os_Semaphore(int initial, int max) {
  if (max >= 1 && initial >= 0 && initial <= max) {
    count_ = initial;
    max_ = max;
  }
}

int Os_Semaphore::Wait(unsigned timeout_ms) {
  if (!Valid()) return 0;
  std::unique_lock lock(m_);
  auto available = [&] { return count_ > 0; };
  if (timeout_ms == 0) {  // as in Os_Mutex::Lock_Wait: a try never sleeps
    if (!available()) return 0;
  } else if (timeout_ms == Os_Infinite) {
    cv_.wait(lock, available);
  } else if (!cv_.wait_until(lock, Deadline(timeout_ms), available)) {
    return 0;
  }
  --count_;
  return 1;
}

int Os_Semaphore::Release(int n) {
  if (!Valid() || n < 1) return 0;
  std::lock_guard lock(m_);
  if (n > max_ - count_) return 0;
  count_ += n;
  // Under the lock, as in Os_Mutex::Unlock: a woken waiter may destroy the
  // semaphore at once.
  if (n == 1) {
    cv_.notify_one();
  } else {
    cv_.notify_all();
  }
  return 1;
}

int Os_Semaphore::Count() const {
  std::lock_guard lock(m_);
  return count_;
}

void Os_Critical_Section::Enter() { (void)mutex_.Lock(Os_Infinite); }

int Os_Critical_Section::Try_Enter() { return mutex_.Lock(0); }

int Os_Critical_Section::Leave() { return mutex_.Unlock(); }
