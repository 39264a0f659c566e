// What the boards fixed in the headset room (the option panel and the undo
// panel) share: their placement in the room, their ray distance (the
// meeting of the ray with a panel plane and the ray parameter are the
// menu's, vr_menu.h), the drawing state they are drawn in, and the ray of
// the current pick.
//
// Units: a board is laid out in panel units (x right, y up, z towards the
// viewer, the frame's lower left corner at the origin); its placement takes
// panel units to room units. A ray parameter runs from 0 at the ray's start
// to 1 at its far point; VR_Page_No_Hit (2^39) means no hit.
//
// Threads: the drawing thread (the one that renders the headset frames),
// except where a function says [any thread]; the drawing functions need the
// mode's GL context current.
#pragma once

#include "platform/os/os_handle.h"
#include "support/utilcore/matrix4x4.h"
#include "support/utilcore/vector4.h"
#include "vr/modes/common/vr_page.h"

class VR_Frames;
class Vorlan_Window;

// A board's placement in the room.
struct VR_Board_Place {
  Matrix_4x4 to_room;
};

// [any thread] One board placement: panel units scaled by 0.001, then by
// (4, 4, 5), turned by `turn_y` radians about the room's y axis, then moved
// to (x, y, z); each step acts in room axes after the ones before.
VR_Board_Place VR_Board_Placement(double turn_y, double x, double y, double z);

// [any thread] Which of a board's two placements the user's handedness
// takes: 0 while `$VR_HANDEDNESS` is 0 (or not registered), else 1.
int VR_Board_Side();

// [drawing thread] A board's ray distance against the ray of the current
// pick (VR_Board_Ray_Get): where the ray meets the plane of the board placed
// by `place`, kept in *u and *v, and when `frame` there answers the hit
// (with the click `click`), its ray parameter with *on_panel true.
// Otherwise VR_Page_No_Hit with *on_panel false.
float VR_Board_Distance(const VR_Board_Place& place, const VR_Frames& frame, int click, float* u, float* v,
                        bool* on_panel);

// The controller ray of the current pick, in room units: its start and its
// far point. The ray pick sets it before it asks the boards for their
// distances; the boards read it in their distance operations.
struct VR_Board_Ray {
  Vector_4 origin;
  Vector_4 far_point;
};
// [drawing thread]
void VR_Board_Ray_Set(const Vector_4& origin, const Vector_4& far_point);
const VR_Board_Ray& VR_Board_Ray_Get();

// [drawing thread] The state a board is drawn in (depth test, both faces
// filled, unpack alignment 1, black emission and specular, shininess 0, the
// light model's ambient 200/255), then the model-view pushed and multiplied
// by `place`. VR_Board_Draw_End takes the depth test off and pops.
void VR_Board_Draw_Begin(const Matrix_4x4& place);
void VR_Board_Draw_End();

// [any thread] The window's drawing handle (what the widgets reach fonts
// through); NULL for no window.
Win_Handle VR_Board_Handle(Vorlan_Window* window);
