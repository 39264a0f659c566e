// The ruler: a lower strip carrying the name and the grab handle, and a
// bevelled upper face carrying a scale in the scene's units.
#include <algorithm>
#include <cmath>

#include <GL/glew.h>

#include "vr/lib/measure/vr_measure_shapes.h"
#include "vr/lib/measure/vr_measure_text.h"
#include "vr/lib/measure/vr_measure_texts.h"
#include "vr/lib/measure/vr_measures.h"

namespace {
// Shared by all rulers; the constructor passes it to Name_From_Counter.
std::uint32_t ruler_count = 0;
// The grab handle hangs this far below the ruler's top edge.
constexpr float Ruler_Handle_Drop = 0.039f;
}  // namespace

VR_Rulers::VR_Rulers(Win_Handle window, Matrix_4x4 pose) {
  Window = window;
  (void)Title_Set("%s", measure_texts::Title_Ruler);
  // The number that comes back with the name also becomes Scale, which Draw hands to the
  // graduation.
  Scale = static_cast<float>(Name_From_Counter(ruler_count));
  Placement = pose;
  Scene_Follow.init();
  Points[0] = Vector_4(-0.12f, 0, 0, 0);
  Points[1] = Vector_4(0.12f, 0, 0, 0);
  Points[2] = Vector_4(0, -Ruler_Handle_Drop, 0, 0);
  Knob = Vector_4(0.026f, -Ruler_Handle_Drop, 0, 0);
  Arrows();
}

// Rebuilds both arrow heads from the end points. The vertices hold positions in the ruler's frame,
// so they go stale whenever Points change. Index is end + 2 * corner, plus 6 for the back face:
// end 1 has 1, 3, 5 in front and 7, 9, 11 behind.
void VR_Rulers::Arrows() {
  for (int k = 0; k < 2; ++k) {
    const Vector_4& p = Points[k];
    const float zs[2] = {p.z + 0.003f, p.z - 0.003f};
    for (int s = 0; s < 2; ++s) {
      // Pointing up at the top edge.
      Arrow_Vertices[k + 6 * s + 0] = Vector_4(p.x - 0.008f, p.y - 0.02f, zs[s], 0);
      Arrow_Vertices[k + 6 * s + 2] = Vector_4(p.x, p.y, zs[s], 0);
      Arrow_Vertices[k + 6 * s + 4] = Vector_4(p.x + 0.008f, p.y - 0.02f, zs[s], 0);
    }
  }
}

// A ruler measures nothing itself, so only the scene is followed and Value_Get answers a fixed
// text.
void VR_Rulers::Value_Set(Matrix_4x4* scene) { Follow_Scene(scene); }

const char* VR_Rulers::Value_Get() { return measure_texts::No_Value; }

float VR_Rulers::Hit(Vector_4 start, Vector_4 far) {
  Vector_4 o, d;
  if (!Ray_In_Frame(start, far, &o, &d)) return Vr_Measure_Miss;
  const Vector_4 m = (Points[0] + Points[1]) * 0.5f;
  float result = Vr_Measure_Miss;
  if ((Flags & VR_MEASURE_CLASS) != 0) {
    const float body[6] = {Points[0].x - 0.009f, Points[1].x + 0.009f, m.y - 0.039f, m.y + 0.009f,
                           m.z - 0.002f,         m.z + 0.002f};
    result = VR_Measure_Box_Hit(body, o, d);
  } else {
    // Cleared first, so a ray that misses does not keep the handle of an earlier test. The
    // whole-body branch leaves Selected as it was.
    Selected = Vr_Measure_Nothing;
    result = Arrow_Heads_Hit(Arrow_Vertices, &Points[2], o, d, result);
  }
  return Knob_Last(o, d, result);
}

int VR_Rulers::Draw(Matrix_4x4* scene, std::uint32_t colour) {
  const std::uint32_t c = Draw_Open(scene, colour, false, nullptr);
  const Vector_4 m = (Points[0] + Points[1]) * 0.5f;
  const float x0 = Points[0].x - 0.009f, x1 = Points[1].x + 0.009f;
  const float strip[6] = {x0, x1, m.y - 0.048f, m.y - 0.03f, m.z - 0.002f, m.z + 0.002f};
  VR_Measure_Box_Draw(strip, c);
  const float plate[6] = {x0, x1, m.y - 0.03f, m.y, m.z - 0.002f, m.z - 0.001f};
  VR_Measure_Box_Draw(plate, c);
  // The bevelled face: 0.03 high, 0.003 thick at the bottom, sharp on top.
  Vector_4 a0(x0, m.y - 0.03f, m.z - 0.001f), a1(x0, m.y, m.z - 0.001f), a2(x0, m.y - 0.03f, m.z + 0.002f);
  Vector_4 b0(x1, m.y - 0.03f, m.z - 0.001f), b1(x1, m.y, m.z - 0.001f), b2(x1, m.y - 0.03f, m.z + 0.002f);
  Vector_4* face[6] = {&a0, &a1, &a2, &b0, &b1, &b2};
  VR_Measure_Prism_Draw(face, c);
  glPushMatrix();
  // Tilts the scale onto the bevel: atan(0.1) is about 5.7 degrees, top edge backwards. With m at
  // the origin, the box's front at y -0.03, z -0.001 lands near z 0.002, the face's lower edge.
  // The turn is about the frame's x axis, so the fit depends on the top edge lying there.
  glRotatef(std::atan(0.003f / 0.03f) * -57.2957764f, 1, 0, 0);
  const float scale_box[6] = {Points[0].x + 0.009f, Points[1].x - 0.009f, m.y - 0.03f, m.y,
                              m.z - 0.002f,         m.z - 0.001f};
  (void)VR_Measure_Graduation(this, scale_box, Scale);
  glPopMatrix();
  // The label starts halfway between the left end and a point 0.024 left of the handle's centre:
  // at first (0 - 0.12 - 0.024) / 2 = -0.072.
  const float label[6] = {(Points[2].x + Points[0].x - 0.024f) * 0.5f, x1, m.y - 0.048f, m.y - 0.03f,
                          m.z - 0.002f, m.z + 0.002f};
  (void)VR_Measure_Label(this, label);
  Arrows();
  for (int k = 0; k < 2; ++k) {
    Vector_4* corners[6];
    for (int i = 0; i < 6; ++i) corners[i] = &Arrow_Vertices[k + 2 * i];
    VR_Measure_Arrow_Draw(corners, Vr_Measure_Bevel, Handle_Colour(k));
  }
  VR_Measure_Grab_Draw(&Points[2], Vr_Measure_Grab_Radius, Vr_Measure_Grab_Length, Handle_Colour(2));
  // Follows the handle after a drag; the offset equals the constructor's 0.026.
  Knob = Vector_4(Points[2].x + 0.024f + 0.002f, Points[2].y, Points[2].z, 0);
  Draw_Close(true);
  return 1;
}

int VR_Rulers::Action(Matrix_4x4* pose, Vector_4, Vector_4, std::uint8_t press, float, float) {
  Vector_4 q;
  const Drag drag = Action_Base(*pose, press, Ruler_Handle_Drop, 3, 2, &q);
  if (drag == Drag::Whole) return 1;
  if (drag == Drag::Point) {
    // The ends must be settled before Arrows copies them; otherwise Hit would test the old heads
    // until the next Draw.
    Rebuild_Two_Ends();
    Arrows();
  }
  return 0;
}
