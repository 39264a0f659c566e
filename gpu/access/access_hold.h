// The GPU lock held for a scope: entered when the hold is made, left on
// every way out of the scope, with one label for both ends. This is the one
// way to take the lock outside the access layer (a configure-time check
// refuses Access_Cuda_Data_Init anywhere else), so no early return can
// leave the device locked.
//
// A step that must let other threads at the device in the middle of its
// work gives the hold up and takes it back: Release() and Retake() for a
// stretch of unlocked work, Pause() for the short pause between the time
// slices of a long launch. The destructor leaves the lock only when the
// hold still has it.
//
// Threads: a hold belongs to the thread that made it; it is neither copied
// nor moved. Holds nest (the lock is recursive): an inner hold of the same
// thread adds a level and leaves only that level.
#pragma once

#include "gpu/access/access_lock.h"

class Access_Cuda_Hold {
 public:
  // [any thread] Waits for the lock and takes it.
  explicit Access_Cuda_Hold(const char* label) : label_(label) { Access_Cuda_Data_Init(label_); }
  // [any thread] Waits at most `within_ms` milliseconds: Held() says whether
  // the lock was taken (the fatal path, which may not wait for ever).
  Access_Cuda_Hold(const char* label, unsigned within_ms)
      : label_(label), held_(Access_Cuda_Data_Init_Within(label, within_ms) == 1) {}
  ~Access_Cuda_Hold() {
    if (held_) Access_Cuda_Data_End(label_);
  }
  Access_Cuda_Hold(const Access_Cuda_Hold&) = delete;
  Access_Cuda_Hold& operator=(const Access_Cuda_Hold&) = delete;

  // [owner] Leaves the lock before the scope ends; nothing when already left.
  void Release() {
    if (!held_) return;
    held_ = false;
    Access_Cuda_Data_End(label_);
  }
  // [owner] Takes the lock again after Release(); nothing when held.
  void Retake() {
    if (held_) return;
    Access_Cuda_Data_Init(label_);
    held_ = true;
  }
  // [owner] Retake() that waits at most `within_ms` milliseconds: Held()
  // says whether the lock was taken (the fatal path, which may not wait
  // for ever). True at once when held.
  bool Retake_Within(unsigned within_ms) {
    if (!held_) held_ = Access_Cuda_Data_Init_Within(label_, within_ms) == 1;
    return held_;
  }
  // [owner, holding] Lets other threads at the device for `ms` milliseconds
  // between two phases or time slices, under the phase's label, and takes
  // the lock back; no sleep when no thread waits for the lock.
  void Pause(const char* phase, int ms = 1);
  // [owner, holding] Pause with the caller's wait in place of the sleep (the
  // time slices' pause, which a test may replace).
  template <class Wait>
  void Pause_With(const char* phase, Wait&& wait) {
    if (!held_) return;
    Access_Cuda_Loop_End(phase);
    wait();
    Access_Cuda_Loop_Init(phase);
  }
  // [owner]
  bool Held() const { return held_; }
  const char* Label() const { return label_; }

 private:
  const char* label_;
  bool held_ = true;
};
