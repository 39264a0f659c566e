// The core's critical regions: "Critical_Region" (database changes, frame
// caches and every broadcast) and the same machinery for the iterator's
// "Iterator_Critical_Region".
//
// A region is a process-local recursive mutex waited for with a time-out of
// $COMPUTER_TIMEOUT seconds (30 when not registered) times a factor. Each
// thread keeps its own hold count: a wait that times out is reported and the
// entry fails (the caller must not touch what the region protects), and a
// thread never releases a hold it does not have.
//
// Lock order, outermost first: undo mutex, GPU lock, "Critical_Region",
// "Iterator_Critical_Region", per-object mutexes.
//
// One road waits the other way round: the 2D pass holds "Critical_Region"
// while the GPU frames it draws bring their host copies from the device,
// which they do under the GPU lock when first asked for (and so does any
// reader of a GPU frame's voxels inside the region). So a thread that holds
// the GPU lock never waits long for "Critical_Region": the pipeline's steps
// leave the GPU lock before they enter the region, and a thread that needs
// both at once (the crash save) enters the region only when it can at
// once (Enter_Within), else gives the GPU lock back and tries again.
#pragma once

#include <atomic>
#include <mutex>

#include "platform/os/os_sync.h"

class Core_Region {
 public:
  struct Texts {
    const char* mutex_name;  // "Critical_Region"
    const char* deadlock;    // level 1, holder and caller: "... Deadlock (%s /vs/ %s)"
    const char* failed;      // level 1, holder and caller: "... Failed (%s/vs/%s)"
    const char* not_held;    // level 11, caller: "ERROR: called ...(%s) while not in a critical section!"
    unsigned factor_ms;      // milliseconds per second of $COMPUTER_TIMEOUT
  };

  explicit constexpr Core_Region(const Texts& texts) : texts_(texts) {}
  Core_Region(const Core_Region&) = delete;
  Core_Region& operator=(const Core_Region&) = delete;

  // [gui thread, start-up] Opens the region's mutex. Entries before it fail.
  void Create();
  // [gui thread, shutdown] Forgets the mutex; later entries fail.
  void Cleanup();

  // [any thread] Enters (again, for the holder). 1 when entered. 0 when the
  // wait timed out or the region does not exist: reported at level 1 with
  // the holder's and the caller's names; nothing is held.
  [[nodiscard]] int Enter(const char* name);
  // [any thread] Enters when the region can be had within `within_ms` (0:
  // only when it is free now, or the caller holds it already). 0, nothing
  // said and nothing held, otherwise: for a thread that must not wait long
  // for the region (one holding the GPU lock: see the lock order above).
  [[nodiscard]] int Enter_Within(const char* name, unsigned within_ms);
  // [any thread] Leaves once. 0, with a level-11 trace and nothing released,
  // when the calling thread does not hold the region.
  int Leave(const char* name);
  // [any thread] How many times the calling thread holds the region.
  int Depth() const;
  // [any thread, the fatal path only] Leaves every hold of the calling
  // thread at once; answers how many there were.
  int Leave_All();
  // [any thread] Name of the last caller that entered ("---" at first), copied.
  void Holder(char* out, unsigned size) const;

 private:
  unsigned Timeout_Ms() const;
  // Enters within `timeout_ms`; 0, nothing held and nothing said, when not.
  int Take(const char* name, unsigned timeout_ms);

  Texts texts_;
  std::atomic<Os_Mutex*> mutex_{nullptr};   // NULL before Create and after Cleanup
  std::atomic<Os_Mutex*> opened_{nullptr};  // kept, so holds taken before Cleanup still release
  mutable std::mutex holder_mutex_;
  char holder_[64] = "---";
};

// The core region "Critical_Region" (× 1,500 ms).
Core_Region& Access_Region();

// [gui thread] Called once by the host at start-up, before any module loads.
void Access_Create();
// [gui thread] Called once at shutdown, after the modules' Exit.
void Access_Cleanup();
// [any thread] Enters "Critical_Region" under the caller's name (NULL shows
// as "---"). 1 when entered; 0 on time-out, reported, nothing held.
[[nodiscard]] int Access_Init(const char* name);
// [any thread] Leaves once; 0 when the calling thread did not hold it.
int Access_End(const char* name);
// [any thread] The calling thread's hold count of "Critical_Region".
int Access_Depth();
// Access_Create adds "Critical_Region" to the locks a thread must not hold
// while it waits for the GUI thread (support/utilcore/held_lock_table.h),
// so the fatal path leaves it; Access_Cleanup removes it.

// Holds a Core_Region for a scope when it could be entered.
class Region_Guard {
 public:
  // [any thread]
  Region_Guard(Core_Region& region, const char* name) : region_(region), name_(name) {
    held_ = region_.Enter(name_) == 1;
  }
  ~Region_Guard() {
    if (held_) region_.Leave(name_);
  }
  Region_Guard(const Region_Guard&) = delete;
  Region_Guard& operator=(const Region_Guard&) = delete;

  // [guard's thread] False when the region timed out: do not do the work.
  [[nodiscard]] bool owns() const { return held_; }
  explicit operator bool() const { return held_; }

 private:
  Core_Region& region_;
  const char* name_;
  bool held_ = false;
};

// Holds "Critical_Region" for a scope.
class Access_Guard : public Region_Guard {
 public:
  // [any thread]
  explicit Access_Guard(const char* name) : Region_Guard(Access_Region(), name) {}
};
