// The 2D tree object's lock, object mutex and user buffers.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/model/broadcast.h"
#include "core/model/data_buffer.h"
#include "core/model/model_texts.h"
#include "core/model/model_variables.h"
#include "core/model/tree_2d.h"
#include "core/model/tree_common.h"
#include "plugin_api/names/system_host_names.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/strings.h"

namespace {

Model_Variable computer_timeout(var_names::COMPUTER_TIMEOUT);
constexpr unsigned kDefaultTimeoutS = 30;

// Seconds are multiplied in 64 bits so that a large setting cannot wrap. The default of 30 gives
// 30,000 ms; a product that reaches Os_Infinite is cut to one below it, so the wait always has an
// end.
unsigned Timeout_Ms() {
  const auto* seconds = computer_timeout.As<std::uint32_t>();
  const std::uint64_t ms = std::uint64_t(seconds != nullptr ? *seconds : kDefaultTimeoutS) * 1000u;
  return ms >= Os_Infinite ? Os_Infinite - 1 : unsigned(ms);
}

const char* Shown(const char* who) { return who != nullptr ? who : "---"; }

// The update is raised once the object mutex is released: "Critical_Region"
// comes before object mutexes in the lock order.
void Raise_User_Update() {
  Fct_Update(UPDATE_MEMORY, Broadcast_Target::None(), Broadcast_Target::None(), nullptr);
}

}  // namespace

// Every answer of 1 must be paired with one Mutex_Close, which Mutex_2D_Guard does at the end of
// its scope. After 0 nothing is held and Mutex_Close must not be called.
int Vorlan_2D::Mutex_Open(const char* who) {
  if (mutex_.Lock(Timeout_Ms()) == 1) return 1;
  Error_Fct(hwnd, Level_Error, model_texts::Class_2D_Mutex_Deadlock_Class, Shown(who), Name_Get());
  return 0;
}

int Vorlan_2D::Mutex_Close(const char* who) {
  if (mutex_.Unlock() == 1) return 1;
  Error_Fct(hwnd, Level_Trace, model_texts::Class_2D_Mutex_Released_While_Not, Shown(who), Name_Get());
  return 0;
}

namespace {
std::atomic<int> g_locked_nb{0};
}  // namespace

int Vorlan_2D::Lock_Lock(const char*) {
  std::uint32_t open = 0;
  // Test and set are one atomic step, so when two threads try together one gets 1 and the other 0,
  // and the node is counted once. The lock does not nest: a second call from the same thread also
  // gets 0.
  if (!lock_.compare_exchange_strong(open, 1, std::memory_order_acq_rel)) return 0;
  g_locked_nb.fetch_add(1, std::memory_order_acq_rel);
  return 1;
}

int Vorlan_2D::Lock_Open(const char*) {
  std::uint32_t locked = 1;
  // The count drops only on a real change from 1 to 0, so opening a node that is already open
  // leaves Locked_Nb unchanged.
  if (!lock_.compare_exchange_strong(locked, 0, std::memory_order_acq_rel)) return 0;
  g_locked_nb.fetch_sub(1, std::memory_order_acq_rel);
  return 1;
}

int Vorlan_2D::Locked_Nb() { return g_locked_nb.load(std::memory_order_acquire); }

void Vorlan_2D::Lock_Forget() {
  // The exchange clears the lock and yields its old value in one step, so the count is lowered
  // only if the node was still locked.
  if (lock_.exchange(0, std::memory_order_acq_rel) != 0) g_locked_nb.fetch_sub(1, std::memory_order_acq_rel);
}

// Static because the buffer table knows its owner only as a void pointer; it is the `this` that
// User_Delete and User_Cleanup pass in. It runs while they hold the object mutex.
void Vorlan_2D::User_Forget(void* owner, std::uint32_t id) {
  auto* node = static_cast<Vorlan_2D*>(owner);
  if (node->User_Forget_Fct != nullptr) node->User_Forget_Fct(node, id);
}

int Vorlan_2D::User_Set(std::uint32_t id, Vorlan_Buffer* buffer) {
  VORLAN_CHECK(this, Vorlan_Family::Object_2D, "Vorlan_2D::User_Set");
  {
    // The inner block ends the guard before Raise_User_Update runs, which keeps the lock order. On
    // failure the function returns from inside the block and no update is raised.
    Mutex_2D_Guard guard(this, "Vorlan_2D::User_Set");
    if (!guard || users_.Set(id, buffer) == 0) return 0;
  }
  Raise_User_Update();
  return 1;
}

Vorlan_Buffer* Vorlan_2D::User_Get(std::uint32_t id) {
  VORLAN_CHECK(this, Vorlan_Family::Object_2D, "Vorlan_2D::User_Get");
  Mutex_2D_Guard guard(this, "Vorlan_2D::User_Get");
  // The mutex covers the lookup only and is released on return. NULL can mean an absent id or a
  // mutex that timed out.
  return guard ? users_.Get(id) : nullptr;
}

int Vorlan_2D::User_Delete(std::uint32_t id) {
  VORLAN_CHECK(this, Vorlan_Family::Object_2D, "Vorlan_2D::User_Delete");
  {
    Mutex_2D_Guard guard(this, "Vorlan_2D::User_Delete");
    // The answer is 0 for a time-out as well as for an absent id, and neither raises an update.
    if (!guard || users_.Delete(id, User_Forget, this) == 0) return 0;
  }
  Raise_User_Update();
  return 1;
}

std::uint64_t Vorlan_2D::User_Cleanup(std::uint16_t level) {
  VORLAN_CHECK(this, Vorlan_Family::Object_2D, "Vorlan_2D::User_Cleanup");
  Mutex_2D_Guard guard(this, "Vorlan_2D::User_Cleanup");
  // A result of 0 does not tell a time-out from a level at which nothing was freed.
  return guard ? users_.Cleanup(level, User_Forget, this) : 0;
}

std::uint64_t Vorlan_2D::User_Memory() {
  VORLAN_CHECK(this, Vorlan_Family::Object_2D, "Vorlan_2D::User_Memory");
  Mutex_2D_Guard guard(this, "Vorlan_2D::User_Memory");
  return guard ? users_.Memory() : 0;
}

void Vorlan_2D::User_Stool(int level, int depth, std::uint32_t id) {
  VORLAN_CHECK(this, Vorlan_Family::Object_2D, "Vorlan_2D::User_Stool");
  Mutex_2D_Guard guard(this, "Vorlan_2D::User_Stool");
  // After a time-out no buffer lines are printed; the only trace is the report from Mutex_Open.
  if (!guard) return;
  char indent[TREE_INDENT_SIZE];
  Tree_Indent(indent, depth);
  users_.Stool(level, indent, id);
}
