// The 1D database: wiping, adding a file, rebuilding and freeing the tree.
#include <cstdint>
#include <new>

#include "core/model/broadcast.h"
#include "core/model/database.h"
#include "core/model/database_common.h"
#include "core/model/model_texts.h"
#include "core/model/model_variables.h"
#include "core/model/tree_1d.h"
#include "plugin_api/names/system_curve_names.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"

namespace {

Model_Variable g_root(var_names::DB_1D_ROOT_PT);
Model_Variable g_tree(var_names::DB_1D_TREE_PT);
Model_Variable g_file_nb(var_names::DB_1D_FILE_NB);
Model_Variable g_file_pt(var_names::DB_1D_FILE_PT);
Model_Variable g_index(var_names::DB_1D_INDEX);

bool Tracing() { return Flag_Trace >= 7; }

Vorlan_1D* Root() {
  auto** root = g_root.As<Vorlan_1D*>();
  return root != nullptr ? *root : nullptr;
}

// True when the tree carries the user's edits.
bool Edited() {
  Vorlan_1D* root = Root();
  return root != nullptr && (root->Flag_Word(0) & FLAG_EDITED) != 0;
}

// The wipe itself, once the user agreed (or nothing was edited).
int Wipe() {
  if (auto* index = g_index.As<std::uint32_t>()) *index = 0;
  Database_1D_Free();
  auto* fresh = new (std::nothrow) Vorlan_1D_Root();
  if (fresh == nullptr) MEMORY_ERROR_NEW();
  if (auto** slot = g_root.As<Vorlan_1D*>()) {
    *slot = fresh;
  } else {
    delete fresh;
  }
  return 1;
}

}  // namespace

int Database_1D_Cleanup() {
  if (Tracing()) Error_Fct(hwnd, Level_Trace_6, model_texts::In_Database_1D_Cleanup);
  if (Edited() && !Database_Confirm_Wipe()) return 0;
  return Wipe();
}

int Database_1D_File_Add(Vorlan_1D_File* file) {
  if (Tracing()) Error_Fct(hwnd, Level_Trace_6, model_texts::In_Database_1D_File_Add, file != nullptr ? file->Name_Get() : "");
  if (!VORLAN_CHECK(file, Vorlan_Family::File_1D, "Database_1D_File_Add")) return 0;
  if ((file->State & FILE_1D_CLOSED) != 0) return 0;
  Vorlan_1D* root = Root();
  auto** table = g_tree.As<Class_1D_Insert_Fct*>();
  const Class_1D_Insert_Fct builder = (table != nullptr && *table != nullptr) ? (*table)[0] : nullptr;
  if (root == nullptr || builder == nullptr) {
    Error_Fct(hwnd, Level_Warning, model_texts::Database_1D_File_Add_No_1D, root == nullptr ? "root" : "tree builder");
    return 0;
  }
  for (int k = 0; k < file->Curve_Nb; ++k) {
    if (file->Curve_State != nullptr && (file->Curve_State[k] & FILE_1D_CLOSED) != 0) continue;
    builder(root, file, 0, k);
  }
  root->Sort(1);
  root->Flag_Set_On(0x30, nullptr, FLAG_SELECTED);
  // The selection that changed is the 1D tree's: a 2D word here would have
  // the 2D listeners (grey range, colour scheme) recompute for nothing.
  Fct_Update(UPDATE_SELECTION_1D, nullptr, nullptr, nullptr);
  Fct_Update(UPDATE_TREE_1D, nullptr, nullptr, nullptr);
  Fct_Update(UPDATE_FILES_1D, nullptr, nullptr, nullptr);
  Fct_Redraw(REDRAW_ALL, nullptr, nullptr, nullptr);
  return 1;
}

int Database_1D_Tree_Generate() {
  if (Tracing()) Error_Fct(hwnd, Level_Trace_6, model_texts::In_Database_1D_Tree_Generate);
  // The confirmation comes before the region is entered: no lock is held
  // while a modal dialog waits for the user.
  if (Edited() && !Database_Confirm_Wipe()) return 0;
  Broadcast_Batch batch("Database_1D_Tree_Generate");
  if (!batch) return 0;
  Wipe();
  const int* nb = g_file_nb.As<int>();
  auto** list = g_file_pt.As<Vorlan_1D_File**>();
  const int count = (nb != nullptr && list != nullptr && *list != nullptr && *nb > 0) ? *nb : 0;
  Progress_Run progress(4 * count);
  for (int i = 0; i < count; ++i) {
    Vorlan_1D_File* file = (*list)[i];
    // A closed file is skipped, not a failure: closing is how a user drops one.
    if (file == nullptr || (file->State & FILE_1D_CLOSED) != 0) continue;
    if (Database_1D_File_Add(file) == 0) {
      Error_Fct(hwnd, Level_Warning, model_texts::Failed_In_Setup_For_File, file->Path);
      return 0;
    }
  }
  batch.Release();
  Database_1D_Stool(11);
  Fct_Update(UPDATE_TREE_1D, nullptr, nullptr, nullptr);
  return 1;
}

void Database_1D_Free() {
  auto** slot = g_root.As<Vorlan_1D*>();
  if (slot == nullptr || *slot == nullptr) return;
  Vorlan_1D* root = *slot;
  *slot = nullptr;
  delete root;
}

void Database_1D_Stool(int level) { Database_Dump(Root(), level, "Database 1D is empty"); }
