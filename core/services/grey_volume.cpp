// Grey levels between slices and the regularity test of a group of frames.
#include "core/services/grey_volume.h"

#include <cmath>
#include <cstdlib>

#include "core/model/frame_2d.h"
#include "core/model/iterators.h"
#include "core/model/root_2d.h"
#include "imgconv/core/kest_image.h"
#include "support/utilcore/messages.h"

namespace {

// The cubic falls from 1 at distance 0 through 0.5 at 0.5 to 0 at 1, so the weights of two
// neighbours at d and 1 - d add up to 1. Nothing clamps d: at 2 the result is 5, so callers must
// stay within one step.
float Smoothstep_Weight(float d) {
  d = std::fabs(d);
  return 2.0f * d * d * d - 3.0f * d * d + 1.0f;
}

// A float toward zero into 16 bits (saturating; NaN 0).
std::int16_t To_Short(float v) {
  // NaN and the limits are dealt with before the cast, because converting a float outside the
  // target's range is undefined.
  if (!(v == v)) return 0;
  if (v >= 32767.0f) return 32767;
  if (v <= -32768.0f) return -32768;
  return std::int16_t(v);
}

bool Node_Ok(Vorlan_2D* node, const char* method) { return VORLAN_CHECK(node, Vorlan_Family::Object_2D, method) != 0; }

float Spacing_X(const Vorlan_2D_Frame* f) { return f->Inc.x; }
float Spacing_Y(const Vorlan_2D_Frame* f) { return f->Inc.y; }

// A zero vector comes back unchanged, which avoids dividing by zero; otherwise the fourth
// component is cleared.
Vector_4 Unit(Vector_4 v) {
  const float n = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return n > 0.0f ? Vector_4(v.x / n, v.y / n, v.z / n, 0.0f) : v;
}

// The sideways distance of the line through p along n from p0, measured in
// the plane across n's largest axis; negative when it cannot be measured.
double Shift(const Point_4D& p, const Vector_4& n, const Point_4D& p0) {
  const double ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
  const double px = p.x, py = p.y, pz = p.z;
  if (ax > ay && ax > az) {
    // s is how far to go along n to reach p0's plane. With the z axis largest, n = (0, 0, 1), p =
    // (3, 4, 10) and p0 at the origin give s = -10 and a distance of 5.
    const double s = (p0.x - px) / n.x;
    return std::hypot(py + s * n.y - p0.y, pz + s * n.z - p0.z);
  }
  if (ay > ax && ay > az) {
    const double s = (p0.y - py) / n.y;
    return std::hypot(px + s * n.x - p0.x, pz + s * n.z - p0.z);
  }
  if (az > 1.8189894035458565e-12) {
    const double s = (p0.z - pz) / n.z;
    return std::hypot(px + s * n.x - p0.x, py + s * n.y - p0.y);
  }
  return -1.0;
}

std::uint32_t Step_Bits(double smallest, double largest, std::uint32_t min_zero, std::uint32_t max_zero,
                        std::uint32_t uneven) {
  std::uint32_t bits = 0;
  // The caller starts its minimum at 100000, so a value still that high means no step was measured
  // and no bit is due.
  if (!(smallest < 99999.0)) return 0;
  if (std::fabs(smallest) <= 0.00001) bits |= min_zero;
  if (std::fabs(largest) <= 0.00001) bits |= max_zero;
  // The spread is relative to the largest step: 2.0 and 2.05 give about 0.024 and set the bit, 2.0
  // and 2.01 give about 0.005 and do not.
  if ((largest - smallest) / largest > 0.01) bits |= uneven;  // 0 / 0 sets nothing
  return bits;
}

}  // namespace

// Blends eight samples, four from slice zi of record_a and four from the following slice of
// record_b, each weighted by its distance along x, y and z. The fourth component of position picks
// the time and is not interpolated.
int Fct_GLI_Interpolate(Vorlan_2D* node, void* record_a, void* record_b, Vector_4 position) {
  Node_Ok(node, "Fct_GLI_Interpolate");
  if (record_a == nullptr || record_b == nullptr) return 0x7FFFFFFF;
  auto* a = static_cast<Kest_Image*>(record_a);
  auto* b = static_cast<Kest_Image*>(record_b);
  const std::int16_t xi = To_Short(position.x), yi = To_Short(position.y), zi = To_Short(position.z);
  const float t = float(To_Short(position.w));
  const int slices = b->res_z > 0 ? b->res_z : 1;
  // The following slice wraps round within record_b: with 10 slices, zi = 9 gives 0. The second
  // modulo keeps negative indices in range, and a single-slice record always gives 0.
  const int zn = ((zi + 1) % slices + slices) % slices;
  const float wx[2] = {Smoothstep_Weight(position.x - xi), Smoothstep_Weight(position.x - (xi + 1))};
  const float wy[2] = {Smoothstep_Weight(position.y - yi), Smoothstep_Weight(position.y - (yi + 1))};
  const float wz0 = Smoothstep_Weight(position.z - zi), wz1 = Smoothstep_Weight(position.z - (zi + 1));
  if (node == nullptr || node->GLI_Get_Fct == nullptr) return 0;
  long long sum = 0;
  for (int i = 0; i < 2; ++i) {
    for (int j = 0; j < 2; ++j) {
      Vector_4 pa{float(xi + i), float(yi + j), float(zi), t};
      const float sa = node->GLI_Get_Fct(node, a, &pa);
      Vector_4 pb{float(xi + i), float(yi + j), float(zn), t};
      const float sb = node->GLI_Get_Fct(node, b, &pb);
      // A missing sample adds nothing and the remaining weights are not rescaled, so the result
      // leans toward zero beside gaps.
      if (sa != GLI_MISSING) sum += static_cast<long long>(sa * wx[i] * wy[j] * wz0);
      if (sb != GLI_MISSING) sum += static_cast<long long>(sb * wx[i] * wy[j] * wz1);
    }
  }
  // Clamped while still 64 bits wide, before narrowing to int.
  if (sum > INT32_MAX) return INT32_MAX;
  if (sum < INT32_MIN) return INT32_MIN;
  return int(sum);
}

// Walks the frames once, comparing size, spacing, thickness and direction with the first frame,
// and position and time with the previous one. Iteration order therefore matters.
std::uint32_t Fct_Group_Test(Vorlan_2D* node) {
  if (!Node_Ok(node, "Test_Volume")) return 0;
  if (node->Child_Get_Nb() == 0) return GROUP_NO_CHILD;
  if (node->Child_Get_Nb() == 1) return GROUP_ONE_CHILD;
  // The slot is held until Iterator_End, so the loop must not return early.
  const std::uint16_t slot = Iterator_Init("Fct_Group_Test", node);
  if (slot == 0) return 0;
  std::uint32_t result = 0;
  Vorlan_2D_Frame* first = nullptr;
  Vorlan_2D_Frame* previous = nullptr;
  Point_4D p0, previous_p;
  float diagonal = 0.0f;
  double step_min = 100000.0, step_max = 0.0, time_min = 100000.0, time_max = 0.0;
  int k = 0;
  while (Vorlan_2D* object = Iterator_Class_2D(slot, CLASS_2D_FRAME, nullptr, 0)) {
    auto* f = static_cast<Vorlan_2D_Frame*>(object);
    result |= std::uint32_t(f->Image_Flag);
    const Point_4D p = f->Frm_2_Org(Point_4D(SPACE_FRAME, 0.0f, 0.0f, float(f->Pos_Z), float(f->Pos_T)));
    if (first == nullptr) {
      first = f;
      if (f->Image != nullptr && (Record_Geometry_Kind(f->Image) & (0x4 | 0x8)) != 0) result |= GROUP_CURVED;
      diagonal = std::sqrt(Spacing_X(f) * Spacing_X(f) + Spacing_Y(f) * Spacing_Y(f));
      p0 = p;
    } else {
      ++k;
      if (f->Res_X != first->Res_X || f->Res_Y != first->Res_Y) result |= GROUP_SIZE;
      // The tolerance is 1% of the first frame's spacing: 0.5 allows a difference of 0.005.
      if (std::fabs(Spacing_X(first) - Spacing_X(f)) > 0.01f * Spacing_X(first) ||
          std::fabs(Spacing_Y(first) - Spacing_Y(f)) > 0.01f * Spacing_Y(first)) {
        result |= GROUP_SPACING;
      }
      if (std::fabs(f->Size.z - first->Size.z) > 0.01f * first->Size.z) result |= GROUP_THICKNESS;
      const Vector_4 a = Unit(f->Orient_D), b = Unit(first->Orient_D);
      // The limit is the cosine of 2 degrees; the absolute value lets opposite normals count as
      // parallel.
      if (std::fabs(a.x * b.x + a.y * b.y + a.z * b.z) < std::cos(0.0349066)) result |= GROUP_TILTED;
      const double step = double(f->Get_Pos_D(&p)) - double(previous->Get_Pos_D(&previous_p));
      if (step < 0.0) result |= GROUP_DECREASING;
      const double shift = Shift(p, f->Orient_D, p0);
      // The allowance grows by a tenth of the pixel diagonal per frame, so a steady small drift
      // passes. The -1 of an unmeasurable shift never exceeds it.
      if (shift > double(k) * diagonal * 0.1) result |= GROUP_SHIFTED;
      step_min = std::min(step_min, std::fabs(step));
      step_max = std::max(step_max, std::fabs(step));
      const double dt = std::fabs(double(p.t) - double(previous_p.t));
      time_min = std::min(time_min, dt);
      time_max = std::max(time_max, dt);
    }
    previous = f;
    previous_p = p;
  }
  Iterator_End(slot);
  result |= Step_Bits(step_min, step_max, GROUP_STEP_MIN_ZERO, GROUP_STEP_MAX_ZERO, GROUP_STEP_UNEVEN);
  // Frames all sharing one time set both zero bits but not the uneven one.
  result |= Step_Bits(time_min, time_max, GROUP_TIME_MIN_ZERO, GROUP_TIME_MAX_ZERO, GROUP_TIME_UNEVEN);
  return result;
}
