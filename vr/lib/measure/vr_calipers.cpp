// The sliding caliper: a graduated beam with two jaws whose knife edges are
// the measured points; the second jaw carries the value display.
#include <algorithm>
#include <cmath>

#include <GL/glew.h>

#include "vr/lib/measure/vr_measure_format.h"
#include "vr/lib/measure/vr_measure_shapes.h"
#include "vr/lib/measure/vr_measure_text.h"
#include "vr/lib/measure/vr_measure_texts.h"
#include "vr/lib/measure/vr_measures.h"

namespace {

std::uint32_t caliper_count = 0;
char caliper_text[64];

// A jaw at (px, py): jaw 0 opens to the left of its point (side -1), jaw 1
// to the right (side +1); above the beam for py > 0, below it otherwise.
void Caliper_Jaw(VR_Measures* tool, float px, float py, int side, std::uint32_t c) {
  const float s = static_cast<float>(side), up = py > 0 ? -1.0f : 1.0f;  // up: towards the beam
  auto box = [&](float xa, float xb, float ya, float yb, float z) {
    const float b[6] = {std::min(xa, xb), std::max(xa, xb), std::min(ya, yb), std::max(ya, yb), -z, z};
    VR_Measure_Box_Draw(b, c);
  };
  box(px + s * 0.024f, px + s * 0.016f, py - up * 0.008f, py + up * 0.016f, 0.002f);
  // The point beyond the block.
  Vector_4 p0(px + s * 0.016f, py - up * 0.016f, -0.002f), p1(px + s * 0.016f, py - up * 0.008f, -0.002f),
      p2(px + s * 0.024f, py - up * 0.008f, -0.002f);
  Vector_4 p3(p0.x, p0.y, 0.002f), p4(p1.x, p1.y, 0.002f), p5(p2.x, p2.y, 0.002f);
  Vector_4* point[6] = {&p0, &p1, &p2, &p3, &p4, &p5};
  VR_Measure_Prism_Draw(point, c);
  // The blade: its sharp edge at x = px on the back face.
  Vector_4 q0(px + s * 0.016f, py + 0.016f, 0.002f), q1(px + s * 0.016f, py + 0.016f, -0.002f),
      q2(px, py + 0.016f, -0.002f);
  Vector_4 q3(q0.x, py - 0.016f, 0.002f), q4(q1.x, py - 0.016f, -0.002f), q5(px, py - 0.016f, -0.002f);
  Vector_4* blade[6] = {&q0, &q1, &q2, &q3, &q4, &q5};
  VR_Measure_Prism_Draw(blade, c);
  // The arm up (or down) to the beam when the jaw stands clear of it.
  if (std::fabs(py) > 0.0315f) {
    box(px, px + s * 0.024f, py + up * 0.016f, -up * 0.0155f, 0.002f);
    box(px + s * 0.004f, px + s * 0.02f, -up * 0.0155f, -up * 0.0115f, 0.002f);
  }
  if (side < 0) {
    box(px - 0.024f, px, -0.0115f, 0.0115f, 0.0035f);
    const float label[6] = {px - 0.016f, px, -0.0115f, 0.0115f, -0.0035f, 0.0035f};
    (void)VR_Measure_Label(tool, label);
  } else {
    const float display[6] = {px, px + 0.04f, -0.0115f, 0.0115f, -0.0035f, 0.0035f};
    VR_Measure_Display_Draw(tool, display, c);
  }
}

}  // namespace

VR_Calipers::VR_Calipers(Win_Handle window, Matrix_4x4 pose) {
  Window = window;
  (void)Title_Set("%s", measure_texts::Title_Caliper);
  Scale = static_cast<float>(Name_From_Counter(caliper_count));
  (void)VR_Measure_Display_Text(this, measure_texts::Value_Off);
  Placement = pose;
  Scene_Follow.init();
  Points[0] = Vector_4(-0.07f, 0.05f, 0, 0);
  Points[1] = Vector_4(0.07f, 0.05f, 0, 0);
  Points[2] = Vector_4(0, -0.001f, 0, 0);
  Knob = Vector_4(0.026f, -0.001f, 0, 0);
  Arrows();
}

void VR_Calipers::Arrows() {
  const Vector_4 &a = Points[0], &b = Points[1];
  for (int s = 0; s < 2; ++s) {
    const float dz = s == 0 ? 0.003f : -0.003f;
    // Tips on the jaw points, pointing at each other.
    Arrow_Vertices[6 * s + 0] = Vector_4(a.x - 0.02f, a.y + 0.008f, a.z + dz, 0);
    Arrow_Vertices[6 * s + 2] = Vector_4(a.x, a.y, a.z + dz, 0);
    Arrow_Vertices[6 * s + 4] = Vector_4(a.x - 0.02f, a.y - 0.008f, a.z + dz, 0);
    Arrow_Vertices[6 * s + 1] = Vector_4(b.x + 0.02f, b.y - 0.008f, b.z + dz, 0);
    Arrow_Vertices[6 * s + 3] = Vector_4(b.x, b.y, b.z + dz, 0);
    Arrow_Vertices[6 * s + 5] = Vector_4(b.x + 0.02f, b.y + 0.008f, b.z + dz, 0);
  }
}

void VR_Calipers::Value_Set(Matrix_4x4* scene) {
  Follow_Scene(scene);
  Value = (Points[1].x - Points[0].x) * Scale;
  (void)VR_Measure_Display_Text(this, Value_Get());
}

const char* VR_Calipers::Value_Get() {
  Vr_Measure_Format_Length(Value, caliper_text, sizeof caliper_text);
  return caliper_text;
}

float VR_Calipers::Hit(Vector_4 start, Vector_4 far) {
  Vector_4 o, d;
  if (!Ray_In_Frame(start, far, &o, &d)) return Vr_Measure_Miss;
  float result = Vr_Measure_Miss;
  if ((Flags & VR_MEASURE_CLASS) != 0) {
    const float beam[6] = {Points[0].x - 0.018f, Points[1].x + 0.036f, -0.01f, 0.01f, -0.002f, 0.002f};
    const float jaw0[6] = {Points[0].x - 0.024f, Points[0].x, -0.01f, Points[0].y + 0.016f, -0.002f, 0.002f};
    const float jaw1[6] = {Points[1].x, Points[1].x + 0.024f, -0.01f, Points[1].y + 0.016f, -0.002f, 0.002f};
    result = std::min({VR_Measure_Box_Hit(beam, o, d), VR_Measure_Box_Hit(jaw0, o, d), VR_Measure_Box_Hit(jaw1, o, d)});
  } else {
    Selected = Vr_Measure_Nothing;
    result = Arrow_Heads_Hit(Arrow_Vertices, &Points[2], o, d, result);
  }
  return Knob_Last(o, d, result);
}

int VR_Calipers::Draw(Matrix_4x4* scene, std::uint32_t colour) {
  const std::uint32_t c = Draw_Open(scene, colour, true, measure_texts::Unit_Caliper);
  const float beam[6] = {Points[0].x - 0.03f, Points[1].x + 0.048f, -0.01f, 0.01f, -0.002f, 0.002f};
  VR_Measure_Box_Draw(beam, c);
  Caliper_Jaw(this, Points[0].x, Points[0].y, -1, c);
  Caliper_Jaw(this, Points[1].x, Points[1].y, 1, c);
  glPushMatrix();
  const float scale_box[6] = {Points[0].x, Points[1].x, -0.01f, 0.01f, -0.002f, 0.002f};
  (void)VR_Measure_Graduation(this, scale_box, Scale);
  glPopMatrix();
  Arrows();
  for (int k = 0; k < 2; ++k) {
    Vector_4* corners[6];
    for (int i = 0; i < 6; ++i) corners[i] = &Arrow_Vertices[k + 2 * i];
    VR_Measure_Arrow_Draw(corners, Vr_Measure_Bevel, Handle_Colour(k));
  }
  VR_Measure_Grab_Draw(&Points[2], Vr_Measure_Grab_Radius, Vr_Measure_Grab_Length, Handle_Colour(2));
  Knob = Vector_4(Points[2].x + 0.024f + 0.002f, Points[2].y, Points[2].z, 0);
  Draw_Close(false);
  return 1;
}

int VR_Calipers::Action(Matrix_4x4* pose, Vector_4, Vector_4, std::uint8_t press, float, float) {
  Vector_4 q;
  const Drag drag = Action_Base(*pose, press, 0.0f, 3, 2, &q);
  if (drag == Drag::Whole) return 1;
  if (drag != Drag::Point) return 0;
  const int k = Selected, j = 1 - Selected;
  const float dz = Points[0].z - Points[1].z, dx = Points[1].x - Points[0].x;
  if (dz * dz + dx * dx > 0.0001f) {
    // Turn the beam about its y axis through the fixed jaw so that the moved
    // jaw lies on the beam again. A jaw dragged past the other takes the
    // small turn too (not a half turn over): it stays on the far side and
    // pushes the fixed jaw along below.
    const double angle = dx >= 0 ? std::atan2(dz, dx) : std::atan2(-dz, -dx);
    Matrix_4x4 turn;
    (void)turn.translate(-Points[j].x, 0.0, 0.0, COMBINE_POST);
    (void)turn.rot_y(angle, COMBINE_POST);
    (void)turn.translate(Points[j].x, 0.0, 0.0, COMBINE_POST);
    Matrix_4x4 placed = turn * Placement, room_to_tool;
    if (placed.inverse(room_to_tool)) {
      Placement = placed;
      Points[k] = q.transform(room_to_tool);
      Points[k].w = 0.0f;
    }
  }
  Points[k].z = 0.0f;
  // The jaws do not cross: the fixed one is pushed along.
  if (Points[0].x > Points[1].x) Points[j].x = Points[k].x;
  Points[2].x = (Points[0].x + Points[1].x) * 0.5f;
  Knob.x = Points[2].x + 0.018f + 0.006f + 0.002f;
  Arrows();
  return 0;
}
