#include "tests/plugins/end_to_end/vr_table_aim.h"

#include <cmath>
#include <cstdio>

#include "platform/headset/headset.h"
#include "support/utilcore/matrix4x4.h"
#include "support/utilcore/vector4.h"
#include "vr/lib/widgets/vr_geometry.h"
#include "vr/modes/common/vr_menu.h"
#include "vr/modes/common/vr_ray.h"
#include "vr/modes/common/vr_touch.h"
#include "vr/modes/volume/volume_table_rules.h"

namespace vr_table_aim {

namespace {

// The eye height of the last re-centre: none in these sessions, so the room
// is the tracking space moved 1 m along z.
constexpr float Aim_Eye_Height = 0.0f;
constexpr int Aim_Right_Handed = 0;
constexpr int Aim_Menu_Width = 580, Aim_Tab_Height = 30;
// A quarter turn about x: the controller's -z points down.
constexpr double Aim_Down_Q = -0.70710678118654752;
constexpr double Aim_Down_W = 0.70710678118654752;

Headset_Pose Aim_Headset(const Pose& p) {
  Headset_Pose h{};
  h.orientation = {float(p.qx), float(p.qy), float(p.qz), float(p.qw)};
  h.position = {float(p.x), float(p.y), float(p.z)};
  return h;
}

// The tracking-space position whose hand matrix puts the controller at the
// room point `room` (the turn does not move it).
Pose Aim_At_Room(const Vector_4& room, double qx, double qw) {
  Pose p;
  p.qx = qx;
  p.qw = qw;
  const Matrix_4x4 origin = vr_touch::VR_Hand_Matrix(Aim_Headset(p), Aim_Eye_Height);
  p.x = room.x - origin[3][0];
  p.y = room.y - origin[3][1];
  p.z = room.z - origin[3][2];
  return p;
}

}  // namespace

std::string Hand_Line(const char* side, const Pose& p) {
  char line[200];
  std::snprintf(line, sizeof line, "hand %s %.6f %.6f %.6f %.8f %.8f %.8f %.8f 3\n", side, p.x, p.y, p.z, p.qx, p.qy,
                p.qz, p.qw);
  return line;
}

Pose Tab_Press(const Pose& left, int page_height, int count, int index) {
  const Matrix_4x4 hand = vr_touch::VR_Hand_Matrix(Aim_Headset(left), Aim_Eye_Height);
  const Matrix_4x4 menu = VR_Menu_Transform(hand, page_height, Aim_Right_Handed);
  // The strip lies 10 units above the page, its tabs in the kit's slots.
  const vr_geometry::Slot slot = vr_geometry::Tab_Slot(0, Aim_Menu_Width, Aim_Tab_Height, count, index);
  Vector_4 centre(float(slot.x + slot.w / 2.0), float(page_height + 10 + Aim_Tab_Height / 2.0), 0.0f, 1.0f);
  centre = centre * menu;
  return Aim_At_Room(centre + Vector_4(0.0f, 0.0f, 0.5f, 0.0f), 0.0, 1.0);
}

Pose Palette_Aim(int index, bool camera_on, double height) {
  const Matrix_4x4 tool = volume_table_rules::Palette_Pose(Aim_Right_Handed, camera_on, index);
  const Vector_4 middle{float(tool[3][0]), float(tool[3][1] + height), float(tool[3][2]), 1.0f};
  return Aim_At_Room(middle, Aim_Down_Q, Aim_Down_W);
}

Pose Camera_Aim(double height) {
  const Vector_4 rest = volume_table_rules::Camera_Rest(Aim_Right_Handed);
  return Aim_At_Room(rest + Vector_4(0.0f, float(height), 0.0f, 0.0f), Aim_Down_Q, Aim_Down_W);
}

Ray_Meets Meets(const Pose& pose, int index, bool camera_on) {
  Vector_4 origin, far;
  VR_Ray_From_Hand(vr_touch::VR_Hand_Matrix(Aim_Headset(pose), Aim_Eye_Height), &origin, &far);
  Ray_Meets m;
  m.table = volume_table_rules::Table_Hit(Aim_Right_Handed, origin, far);
  m.camera = volume_table_rules::Camera_Rest_Hit(volume_table_rules::Camera_Rest(Aim_Right_Handed), origin, far);
  const Matrix_4x4 tool = volume_table_rules::Palette_Pose(Aim_Right_Handed, camera_on, index);
  const Vector_4 middle{float(tool[3][0]), float(tool[3][1]), float(tool[3][2]), 1.0f};
  const Vector_4 d = far - origin;
  const double t = double((middle - origin) * d) / double(d * d);
  const Vector_4 closest = origin + d * float(t);
  const Vector_4 off = middle - closest;
  m.tool = t;
  m.gap = std::sqrt(double(off * off));
  return m;
}

}  // namespace vr_table_aim
