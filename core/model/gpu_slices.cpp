#include "core/model/gpu_slices.h"

#include <algorithm>

#include "core/model/class_ids.h"
#include "core/model/database_store.h"
#include "core/model/flag_words.h"
#include "core/model/frame_2d.h"
#include "core/model/iterators.h"
#include "core/model/model_attach.h"
#include "core/model/model_variables.h"
#include "core/model/shared_word.h"
#include "core/model/tree_2d.h"
#include "core/model/window_record.h"
#include "plugin_api/names/system_pointer_names.h"

namespace {

constexpr char Walk_Name[] = "Gpu_Slices_Carried::Follow_Group";

Model_Variable g_frame_cur(var_names::FRAME_CUR);

// The GPU area's typed handle of $CUDA_GROUP, through the hook it installs
// (it sits above the model); NULL without it.
Vorlan_2D** Group_Slot() {
  Vorlan_2D** (*const slot)() = Model_Gpu().group_slot;
  return slot != nullptr ? slot() : nullptr;
}

Vorlan_2D** Frames_Shown() {
  auto*** held = g_frame_cur.As<Vorlan_2D**>();
  return held != nullptr ? *held : nullptr;
}

bool Is_Slice_Volume(const Vorlan_2D* node) { return node != nullptr && node->Class_A_Get() == CLASS_2D_VOLUME; }

// The slice volume below `root` of which `frame` is a frame, compared by
// address only; NULL when none.
Vorlan_2D* Volume_Of(const Vorlan_2D* root, const Vorlan_2D* frame) {
  if (root == nullptr || frame == nullptr) return nullptr;
  for (int i = 0; i < root->Child_Get_Nb(); ++i) {
    Vorlan_2D* volume = root->Child_At(i);
    if (Is_Slice_Volume(volume) && volume->Child_Get_Id(frame) >= 0) return volume;
  }
  return nullptr;
}

}  // namespace

bool Database_2D_Shows_Gpu_Slice(const Vorlan_Window* window) {
  Vorlan_2D** shown = Frames_Shown();
  return shown != nullptr && Volume_Of(Model_2D_Store().root, shown[Window_Slot(window)]) != nullptr;
}

void Gpu_Slice_Show(Vorlan_Window* window, Vorlan_2D* frame) {
  if (window == nullptr || Window_Is_Code(window) || frame == nullptr) return;
  if (Vorlan_2D** shown = Frames_Shown()) shown[Window_Slot(window)] = frame;
  Vorlan_2D* root = frame;
  while (root->Parent_Get_Pt() != nullptr) root = root->Parent_Get_Pt();
  root->Flag_Set_Off(FLAG_MODE_SELF | FLAG_MODE_SUBTREE, window, FLAG_CURRENT | FLAG_HIGHLIGHT_MASK);
  const std::uint64_t path = window == Window_List_Current() ? FLAG_CURRENT_PATH : FLAG_CURRENT;
  frame->Flag_Set_On(FLAG_MODE_SELF | FLAG_MODE_PARENTS, window, FLAG_SELECTED | path);
}

Gpu_Slices_Carried::Gpu_Slices_Carried(Vorlan_2D* root) {
  if (root == nullptr) return;
  if (Vorlan_2D** shown = Frames_Shown()) {
    for (int i = 0; i < Window_List_Count(); ++i) {
      Vorlan_Window* window = Window_List_Get(i);
      if (window == nullptr) continue;
      Vorlan_2D* frame = shown[Window_Slot(window)];
      if (Volume_Of(root, frame) != nullptr)
        shown_.push_back({window, frame, root->Flag_Get_Bit(FLAG_MODE_SELF, window, ~std::uint64_t{0})});
    }
  }
  for (int i = 0; i < root->Child_Get_Nb(); ++i) {
    Vorlan_2D* volume = root->Child_At(i);
    if (Is_Slice_Volume(volume) && volume->Child_Get_Nb() > 0) volumes_.push_back(volume);
  }
  for (Vorlan_2D* volume : volumes_) (void)root->Child_Remove(volume);

  Vorlan_2D** group_slot = Group_Slot();
  if (group_slot == nullptr) return;
  // It keeps naming the old node until the new one is known: a dispatch
  // that found no group meanwhile (another thread's) would free the volume.
  const Vorlan_2D* named = Shared_Acquire(group_slot);
  group_named_ = named != nullptr;
  // A closed file may have taken the group with it: only a node the tree
  // still holds is read.
  if (const Vorlan_2D* group = Model_2D_Node_At(named)) {
    for (int i = 0; i < group->Child_Get_Nb() && group_record_ == nullptr; ++i) {
      const Vorlan_2D* child = group->Child_At(i);
      if (child == nullptr || child->Class_A_Get() != CLASS_2D_FRAME) continue;
      const auto* frame = static_cast<const Vorlan_2D_Frame*>(child);
      group_record_ = frame->Image;
      group_slice_ = frame->Slice;
    }
  }
}

Gpu_Slices_Carried::~Gpu_Slices_Carried() {
  for (Vorlan_2D* volume : volumes_) delete volume;
}

void Gpu_Slices_Carried::Attach(Vorlan_2D* root) {
  if (root == nullptr) return;
  std::vector<Vorlan_2D*> placed;
  for (Vorlan_2D* volume : volumes_)
    if (root->Child_Add(volume) == 1) placed.push_back(volume);
  std::erase_if(volumes_, [&](Vorlan_2D* v) { return std::find(placed.begin(), placed.end(), v) != placed.end(); });
  Vorlan_2D** shown = Frames_Shown();
  if (shown == nullptr) return;
  for (const Shown& s : shown_) {
    if (Volume_Of(root, s.frame) == nullptr) continue;
    root->Flag_Set_On(FLAG_MODE_SELF, s.window, s.root_flags);
    Gpu_Slice_Show(s.window, s.frame);
  }
}

void Gpu_Slices_Carried::Follow_Group(Vorlan_2D* root) {
  Vorlan_2D** group_slot = Group_Slot();
  if (group_slot == nullptr || !group_named_) return;
  // The old node is freed: the group is the new one, or none.
  Vorlan_2D* group = nullptr;
  const std::uint16_t slot = group_record_ != nullptr && root != nullptr ? Iterator_Init(Walk_Name, nullptr) : 0;
  while (Vorlan_2D* node = slot != 0 ? Iterator_Class_2D(slot, CLASS_2D_FRAME, nullptr, 0) : nullptr) {
    const auto* frame = static_cast<const Vorlan_2D_Frame*>(node);
    Vorlan_2D* parent = frame->Parent_Get_Pt();
    if (frame->Image != group_record_ || frame->Slice != group_slice_ || parent == nullptr || Is_Slice_Volume(parent))
      continue;
    group = parent;
    break;
  }
  if (slot != 0) Iterator_End(slot);
  Shared_Publish(group_slot, group);
  // Whatever runs next, or nothing (a mode that builds no volume on new
  // data): the device's volumes are the new node's when it is made of the
  // same frames, their host copies and saves with them.
  if (group != nullptr && Model_Gpu().group_followed != nullptr) Model_Gpu().group_followed(group);
}
