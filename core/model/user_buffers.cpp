// User buffer tables of the 2D and 3D tree nodes.
#include "core/model/user_buffers.h"

#include <cstdlib>
#include <cstring>

#include "core/model/data_buffer.h"
#include "core/model/model_texts.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/strings.h"

// Keeps a node's buffers in two parallel arrays, where id_[i] names pt_[i] and nb_ counts the
// pairs. Lookups go through a linear search, and removal closes the gap, so entries keep the order
// in which they were first set. Delete, Cleanup and Clear free the buffers themselves, while Set
// only swaps the pointer.
int User_Buffer_Table::Find(std::uint32_t id) const {
  for (int i = 0; i < nb_; ++i) {
    if (id_[i] == id) return i;
  }
  return -1;
}

Vorlan_Buffer* User_Buffer_Table::Get(std::uint32_t id) const {
  const int i = Find(id);
  return i < 0 ? nullptr : pt_[i];
}

int User_Buffer_Table::Set(std::uint32_t id, Vorlan_Buffer* buffer) {
  int i = Find(id);
  if (i < 0) {
    // Both arrays must grow before nb_ does. If the second realloc fails, id_ merely has a spare
    // slot and the table still holds its old pairs.
    void* ids = std::realloc(id_, sizeof(std::uint32_t) * std::size_t(nb_ + 1));
    if (ids == nullptr) {
      MEMORY_ERROR_REALLOC("m_user_id", nb_ + 1, 1);
      return 0;
    }
    id_ = static_cast<std::uint32_t*>(ids);
    void* pts = std::realloc(pt_, sizeof(Vorlan_Buffer*) * std::size_t(nb_ + 1));
    if (pts == nullptr) {
      MEMORY_ERROR_REALLOC("m_user_pt", nb_ + 1, 1);
      return 0;
    }
    pt_ = static_cast<Vorlan_Buffer**>(pts);
    i = nb_++;
    id_[i] = id;
  }
  // A known id keeps its position; the buffer it named before is not deleted here.
  pt_[i] = buffer;
  return 1;
}

void User_Buffer_Table::Erase(int pos) {
  // With nb_ 4 and pos 1, the two entries behind move down one slot. The arrays are not shrunk.
  std::memmove(id_ + pos, id_ + pos + 1, sizeof(std::uint32_t) * std::size_t(nb_ - pos - 1));
  std::memmove(pt_ + pos, pt_ + pos + 1, sizeof(Vorlan_Buffer*) * std::size_t(nb_ - pos - 1));
  --nb_;
}

int User_Buffer_Table::Delete(std::uint32_t id, Forget_Fct forget, void* owner) {
  const int i = Find(id);
  if (i < 0) return 0;
  delete pt_[i];
  Erase(i);
  if (forget != nullptr) forget(owner, id);
  return 1;
}

std::uint64_t User_Buffer_Table::Cleanup(std::uint16_t level, Forget_Fct forget, void* owner) {
  std::uint64_t freed = 0;
  int i = 0;
  while (i < nb_) {
    Vorlan_Buffer* buffer = pt_[i];
    if (buffer == nullptr || (buffer->Class_A_Get() & BUFFER_LOCKED) != 0 || buffer->Class_B_Get() != level) {
      // Advances only past kept entries; after an Erase the next entry already sits at i.
      ++i;
      continue;
    }
    // Id and size are read first, because the delete and Erase destroy them.
    const std::uint32_t id = id_[i];
    freed += buffer->Size_Get();
    delete buffer;
    Erase(i);
    // Runs once the entry is gone, so the callback no longer finds that buffer in the table.
    if (forget != nullptr) forget(owner, id);
  }
  return freed;
}

std::uint64_t User_Buffer_Table::Memory() const {
  std::uint64_t total = 0;
  for (int i = 0; i < nb_; ++i) {
    if (pt_[i] != nullptr) total += pt_[i]->Size_Get();
  }
  return total;
}

void User_Buffer_Table::Stool(int level, const char* indent, std::uint32_t id) const {
  for (int i = 0; i < nb_; ++i) {
    Vorlan_Buffer* buffer = pt_[i];
    if (buffer == nullptr || (id != 0 && id_[i] != id)) continue;
    char size[Int_Text_Size];
    Int_2_Byte(buffer->Size_Get(), size);
    Error_Fct(hwnd, level, model_texts::Buffer_Priority, indent, id_[i],
              buffer->Name_Get(), unsigned(buffer->Class_B_Get()), size);
  }
}

void User_Buffer_Table::Clear() {
  // No forget callback is made here, unlike in Delete and Cleanup.
  for (int i = 0; i < nb_; ++i) delete pt_[i];
  std::free(pt_);
  std::free(id_);
  pt_ = nullptr;
  id_ = nullptr;
  nb_ = 0;
}
