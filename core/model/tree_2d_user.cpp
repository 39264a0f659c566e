// The 2D tree object's lock, object mutex and user buffers.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/model/broadcast.h"
#include "core/model/data_buffer.h"
#include "core/model/model_variables.h"
#include "core/model/tree_2d.h"
#include "core/model/tree_common.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/strings.h"

namespace {

Model_Variable computer_timeout("$COMPUTER_TIMEOUT");
constexpr unsigned kDefaultTimeoutS = 30;

unsigned Timeout_Ms() {
  const auto* seconds = computer_timeout.As<std::uint32_t>();
  const std::uint64_t ms = std::uint64_t(seconds != nullptr ? *seconds : kDefaultTimeoutS) * 1000u;
  return ms >= Os_Infinite ? Os_Infinite - 1 : unsigned(ms);
}

const char* Shown(const char* who) { return who != nullptr ? who : "---"; }

// The update is raised once the object mutex is released: "Critical_Region"
// comes before object mutexes in the lock order.
void Raise_User_Update() {
  Fct_Update(UPDATE_USER_BUFFER, Broadcast_Code(BROADCAST_NONE), Broadcast_Code(BROADCAST_NONE), nullptr);
}

}  // namespace

int Vorlan_2D::Mutex_Open(const char* who) {
  if (mutex_.Lock(Timeout_Ms()) == 1) return 1;
  Error_Fct(hwnd, Level_Error, "Class 2D Mutex Deadlock (%s, class:%s)", Shown(who), Name_Get());
  return 0;
}

int Vorlan_2D::Mutex_Close(const char* who) {
  if (mutex_.Unlock() == 1) return 1;
  Error_Fct(hwnd, Level_Trace, "ERROR: Class 2D Mutex released while not held (%s, class:%s)", Shown(who),
            Name_Get());
  return 0;
}

int Vorlan_2D::Lock_Lock(const char*) {
  std::uint32_t open = 0;
  return lock_.compare_exchange_strong(open, 1, std::memory_order_acq_rel) ? 1 : 0;
}

int Vorlan_2D::Lock_Open(const char*) {
  std::uint32_t locked = 1;
  return lock_.compare_exchange_strong(locked, 0, std::memory_order_acq_rel) ? 1 : 0;
}

int Vorlan_2D::Grow_Users(int wanted) {
  void* ids = std::realloc(user_id_, sizeof(std::uint32_t) * std::size_t(wanted));
  if (ids == nullptr) {
    MEMORY_ERROR_REALLOC("m_user_id", wanted, 1);
    return 0;
  }
  user_id_ = static_cast<std::uint32_t*>(ids);
  void* pts = std::realloc(user_pt_, sizeof(Vorlan_Buffer*) * std::size_t(wanted));
  if (pts == nullptr) {
    MEMORY_ERROR_REALLOC("m_user_pt", wanted, 1);
    return 0;
  }
  user_pt_ = static_cast<Vorlan_Buffer**>(pts);
  return 1;
}

int Vorlan_2D::User_Set(std::uint32_t id, Vorlan_Buffer* buffer) {
  VORLAN_CHECK(this, Vorlan_Family::Object_2D, "Vorlan_2D::User_Set");
  {
    Mutex_2D_Guard guard(this, "Vorlan_2D::User_Set");
    if (!guard) return 0;
    int i = 0;
    while (i < user_nb_ && user_id_[i] != id) ++i;
    if (i == user_nb_) {
      if (Grow_Users(user_nb_ + 1) == 0) return 0;
      user_id_[i] = id;
      ++user_nb_;
    }
    user_pt_[i] = buffer;
  }
  Raise_User_Update();
  return 1;
}

Vorlan_Buffer* Vorlan_2D::User_Get(std::uint32_t id) {
  VORLAN_CHECK(this, Vorlan_Family::Object_2D, "Vorlan_2D::User_Get");
  Mutex_2D_Guard guard(this, "Vorlan_2D::User_Get");
  if (!guard) return nullptr;
  for (int i = 0; i < user_nb_; ++i) {
    if (user_id_[i] == id) return user_pt_[i];
  }
  return nullptr;
}

namespace {

template <class T>
void Erase_At(T* array, int count, int pos) {
  std::memmove(array + pos, array + pos + 1, sizeof(T) * std::size_t(count - pos - 1));
}

}  // namespace

int Vorlan_2D::User_Delete(std::uint32_t id) {
  VORLAN_CHECK(this, Vorlan_Family::Object_2D, "Vorlan_2D::User_Delete");
  {
    Mutex_2D_Guard guard(this, "Vorlan_2D::User_Delete");
    if (!guard) return 0;
    int i = 0;
    while (i < user_nb_ && user_id_[i] != id) ++i;
    if (i == user_nb_) return 0;
    delete user_pt_[i];
    Erase_At(user_id_, user_nb_, i);
    Erase_At(user_pt_, user_nb_, i);
    --user_nb_;
    if (User_Forget_Fct != nullptr) User_Forget_Fct(this, id);
  }
  Raise_User_Update();
  return 1;
}

std::uint64_t Vorlan_2D::User_Cleanup(std::uint16_t level) {
  VORLAN_CHECK(this, Vorlan_Family::Object_2D, "Vorlan_2D::User_Cleanup");
  Mutex_2D_Guard guard(this, "Vorlan_2D::User_Cleanup");
  if (!guard) return 0;
  std::uint64_t freed = 0;
  int i = 0;
  while (i < user_nb_) {
    Vorlan_Buffer* buffer = user_pt_[i];
    const bool locked = buffer != nullptr && (buffer->Class_A_Get() & BUFFER_LOCKED) != 0;
    if (buffer == nullptr || locked || buffer->Class_B_Get() != level) {
      ++i;
      continue;
    }
    const std::uint32_t id = user_id_[i];
    freed += buffer->Size_Get();
    delete buffer;
    Erase_At(user_id_, user_nb_, i);
    Erase_At(user_pt_, user_nb_, i);
    --user_nb_;
    if (User_Forget_Fct != nullptr) User_Forget_Fct(this, id);
  }
  return freed;
}

std::uint64_t Vorlan_2D::User_Memory() {
  VORLAN_CHECK(this, Vorlan_Family::Object_2D, "Vorlan_2D::User_Memory");
  Mutex_2D_Guard guard(this, "Vorlan_2D::User_Memory");
  if (!guard) return 0;
  std::uint64_t total = 0;
  for (int i = 0; i < user_nb_; ++i) {
    if (user_pt_[i] != nullptr) total += user_pt_[i]->Size_Get();
  }
  return total;
}

void Vorlan_2D::User_Stool(int level, int depth, std::uint32_t id) {
  VORLAN_CHECK(this, Vorlan_Family::Object_2D, "Vorlan_2D::User_Stool");
  Mutex_2D_Guard guard(this, "Vorlan_2D::User_Stool");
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
