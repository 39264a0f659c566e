/*
 * Finds the frame a brush may paint on, by testing type, window flag and parent class in turn, and
 * places that frame's pixels in the volume.
 */
#include "plugins/modes/common/mode_frames.h"

#include "core/model/class_ids.h"
#include "core/model/frame_2d.h"
#include "core/model/model_variables.h"
#include "plugin_api/names/system_pointer_names.h"

namespace mode_frame {

namespace {
Model_Variable v_frame_ovr(var_names::FRAME_OVR);
}

Vorlan_2D_Frame* Gpu_Frame_Under_Mouse(Vorlan_Window* window) {
  Vorlan_2D* const* over = v_frame_ovr.As<Vorlan_2D*>();
  if (over == nullptr || *over == nullptr) return nullptr;
  auto* frame = dynamic_cast<Vorlan_2D_Frame*>(*over);
  if (frame == nullptr || frame->Flag_Get_Bit(0x10, window, 0x200) == 0) return nullptr;
  Vorlan_2D* parent = frame->Parent_Get_Pt();
  if (parent == nullptr || parent->Class_A_Get() != CLASS_2D_VOLUME) return nullptr;
  return frame;
}

void Frame_To_Volume(const Vorlan_2D_Frame* f, int fx, int fy, int* v) {
  // Pixel (10, 20) on slice 5 becomes (10, 5, 20) for orientation 1, (5, 20, 10) for 2, and (10,
  // 20, 5) for any other value.
  switch (f->Cuda_Orient) {
    case 1: v[0] = fx, v[1] = f->Pos_Z, v[2] = fy; break;
    case 2: v[0] = f->Pos_Z, v[1] = fy, v[2] = fx; break;
    default: v[0] = fx, v[1] = fy, v[2] = f->Pos_Z; break;
  }
}

}  // namespace mode_frame
