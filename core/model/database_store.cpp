// The 2D database's storage: the file list grown and freed where it lives.
#include "core/model/database_store.h"

#include <cstring>
#include <utility>
#include <vector>

#include "core/model/file_2d.h"
#include "core/model/iterators.h"
#include "core/model/tree_2d.h"
#include "support/utilcore/messages.h"

int Database_2D_Store::File_Insert(Vorlan_2D_File* file, const char* label) {
  if (file == nullptr || file->Path == nullptr) return 0;
  const std::uint32_t count = file_nb;
  auto* grown = static_cast<Vorlan_2D_File**>(std::realloc(file_pt, (std::size_t(count) + 1) * sizeof(Vorlan_2D_File*)));
  if (grown == nullptr) {
    Error_Memory(Memory_Call::Realloc, __LINE__, "read_work_add", label, (long long)count + 1, 8);
    return 0;
  }
  file_pt = grown;
  std::uint32_t at = 0;
  while (at < count &&
         (grown[at] == nullptr || grown[at]->Path == nullptr || std::strcmp(grown[at]->Path, file->Path) <= 0))
    ++at;
  std::memmove(grown + at + 1, grown + at, (count - at) * sizeof(Vorlan_2D_File*));
  grown[at] = file;
  file_nb = count + 1;
  Error_Fct(hwnd, Level_Trace_1, "%s: %u files", label, unsigned(file_nb));
  return 1;
}

void Database_2D_Store::File_Remove(const Vorlan_2D_File* file) {
  for (std::uint32_t i = 0; i < file_nb; ++i) {
    if (file_pt[i] != file) continue;
    std::memmove(file_pt + i, file_pt + i + 1, (file_nb - i - 1) * sizeof(Vorlan_2D_File*));
    --file_nb;
    return;
  }
}

Vorlan_2D_File* Database_2D_Store::File_Find(const char* path) const {
  for (std::uint32_t i = 0; i < file_nb; ++i)
    if (file_pt[i] != nullptr && file_pt[i]->Match(path) == 0) return file_pt[i];
  return nullptr;
}

void Database_2D_Store::Files_Free() {
  for (std::uint32_t i = 0; i < file_nb; ++i) delete file_pt[i];
  std::free(file_pt);
  file_pt = nullptr;
  file_nb = 0;
}

Database_2D_Store& Model_2D_Store() {
  static Database_2D_Store store;
  return store;
}

Vorlan_2D* Model_2D_Node_At(const Vorlan_2D* at) {
  Vorlan_2D* root = Model_2D_Store().root;
  if (at == nullptr || root == nullptr) return nullptr;
  std::vector<std::pair<Vorlan_2D*, int>> open{{root, 0}};
  while (!open.empty()) {
    const auto [node, depth] = open.back();
    open.pop_back();
    if (node == at) return node;
    if (depth + 1 >= ITERATOR_DEPTH) continue;
    for (int i = node->Child_Get_Nb() - 1; i >= 0; --i)
      if (Vorlan_2D* child = node->Child_At(i)) open.emplace_back(child, depth + 1);
  }
  return nullptr;
}
