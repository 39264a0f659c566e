// The undo mutex: one per process, recursive, outermost lock of the core.
// Waits last `$COMPUTER_TIMEOUT` seconds (30 when not registered); a wait
// that times out reports "Undo Mutex Deadlock" and holds nothing.
#pragma once

#include "platform/os/os_sync.h"

// [any thread] The mutex itself (lives for the whole process).
Os_Mutex& Undo_Mutex();
// [any thread] 1 when the calling thread holds the mutex.
int Undo_Mutex_Held();
// [any thread, the fatal path only] Leaves every hold of the calling thread
// at once; answers how many there were. Undo_Create adds the mutex to the
// locks a thread must not hold while it waits for the GUI thread
// (support/utilcore/held_lock_table.h) with these two; Undo_Cleanup
// removes it.
int Undo_Mutex_Leave_All();

// Holds the undo mutex for a scope when it could be taken.
class Undo_Lock {
 public:
  // [any thread] Waits for the mutex; reports a time-out at level 1.
  Undo_Lock();
  ~Undo_Lock();
  Undo_Lock(const Undo_Lock&) = delete;
  Undo_Lock& operator=(const Undo_Lock&) = delete;

  // [guard's thread] False when the wait timed out: the protected work must not run.
  [[nodiscard]] bool owns() const { return held_; }

 private:
  bool held_ = false;
};
