// The 3D database: wiping, adding a geometry file, rebuilding and freeing
// the tree, the update passes and the dump.
#include "core/geometry/database_3d.h"

#include <cstdint>
#include <cstdlib>
#include <new>

#include "core/geometry/geometry_texts.h"
#include "core/geometry/tree_3d.h"
#include "core/model/broadcast.h"
#include "core/model/database_common.h"
#include "core/model/shared_word.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"

namespace {

bool Tracing() { return Flag_Trace >= 3; }

Vorlan_3D* Root() { return Model_3D_Store().root; }

// True when the tree carries the user's edits.
bool Edited() {
  Vorlan_3D* root = Root();
  return root != nullptr && (Shared_Load(&root->Words(WORD_FLAG)[0]) & FLAG_EDITED) != 0;
}

// The wipe itself, once the user agreed (or nothing was edited).
int Wipe() {
  Model_3D_Store().index = 0;
  Database_3D_Free();
  auto* fresh = new (std::nothrow) Vorlan_3D_Root();
  if (fresh == nullptr) MEMORY_ERROR_NEW();
  Model_3D_Store().root = fresh;
  return 1;
}

// One list of files: its count and the array (0 entries without an array).
struct File_List {
  int count = 0;
  Vorlan_3D_File** files = nullptr;
};

File_List List_Of(std::uint32_t count, Vorlan_3D_File** files) {
  if (files == nullptr || count == 0) return {};
  return {int(count), files};
}

// Adds every open file of the list; false (warned) at the first that fails.
bool Add_List(const File_List& list) {
  for (int i = 0; i < list.count; ++i) {
    Vorlan_3D_File* file = list.files[i];
    // A closed file is skipped, not a failure: closing is how a user drops one.
    if (file == nullptr || (file->State & FILE_3D_CLOSED) != 0) continue;
    if (Database_3D_File_Add(file) == 0) {
      Error_Fct(hwnd, Level_Warning, geometry_texts::Failed_In_Setup_For_File, file->Path != nullptr ? file->Path : "");
      return false;
    }
  }
  return true;
}

}  // namespace

Database_3D_Store& Model_3D_Store() {
  static Database_3D_Store store;
  return store;
}

int Database_3D_Store::Tag_Append(Vorlan_3D_File* file, const char* label) {
  if (file == nullptr) return 0;
  const std::uint32_t count = tag_nb;
  auto* grown = static_cast<Vorlan_3D_File**>(std::realloc(tag_pt, (std::size_t(count) + 1) * sizeof(Vorlan_3D_File*)));
  if (grown == nullptr) {
    Error_Memory(Memory_Call::Realloc, __LINE__, "database_3d", label, (long long)count + 1, 8);
    return 0;
  }
  tag_pt = grown;
  tag_pt[count] = file;
  tag_nb = count + 1;
  return 1;
}

std::vector<Vorlan_3D_File*> Database_3D_Store::Tags_Take() {
  std::vector<Vorlan_3D_File*> files;
  for (std::uint32_t i = 0; i < tag_nb; ++i)
    if (tag_pt[i] != nullptr) files.push_back(tag_pt[i]);
  std::free(tag_pt);
  tag_pt = nullptr;
  tag_nb = 0;
  return files;
}

void Database_3D_Store::Tags_Free() {
  for (Vorlan_3D_File* file : Tags_Take()) delete file;
}

int Database_3D_Store::Tags_Close(const char* path) { return Files_Close_Path(tag_nb, tag_pt, path); }

int Database_3D_Cleanup() {
  if (Tracing()) Error_Fct(hwnd, Level_Trace_2, geometry_texts::In_Database_3D_Cleanup);
  if (Edited() && !Database_Confirm_Wipe()) return 0;
  return Wipe();
}

int Database_3D_File_Add(Vorlan_3D_File* file) {
  if (Tracing()) Error_Fct(hwnd, Level_Trace_2, geometry_texts::In_Database_3D_File_Add, file != nullptr ? file->Name_Get() : "");
  if (!VORLAN_CHECK(file, Vorlan_Family::File_3D, "Database_3D_File_Add")) return 0;
  if ((file->State & FILE_3D_CLOSED) != 0) return 0;
  Vorlan_3D* root = Root();
  const Database_3D_Store& store = Model_3D_Store();
  const Class_3D_Insert_Fct builder = store.tree.pt != nullptr ? store.tree.pt[0] : nullptr;
  if (root == nullptr || builder == nullptr) {
    Error_Fct(hwnd, Level_Warning, geometry_texts::Database_3D_File_Add_No_3D, root == nullptr ? "root" : "tree builder");
    return 0;
  }
  for (int k = 0; k < file->Object_Nb; ++k) {
    if (file->Object_State != nullptr && (file->Object_State[k] & FILE_3D_CLOSED) != 0) continue;
    if (Tracing()) Error_Fct(hwnd, Level_Trace_2, geometry_texts::Database_3D_File_Add_Object, k);
    builder(root, file, 0, k);
  }
  root->Flag_Set_On(0x30, nullptr, FLAG_SELECTED);
  // The 3D tree's selection changed, not the 2D one's (see the 1D add).
  Fct_Update(UPDATE_SELECTION_3D, nullptr, nullptr, nullptr);
  Fct_Update(UPDATE_TREE_3D, nullptr, nullptr, nullptr);
  Fct_Update(UPDATE_GEOMETRY, nullptr, nullptr, nullptr);
  Fct_Redraw(REDRAW_3D_WINDOWS, nullptr, nullptr, nullptr);
  if (Tracing()) Error_Fct(hwnd, Level_Trace_2, geometry_texts::Out_Database_3D_File_Add);
  return 1;
}

int Database_3D_Tree_Generate() {
  if (Tracing()) Error_Fct(hwnd, Level_Trace_2, geometry_texts::In_Database_3D_Tree_Generate);
  // The confirmation comes before the region is entered: no lock is held
  // while a modal dialog waits for the user.
  if (Edited() && !Database_Confirm_Wipe()) return 0;
  Broadcast_Batch batch("Database_3D_Tree_Generate");
  if (!batch) return 0;
  Wipe();
  const Database_3D_Store& store = Model_3D_Store();
  const File_List files = List_Of(store.file_nb, store.file_pt);
  const File_List tags = List_Of(store.tag_nb, store.tag_pt);
  Progress_Run progress(4 * (files.count + tags.count));
  // Geometry files first, then the surfaces made from labels.
  if (!Add_List(files) || !Add_List(tags)) return 0;
  batch.Release();
  Database_3D_Stool(11);
  Fct_Update(UPDATE_TREE_3D, nullptr, nullptr, nullptr);
  Fct_Update(UPDATE_GEOMETRY, nullptr, nullptr, nullptr);
  Fct_Update(UPDATE_MEMORY, nullptr, nullptr, nullptr);
  Fct_Redraw(REDRAW_3D_WINDOWS, nullptr, nullptr, nullptr);
  return 1;
}

void Database_3D_Free() {
  if (Tracing()) Error_Fct(hwnd, Level_Trace_2, geometry_texts::In_Database_3D_Free);
  Vorlan_3D*& slot = Model_3D_Store().root;
  if (slot == nullptr) return;
  Vorlan_3D* root = slot;
  slot = nullptr;
  delete root;
}

void Database_3D_Update_A(std::uint64_t mask, Vorlan_3D* object) {
  Database_Update_Walk(mask, object != nullptr ? object : Root(), false);
}

void Database_3D_Update_B(std::uint64_t mask, Vorlan_3D* object) {
  Database_Update_Walk(mask, object != nullptr ? object : Root(), true);
}

void Database_3D_Stool(int level) { Database_Dump(Root(), level, "Database 3D is empty"); }
