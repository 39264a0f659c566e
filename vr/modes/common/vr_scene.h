// What the headset modes' drawing, controller handling and workers share in
// one plug-in: the eye layer of the frame (viewports, fields of view and
// the eye poses written every frame), the room placement matrices, the
// controllers' poses and pressed parts, and the mode's critical region.
//
// Threads: the GUI thread writes the eye layer and the hand states before
// the eyes are drawn; the matrices the workers read are written under
// Vr_Region() (their writers hold it; the drawing thread reads them on its
// own thread).
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/headset/headset.h"
#include "plugins/modes/common/mode_frame.h"
#include "support/utilcore/matrix4x4.h"
#include "support/utilcore/vector4.h"

namespace vr_scene {

// The eye-field-of-view layer submitted every frame.
extern Headset_Eye_Layer VR_Eye_Layer;
// The mean height of the eyes at the last re-centre; 0 before any.
extern float Eye_Height;

// Each controller where it points from (the ray, the brush, grabs and the
// menu go by it), and where the hand holds it (the hand model's place; the
// same where the runtime gives a controller one pose).
extern Matrix_4x4 Hand_Matrix_Left, Hand_Matrix_Right;
extern Matrix_4x4 Grip_Matrix_Left, Grip_Matrix_Right;
extern Matrix_4x4 Grab_Matrix, Place_Matrix, View_Matrix;
// The brush's transform in the room (unit shape to room), written under
// Vr_Region() by the controller handler at the start of each frame (the
// hand's new place, so that no preview between the handler and the eyes
// finds the brush of the frame before) and by the brush drawing every eye,
// and read by the edit worker under it for the preview; its last value
// stays while no brush is drawn.
extern Matrix_4x4 Tool_Matrix;
// [any thread] Whether Tool_Matrix is the brush as drawn since the brush
// last went out of sight: the brush drawing sets it (with the matrix, under
// Vr_Region()), a frame that draws no brush (editing off, the hand holding
// it gone; in the sculpting mode also a page open or the ray on a panel)
// and a session's start clear it. An edit worker previews only while it
// is set: otherwise the preview would land where the brush was last drawn,
// or at the identity (a brush one room unit wide at the room's origin) in a
// session that never drew it. A stroke's places do not come from here but
// from the controller handler, frame by frame (vr_stroke_queue.h).
extern std::atomic<bool> Tool_Fresh;

// The brush's placement as an edit worker paints with it.
struct Tool_Pose {
  Matrix_4x4 tool, grab, place;
};
// [under Vr_Region()] The brush as last drawn into *pose, or false (and
// *pose untouched) while Tool_Fresh is clear.
bool Tool_Pose_Take(Tool_Pose* pose);
// The brush's placement in one frame of a stroke, when that frame's brush
// may brush (`seen`: its hand tracked and nothing holding the edits back).
struct Stroke_Place {
  Tool_Pose pose;
  bool seen = false;
};
extern Vector_4 Hand_Pos_Left, Hand_Pos_Right;
// The z axis of each controller in the room (w 0).
extern Vector_4 Hand_Dir_Left, Hand_Dir_Right;
// Per hand seven bytes, 1 while that part of the controller is in use (A/X,
// B/Y, menu, stick, index trigger, hand trigger, body).
inline constexpr int Hand_Parts = 7;
extern std::uint8_t Hand_State_Left[Hand_Parts], Hand_State_Right[Hand_Parts];
// Per hand ([0] left, [1] right), whether the controller was connected and
// tracked when the frame read it: the hand models show only those, not a
// controller where it was last seen.
extern bool Hand_Shown[2];

// [any thread] "Critical_Region_VR": the words and matrices the workers
// share with the drawing thread. A hold that times out is not taken.
mode_frame::Region& Vr_Region();

// [gui thread] Re-centre: no grab, the volume half a unit along +z, and
// the eye height taken from the last frame's eye poses.
void Recenter();

}  // namespace vr_scene
