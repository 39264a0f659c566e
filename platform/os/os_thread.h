// Threads: an owner object per thread, created behind a start gate.
//
// A thread is created held at its gate, so the creator can note its id (the
// dispatcher's id table, a worker's slot) before the body runs; Release()
// opens the gate. The owner always joins: its destructor opens a gate that was
// never opened and waits for the body to end, so no thread outlives the
// object that started it. Thread ids are the kernel's thread ids: 32 bits,
// unique among the live threads of the process, 0 never used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

using Os_Thread_Id = std::uint32_t;

// Time-out value that waits without end (timed joins, locks, semaphores).
inline constexpr unsigned Os_Infinite = 0xFFFFFFFFu;

class Os_Thread {
 public:
  Os_Thread();
  // Opens the gate when still closed, then waits for the body to end. When
  // called on the owned thread itself it cannot wait for itself and lets the
  // thread finish on its own.
  ~Os_Thread();
  Os_Thread(const Os_Thread&) = delete;
  Os_Thread& operator=(const Os_Thread&) = delete;
  Os_Thread(Os_Thread&& other) noexcept;
  // Finishes this owner's own thread first (as the destructor does).
  Os_Thread& operator=(Os_Thread&& other) noexcept;

  // [owner's thread] Starts a thread held at its gate, running `body` once
  // released. `stack_size` in bytes, 0 for the system's default (small values
  // are raised to the system's minimum). 1 on success, when Id() is already
  // known; 0 when the object already owns a thread, `body` is empty or the
  // system refuses (Error_Text() then says why).
  [[nodiscard]] int Create(std::function<void()> body, std::size_t stack_size = 0);

  // [owner's thread] Opens the gate. 1 when a thread is owned (opening an open
  // gate again is harmless), 0 when there is none.
  int Release();

  // [owner's thread] Waits at most `timeout_ms` (Os_Infinite: no limit) for
  // the body to end. 1 when the thread has ended and is joined (also when no
  // thread is owned), 0 on time-out: the thread still runs and stays owned.
  // A thread whose gate is closed never ends, so its join times out; the
  // owned thread joining itself gets 0 at once.
  [[nodiscard]] int Join(unsigned timeout_ms);

  // [any thread] Id of the owned thread, 0 when none.
  Os_Thread_Id Id() const;

  // [owner's thread] Text of the system's reason for the last failed
  // Create(); empty after a success. Owned by the object.
  const std::string& Error_Text() const { return error_; }

  struct State;

 private:
  void Finish();

  std::shared_ptr<State> state_;  // NULL when no thread is owned
  std::string error_;
};

// [any thread] Id of the calling thread (never 0).
Os_Thread_Id Os_Thread_Current_Id();

// Scheduling priorities of a thread, on the scale the workers name them.
inline constexpr int Os_Priority_Normal = 0;
inline constexpr int Os_Priority_Below_Normal = -1;
inline constexpr int Os_Priority_Lowest = -2;

// [any thread] Sets the calling thread's priority against the process's
// (Linux: each step down is five nice levels of that thread alone, from the
// first thread's level, at most 19; a thread may always lower its own).
// 1 done; 0 refused, errno telling why.
int Os_Thread_Priority_Set(int priority);
// [any thread] The calling thread's priority read back on that scale.
int Os_Thread_Priority_Get();

// [any thread] Suspends the calling thread for `ms` milliseconds; 0 only
// gives other threads a turn.
void Os_Sleep(unsigned ms);
