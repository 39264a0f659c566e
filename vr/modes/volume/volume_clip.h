// The clip plane of the headset volume mode: the ring the user grabs with
// the controller ray, the clip frame it places (the clip transform, kept for
// the life of the process, and the grab under way), the five planes of the
// clip prism it writes into `$VOXEL_CLIP_VAL` for the voxel stage, and the
// "Clip" page of the in-headset menu (the clip mode, "Reset" and the black
// and white levels of the grey ramp).
//
// A point p of the clip frame lies at p · transform · grab in the room.
//
// Threads: the frame loop's thread, but Voxel_Planes (the refresh worker,
// holding the VR region while the frame writes the volume-to-room matrix).
#pragma once

#include "support/utilcore/matrix4x4.h"
#include "vr/modes/common/vr_page.h"

class Vorlan_Window;

namespace volume_clip {

struct Clip_State {
  Matrix_4x4 transform;  // the clip frame after the grabs that ended
  Matrix_4x4 grab;       // the grab under way (identity outside one)
  Matrix_4x4 reference;  // the hand's inverse when the grab began
  bool hovered = false, grabbing = false;
};
// [drawing thread]
Clip_State& State();

// [drawing thread] `$VOXEL_CLIP_FLAG` is not 0 (the ring is shown and is a
// target of the ray).
bool Shown();
// [drawing thread] The five planes (floats 0 to 3) from the base planes
// moved into the room by the clip frame. 1; 0 without the variables.
int Planes_Reset();
// [drawing thread] "Reset": the identity transform and the base planes.
int Reset();
// [refresh worker, holding the VR region] Floats 4 to 7 of every plane: the
// room plane in voxel indices of the work volume (`$CUDA_WRK_INC`,
// `$CUDA_WRK_ORG`, then the frame's volume-to-room matrix). 1; 0 without
// the variables.
int Voxel_Planes();
// [refresh worker] Voxel_Planes under the VR region (skipped when the hold
// times out, said by the hold).
void To_Voxels();

// [drawing thread] The ray's candidate: its parameter on the ring or
// No_Hit, the hover state set from it.
float Pick(int flags, float held, float scroll);
// [drawing thread] The ring as the ray's target (press, held).
int Grab(Vorlan_Window* window, int flags, float held, float scroll);
// [drawing thread] The ray let go of the ring: a grab under way ends as a
// release of the trigger would end it.
void Release();
// [drawing thread] The ring at the clip frame, each eye while shown.
int Gizmo_Draw();

// The page's height in panel units.
inline constexpr int Page_Height = 188;

}  // namespace volume_clip

// [any thread] The "Clip" page.
const VR_Page& VR_Page_Clip();
