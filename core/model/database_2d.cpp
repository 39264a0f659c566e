// The 2D database: wiping, adding a file, rebuilding and freeing the tree,
// the update passes and the dump.
#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

#include "core/model/broadcast.h"
#include "core/model/class_ids.h"
#include "core/model/critical_region.h"
#include "core/model/database.h"
#include "core/model/database_common.h"
#include "core/model/database_store.h"
#include "core/model/file_2d.h"
#include "core/model/frame_2d.h"
#include "core/model/gpu_slices.h"
#include "core/model/iterators.h"
#include "core/model/model_attach.h"
#include "core/model/model_texts.h"
#include "core/model/model_variables.h"
#include "core/model/root_2d.h"
#include "core/model/shared_word.h"
#include "core/model/window_record.h"
#include "imgconv/core/kest_image.h"
#include "plugin_api/names/system_gpu_names.h"
#include "plugin_api/names/system_pointer_names.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/util_hooks.h"

namespace {

// The GPU module's counter, reset by a wipe when it is registered. Bound by
// name through the registry, as the model binds every module's variable:
// the typed handles of core/gpu_volume sit above the model, and an installed
// hook would add a call upward for one counter that nothing else reads.
Model_Variable g_cuda_count(var_names::CUDA_COUNT);
Model_Variable g_frame_ovr(var_names::FRAME_OVR);
Model_Variable g_frame_cur(var_names::FRAME_CUR);
Model_Variable g_flag_update(var_names::FLAG_UPDATE);
Model_Variable g_flag_redraw(var_names::FLAG_REDRAW);

bool Tracing() { return Flag_Trace >= 7; }

Vorlan_2D* Root() { return Model_2D_Store().root; }

// The first level of the table, resolved once for a whole file.
Class_2D_Insert_Fct First_Builder() {
  const Database_2D_Store& store = Model_2D_Store();
  return store.tree.pt != nullptr ? store.tree.pt[0] : nullptr;
}

void Frame_Ovr_Clear() {
  auto** ovr = g_frame_ovr.As<Vorlan_2D*>();
  if (ovr != nullptr) *ovr = nullptr;
}

// The frame a newly added file shows: the first in tree order among the
// frames of the files opened last, never a slice of the GPU volume; files
// without an opening time never.
// No frame's file is newer than the newest file alive, so the first frame
// of that time ends the walk: a series read within one second walks a few
// frames per file. A read that crosses a second walks every frame of the
// earlier seconds for each later file, so the walk goes straight through
// the child arrays in the iterators' order (a locked node passed by with
// what is below it, a frame not looked below, no deeper than their stack)
// rather than through an iterator slot, which costs several times more a
// frame.
struct Newest_Walk {
  std::int64_t newest_alive;
  std::int64_t newest = 0;
  Vorlan_2D_Frame* chosen = nullptr;
  bool done = false;
};

void Walk_Newest(Vorlan_2D* node, int depth, Newest_Walk& w) {
  const int count = node->Child_Get_Nb();
  for (int i = 0; i < count && !w.done; ++i) {
    Vorlan_2D* child = node->Child_At(i);
    if (child == nullptr || child->Lock_Get() != 0) continue;
    // The GPU volume's slices are no file's frames: a rebuild carries them
    // over, and their file is often the newest one then.
    if (child->Class_A_Get() == CLASS_2D_VOLUME) continue;
    if (child->Class_A_Get() == CLASS_2D_FRAME) {
      auto* frame = static_cast<Vorlan_2D_Frame*>(child);
      const std::int64_t time = frame->File != nullptr ? frame->File->Time : 0;
      if (time > w.newest) {
        w.newest = time;
        w.chosen = frame;
        w.done = time >= w.newest_alive;
      }
      continue;
    }
    if (child->Child_Get_Nb() == 0) continue;
    if (depth + 1 >= ITERATOR_DEPTH) {
      Iterator_Depth_Report("Database_2D_File_Add");
      continue;
    }
    Walk_Newest(child, depth + 1, w);
  }
}

Vorlan_2D_Frame* Newest_Frame(Vorlan_2D* root) {
  Newest_Walk w{Vorlan_2D_File_Newest_Time()};
  Walk_Newest(root, 0, w);
  return w.chosen;
}

// The open files in the order they were opened (those of one second, and
// those without an opening time, in the list's order): a rebuild adds them
// as the reads did. A 3D window keeps every file's newest frame selected, and
// the GPU volume is the series of the first of them (Fct_Cuda_Group); added
// in path order, a series read later but named first was the only one
// selected, and the volume moved to it.
std::vector<Vorlan_2D_File*> Files_In_Opening_Order() {
  const Database_2D_Store& store = Model_2D_Store();
  std::vector<Vorlan_2D_File*> files;
  const int count = store.file_pt != nullptr ? int(store.file_nb) : 0;
  for (int i = 0; i < count; ++i)
    if (store.file_pt[i] != nullptr) files.push_back(store.file_pt[i]);
  std::stable_sort(files.begin(), files.end(),
                   [](const Vorlan_2D_File* a, const Vorlan_2D_File* b) { return a->Time < b->Time; });
  return files;
}

// True when the tree carries the user's edits.
bool Edited() {
  Vorlan_2D* root = Root();
  return root != nullptr && (Shared_Load(&root->Words(WORD_FLAG)[0]) & FLAG_EDITED) != 0;
}

// The wipe itself, once the user agreed (or nothing was edited).
int Wipe() {
  Model_2D_Store().index = 0;
  if (auto* count = g_cuda_count.As<std::uint16_t>()) *count = 0;
  Database_2D_Free();
  auto* fresh = new (std::nothrow) Vorlan_2D_Root();
  if (fresh == nullptr) MEMORY_ERROR_NEW();
  Model_2D_Store().root = fresh;
  Frame_Ovr_Clear();
  if (auto*** held = g_frame_cur.As<Vorlan_2D**>(); held != nullptr && *held != nullptr) {
    Vorlan_2D** current = *held;
    const int n = Window_List_Count();
    for (int i = 0; i < n; ++i) current[i] = nullptr;
  }
  return 1;
}

}  // namespace

int Database_2D_Cleanup() {
  if (Tracing()) Error_Fct(hwnd, Level_Trace_6, model_texts::In_Database_2D_Cleanup);
  Database_2D_Wait();
  if (Edited() && !Database_Confirm_Wipe()) return 0;
  return Wipe();
}

int Database_2D_File_Add(Vorlan_2D_File* file) {
  if (Flag_Trace >= 3) Error_Fct(hwnd, Level_Trace_2, model_texts::In_Database_2D_File_Add, file != nullptr ? file->Name_Get() : "");
  if (!VORLAN_CHECK(file, Vorlan_Family::File_2D, "Database_2D_File_Add")) return 0;
  Vorlan_2D* root = Root();
  const Class_2D_Insert_Fct builder = First_Builder();
  if (root == nullptr || builder == nullptr) {
    Error_Fct(hwnd, Level_Warning, model_texts::Database_2D_File_Add_No_2D, root == nullptr ? "root" : "tree builder");
    return 0;
  }
  for (int b = 0; b < file->Record_Nb; ++b) {
    if (Util_Progress_PingPong != nullptr) Util_Progress_PingPong(0.1f);
    if (Tracing()) Error_Fct(hwnd, Level_Trace_6, model_texts::Database_2D_File_Add_Bunch, b);
    if (file->Record_State != nullptr && (file->Record_State[b] & RECORD_CLOSED) != 0) {
      if (Tracing()) Error_Fct(hwnd, Level_Trace_6, model_texts::Database_2D_File_Add_Bunch_Is_CLOSED, b);
      continue;
    }
    const Kest_Image* record = file->Records[b];
    const int slices = int(record->res_z) * int(record->res_t);
    for (int s = 0; s < slices; ++s) {
      if (Tracing()) Error_Fct(hwnd, Level_Trace_6, model_texts::Database_2D_File_Add_Slice, s);
      builder(root, file, 0, b, s);
    }
  }
  root->Sort(1);
  Database_2D_Stool(12);

  Vorlan_2D_Frame* frame = Newest_Frame(root);
  if (frame == nullptr) {
    if (Tracing()) Error_Fct(hwnd, Level_Trace_6, model_texts::Out_Database_2D_File_Add_No_Frame);
    return 0;
  }
  Vorlan_Window* current = Window_List_Current();
  const Model_View_Hooks& view = Model_View();
  const int n = Window_List_Count();
  for (int i = 0; i < n; ++i) {
    Vorlan_Window* window = Window_List_Get(i);
    if (window == nullptr) continue;
    if (view.change_child != nullptr && !Database_2D_Shows_Gpu_Slice(window)) view.change_child(window, frame, nullptr);
    if (window != current) {
      root->Flag_Set_Off(0x30, window, FLAG_HIGHLIGHT_MASK);
      Fct_Update(UPDATE_CURRENT_PATH, window, nullptr, nullptr);
    }
    if ((Window_Record_Of(window)->Class_A_Get() & WINDOW_MODE_ALL) != 0) root->Flag_Set_On(0x30, window, FLAG_SELECTED);
    if (view.center_3d != nullptr) view.center_3d(window);
  }
  // One broadcast of the bits of both: they reach the same words and no
  // object (each only sets bits), and a line of a read is held anyway.
  Fct_Update(UPDATE_CONTENT | UPDATE_SELECTION_2D | UPDATE_FILES_2D | UPDATE_TREE_2D, nullptr, nullptr, nullptr);
  Fct_Redraw(REDRAW_ALL, nullptr, nullptr, nullptr);
  if (Tracing()) Error_Fct(hwnd, Level_Trace_6, model_texts::Out_Database_2D_File_Add);
  return 1;
}

int Database_2D_Tree_Generate() {
  if (Tracing()) Error_Fct(hwnd, Level_Trace_6, model_texts::In_Database_2D_Tree_Generate);
  // Nothing may still read the tree it frees; the wait, like the
  // confirmation, comes before the region is entered: no lock is held while
  // either waits.
  Database_2D_Wait();
  if (Edited() && !Database_Confirm_Wipe()) return 0;
  Broadcast_Batch batch("Database_2D_Tree_Generate");
  if (!batch) return 0;
  // The GPU volume's slices are not made from the files: they go over to
  // the new root, with the windows showing them, before the files go back.
  Gpu_Slices_Carried slices(Root());
  Wipe();
  slices.Attach(Root());

  const std::vector<Vorlan_2D_File*> files = Files_In_Opening_Order();
  Progress_Run progress(4 * int(files.size()));
  Frame_Ovr_Clear();
  bool added = true;
  for (Vorlan_2D_File* file : files) {
    if (Database_2D_File_Add(file) == 0) {
      Error_Fct(hwnd, Level_Warning, model_texts::Failed_In_Setup_For_File, file->Path);
      added = false;
      break;
    }
  }
  slices.Follow_Group(Root());
  if (!added) return 0;
  batch.Release();
  Database_2D_Stool(11);
  Fct_Update(UPDATE_SELECTION_2D, nullptr, nullptr, nullptr);
  Fct_Update(UPDATE_CHILD_CUR, nullptr, nullptr, nullptr);
  Fct_Update(UPDATE_TREE_2D, nullptr, nullptr, nullptr);
  Fct_Redraw(REDRAW_2D_PHASES, nullptr, nullptr, nullptr);
  return 1;
}

void Database_2D_Free() {
  if (Tracing()) Error_Fct(hwnd, Level_Trace_6, model_texts::In_Database_2D_Free);
  Vorlan_2D*& slot = Model_2D_Store().root;
  if (slot == nullptr) return;
  Database_Geom_Cleanup();
  Vorlan_2D* root = slot;
  slot = nullptr;
  delete root;
  if (auto* redraw = g_flag_redraw.As<std::uint64_t>()) *redraw = 0;
  if (auto* update = g_flag_update.As<std::uint64_t>()) *update &= (UPDATE_LAYOUT | UPDATE_FILES_2D);
}

void Database_2D_Update_A(std::uint64_t mask, Vorlan_2D* object) {
  Database_Update_Walk(mask, object != nullptr ? object : Root(), false);
}

void Database_2D_Update_B(std::uint64_t mask, Vorlan_2D* object) {
  Database_Update_Walk(mask, object != nullptr ? object : Root(), true);
}

void Database_2D_Stool(int level) { Database_Dump(Root(), level, "Database 2D is empty"); }

void Database_Geom_Cleanup() {
  // The 3D geometries and the user points keep links into the 2D tree; they
  // cut them here. Nothing else points into it.
  if (Model_Geometry().links_2d_cut != nullptr) Model_Geometry().links_2d_cut();
}
