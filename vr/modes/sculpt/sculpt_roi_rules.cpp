/*
 * Keeps six slider values and an integer voxel box in step, whichever side moves first. Min_Rule
 * and Max_Rule carry a slider into the box and push the opposite slider when the two meet;
 * Follow_Box carries the box back to the sliders. Drag_Handle turns a ray into a slider value and
 * ends in the same two rules, so dragging and sliding obey the same limits. The functions hold no
 * state and take no lock, so the caller must keep the box steady between reading and writing it.
 */
#include "vr/modes/sculpt/sculpt_roi_rules.h"

#include <cmath>

#include "core/geometry/gems.h"
#include "core/model/geometry_types.h"
#include "vr/modes/common/vr_handles.h"
#include "vr/modes/common/vr_page.h"

namespace sculpt_roi {

namespace {

// With N = 256, v = 0.5 gives voxel 128, but v = 1 gives 256, one past the end, so the rules hold
// the result to the volume before storing it.
std::uint16_t Roi_Voxel_Of(const Scale& s, float v) { return std::uint16_t(roi::Trunc_Index(float(s.n) * v)); }

// The maximum the box takes for a slider's voxel: held to the volume, so
// the clip stage and the edit worker never walk past the last voxel.
std::uint16_t Roi_In_Volume(const roi::Box& box, int axis, unsigned voxel) {
  const std::uint16_t last = Last_Voxel(box, axis);
  return voxel > last ? last : std::uint16_t(voxel);
}

float Roi_Axis(const Vector_4& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

}  // namespace

Scale Scale_Of(const roi::Box& box) {
  Scale s;
  s.n = box.Largest();
  s.inv = s.n > 0 ? 1.0f / float(s.n) : 0.1f;
  return s;
}

std::uint16_t Last_Voxel(const roi::Box& box, int axis) {
  return box.res[axis] > 0 ? std::uint16_t(box.res[axis] - 1) : std::uint16_t(0);
}

unsigned Min_Rule(int axis, float v, Sliders* sliders, roi::Box* box) {
  unsigned relayout = Slider_Bit(Handle_Min(axis));
  sliders->min[axis] = v;
  const Scale s = Scale_Of(*box);
  if (s.n <= 0) return relayout;
  std::uint16_t m = Roi_Voxel_Of(s, v);
  const std::uint16_t last = Last_Voxel(*box, axis);
  // On an axis of 100 voxels with N = 256, v = 0.5 asks for voxel 128; the box gets 99 and the
  // slider drops back to 99/256.
  if (m > last) {
    sliders->min[axis] = float(last) * s.inv;
    m = last;
  }
  box->min[axis] = m;
  // Equal values count as crossed too. With the minimum at the last voxel, 99, the maximum is also
  // held to 99, leaving a box one voxel thick.
  if (!(sliders->max[axis] > sliders->min[axis])) {
    sliders->max[axis] = sliders->min[axis] + s.inv;
    box->max[axis] = Roi_In_Volume(*box, axis, unsigned(m) + 1u);
    relayout |= Slider_Bit(Handle_Max(axis));
  }
  return relayout;
}

unsigned Max_Rule(int axis, float v, Sliders* sliders, roi::Box* box) {
  unsigned relayout = Slider_Bit(Handle_Max(axis));
  sliders->max[axis] = v;
  const Scale s = Scale_Of(*box);
  if (s.n <= 0) return relayout;
  std::uint16_t m = Roi_Voxel_Of(s, v);
  if (m == 0) {
    sliders->max[axis] = s.inv;
    m = 1;
  }
  // Unlike the minimum, the slider is not pulled back here: v = 1 on that 100-voxel axis stays at
  // 1 while the box stores 99.
  box->max[axis] = Roi_In_Volume(*box, axis, m);
  if (!(sliders->max[axis] > sliders->min[axis])) {
    sliders->min[axis] = sliders->max[axis] - s.inv;
    // m is at least 1 by now, so the subtraction cannot wrap.
    box->min[axis] = Roi_In_Volume(*box, axis, unsigned(m) - 1u);
    relayout |= Slider_Bit(Handle_Min(axis));
  }
  return relayout;
}

unsigned Follow_Box(Sliders* sliders, const roi::Box& box) {
  const Scale s = Scale_Of(box);
  if (s.n <= 0) return 0;
  unsigned relayout = 0;
  for (int a = 0; a < 3; ++a) {
    // Voxels are compared, not floats, so a slider resting between two voxels is not snapped:
    // 0.503 with N = 256 still means voxel 128.
    if (box.min[a] != Roi_Voxel_Of(s, sliders->min[a])) {
      sliders->min[a] = float(box.min[a]) * s.inv;
      relayout |= Slider_Bit(Handle_Min(a));
    }
    if (box.max[a] != Roi_In_Volume(box, a, Roi_Voxel_Of(s, sliders->max[a]))) {
      sliders->max[a] = float(box.max[a]) * s.inv;
      relayout |= Slider_Bit(Handle_Max(a));
    }
  }
  return relayout;
}

void Handle_Points(const roi::Box& box, Vector_4 (&out)[Handle_Count]) {
  float c[3];
  for (int a = 0; a < 3; ++a) c[a] = 0.5f * (float(box.min[a]) + float(box.max[a]));
  for (int a = 0; a < 3; ++a) {
    float lo[3] = {c[0], c[1], c[2]}, hi[3] = {c[0], c[1], c[2]};
    // Indices are inclusive and name voxel centres, so a box from 10 to 20 has its faces at 9.5
    // and 20.5.
    lo[a] = float(box.min[a]) - 0.5f;
    hi[a] = float(box.max[a]) + 0.5f;
    out[Handle_Min(a)] = Vector_4(lo[0], lo[1], lo[2]);
    out[Handle_Max(a)] = Vector_4(hi[0], hi[1], hi[2]);
  }
}

Matrix_4x4 Volume_Transform(const Matrix_4x4& scene, const float (&org)[3], const float (&inc)[3]) {
  // The scale is combined last so that it acts on the index first; the other order would scale the
  // origin as well.
  Matrix_4x4 m = scene;
  (void)m.translate(org[0], org[1], org[2], COMBINE_PRE);
  (void)m.scale(inc[0], inc[1], inc[2], COMBINE_PRE);
  return m;
}

Handle_Hit Pick_Handle(const Vector_4 (&points)[Handle_Count], float radius, const Vector_4& o, const Vector_4& p) {
  Handle_Hit best;
  // Left unnormalised so that t stays a fraction of p - o, which the page uses to rebuild the hit
  // point.
  const Vector_4 d = p - o;
  for (int h = 0; h < Handle_Count; ++h) {
    const float t = VR_Ray_Sphere(points[h], radius, o, d);
    if (t > 0.0f && t < VR_Page_No_Hit && (best.handle < 0 || t < best.t)) {
      best.handle = h;
      best.t = t;
    }
  }
  return best;
}

unsigned Drag_Handle(int handle, const Vector_4& o, const Vector_4& p, Sliders* sliders, roi::Box* box,
                     bool* changed) {
  if (changed != nullptr) *changed = false;
  if (handle < 0 || handle >= Handle_Count) return 0;
  const int a = handle / 2;
  Vector_4 d = p - o;
  d.normalise();
  float c[3];
  for (int k = 0; k < 3; ++k) c[k] = 0.5f * (float(box->min[k]) + float(box->max[k]));
  // The plane holds the handle's axis and faces the ray as much as the two
  // other axes allow. Compared by size, not sign: a ray pointing down at a
  // handle (d.y negative) would otherwise take the plane it runs almost
  // along and miss it, and the drag would stop.
  const float ax = std::fabs(d.x), ay = std::fabs(d.y), az = std::fabs(d.z);
  // The handle's own axis is never the normal, as that plane would hold no movement along it. The
  // rules change only that axis, so the plane stays put during a drag.
  int normal = 0;
  if (a == 0) normal = ay >= az ? 1 : 2;
  if (a == 1) normal = ax >= az ? 0 : 2;
  if (a == 2) normal = ay >= ax ? 1 : 0;
  Point_3D n(SPACE_NONE, 0.0f, 0.0f, 0.0f);
  (normal == 0 ? n.x : normal == 1 ? n.y : n.z) = 1.0f;
  const float offset = -c[normal];
  const Point_3D p0(SPACE_NONE, o), p1(SPACE_NONE, p);
  Point_3D meet;
  const float t = GEMS_3D_Intersect_Segment_Plane(&p0, &p1, &n, &offset, &meet);
  if (t == GEMS_NO_HIT) return 0;
  const float q = Roi_Axis(Vector_4(meet.x, meet.y, meet.z), a);
  // Also turns away an axis of no voxels, so the stand-by scale for an empty volume never reaches
  // a rule.
  if (!(q >= 0.0f && q < float(box->res[a]))) return 0;
  const float v = q * Scale_Of(*box).inv;
  if (changed != nullptr) *changed = true;
  return handle % 2 == 0 ? Min_Rule(a, v, sliders, box) : Max_Rule(a, v, sliders, box);
}

}  // namespace sculpt_roi
