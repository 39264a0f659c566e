// The storage of the databases, owned by the model: the root, the list of
// open files, the table of tree levels and the node counter. The 2D one is
// here, the 3D one beside the 3D tree (Model_3D_Store in
// core/geometry/database_3d.h). The 2D database module hands these
// addresses out under the names scripts and plug-ins know ($DB_2D_ROOT_PT,
// $DB_2D_FILE_NB, $DB_2D_FILE_PT, $DB_2D_TREE_NB, $DB_2D_TREE_ID,
// $DB_2D_TREE_PT, $DB_2D_TREE_CTRL_REGISTER, $DB_2D_INDEX);
// the model and the level builders read them here, never by name.
//
// Ownership: the store owns the file array (grown by File_Insert, freed with
// the files by Files_Free) and the level table's arrays; the root and the
// files are deleted by the database module's Exit (Files_Free for the files).
// Whoever opens a file hands it over with File_Insert and never reallocates
// the array itself.
// Threads: changed on the GUI thread (the tree inside "Critical_Region" while
// workers may read); read on any thread.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/model/database.h"
#include "core/model/model_texts.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"

class Vorlan_2D;
class Vorlan_2D_File;

// A database's table of tree levels: one builder and one instance number per
// level, the leaf (frames) last. `Fct` is the database's builder type.
template <class Fct>
struct Tree_Level_Table {
  std::uint32_t nb = 0;
  std::uint16_t* id = nullptr;
  Fct* pt = nullptr;
  Fct* ctrl = nullptr;  // published, never filled

  // How many levels already use `fct`: the instance number of its next use.
  std::uint16_t Uses(Fct fct) const {
    std::uint16_t n = 0;
    for (std::uint32_t i = 0; i < nb; ++i)
      if (pt[i] == fct) ++n;
    return n;
  }

  // [gui thread] Appends one level. 1; 0 after the memory report (naming
  // `source` and the variable that could not grow), the table as it was.
  int Append(Fct fct, std::uint16_t instance, const char* source, const char* var_pt, const char* var_id) {
    const std::size_t count = std::size_t(nb) + 1;
    auto* grown_pt = static_cast<Fct*>(std::realloc(pt, count * sizeof(Fct)));
    if (grown_pt == nullptr) {
      Error_Memory(Memory_Call::Realloc, __LINE__, source, var_pt, (long long)count, 8);
      return 0;
    }
    pt = grown_pt;
    auto* grown_id = static_cast<std::uint16_t*>(std::realloc(id, count * sizeof(std::uint16_t)));
    if (grown_id == nullptr) {
      Error_Memory(Memory_Call::Realloc, __LINE__, source, var_id, (long long)count, 2);
      return 0;
    }
    id = grown_id;
    pt[nb] = fct;
    id[nb] = instance;
    ++nb;
    return 1;
  }

  // Drops every level (the instance table is kept for reuse by Append).
  void Clear() {
    std::free(pt);
    pt = nullptr;
    nb = 0;
  }

  void Free() {
    Clear();
    std::free(id);
    id = nullptr;
    std::free(ctrl);
    ctrl = nullptr;
  }
};

// [gui thread] Deletes every file of a list (`count` entries of `files`) whose
// path is `path` (bytes compared, whole): the others keep their order, `count`
// drops by one per file and the entries freed at the end become NULL.
// Answers how many were deleted.
template <class File, class Count>
int Files_Close_Path(Count& count, File** files, const char* path) {
  if (files == nullptr || path == nullptr) return 0;
  int closed = 0;
  for (Count i = 0; i < count;) {
    File* file = files[i];
    if (file != nullptr && file->Path != nullptr && std::strcmp(file->Path, path) == 0) {
      for (Count k = i; k + 1 < count; ++k) files[k] = files[k + 1];
      --count;
      files[count] = nullptr;
      delete file;
      ++closed;
    } else {
      ++i;
    }
  }
  return closed;
}

// The storage of one database: the table of tree levels, the list of open
// files, the root and the node counter. `Fct` is the database's builder
// type, `Node` its node type, `File` its file type (a Path and a Match).
// The list is grown here and nowhere else, and stays in path order, so that
// placing and finding a file are binary searches (an array handed in from
// outside, as tests do, must be in that order too).
template <class Fct, class Node, class File>
class Database_Store {
 public:
  Tree_Level_Table<Fct> tree;
  std::uint32_t file_nb = 0;
  File** file_pt = nullptr;
  Node* root = nullptr;
  std::uint32_t index = 0;  // the last node number given out

  // [gui thread] Lists `file` (its Path set) at its place: sorted by full
  // path, bytes compared unsigned, after the paths equal to it. 1; 0 when the
  // file or its path is missing or the array cannot grow (reported with
  // `label`, e.g. "*DB_2D_File_Pt"): the list is then unchanged and the file
  // still the caller's.
  int File_Insert(File* file, const char* label) {
    if (file == nullptr || file->Path == nullptr) return 0;
    const std::uint32_t count = file_nb;
    auto* grown = static_cast<File**>(std::realloc(file_pt, (std::size_t(count) + 1) * sizeof(File*)));
    if (grown == nullptr) {
      Error_Memory(Memory_Call::Realloc, __LINE__, "read_work_add", label, (long long)count + 1, 8);
      return 0;
    }
    file_pt = grown;
    // The first file that sorts after the new one (binary search: the list
    // is in path order).
    std::uint32_t at = 0, end = count;
    while (at < end) {
      const std::uint32_t mid = at + (end - at) / 2;
      if (Path_Before(grown[mid], file->Path, true))
        at = mid + 1;
      else
        end = mid;
    }
    std::memmove(grown + at + 1, grown + at, (count - at) * sizeof(File*));
    grown[at] = file;
    file_nb = count + 1;
    Error_Fct(hwnd, Level_Trace_1, model_texts::Files, label, unsigned(file_nb));
    return 1;
  }
  // [gui thread] Takes `file` out of the list (the caller deletes it); the
  // array keeps its size until the next insertion or Files_Free.
  void File_Remove(const File* file) {
    for (std::uint32_t i = 0; i < file_nb; ++i) {
      if (file_pt[i] != file) continue;
      std::memmove(file_pt + i, file_pt + i + 1, (file_nb - i - 1) * sizeof(File*));
      --file_nb;
      return;
    }
  }
  // [any thread] The listed file with this path (File::Match), or NULL.
  File* File_Find(const char* path) const {
    if (path == nullptr) return nullptr;
    std::uint32_t at = 0, end = file_nb;
    while (at < end) {
      const std::uint32_t mid = at + (end - at) / 2;
      if (Path_Before(file_pt[mid], path, false))
        at = mid + 1;
      else
        end = mid;
    }
    return at < file_nb && file_pt[at] != nullptr && file_pt[at]->Match(path) == 0 ? file_pt[at] : nullptr;
  }
  // [gui thread] Deletes the listed files whose path is `path`
  // (Files_Close_Path); how many.
  int Files_Close(const char* path) { return Files_Close_Path(file_nb, file_pt, path); }
  // [gui thread] Deletes every listed file and frees the array.
  void Files_Free() {
    for (std::uint32_t i = 0; i < file_nb; ++i) delete file_pt[i];
    std::free(file_pt);
    file_pt = nullptr;
    file_nb = 0;
  }
  // [any thread] The builder of level `level`; NULL past the table.
  Fct Level(std::uint32_t level) const { return tree.pt != nullptr && level < tree.nb ? tree.pt[level] : nullptr; }

 private:
  // Whether `file` sorts before `path` (or, with `or_equal`, is equal to it);
  // an empty slot or a file without a path sorts first.
  static bool Path_Before(const File* file, const char* path, bool or_equal) {
    if (file == nullptr || file->Path == nullptr) return true;
    const int c = std::strcmp(file->Path, path);
    return or_equal ? c <= 0 : c < 0;
  }
};

class Database_2D_Store : public Database_Store<Class_2D_Insert_Fct, Vorlan_2D, Vorlan_2D_File> {};

// [any thread] The 2D database's storage (one per process).
Database_2D_Store& Model_2D_Store();

// [thread keeping the 2D tree stable] The node of the 2D database at
// address `at`, or NULL when the tree holds none there: whether a
// remembered node is still there, asked without reading memory that may
// have been freed. Goes no deeper than the iterators' walks.
Vorlan_2D* Model_2D_Node_At(const Vorlan_2D* at);
