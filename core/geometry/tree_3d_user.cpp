// The 3D node's object mutex and user buffers.
#include <cstdlib>
#include <cstring>

#include "core/geometry/tree_3d.h"
#include "core/model/broadcast.h"
#include "core/model/data_buffer.h"
#include "core/model/model_variables.h"
#include "core/model/tree_common.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/strings.h"

namespace {

constexpr const char* kUnit = "class_3D_user";
constexpr std::uint64_t kUpdateUserBuffer = 0x40000000ull;
constexpr unsigned kDefaultTimeoutS = 30;

Model_Variable g_timeout("$COMPUTER_TIMEOUT");

bool Tracing() { return Flag_Trace > 6; }

unsigned Timeout_Ms() {
  const auto* seconds = g_timeout.As<std::uint32_t>();
  const std::uint64_t ms = std::uint64_t(seconds != nullptr ? *seconds : kDefaultTimeoutS) * 1000u;
  return ms >= Os_Infinite ? Os_Infinite - 1 : unsigned(ms);
}

const char* Shown(const char* operation) { return operation != nullptr ? operation : "---"; }

// Raised once the object mutex is released: "Critical_Region" comes first
// in the lock order.
void Raise_User_Update() {
  Fct_Update(kUpdateUserBuffer, Broadcast_Code(BROADCAST_NONE), Broadcast_Code(BROADCAST_NONE), nullptr);
}

template <class T>
void Erase_At(T* array, int count, int pos) {
  std::memmove(array + pos, array + pos + 1, sizeof(T) * std::size_t(count - pos - 1));
}

}  // namespace

int Vorlan_3D::Mutex_Open(const char* operation) {
  // A wait that ends without the mutex fails the operation: going on as if
  // it were held would lose the exclusion and later release a hold the
  // thread never had.
  if (mutex_.Lock(Timeout_Ms()) == 1) return 1;
  Error_Fct(hwnd, Level_Error, "Class 3D Mutex Deadlock (%s, class:%s)", Shown(operation), Name_Get());
  return 0;
}

int Vorlan_3D::Mutex_Close(const char* operation) {
  if (mutex_.Unlock() == 1) return 1;
  Error_Fct(hwnd, Level_Trace, "ERROR: Class 3D Mutex released while not held (%s, class:%s)", Shown(operation),
            Name_Get());
  return 0;
}

bool Vorlan_3D::Grow_Users(int wanted) {
  void* ids = std::realloc(user_id_, sizeof(std::uint32_t) * std::size_t(wanted));
  if (ids == nullptr) {
    Error_Fct(hwnd, Level_Error, Msg_Memory_Realloc, __LINE__, kUnit, "m_user_id", wanted, 4);
    return false;
  }
  user_id_ = static_cast<std::uint32_t*>(ids);
  void* pts = std::realloc(user_pt_, sizeof(Vorlan_Buffer*) * std::size_t(wanted));
  if (pts == nullptr) {
    Error_Fct(hwnd, Level_Error, Msg_Memory_Realloc, __LINE__, kUnit, "m_user_pt", wanted, 8);
    return false;
  }
  user_pt_ = static_cast<Vorlan_Buffer**>(pts);
  return true;
}

int Vorlan_3D::User_Set(std::uint32_t id, Vorlan_Buffer* buffer) {
  if (Tracing()) Error_Fct(hwnd, 17, "in Vorlan_3D::User_Set(%s:%s, ID=%d)", Title_Get(), Name_Get(), int(id));
  {
    Mutex_3D_Guard guard(this, "Vorlan_3D::User_Set");
    if (!guard) return 0;
    int i = 0;
    while (i < user_nb_ && user_id_[i] != id) ++i;
    if (i == user_nb_) {
      if (!Grow_Users(user_nb_ + 1)) return 0;
      user_id_[i] = id;
      ++user_nb_;
    }
    user_pt_[i] = buffer;
  }
  Raise_User_Update();
  return 1;
}

Vorlan_Buffer* Vorlan_3D::User_Get(std::uint32_t id) {
  if (Tracing()) Error_Fct(hwnd, 17, "in Vorlan_3D::User_Get(%s:%s, ID=%d)", Title_Get(), Name_Get(), int(id));
  Mutex_3D_Guard guard(this, "Vorlan_3D::User_Get");
  if (!guard) return nullptr;
  for (int i = 0; i < user_nb_; ++i) {
    if (user_id_[i] == id) return user_pt_[i];
  }
  return nullptr;
}

int Vorlan_3D::User_Delete(std::uint32_t id) {
  if (Tracing()) Error_Fct(hwnd, 17, "in Vorlan_3D::User_Delete(%s:%s, ID=%d)", Title_Get(), Name_Get(), int(id));
  {
    Mutex_3D_Guard guard(this, "Vorlan_3D::User_Delete");
    if (!guard) return 0;
    int i = 0;
    while (i < user_nb_ && user_id_[i] != id) ++i;
    if (i == user_nb_) return 0;
    delete user_pt_[i];
    Erase_At(user_id_, user_nb_, i);
    Erase_At(user_pt_, user_nb_, i);
    --user_nb_;
  }
  Raise_User_Update();
  return 1;
}

std::uint64_t Vorlan_3D::User_Cleanup(std::uint16_t level) {
  if (Tracing()) {
    Error_Fct(hwnd, 17, "in Vorlan_3D::User_Cleanup(%s:%s, level=%d)", Title_Get(), Name_Get(), int(level));
  }
  Mutex_3D_Guard guard(this, "Vorlan_3D::User_Cleanup");
  if (!guard) return 0;
  std::uint64_t freed = 0;
  int i = 0;
  while (i < user_nb_) {
    Vorlan_Buffer* buffer = user_pt_[i];
    if (buffer == nullptr || (buffer->Class_A_Get() & BUFFER_LOCKED) != 0 || buffer->Class_B_Get() != level) {
      ++i;
      continue;
    }
    freed += buffer->Size_Get();
    delete buffer;
    Erase_At(user_id_, user_nb_, i);
    Erase_At(user_pt_, user_nb_, i);
    --user_nb_;
    if (user_nb_ == 0) {
      std::free(user_id_);
      std::free(user_pt_);
      user_id_ = nullptr;
      user_pt_ = nullptr;
    } else {
      // Shrinking cannot lose entries; a refused shrink keeps the larger block.
      if (void* ids = std::realloc(user_id_, sizeof(std::uint32_t) * std::size_t(user_nb_))) {
        user_id_ = static_cast<std::uint32_t*>(ids);
      }
      if (void* pts = std::realloc(user_pt_, sizeof(Vorlan_Buffer*) * std::size_t(user_nb_))) {
        user_pt_ = static_cast<Vorlan_Buffer**>(pts);
      }
    }
  }
  return freed;
}

std::uint64_t Vorlan_3D::User_Memory() {
  Mutex_3D_Guard guard(this, "Vorlan_3D::User_Memory");
  if (!guard) return 0;
  std::uint64_t total = 0;
  for (int i = 0; i < user_nb_; ++i) {
    if (user_pt_[i] != nullptr) total += user_pt_[i]->Size_Get();
  }
  return total;
}

void Vorlan_3D::User_Stool(int level, int depth, std::uint32_t id) {
  Mutex_3D_Guard guard(this, "Vorlan_3D::User_Stool");
  if (!guard) return;
  char indent[TREE_INDENT_SIZE];
  Tree_Indent(indent, depth);
  for (int i = 0; i < user_nb_; ++i) {
    Vorlan_Buffer* buffer = user_pt_[i];
    if (buffer == nullptr || (id != 0 && user_id_[i] != id)) continue;
    char size[Int_Text_Size];
    Int_2_Byte(buffer->Size_Get(), size);
    Error_Fct(hwnd, level, "%s       buffer [%08X] \"\x01%s\x02\" (priority=%1X) (%s)", indent, user_id_[i],
              buffer->Name_Get(), unsigned(buffer->Class_B_Get()), size);
  }
}
