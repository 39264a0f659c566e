// Where the measuring table's furniture stands in the room and how the
// controller ray meets it: plain arithmetic on the handedness and the camera
// switch, no variables and no GL. The table scene picks by these, and so
// does anything that has to aim at the table (a scripted session), so both
// agree on one account of where things are.
//
// Units: metres of the room (the tracking space lowered to the eye height);
// hits are parameters of the ray from `start` (0) to `end` (1), Miss for
// none. Row vectors: a pose takes the item's frame to the room.
//
// Threads: any; nothing here has state.
#pragma once

#include "support/utilcore/matrix4x4.h"
#include "support/utilcore/vector4.h"

namespace volume_table_rules {

inline constexpr float Miss = 549755813888.0f;  // 2^39
inline constexpr int Palette_Size = 4;          // distance, ruler, caliper, protractor
inline constexpr float Sphere_Radius = 0.05f;
// The camera's pick box about its body frame: across, along, thickness.
inline constexpr float Camera_Half_X = 0.04f, Camera_Half_Y = 0.06f, Camera_Half_Z = 0.01f;

// The table's corner by `$VR_HANDEDNESS` (0: (-1, -1, 0.5), else
// (0.6, -1, 0.5)), the camera's rest spot and the edit sphere's centre (w 1).
Vector_4 Table_Corner(int handedness);
Vector_4 Camera_Rest(int handedness);
Vector_4 Sphere_Centre(int handedness);

// The pose of palette instance `index` (0 distance .. 3 protractor): lying on
// the table top, moved 0.15 further along z when the camera was on as the
// palette was made.
Matrix_4x4 Palette_Pose(int handedness, bool camera_on, int index);

// The nearest hit of the table's top and legs, counting only hits between
// 0 and Miss.
float Table_Hit(int handedness, const Vector_4& start, const Vector_4& end);

// The camera lying at `rest`: its body frame (a quarter turn about z, then
// one about x, then moved to the spot), and the ray's hit on its pick box.
Matrix_4x4 Camera_Rest_Frame(const Vector_4& rest);
float Camera_Rest_Hit(const Vector_4& rest, const Vector_4& start, const Vector_4& end);

// The Measure page's height with `placed` measures listed.
inline constexpr int Measure_Page_Height(int placed) { return 30 * placed + 88; }

}  // namespace volume_table_rules
