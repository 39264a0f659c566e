// The curved (fan and sweep) geometry of a record: which pixel axis carries
// which quantity of the curved coordinates, and the two mappings.
#include <cmath>

#include "core/model/root_2d.h"

namespace {

constexpr double kDeg = 57.295776;     // degrees per radian, as the readers use it
constexpr double kRad = 0.017453292;   // radians per degree
constexpr double kPi = 3.14159265358979323846;

// Quantities of the curved geometry.
enum Quantity { Q_A, Q_C, Q_D, Q_B, Q_ALPHA, Q_BETA, Q_NONE };

// What code `code` on axis `axis` (0 x, 1 y, 2 z) carries.
Quantity Carried(int axis, int code) {
  switch (code) {
    case 0: return axis == 0 ? Q_A : (axis == 1 ? Q_C : Q_D);
    case 1: return axis == 0 ? Q_C : Q_A;
    case 2: return axis == 2 ? Q_C : Q_D;
    case 4: return Q_B;
    case 5: return Q_ALPHA;
    case 6: return Q_BETA;
    default: return Q_NONE;  // 3 and 7
  }
}

struct Codes {
  int c[3];
  bool carries[Q_NONE] = {};
  explicit Codes(std::uint16_t kind) {
    c[0] = (kind >> 4) & 7;
    c[1] = (kind >> 8) & 7;
    c[2] = (kind >> 12) & 7;
    for (int axis = 0; axis < 3; ++axis) {
      const Quantity q = Carried(axis, c[axis]);
      if (q != Q_NONE) carries[q] = true;
    }
  }
};

}  // namespace

Point_4D Curved_2_Cartesian(std::uint16_t kind, float radius, const Point_4D& point) {
  const Codes codes(kind);
  double q[Q_NONE] = {0.0, 0.0, 0.0, 0.0, 90.0, 0.0};
  const double v[3] = {point.x, point.y, point.z};
  for (int axis = 0; axis < 3; ++axis) {
    const Quantity which = Carried(axis, codes.c[axis]);
    if (which != Q_NONE) q[which] = v[axis];
  }
  const double alpha = q[Q_ALPHA] * kRad, beta = q[Q_BETA] * kRad;
  const double g = std::sin(alpha) * q[Q_B] + q[Q_C] + radius;
  Point_4D out = point;
  out.x = float(std::cos(alpha) * q[Q_B] + q[Q_A]);
  out.y = float(std::cos(beta) * g);
  out.z = float(std::sin(beta) * g + q[Q_D]);
  return out;
}

Point_4D Cartesian_2_Curved(std::uint16_t kind, float radius, const Point_4D& point) {
  const Codes codes(kind);
  const double x = point.x, y = point.y, z = point.z, R = radius;
  const double x0 = codes.carries[Q_A] ? 0.0 : x;
  const double y0 = codes.carries[Q_C] ? 0.0 : y;
  const double z0 = codes.carries[Q_D] ? 0.0 : z;
  const double e = std::sqrt(z0 * z0 + y0 * y0) - R;
  const double h = codes.carries[Q_B] ? std::sqrt(e * e + x0 * x0) : 0.0;
  double alpha = codes.carries[Q_ALPHA] ? std::atan2(e, x) : kPi / 2;
  double beta = codes.carries[Q_BETA] ? std::atan2(z, y) : 0.0;
  if ((kind & GEOMETRY_REVERSED) != 0) {
    alpha = -alpha;
    beta += kPi;
  }
  const double along = y / std::cos(beta) - R;
  const double a = x - std::cos(alpha) * h;
  const double c = along - std::sin(alpha) * h;
  const double d = z - std::sin(beta) * along;
  // Per axis, by its code: 0..7 as the table of the geometry word says.
  const double by_code[3][8] = {
      {a, c, d, point.t, h, alpha * kDeg, beta * kDeg, 0.0},
      {c, a, d, y, h, alpha * kDeg, beta * kDeg, 0.0},
      {d, a, c, z, h, alpha * kDeg, beta * kDeg, 0.0},
  };
  Point_4D out = point;
  out.x = float(by_code[0][codes.c[0]]);
  out.y = float(by_code[1][codes.c[1]]);
  out.z = float(by_code[2][codes.c[2]]);
  out.t = 0.0f;
  return out;
}
