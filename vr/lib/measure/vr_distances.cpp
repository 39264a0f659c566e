// The distance: two arrow heads joined by a bar with the value display in
// its middle.
#include <algorithm>
#include <cstdio>

#include "vr/lib/measure/vr_measure_format.h"
#include "vr/lib/measure/vr_measure_shapes.h"
#include "vr/lib/measure/vr_measure_text.h"
#include "vr/lib/measure/vr_measure_texts.h"
#include "vr/lib/measure/vr_measures.h"

namespace {
// Shared by every distance: the constructor hands this same counter to Name_From_Counter for each
// new tool.
std::uint32_t distance_count = 0;
// One buffer for all distances. Value_Get fills it and returns a pointer to it, so the next call,
// on this or another distance, overwrites the text a caller still holds.
char distance_text[64];
}  // namespace

VR_Distances::VR_Distances(Win_Handle window, Matrix_4x4 pose) {
  Window = window;
  (void)Title_Set("%s", measure_texts::Title_Distance);
  (void)Name_From_Counter(distance_count);
  (void)VR_Measure_Display_Text(this, measure_texts::Value_Off);
  Placement = pose;
  Scene_Follow.init();
  // The ends start 0.24 apart, centred on the origin of the tool's own frame. They must be set
  // before Arrows, which reads them.
  Points[0] = Vector_4(-0.12f, 0, 0, 0);
  Points[1] = Vector_4(0.12f, 0, 0, 0);
  Knob = Vector_4(0.02f, 0, 0, 0);
  Arrows();
}

// Rebuilds both heads from the end points. Only x comes from each end; y and z come from the
// middle, so the pair stays aligned along x. Hit reads these vertices without rebuilding them, so
// any change to Points needs a call here first.
void VR_Distances::Arrows() {
  const Vector_4 m = (Points[0] + Points[1]) * 0.5f;
  const float x0 = Points[0].x, x1 = Points[1].x;
  const float zs[2] = {m.z + 0.003f, m.z - 0.003f};
  for (int s = 0; s < 2; ++s) {
    // Arrow 0 in the even entries, arrow 1 in the odd ones; tips outwards.
    Arrow_Vertices[6 * s + 0] = Vector_4(x0, m.y, zs[s], 0);
    Arrow_Vertices[6 * s + 2] = Vector_4(x0 + 0.02f, m.y + 0.008f, zs[s], 0);
    Arrow_Vertices[6 * s + 4] = Vector_4(x0 + 0.02f, m.y - 0.008f, zs[s], 0);
    Arrow_Vertices[6 * s + 1] = Vector_4(x1, m.y, zs[s], 0);
    // Arrow 1 lists its lower corner first. It is arrow 0 turned half round about z, so both keep
    // the same corner order.
    Arrow_Vertices[6 * s + 3] = Vector_4(x1 - 0.02f, m.y - 0.008f, zs[s], 0);
    Arrow_Vertices[6 * s + 5] = Vector_4(x1 - 0.02f, m.y + 0.008f, zs[s], 0);
  }
}

void VR_Distances::Value_Set(Matrix_4x4* scene) {
  Follow_Scene(scene);
  // Measured along x alone and signed: the starting ends give 0.24 * Scale, and ends that have
  // crossed give a negative value.
  Value = (Points[1].x - Points[0].x) * Scale;
  (void)VR_Measure_Display_Text(this, Value_Get());
}

const char* VR_Distances::Value_Get() {
  Vr_Measure_Format_Length(Value, distance_text, sizeof distance_text);
  return distance_text;
}

// Arrow heads and knob are tested for every ray that maps into the frame; bar and display count
// only with VR_MEASURE_CLASS set. A ray that does not map leaves Selected as it was.
float VR_Distances::Hit(Vector_4 start, Vector_4 far) {
  Vector_4 o, d;
  if (!Ray_In_Frame(start, far, &o, &d)) return Vr_Measure_Miss;
  float result = Vr_Measure_Miss;
  const Vector_4 m = (Points[0] + Points[1]) * 0.5f;
  if ((Flags & VR_MEASURE_CLASS) != 0) {
    // The heads cover 0.02 at each end, so the starting bar runs from -0.1 to 0.1.
    const float bar[6] = {Points[0].x + 0.02f, Points[1].x - 0.02f, m.y - 0.002f, m.y + 0.002f, m.z - 0.002f,
                          m.z + 0.002f};
    const float display[6] = {m.x - 0.02f, m.x + 0.02f, m.y - 0.01f, m.y + 0.01f, m.z - 0.002f, m.z + 0.002f};
    result = std::min(VR_Measure_Box_Hit(bar, o, d), VR_Measure_Box_Hit(display, o, d));
  }
  // Cleared before the handles are tested, so no choice from an earlier ray carries over.
  Selected = Vr_Measure_Nothing;
  result = Arrow_Heads_Hit(Arrow_Vertices, nullptr, o, d, result);
  return Knob_Last(o, d, result);
}

int VR_Distances::Draw(Matrix_4x4* scene, std::uint32_t colour) {
  const std::uint32_t c = Draw_Open(scene, colour, true, measure_texts::Unit_Distance);
  const Vector_4 m = (Points[0] + Points[1]) * 0.5f;
  const float z0 = m.z - 0.002f, z1 = m.z + 0.002f;
  // The bar is drawn in two pieces that stop at the display's edges, here m.x - 0.02 and, on the
  // right, m.x + 0.026.
  const float left[6] = {Points[0].x + 0.02f, m.x - 0.02f, m.y - 0.002f, m.y + 0.002f, z0, z1};
  const float right[6] = {m.x + 0.026f, Points[1].x - 0.02f, m.y - 0.002f, m.y + 0.002f, z0, z1};
  VR_Measure_Box_Draw(left, c);
  VR_Measure_Box_Draw(right, c);
  const float display[6] = {m.x - 0.02f, m.x + 0.026f, m.y - 0.01f, m.y + 0.01f, z0, z1};
  VR_Measure_Display_Draw(this, display, c);
  // The display's pointed ends.
  Vector_4 tip_l0(m.x - 0.04f, m.y, z1), base_l0(m.x - 0.02f, m.y + 0.01f, z1), base_l1(m.x - 0.02f, m.y - 0.01f, z1);
  Vector_4 tip_l3(m.x - 0.04f, m.y, z0), base_l4(m.x - 0.02f, m.y + 0.01f, z0), base_l5(m.x - 0.02f, m.y - 0.01f, z0);
  // The base corners are swapped compared with the right tip, because the shape is mirrored; both
  // prisms then have the same winding.
  Vector_4* left_tip[6] = {&tip_l0, &base_l1, &base_l0, &tip_l3, &base_l5, &base_l4};
  VR_Measure_Prism_Draw(left_tip, c);
  Vector_4 tip_r0(m.x + 0.046f, m.y, z1), base_r0(m.x + 0.026f, m.y + 0.01f, z1), base_r1(m.x + 0.026f, m.y - 0.01f, z1);
  Vector_4 tip_r3(m.x + 0.046f, m.y, z0), base_r4(m.x + 0.026f, m.y + 0.01f, z0), base_r5(m.x + 0.026f, m.y - 0.01f, z0);
  Vector_4* right_tip[6] = {&tip_r0, &base_r0, &base_r1, &tip_r3, &base_r4, &base_r5};
  VR_Measure_Prism_Draw(right_tip, c);
  const float label[6] = {m.x - 0.022f, m.x - 0.012f, m.y - 0.01f, m.y + 0.01f, z0, z1};
  (void)VR_Measure_Label(this, label);
  Arrows();
  for (int k = 0; k < 2; ++k) {
    Vector_4* corners[6];
    // For k = 0 this takes entries 0, 2, 4 (front end) and 6, 8, 10 (back end), the p0 to p5 order
    // of a prism.
    for (int i = 0; i < 6; ++i) corners[i] = &Arrow_Vertices[k + 2 * i];
    VR_Measure_Arrow_Draw(corners, Vr_Measure_Bevel, Handle_Colour(k));
  }
  // Kept on the display's right edge, which moves with the middle of the two ends.
  Knob = Vector_4(m.x + 0.026f, m.y, m.z, 0);
  Draw_Close(false);
  return 1;
}

// Only a point drag changes the shape. The heads are rebuilt after the ends, so the next Hit tests
// current vertices; the answer is 0 either way.
int VR_Distances::Action(Matrix_4x4* pose, Vector_4, Vector_4, std::uint8_t press, float, float) {
  Vector_4 q;
  if (Action_Base(*pose, press, 0.0f, 2, -1, &q) != Drag::Point) return 0;
  Rebuild_Two_Ends();
  Arrows();
  return 0;
}
