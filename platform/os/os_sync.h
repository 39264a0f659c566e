// Locks: recursive timed mutexes (unnamed and named), counting semaphores,
// critical sections, atomic counters and a guard for the timed mutex.
//
// Every wait takes a time-out in milliseconds (Os_Infinite: no limit; 0: a
// single try) and answers 1 when it got what it waited for, 0 otherwise. A
// lock that timed out is not held: a caller that got 0 must not touch what
// the lock protects, and Os_Lock_Guard makes that the easy way to write it.
//
// Named mutexes are process-local: the same name gives the same mutex object
// within the process, but other processes do not share it. Running several
// copies of the program at once therefore no longer serialises them; each has
// its own data, so nothing they share is left unprotected.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "platform/os/os_thread.h"

// How a wait for a mutex ended.
enum class Os_Wait_Result {
  Taken,      // the calling thread holds the mutex
  Abandoned,  // it holds it, but the previous owner ended without giving it back
  Timeout,    // not held
};

// A mutex that its owner may take again; each Lock needs its own Unlock. A
// thread that ends while holding it leaves it abandoned: the next waiter
// gets it, and Lock_Wait tells it so (what it protects may be half done).
class Os_Mutex {
 public:
  Os_Mutex() = default;
  ~Os_Mutex();
  Os_Mutex(const Os_Mutex&) = delete;
  Os_Mutex& operator=(const Os_Mutex&) = delete;

  // [any thread] Waits at most `timeout_ms` for the mutex. 1 when the calling
  // thread now holds it (once more when it held it already), 0 on time-out.
  [[nodiscard]] int Lock(unsigned timeout_ms);
  // [any thread] Lock, telling a mutex taken over from an ended owner apart.
  [[nodiscard]] Os_Wait_Result Lock_Wait(unsigned timeout_ms);
  // [any thread] Gives one hold back. 0 when the calling thread does not
  // hold the mutex (nothing changes), 1 otherwise.
  int Unlock();
  // [any thread] 1 when the calling thread holds the mutex.
  int Owned_By_Caller() const;

 private:
  friend struct Os_Mutex_Holds;
  // [owner's thread, at its end] Gives every hold back, marked abandoned.
  void Abandon();

  mutable std::mutex m_;
  std::condition_variable cv_;
  Os_Thread_Id owner_ = 0;
  unsigned depth_ = 0;
  bool abandoned_ = false;
};

// [any thread] The process's mutex of that name, created on first use; the
// same name always gives the same object. The mutex lives until the process
// ends: nobody frees it. NULL for a NULL or empty name.
Os_Mutex* Os_Mutex_Open_Named(const char* name);

// Holds an Os_Mutex for a scope, when it could be taken in time.
class Os_Lock_Guard {
 public:
  // [any thread] Tries for at most `timeout_ms`; a NULL mutex is never owned.
  Os_Lock_Guard(Os_Mutex* mutex, unsigned timeout_ms);
  Os_Lock_Guard(Os_Mutex& mutex, unsigned timeout_ms) : Os_Lock_Guard(&mutex, timeout_ms) {}
  ~Os_Lock_Guard();
  Os_Lock_Guard(const Os_Lock_Guard&) = delete;
  Os_Lock_Guard& operator=(const Os_Lock_Guard&) = delete;

  // [guard's thread] True when the lock was taken; when false the protected
  // work must not run.
  [[nodiscard]] bool owns() const { return mutex_ != nullptr; }
  // [guard's thread] 1 when owned, 0 when the lock timed out.
  [[nodiscard]] int result() const { return owns() ? 1 : 0; }
  explicit operator bool() const { return owns(); }

 private:
  Os_Mutex* mutex_ = nullptr;  // set only when held
};

// A counting semaphore with a maximum count.
class Os_Semaphore {
 public:
  // A semaphore needs 1 <= max and 0 <= initial <= max; other values give a
  // semaphore whose Wait and Release always answer 0.
  Os_Semaphore(int initial, int max);
  Os_Semaphore(const Os_Semaphore&) = delete;
  Os_Semaphore& operator=(const Os_Semaphore&) = delete;

  // [any thread] 1 when the counts given to the constructor were sound.
  int Valid() const { return max_ > 0; }
  // [any thread] Waits at most `timeout_ms` for a count above 0 and takes one.
  // 1 when taken, 0 on time-out.
  [[nodiscard]] int Wait(unsigned timeout_ms);
  // [any thread] Gives `n` back. 0, with the count unchanged, when n < 1 or
  // the count would pass the maximum; 1 otherwise.
  [[nodiscard]] int Release(int n = 1);
  // [any thread] The count at the moment of the call.
  int Count() const;

 private:
  mutable std::mutex m_;
  std::condition_variable cv_;
  int count_ = 0;
  int max_ = 0;
};

// A recursive lock without time-out, for short sections.
class Os_Critical_Section {
 public:
  Os_Critical_Section() = default;
  Os_Critical_Section(const Os_Critical_Section&) = delete;
  Os_Critical_Section& operator=(const Os_Critical_Section&) = delete;

  // [any thread] Waits as long as needed and enters (again, for the owner).
  void Enter();
  // [any thread] Enters only when free or already owned: 1 entered, 0 not.
  [[nodiscard]] int Try_Enter();
  // [any thread] Leaves once. 0 when the calling thread is not inside.
  int Leave();
  // [any thread] 1 when the calling thread is inside.
  int Owned_By_Caller() const { return mutex_.Owned_By_Caller(); }

 private:
  Os_Mutex mutex_;
};

// Enters a critical section for a scope.
class Os_Critical_Guard {
 public:
  // [any thread]
  explicit Os_Critical_Guard(Os_Critical_Section& section) : section_(section) { section_.Enter(); }
  ~Os_Critical_Guard() { section_.Leave(); }
  Os_Critical_Guard(const Os_Critical_Guard&) = delete;
  Os_Critical_Guard& operator=(const Os_Critical_Guard&) = delete;

 private:
  Os_Critical_Section& section_;
};

// A counter shared by threads without a lock.
class Os_Atomic_Counter {
 public:
  explicit Os_Atomic_Counter(long value = 0) : value_(value) {}
  Os_Atomic_Counter(const Os_Atomic_Counter&) = delete;
  Os_Atomic_Counter& operator=(const Os_Atomic_Counter&) = delete;

  // [any thread] Adds 1 and answers the new value.
  long Increment() { return value_.fetch_add(1) + 1; }
  // [any thread] Subtracts 1 and answers the new value.
  long Decrement() { return value_.fetch_sub(1) - 1; }
  // [any thread] The value at the moment of the call.
  long Value() const { return value_.load(); }
  // [any thread] Replaces the value and answers the previous one.
  long Exchange(long value) { return value_.exchange(value); }

 private:
  std::atomic<long> value_;
};
