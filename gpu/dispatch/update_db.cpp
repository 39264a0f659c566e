// The slice frame database: three slice volumes below the 2D root, one per
// viewing direction, each holding one GPU frame per slice of the GPU
// volume, with the middle slices shown in windows 3, 2 and 1. The frames
// read and write their voxels through the GPU copies (core/gpu_volume);
// this stage only builds the tree. The frames are told when the volume's
// labels changed (Cuda_Update_DB_Labels): by the dispatcher after a whole
// run, by an editing mode after a stroke, by the undo's catch-up.
#include <atomic>
#include <cstdint>

#include "core/gpu_volume/cuda_vars.h"
#include "core/gpu_volume/volume_2d.h"
#include "core/model/broadcast.h"
#include "core/model/class_ids.h"
#include "core/model/critical_region.h"
#include "core/model/frame_2d.h"
#include "core/model/gpu_slices.h"
#include "core/model/model_variables.h"
#include "core/model/shared_word.h"
#include "core/view/vorlan_window.h"
#include "core/view/window_changes.h"
#include "gpu/access/access_hold.h"
#include "gpu/dispatch/update_box.h"
#include "gpu/dispatch/update_dispatch.h"
#include "gpu/dispatch/update_load.h"
#include "gpu/dispatch/update_stages.h"
#include "plugin_api/names/system_gpu_names.h"
#include "plugin_api/names/system_planar_names.h"
#include "platform/window/win_platform.h"
#include "support/utilcore/messages.h"

namespace {

constexpr const char* kName = "Cuda_Update_DB";

Model_Variable v_root(var_names::DB_2D_ROOT_PT);

// Frames a run on a worker that may not wait for the GUI thread left to
// it (Cuda_Update_DB_Settle): the volume's size in that run, one axis a
// 16-bit field, with bit 63 set; 0 when none are left. The GUI thread makes
// them with that size, never reading the size a later run may be writing.
std::atomic<std::uint64_t> frames_left{0};

std::uint64_t Size_Word(const std::uint16_t size[3]) {
  return (std::uint64_t{1} << 63) | size[0] | (std::uint64_t{size[1]} << 16) | (std::uint64_t{size[2]} << 32);
}

// Per direction: the axis of the GPU volume it slices along, the frame
// names, and the `$CUDA_DIR` slot and window that get it.
struct Direction {
  int axis;
  const char* name;
  int slot;
};
constexpr Direction kDirections[3] = {{2, "X-Y %03d", 3}, {1, "X-Z %03d", 2}, {0, "Y-Z %03d", 1}};

// The file of the current group's first frame: what the GPU frames show.
Vorlan_2D_File* Group_File() {
  Vorlan_2D** slot = cuda_vars::group.Get();
  Vorlan_2D* group = slot != nullptr ? Shared_Acquire(slot) : nullptr;
  if (group == nullptr) return nullptr;
  for (int i = 0; i < group->Child_Get_Nb(); ++i) {
    Vorlan_2D* c = group->Child_At(i);
    if (c != nullptr && c->Class_A_Get() == CLASS_2D_FRAME) return static_cast<Vorlan_2D_Frame*>(c)->File;
  }
  return nullptr;
}

// The slice volume of each direction below the root; NULL where there is
// none.
void Found(Vorlan_2D* root, Vorlan_2D_Volume* out[3]) {
  for (int i = 0; i < root->Child_Get_Nb(); ++i) {
    Vorlan_2D* c = root->Child_At(i);
    if (c == nullptr || c->Class_A_Get() != CLASS_2D_VOLUME) continue;
    auto* v = static_cast<Vorlan_2D_Volume*>(c);
    if (v->Direction < 3 && out[v->Direction] == nullptr) out[v->Direction] = v;
  }
}

// The slice volume of each direction below the root, made when missing.
// Answers whether any was made.
bool Volumes(Vorlan_2D* root, Vorlan_2D_Volume* out[3]) {
  Found(root, out);
  bool made = false;
  for (std::uint8_t d = 0; d < 3; ++d) {
    if (out[d] != nullptr) continue;
    out[d] = new Vorlan_2D_Volume(root, d);
    (void)root->Child_Add(out[d]);
    made = true;
  }
  return made;
}

// The frames of a volume of `res` voxels and the windows' choices of them,
// with the broadcasts that follow; 0.0 when nothing was made.
float Frames(const std::uint16_t res[3], Cuda_Step_Timer& timer) {
  Vorlan_2D** root_slot = v_root.As<Vorlan_2D*>();
  if (root_slot == nullptr || *root_slot == nullptr) return 0.0f;
  Vorlan_Window* shown[3] = {};
  // The frames and the windows' choices of them; 0 when the GPU lock is not
  // to be had.
  const auto build = [&]() -> int {
    Vorlan_2D* root = Shared_Load(root_slot);
    if (root == nullptr) return 0;
    Vorlan_2D_File* file = Group_File();
    Vorlan_2D_Volume* volumes[3] = {};
    Vorlan_2D_Frame* middle[3] = {};
    {
      Access_Guard hold(kName);
      if (!hold) return 0;
      if (Volumes(root, volumes)) (void)Fct_Update(UPDATE_TREE_2D, nullptr, nullptr, nullptr);
      for (int d = 0; d < 3; ++d) {
        Vorlan_2D_Volume* v = volumes[d];
        (void)v->Child_Delete();
        const int count = res[kDirections[d].axis];
        for (int j = 0; j < count; ++j) {
          auto* f = new Vorlan_2D_Frame(v, file, std::uint8_t(d), j, res[0], res[1], res[2]);
          f->Name_Set(kDirections[d].name, j);
          (void)v->Child_Add(f);
          if (j == count / 2) middle[d] = f;
        }
      }
    }
    // Windows 1 to 3 and the current-frame list may be missing (fewer
    // windows open, or "Select None" cleared the list): only what exists is
    // changed. Each window's middle frame is its current path too, whichever
    // window was current before: a window that lost its path (it was the
    // current window, another one is now) would never lay the new frame out.
    Vorlan_2D*** slots = cuda_vars::dir.Get();
    for (int d = 0; d < 3; ++d) {
      const int n = kDirections[d].slot;
      if (slots != nullptr && *slots != nullptr) (*slots)[n] = volumes[d];
      Vorlan_Window* window = Window_List_Get(n);
      if (window == nullptr) continue;
      Gpu_Slice_Show(window, middle[d]);
      shown[d] = window;
    }
    return 1;
  };
  const auto modes = [&shown] {
    for (Vorlan_Window* window : shown)
      if (window != nullptr) Fct_Change_Mode(window, WINDOW_MODE_ONE);
    return 1;
  };
  // A worker that can reach the GUI thread (the load module's build) has
  // the frames made and shown there, with the dispatch mutex given up as
  // for any call it carries; the frames never leave that call, as another
  // run may rebuild them once the mutex is given up. Elsewhere (the GUI
  // thread, or no window layer) they are made here and only the windows'
  // mode change is carried, for the same reason.
  int carried = 0;
  const bool far = Win_Is_Gui_Thread() == 0 && Cuda_Load_Carries() && Cuda_Dispatch_Released([&] {
                     return Cuda_Load_Carry([&] { return build() == 1 ? modes() : 0; }, &carried) ? 1 : 0;
                   }) == 1;
  if (far) {
    if (carried != 1) return 0.0f;
  } else {
    if (build() != 1) return 0.0f;
    (void)Cuda_Dispatch_Released(modes);
  }
  timer.Step("Cuda_Update_DB (frames)");
  (void)Fct_Update(UPDATE_SELECTION_2D, nullptr, nullptr, nullptr);
  (void)Fct_Update(UPDATE_DATA_GLI | UPDATE_DATA_TAG, nullptr, nullptr, nullptr);
  (void)Fct_Update(UPDATE_LAYOUT | UPDATE_CONTENT, nullptr, nullptr, nullptr);
  return timer.Total(kName);
}

}  // namespace

float Cuda_Update_DB(Dispatch_Word* /*word*/) {
  Cuda_Step_Timer timer;
  Vorlan_2D** root_slot = v_root.As<Vorlan_2D*>();
  // The size is copied under the GPU lock and the lock left at once: the
  // frames are made under the critical region, which comes after it.
  std::uint16_t size[3] = {};
  {
    Access_Cuda_Hold gpu_hold(kName);
    if (const std::uint16_t* res = cuda_vars::Read(gpu_hold).car.res)
      for (int a = 0; a < 3; ++a) size[a] = res[a];
  }
  if (root_slot == nullptr || *root_slot == nullptr || size[0] == 0 || size[1] == 0 || size[2] == 0) return 0.0f;
  // The GUI thread walks the tree without a lock while it draws. A worker
  // that may not wait for it (a mode's refresh after new data: the mode
  // joins it on the GUI thread) leaves the frames to its next update pass;
  // meanwhile the frames there read no voxel outside the new volume.
  if (Win_Is_Gui_Thread() == 0 && Win_Backend_Name()[0] != '\0' && !Cuda_Load_Carries()) {
    frames_left.store(Size_Word(size));
    (void)Fct_Update(UPDATE_TREE_2D, nullptr, nullptr, nullptr);
    timer.Step("Cuda_Update_DB (left to the GUI thread)");
    return timer.Total(kName);
  }
  // Frames made now are newer than any a worker left: those would bring
  // back an older size.
  frames_left.store(0);
  return Frames(size, timer);
}

void Cuda_Update_DB_Settle() {
  if (Win_Is_Gui_Thread() == 0) return;
  const std::uint64_t word = frames_left.exchange(0);
  if (word == 0) return;
  const std::uint16_t size[3] = {std::uint16_t(word & 0xFFFF), std::uint16_t(word >> 16 & 0xFFFF),
                                 std::uint16_t(word >> 32 & 0xFFFF)};
  Cuda_Step_Timer timer;
  (void)Frames(size, timer);
}

void Cuda_Update_DB_Labels() { Cuda_Update_DB_Frames(UPDATE_FRAME_TAGS); }

void Cuda_Update_DB_Frames(Update_Word word) {
  // A headset mode keeps the slice frames as they are; its close tells them.
  const std::uint32_t* flag = cuda_vars::flag.Get();
  if (flag != nullptr && (Shared_Load(flag) & CUDA_FLAG_VR) != 0) return;
  Vorlan_2D** root_slot = v_root.As<Vorlan_2D*>();
  if (root_slot == nullptr) return;
  // The volumes are looked for, and their frames told, inside the region in
  // which the tree changes: the GUI thread may be replacing them.
  Access_Guard hold("Cuda_Update_DB_Frames");
  if (!hold) return;
  Vorlan_2D* root = Shared_Load(root_slot);
  if (root == nullptr) return;
  Vorlan_2D_Volume* volumes[3] = {};
  Found(root, volumes);
  for (Vorlan_2D_Volume* v : volumes) {
    if (v == nullptr) continue;
    const Broadcast_Target frames(static_cast<Vorlan_2D*>(v));
    (void)Fct_Update(word, Broadcast_Target::None(), frames, nullptr);
    (void)Fct_Redraw(REDRAW_FRAME_IMAGES, Broadcast_Target::All(), frames, nullptr);
  }
}
