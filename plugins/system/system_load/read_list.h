// The list of open geometry files ($DB_3D_FILE_PT / $DB_3D_FILE_NB) is kept
// sorted by full path, bytes compared unsigned; a path equal to a listed one
// goes after it, as the model's list of images does (Database_2D_Store::
// File_Insert). The list belongs to the 3D database module; this module only
// inserts.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/services/script_vars.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"

namespace read_list {

// [gui thread] Inserts `file` (its Path set) at its place. 1; 0 when a list
// variable is missing or the array cannot grow (reported with `label`, e.g.
// "*DB_2D_File_Pt"); the list is then unchanged and the file still the
// caller's.
template <class File>
int Insert(const char* nb_var, const char* pt_var, File* file, const char* label) {
  auto* nb = static_cast<std::uint32_t*>(Fct_Variable_Get(nb_var, nullptr, nullptr, nullptr, 1));
  auto* pt = static_cast<File***>(Fct_Variable_Get(pt_var, nullptr, nullptr, nullptr, 1));
  if (nb == nullptr || pt == nullptr || file == nullptr || file->Path == nullptr) return 0;
  const std::uint32_t count = *nb;
  auto* grown = static_cast<File**>(std::realloc(*pt, (std::size_t(count) + 1) * sizeof(File*)));
  if (grown == nullptr) {
    Error_Memory(Memory_Call::Realloc, __LINE__, "read_work_add", label, (long long)count + 1, 8);
    return 0;
  }
  *pt = grown;
  std::uint32_t at = 0;
  while (at < count && (grown[at] == nullptr || grown[at]->Path == nullptr ||
                        std::strcmp(grown[at]->Path, file->Path) <= 0))
    ++at;
  std::memmove(grown + at + 1, grown + at, (count - at) * sizeof(File*));
  grown[at] = file;
  *nb = count + 1;
  Error_Fct(hwnd, Level_Trace_1, "%s: %u files", label, unsigned(*nb));
  return 1;
}

}  // namespace read_list
