// Timed recursive regions with per-thread hold counts.
#include "core/model/critical_region.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/model/model_variables.h"
#include "support/utilcore/held_lock_table.h"
#include "platform/os/os_thread.h"
#include "plugin_api/names/system_host_names.h"
#include "support/utilcore/messages.h"

namespace {

constexpr unsigned kDefaultTimeoutS = 30;

// Hold counts of the calling thread, one per region it has entered.
struct Hold {
  const Core_Region* region;
  int depth;
};
constexpr int kHoldSlots = 8;
// Per thread, not a cache: what this thread holds, counted as it enters and
// leaves.
thread_local Hold holds[kHoldSlots] = {};

int* Hold_Slot(const Core_Region* region, bool create) {
  Hold* free_slot = nullptr;
  for (Hold& h : holds) {
    if (h.region == region) return &h.depth;
    if (h.region == nullptr && free_slot == nullptr) free_slot = &h;
  }
  if (!create || free_slot == nullptr) return nullptr;
  free_slot->region = region;
  free_slot->depth = 0;
  return &free_slot->depth;
}

const char* Shown(const char* name) { return name != nullptr ? name : "---"; }

Model_Variable computer_timeout(var_names::COMPUTER_TIMEOUT);

}  // namespace

void Core_Region::Create() {
  Os_Mutex* mutex = Os_Mutex_Open_Named(texts_.mutex_name);
  opened_.store(mutex, std::memory_order_release);
  mutex_.store(mutex, std::memory_order_release);
}

void Core_Region::Cleanup() { mutex_.store(nullptr, std::memory_order_release); }

unsigned Core_Region::Timeout_Ms() const {
  const auto* seconds = computer_timeout.As<std::uint32_t>();
  const std::uint64_t ms = std::uint64_t(seconds != nullptr ? *seconds : kDefaultTimeoutS) * texts_.factor_ms;
  return ms >= Os_Infinite ? Os_Infinite - 1 : unsigned(ms);
}

int Core_Region::Take(const char* name, unsigned timeout_ms) {
  Os_Mutex* mutex = mutex_.load(std::memory_order_acquire);
  int* depth = Hold_Slot(this, true);
  // A thread that holds the region already owns its mutex: an entry again
  // only counts, and the matching Leave only counts down. Every broadcast
  // of a read line enters again inside the read's own hold.
  if (mutex == nullptr || depth == nullptr || (*depth == 0 && mutex->Lock(timeout_ms) != 1)) return 0;
  ++*depth;
  // Copied, not formatted: every region entry of every read line passes here.
  const char* shown = Shown(name);
  const std::size_t length = strnlen(shown, sizeof holder_ - 1);
  std::lock_guard<std::mutex> lock(holder_mutex_);
  std::memcpy(holder_, shown, length);
  holder_[length] = '\0';
  return 1;
}

int Core_Region::Enter(const char* name) {
  if (Take(name, Timeout_Ms()) == 1) return 1;
  char holder[sizeof holder_];
  Os_Mutex* mutex = mutex_.load(std::memory_order_acquire);
  const int* depth = Hold_Slot(this, false);
  Holder(holder, sizeof holder);
  // A region that does not exist (or a thread holding too many regions)
  // cannot be waited for at all; anything else is a time-out.
  const char* text = mutex == nullptr || depth == nullptr ? texts_.failed : texts_.deadlock;
  Error_Fct(hwnd, Level_Error, text, holder, Shown(name));
  return 0;
}

int Core_Region::Enter_Within(const char* name, unsigned within_ms) { return Take(name, within_ms); }

int Core_Region::Leave(const char* name) {
  int* depth = Hold_Slot(this, false);
  Os_Mutex* mutex = opened_.load(std::memory_order_acquire);
  if (depth == nullptr || *depth <= 0) {
    Error_Fct(hwnd, Level_Trace, texts_.not_held, Shown(name));
    return 0;
  }
  if (--*depth == 0 && mutex != nullptr) mutex->Unlock();
  return 1;
}

int Core_Region::Leave_All() {
  int* depth = Hold_Slot(this, false);
  if (depth == nullptr || *depth <= 0) return 0;
  const int left = *depth;
  *depth = 0;
  if (Os_Mutex* mutex = opened_.load(std::memory_order_acquire)) mutex->Unlock();
  return left;
}

int Core_Region::Depth() const {
  const int* depth = Hold_Slot(this, false);
  return depth != nullptr ? *depth : 0;
}

void Core_Region::Holder(char* out, unsigned size) const {
  if (out == nullptr || size == 0) return;
  std::lock_guard<std::mutex> lock(holder_mutex_);
  std::snprintf(out, size, "%s", holder_);
}

Core_Region& Access_Region() {
  static Core_Region region(Core_Region::Texts{
      "Critical_Region",
      "Critical Region Deadlock (%s /vs/ %s)",
      "Critical Region Failed (%s/vs/%s)",
      "ERROR: called Access_End(%s) while not in a critical section!",
      1500,
  });
  return region;
}

namespace {

int Access_Held() { return Access_Depth() > 0 ? 1 : 0; }
int Access_Leave_All() { return Access_Region().Leave_All(); }

}  // namespace

void Access_Create() {
  Access_Region().Create();
  (void)Held_Lock_Add(Held_Lock{"Critical_Region", Access_Held, Access_Leave_All});
}
void Access_Cleanup() {
  Held_Lock_Remove(Access_Held);
  Access_Region().Cleanup();
}
int Access_Init(const char* name) { return Access_Region().Enter(name); }
int Access_End(const char* name) { return Access_Region().Leave(name); }
int Access_Depth() { return Access_Region().Depth(); }
