#include "plugins/system/system_label/label_frames.h"

#include <cstdlib>

#include "core/gpu_volume/host_edit_upload.h"
#include "core/model/broadcast.h"
#include "core/model/class_ids.h"
#include "core/model/frame_2d.h"
#include "core/model/geometry_types.h"
#include "core/model/iterators.h"
#include "core/view/vorlan_window.h"
#include "core/model/undo_pixel.h"
#include "core/model/undo_ring.h"
#include "core/services/script_vars.h"
#include "gpu/dispatch/update_dispatch.h"
#include "plugin_api/names/system_pointer_names.h"
#include "plugins/system/system_label/label_table.h"
#include "plugins/system/system_label/label_texts.h"
#include "support/utilcore/strings.h"

namespace label_frames {

namespace {

constexpr std::uint8_t Filter_Selected = 0x01;
constexpr std::uint8_t Flag_Mode_Self = 0x10;
constexpr std::uint64_t Flag_Labels_Edited = 0x80000ull;
constexpr std::uint8_t Undo_Kind_TAG = 0;

// Writes `value` at one voxel of `frame`; true when written. A frame of the
// GPU volume's slices takes the bits a 2D writer owns (Cuda_Host_Label_Merge):
// the threshold's and the other stages' bits stay as the device has them,
// as every load and threshold run makes them again, and a voxel whose own
// bits hold the value already is left alone.
bool Write(Vorlan_2D_Frame* frame, const Vector_4& point, std::uint8_t value) {
  if (frame->TAG_Set_Fct == nullptr) return false;
  if (frame->Cuda_Frame != 0) {
    if (frame->TAG_Get_Fct == nullptr) return false;
    Vector_4 at = point;
    const std::uint8_t held = frame->TAG_Get_Fct(frame, frame->Image, &at);
    value = Cuda_Host_Label_Merge(held, value);
    if (value == held) return false;
  }
  Vector_4 at = point;
  return frame->TAG_Set_Fct(frame, frame->Image, &at, value) != 0;
}

// Rewrites one frame; the number of voxels written.
int Replace_In(Vorlan_2D_Frame* frame, const std::uint16_t* ids, int count, std::uint8_t value) {
  std::uint16_t** rows = frame->Work_TAG_Get();
  if (rows == nullptr) return 0;
  Region_2D region(SPACE_FRAME);
  int written = 0;
  for (int j = 0; j < frame->Res_Y; ++j) {
    if (rows[j] == nullptr) continue;
    for (int l = 0; l < frame->Res_X; ++l) {
      const int label = rows[j][l] & 0xFF;
      if (label == 0) continue;
      for (int k = 0; k < count; ++k) {
        if (ids[k] != label) continue;
        if (Write(frame, Vector_4(float(l), float(j), float(frame->Pos_Z), float(frame->Pos_T)), value)) {
          ++written;
          region.Add(l, j);
        }
        break;
      }
    }
  }
  if (written != 0) {
    frame->Flag_Set_On(Flag_Mode_Self, Window_Code(WINDOW_CODE_NONE), Flag_Labels_Edited);
    (void)Fct_Update(UPDATE_TAG_EDITED, nullptr, nullptr, nullptr);
    (void)Fct_Update(UPDATE_DATA_TAG | UPDATE_DISPLAY_TAG, nullptr, frame, &region);
    (void)Fct_Redraw(REDRAW_2D_FRAMES, nullptr, frame, &region);
  }
  return written;
}

// The slice frames' writes changed the GPU volume's host label copy only:
// it goes to the device with the pixel undo's records of it and the unsaved
// mark, then the surface and the work labels follow (the word an undo of
// labels runs, over the whole volume) and every slice frame reads its
// labels again, those of the other directions crossing the change too.
void Gpu_Volume_Written() {
  if (Cuda_Host_Labels_Upload(true, label_texts::Source) == 0) return;
  (void)Fct_Cuda_Dispatch(DISPATCH_UNDO_LABELS);
  Cuda_Update_DB_Labels();
}

}  // namespace

void Grab() {
  auto* over = static_cast<Vorlan_2D**>(Fct_Variable_Get(var_names::FRAME_OVR, nullptr, nullptr, nullptr, 1));
  auto* at = static_cast<Point_2D*>(Fct_Variable_Get(var_names::MOUSE_FRM, nullptr, nullptr, nullptr, 1));
  if (over == nullptr || at == nullptr || *over == nullptr) return;
  auto* frame = dynamic_cast<Vorlan_2D_Frame*>(*over);
  if (frame == nullptr || frame->TAG_Get_Fct == nullptr) return;
  Vector_4 point(at->x, at->y, float(frame->Pos_Z), float(frame->Pos_T));
  label_table::V.cur = frame->TAG_Get_Fct(frame, frame->Image, &point);
  (void)label_table::On_Current();
}

void Replace(const std::uint16_t* ids, int count, std::uint8_t value, const char* undo_format) {
  const Vorlan_Window* window = Window_List_Current();
  (void)Undo_Pixel_Start_TAG();
  int gpu_written = 0;
  if (window != nullptr && count > 0) {
    const std::uint16_t slot = Iterator_Init(label_texts::Iterator_Name, nullptr);
    if (slot != 0) {
      while (Vorlan_2D* node = Iterator_Class_2D(slot, CLASS_2D_FRAME, window, Filter_Selected))
        if (auto* frame = dynamic_cast<Vorlan_2D_Frame*>(node)) {
          const int written = Replace_In(frame, ids, count, value);
          if (frame->Cuda_Frame != 0) gpu_written += written;
        }
      Iterator_End(slot);
    }
  }
  // Its records join the recording before it stops.
  if (gpu_written != 0) Gpu_Volume_Written();
  Undo_Pixel_TAG* list = Undo_Pixel_Stop_TAG();
  if (list == nullptr) return;
  char size[Int_Text_Size];
  // The ring owns the payload once saved; a refused one stays ours.
  if (Undo_Save_Command(Undo_Kind_TAG, list, undo_format, Int_2_Byte(Undo_TAG_Size(list), size)) == 0) std::free(list);
}

}  // namespace label_frames
