/*
 * Converts between a placement matrix and its three angles, separates rotation from scale, and
 * runs the trackball. The matrix functions read their argument and return a new matrix, so they
 * share no state. The trackball keeps its state in the caller's struct: Trackball_Grab comes
 * first, Trackball_Drag measures from the grab point and leaves axis and cosine behind, and
 * Trackball_Spring uses those two to undo the turn step by step. None of the three clears dragged.
 */
#include "vr/modes/sculpt/sculpt_rot_rules.h"

#include <algorithm>
#include <cmath>

namespace sculpt_rot {

namespace {

constexpr float Rot_Pi = 3.1415927f;
constexpr double Rot_Degrees = 57.2957763671875;
constexpr double Rot_Radians = 0.017453292;
constexpr float Rot_Spring_Step = 0.08726646f;  // 5 degrees

// 190 becomes -170, while 180 and -180 both stay as they are.
float Rot_Wrap(double degrees) {
  while (degrees > 180.0) degrees -= 360.0;
  while (degrees < -180.0) degrees += 360.0;
  return float(degrees);
}

double Rot_Column_Length(const Matrix_4x4& m, int c) {
  return std::sqrt(m[0][c] * m[0][c] + m[1][c] * m[1][c] + m[2][c] * m[2][c]);
}

}  // namespace

Angles Angles_Of(const Matrix_4x4& m, const Angles& hint) {
  double psi[2], theta[2], phi[2];
  if (m[0][2] != 1.0 && m[0][2] != -1.0) {
    theta[0] = std::asin(-m[0][2]);
    // The second solution has the opposite cosine: 30 degrees pairs with 150. Dividing by c below
    // then flips both atan2 arguments, which moves psi and phi by half a turn.
    theta[1] = Rot_Pi - theta[0];
    for (int k = 0; k < 2; ++k) {
      const double c = std::cos(theta[k]);
      psi[k] = std::atan2(m[1][2] / c, m[2][2] / c);
      phi[k] = std::atan2(m[0][1] / c, m[0][0] / c);
    }
  } else if (m[0][2] == -1.0) {
    // Here x and z turn about the same axis, so only their combination is known: phi is set to 0
    // and psi carries it all.
    theta[0] = theta[1] = Rot_Pi / 2.0;
    psi[0] = psi[1] = std::atan2(m[1][0], m[1][1]);
    phi[0] = phi[1] = 0.0;
  } else {
    theta[0] = theta[1] = -Rot_Pi / 2.0;
    psi[0] = psi[1] = std::atan2(-m[1][0], -m[1][1]);
    phi[0] = phi[1] = 0.0;
  }
  Angles s[2];
  float cost[2];
  for (int k = 0; k < 2; ++k) {
    s[k] = {Rot_Wrap(psi[k] * Rot_Degrees), Rot_Wrap(theta[k] * Rot_Degrees), Rot_Wrap(phi[k] * Rot_Degrees)};
    cost[k] = std::fabs(hint.x - s[k].x) + std::fabs(hint.y - s[k].y) + std::fabs(hint.z - s[k].z);
  }
  const Angles& pick = cost[0] < cost[1] ? s[0] : s[1];
  return {Rot_Wrap(pick.x), Rot_Wrap(pick.y), Rot_Wrap(pick.z)};
}

Matrix_4x4 Placement_Of(const Matrix_4x4& place, const Angles& a) {
  const double f = Rot_Column_Length(place, 0), g = Rot_Column_Length(place, 1), h = Rot_Column_Length(place, 2);
  const double t[3] = {place[3][0], place[3][1], place[3][2]};
  Matrix_4x4 out;
  (void)out.rot_x(a.x * Rot_Radians, COMBINE_POST);
  (void)out.rot_y(a.y * Rot_Radians, COMBINE_POST);
  (void)out.rot_z(a.z * Rot_Radians, COMBINE_POST);
  (void)out.scale(f, g, h, COMBINE_POST);
  (void)out.translate(t[0], t[1], t[2], COMBINE_POST);
  return out;
}

Matrix_4x4 Pure_Rotation(const Matrix_4x4& m) {
  Matrix_4x4 out = m;
  for (int c = 0; c < 3; ++c) {
    const double len = Rot_Column_Length(m, c);
    // A column of length zero is left as copied, which avoids dividing by zero.
    if (len > 0.0)
      for (int r = 0; r < 3; ++r) out[r][c] = m[r][c] / len;
    out[3][c] = 0.0;
  }
  return out;
}

Matrix_4x4 Scales_Only(const Matrix_4x4& m) {
  Matrix_4x4 out = m;
  // Lengths come from m because out loses its off-diagonal values as the loop runs.
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) out[r][c] = r == c ? Rot_Column_Length(m, c) : 0.0;
  return out;
}

void Trackball_Grab(Trackball* t, const Vector_4& point) {
  t->grab = point;
  t->current = point;
  t->cosine = 1.0f;
  t->dragged = true;
}

Matrix_4x4 Trackball_Drag(Trackball* t, const Vector_4& point) {
  t->current = point;
  Vector_4 axis = t->grab ^ t->current;
  t->axis = axis.normalise();
  // Rounding can push the product of two unit vectors past 1, where acos gives NaN.
  t->cosine = std::clamp(t->grab * t->current, -1.0f, 1.0f);
  Matrix_4x4 view;
  (void)view.pivot(std::acos(t->cosine), t->axis, COMBINE_REPLACE);
  return view;
}

Matrix_4x4 Trackball_Spring(Trackball* t) {
  Matrix_4x4 view;
  if (t->cosine >= 1.0f) return view;
  // From 12 degrees the steps give 7, 2 and then 0; max stops the last one from overshooting.
  const float angle = std::max(0.0f, std::acos(std::clamp(t->cosine, -1.0f, 1.0f)) - Rot_Spring_Step);
  t->cosine = std::cos(angle);
  if (angle <= 0.0f) {
    t->cosine = 1.0f;
    return view;
  }
  (void)view.pivot(angle, t->axis, COMBINE_REPLACE);
  t->current = t->grab.transform(view);
  return view;
}

}  // namespace sculpt_rot
