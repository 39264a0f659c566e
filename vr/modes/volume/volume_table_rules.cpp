/*
 * Places the table's furniture as fixed offsets from one corner, which the handedness picks, and
 * tests the controller ray against boxes at those places. Both hit functions return a parameter
 * along the same start-to-end ray, so their results can be compared directly.
 */
#include "vr/modes/volume/volume_table_rules.h"

#include <cmath>
#include <initializer_list>

#include "vr/lib/measure/vr_measure_shapes.h"

namespace volume_table_rules {

// The top is 0.4 wide, so it spans x -1.0 to -0.6 or 0.6 to 1.0, mirrored about the room's x = 0.
Vector_4 Table_Corner(int handedness) { return Vector_4(handedness != 0 ? 0.6f : -1.0f, -1.0f, 0.5f, 1.0f); }

// The height 0.61 is the top's 0.6 plus Camera_Half_Z, so the camera lies on the surface. An
// offset w of 0 keeps the point's w at 1.
Vector_4 Camera_Rest(int handedness) { return Table_Corner(handedness) + Vector_4(0.2f, 0.61f, 0.3f, 0.0f); }

Vector_4 Sphere_Centre(int handedness) { return Table_Corner(handedness) + Vector_4(0.2f, 0.65f, 0.15f, 0.0f); }

Matrix_4x4 Palette_Pose(int handedness, bool camera_on, int index) {
  Matrix_4x4 pose;
  (void)pose.rot_x(-M_PI / 2.0, COMBINE_REPLACE);
  (void)pose.translate(Table_Corner(handedness), COMBINE_POST);
  (void)pose.translate(0.2, 0.602, camera_on ? 0.15 : 0.0, COMBINE_POST);
  // Each tool a step further along the table from the one before.
  const double steps[Palette_Size] = {0.25, 0.06, 0.13, 0.11};
  // The steps add up: index 2 lies 0.25 + 0.06 + 0.13 = 0.44 along z, or 0.59 with the camera on.
  for (int i = 0; i <= index && i < Palette_Size; ++i) (void)pose.translate(0.0, 0.0, steps[i], COMBINE_POST);
  return pose;
}

float Table_Hit(int handedness, const Vector_4& start, const Vector_4& end) {
  const Vector_4 t = Table_Corner(handedness);
  const Vector_4 d = end - start;
  float best = Miss;
  auto test = [&](float x0, float x1, float y0, float y1, float z0, float z1) {
    const float box[6] = {t.x + x0, t.x + x1, t.y + y0, t.y + y1, t.z + z0, t.z + z1};
    const float h = VR_Measure_Box_Hit(box, start, d);
    if (h > 0.0f && h < Miss && h < best) best = h;
  };
  // The legs below end flush with this top: 0.36 + 0.04 = 0.4 and 0.81 + 0.04 = 0.85.
  test(0.0f, 0.4f, 0.56f, 0.6f, 0.0f, 0.85f);
  for (float x : {0.0f, 0.36f})
    for (float z : {0.0f, 0.81f}) test(x, x + 0.04f, 0.04f, 0.6f, z, z + 0.04f);
  return best;
}

Matrix_4x4 Camera_Rest_Frame(const Vector_4& rest) {
  Matrix_4x4 m;
  (void)m.rot_z(M_PI / 2.0, COMBINE_REPLACE);
  (void)m.rot_x(M_PI / 2.0, COMBINE_POST);
  (void)m.translate(rest.x, rest.y, rest.z, COMBINE_POST);
  return m;
}

float Camera_Rest_Hit(const Vector_4& rest, const Vector_4& start, const Vector_4& end) {
  Matrix_4x4 to_body;
  if (!Camera_Rest_Frame(rest).inverse(to_body)) return Miss;
  Vector_4 s = start, e = end;
  // With w at 1 the matrix's translation applies to both points. An affine change of frame leaves
  // the ray parameter unchanged.
  s.w = 1.0f;
  e.w = 1.0f;
  s = s * to_body;
  e = e * to_body;
  const float box[6] = {-Camera_Half_X, Camera_Half_X, -Camera_Half_Y, Camera_Half_Y, -Camera_Half_Z, Camera_Half_Z};
  return VR_Measure_Box_Hit(box, s, e - s);
}

}  // namespace volume_table_rules
