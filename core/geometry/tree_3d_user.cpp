// The 3D node's object mutex and user buffers.
#include <cstdlib>
#include <cstring>

#include "core/geometry/geometry_texts.h"
#include "core/geometry/tree_3d.h"
#include "core/model/broadcast.h"
#include "core/model/data_buffer.h"
#include "core/model/model_variables.h"
#include "core/model/tree_common.h"
#include "plugin_api/names/system_host_names.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/strings.h"

namespace {

constexpr unsigned kDefaultTimeoutS = 30;

Model_Variable g_timeout(var_names::COMPUTER_TIMEOUT);

bool Tracing() { return Flag_Trace > 6; }

unsigned Timeout_Ms() {
  const auto* seconds = g_timeout.As<std::uint32_t>();
  // The product is taken in 64 bits because a large setting would wrap in 32 and give a short
  // wait: 4294968 s is 4294968000 ms, already past the 32-bit range. A null pointer falls back to
  // 30 s, that is 30000 ms.
  const std::uint64_t ms = std::uint64_t(seconds != nullptr ? *seconds : kDefaultTimeoutS) * 1000u;
  // Capped one below Os_Infinite, so that no setting, however large, is passed on as that special
  // value.
  return ms >= Os_Infinite ? Os_Infinite - 1 : unsigned(ms);
}

const char* Shown(const char* operation) { return operation != nullptr ? operation : "---"; }

// Raised once the object mutex is released: "Critical_Region" comes first
// in the lock order.
void Raise_User_Update() {
  Fct_Update(UPDATE_MEMORY, Broadcast_Target::None(), Broadcast_Target::None(), nullptr);
}

}  // namespace

int Vorlan_3D::Mutex_Open(const char* operation) {
  // A wait that ends without the mutex fails the operation: going on as if
  // it were held would lose the exclusion and later release a hold the
  // thread never had.
  if (mutex_.Lock(Timeout_Ms()) == 1) return 1;
  Error_Fct(hwnd, Level_Error, geometry_texts::Class_3D_Mutex_Deadlock_Class, Shown(operation), Name_Get());
  return 0;
}

int Vorlan_3D::Mutex_Close(const char* operation) {
  if (mutex_.Unlock() == 1) return 1;
  Error_Fct(hwnd, Level_Trace, geometry_texts::Class_3D_Mutex_Released_While_Not, Shown(operation), Name_Get());
  return 0;
}

int Vorlan_3D::User_Set(std::uint32_t id, Vorlan_Buffer* buffer) {
  if (Tracing()) Error_Fct(hwnd, Level_Trace_6, geometry_texts::In_Vorlan_3D_User_Set_ID, Title_Get(), Name_Get(), int(id));
  {
    // The inner block ends the guard's life before the update goes out. A mutex not obtained and a
    // refused Set both answer 0, and neither raises an update.
    Mutex_3D_Guard guard(this, "Vorlan_3D::User_Set");
    if (!guard || users_.Set(id, buffer) == 0) return 0;
  }
  Raise_User_Update();
  return 1;
}

// The mutex covers the lookup only: the guard is gone by the time the caller has the pointer, so
// later use of the buffer is not protected by it. Null is also the answer when the mutex was not
// obtained.
Vorlan_Buffer* Vorlan_3D::User_Get(std::uint32_t id) {
  if (Tracing()) Error_Fct(hwnd, Level_Trace_6, geometry_texts::In_Vorlan_3D_User_Get_ID, Title_Get(), Name_Get(), int(id));
  Mutex_3D_Guard guard(this, "Vorlan_3D::User_Get");
  return guard ? users_.Get(id) : nullptr;
}

int Vorlan_3D::User_Delete(std::uint32_t id) {
  if (Tracing()) Error_Fct(hwnd, Level_Trace_6, geometry_texts::In_Vorlan_3D_User_Delete_ID, Title_Get(), Name_Get(), int(id));
  {
    Mutex_3D_Guard guard(this, "Vorlan_3D::User_Delete");
    if (!guard || users_.Delete(id) == 0) return 0;
  }
  Raise_User_Update();
  return 1;
}

// Unlike User_Set and User_Delete, this raises no memory update. A result of 0 can also mean that
// the mutex wait failed, so it does not prove there was nothing to clean up.
std::uint64_t Vorlan_3D::User_Cleanup(std::uint16_t level) {
  if (Tracing()) {
    Error_Fct(hwnd, Level_Trace_6, geometry_texts::In_Vorlan_3D_User_Cleanup_Level, Title_Get(), Name_Get(), int(level));
  }
  Mutex_3D_Guard guard(this, "Vorlan_3D::User_Cleanup");
  return guard ? users_.Cleanup(level) : 0;
}

std::uint64_t Vorlan_3D::User_Memory() {
  Mutex_3D_Guard guard(this, "Vorlan_3D::User_Memory");
  return guard ? users_.Memory() : 0;
}

void Vorlan_3D::User_Stool(int level, int depth, std::uint32_t id) {
  // Held for the whole listing, so calls that take this mutex cannot change the buffers halfway
  // through; without it nothing is listed.
  Mutex_3D_Guard guard(this, "Vorlan_3D::User_Stool");
  if (!guard) return;
  char indent[TREE_INDENT_SIZE];
  Tree_Indent(indent, depth);
  users_.Stool(level, indent, id);
}
