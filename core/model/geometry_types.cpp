// The members of the value types that do more than copy a field.
#include "core/model/geometry_types.h"

#include <algorithm>
#include <cmath>

namespace {

// An absolute tolerance, not a relative one. From 128 upward neighbouring floats lie more than
// 0.00001 apart, so there Near only accepts identical values.
constexpr float kEqual = 0.00001f;

// Near is not transitive: 0 matches 0.000008 and that matches 0.000016, yet 0 does not match
// 0.000016. The operator== members built on it therefore cannot serve as keys for hashing or
// sorting. A NaN matches nothing, itself included.
bool Near(float a, float b) { return std::fabs(a - b) < kEqual; }

// Orders one axis; ints are compared as ints before they become floats.
void Order(int a, int b, float& lo, float& hi) {
  // Comparing before converting keeps the choice exact beyond 2^24, where float can no longer hold
  // every int: 16777217 becomes 16777216. The conversion preserves order, so lo <= hi still holds.
  lo = float(std::min(a, b));
  hi = float(std::max(a, b));
}
void Order(float a, float b, float& lo, float& hi) {
  lo = std::min(a, b);
  hi = std::max(a, b);
}

// Both bounds are tested for every value, because the first value added to an empty axis must set
// both: 5 against (100000, -100000) gives (5, 5). This relies on coordinates staying within those
// limits. The bound goes first in min and max so that a NaN v leaves it unchanged.
void Grow(float v, float& lo, float& hi) {
  lo = std::min(lo, v);
  hi = std::max(hi, v);
}

// An empty operand brings 100000 and -100000, which lose both comparisons, so uniting with it
// changes nothing for bounds within those limits.
void Unite(float olo, float ohi, float& lo, float& hi) {
  lo = std::min(lo, olo);
  hi = std::max(hi, ohi);
}

// The lower bound is tested first and wins when the interval is inverted, so clamping 5 into an
// empty axis yields 100000. A NaN fails both tests and passes through.
void Clamp(float& v, float lo, float hi) {
  if (v <= lo) {
    v = lo;
  } else if (v >= hi) {
    v = hi;
  }
}

// Narrows lo and hi even when the intervals are disjoint: (0, 10) with (20, 30) leaves lo = 20, hi
// = 10 and returns false. Touching intervals count as meeting: (0, 10) with (10, 20) leaves (10,
// 10) and returns true.
bool Intersect(float olo, float ohi, float& lo, float& hi) {
  lo = std::max(lo, olo);
  hi = std::min(hi, ohi);
  return lo <= hi;
}

// The open upper end gives a coordinate on the border of two adjacent boxes to just one of them. A
// zero-width or empty axis contains nothing.
bool Within(float v, float lo, float hi) { return lo <= v && v < hi; }
// The order of the pairs matters when intervals only touch: (0, 10) against (10, 20) fails on 10 >
// 10, while (10, 20) against (0, 10) passes on 10 >= 10.
bool Overlap(float lo, float hi, float olo, float ohi) { return hi > olo && ohi >= lo; }

// Row vector (x, y, z, 1) times the matrix in double precision; the results
// rounded to float, then divided by w unless w is exactly 1. A w of 0 would
// send the point to infinity: the point is then left undivided, as
// Vector_4::transform does.
void Multiply(const Matrix_4x4& m, float& x, float& y, float& z) {
  const double dx = x, dy = y, dz = z;
  const float nx = float(dx * m[0][0] + dy * m[1][0] + dz * m[2][0] + m[3][0]);
  const float ny = float(dx * m[0][1] + dy * m[1][1] + dz * m[2][1] + m[3][1]);
  const float nz = float(dx * m[0][2] + dy * m[1][2] + dz * m[2][2] + m[3][2]);
  // The fourth column yields w. For an affine matrix, whose fourth column is 0, 0, 0, 1, w is
  // exactly 1 and the division below is skipped.
  const float w = float(dx * m[0][3] + dy * m[1][3] + dz * m[2][3] + m[3][3]);
  x = nx;
  y = ny;
  z = nz;
  if (w != 1.0f && w != 0.0f) {
    const float inv = 1.0f / w;
    x *= inv;
    y *= inv;
    z *= inv;
  }
}

// The squares are formed in float, so components near 1e-23 underflow to a length of 0, and
// Normalised then treats the point as zero.
float Length(float x, float y, float z) { return std::sqrt(x * x + y * y + z * z); }

// The box of the eight transformed corners, minimum corner first.
void Transform_Box(const Matrix_4x4& m, float& x0, float& y0, float& z0, float& x1, float& y1, float& z1) {
  // The old bounds are copied first because the loop overwrites them from its first pass on.
  const float xs[2] = {x0, x1}, ys[2] = {y0, y1}, zs[2] = {z0, z1};
  bool first = true;
  for (int k = 0; k < 8; ++k) {
    // Each bit of k picks the low or high bound of one axis: k = 5, binary 101, takes x1, y0, z1.
    float x = xs[k & 1], y = ys[(k >> 1) & 1], z = zs[(k >> 2) & 1];
    Multiply(m, x, y, z);
    // The first corner replaces the old bounds; growing from them would keep the untransformed box
    // in the result. The output is ordered on each axis even if the input was not.
    if (first) {
      x0 = x1 = x;
      y0 = y1 = y;
      z0 = z1 = z;
      first = false;
    } else {
      Grow(x, x0, x1);
      Grow(y, y0, y1);
      Grow(z, z0, z1);
    }
  }
}

}  // namespace

// Points.

Point_2D::Point_2D(const Point_3D& p) : tag(p.tag), x(p.x), y(p.y) {}
Point_2D::Point_2D(const Point_4D& p) : tag(p.tag), x(p.x), y(p.y) {}
// The converting constructor builds a full point, so the tag is replaced too, unlike with Set. The
// inner assignment is the implicit copy assignment, so this does not call itself.
Point_2D& Point_2D::operator=(const Point_3D& p) { return *this = Point_2D(p); }
Point_2D& Point_2D::operator=(const Point_4D& p) { return *this = Point_2D(p); }
bool Point_2D::operator==(const Point_2D& p) const { return Near(x, p.x) && Near(y, p.y); }

namespace {

// x, y and z scaled to unit length; t and the tag kept; a zero point stays zero.
template <typename P>
P Normalised(P out) {
  // Works on its by-value copy, so the caller's point is untouched. For (3, 4, 0) n is 5 and the
  // result is about (0.6, 0.8, 0).
  const float n = Length(out.x, out.y, out.z);
  if (n != 0.0f) {
    const float inv = 1.0f / n;
    out.x *= inv;
    out.y *= inv;
    out.z *= inv;
  }
  return out;
}

}  // namespace

Point_3D::Point_3D(const Point_4D& p) : tag(p.tag), x(p.x), y(p.y), z(p.z) {}
Point_3D& Point_3D::operator=(const Point_4D& p) { return *this = Point_3D(p); }
bool Point_3D::operator==(const Point_3D& p) const { return Near(x, p.x) && Near(y, p.y) && Near(z, p.z); }

Point_3D& Point_3D::operator*=(const Matrix_4x4& m) {
  Multiply(m, x, y, z);
  return *this;
}
Point_3D Point_3D::Transform(const Matrix_4x4& m) const {
  Point_3D out(*this);
  out *= m;
  return out;
}
float Point_3D::Norm() const { return Length(x, y, z); }
float Point_3D::Dist(const Point_3D& p) const { return Length(x - p.x, y - p.y, z - p.z); }
Point_3D Point_3D::Normalise() const { return Normalised(*this); }

bool Point_4D::operator==(const Point_4D& p) const {
  return Near(x, p.x) && Near(y, p.y) && Near(z, p.z) && Near(t, p.t);
}
// t takes no part in the product: Multiply assumes a fourth component of 1, so the matrix
// translation applies in full whatever t holds.
Point_4D& Point_4D::operator*=(const Matrix_4x4& m) {
  Multiply(m, x, y, z);
  return *this;
}
Point_4D Point_4D::Transform(const Matrix_4x4& m) const {
  Point_4D out(*this);
  out *= m;
  return out;
}
float Point_4D::Norm() const { return Length(x, y, z); }
float Point_4D::Dist(const Point_4D& p) const { return Length(x - p.x, y - p.y, z - p.z); }
Point_4D Point_4D::Normalise() const { return Normalised(*this); }

// Region_2D.

Region_2D::Region_2D(const Region_3D& r)
    : tag(r.tag), x_min(r.x_min), y_min(r.y_min), x_max(r.x_max), y_max(r.y_max) {}
Region_2D::Region_2D(const Region_4D& r)
    : tag(r.tag), x_min(r.x_min), y_min(r.y_min), x_max(r.x_max), y_max(r.y_max) {}
Region_2D& Region_2D::operator=(const Region_3D& r) { return *this = Region_2D(r); }
Region_2D& Region_2D::operator=(const Region_4D& r) { return *this = Region_2D(r); }

void Region_2D::Set(int x1, int y1, int x2, int y2) {
  Order(x1, x2, x_min, x_max);
  Order(y1, y2, y_min, y_max);
}
void Region_2D::Set(float x1, float y1, float x2, float y2) {
  Order(x1, x2, x_min, x_max);
  Order(y1, y2, y_min, y_max);
}
bool Region_2D::operator==(const Region_2D& r) const {
  return Near(x_min, r.x_min) && Near(y_min, r.y_min) && Near(x_max, r.x_max) && Near(y_max, r.y_max);
}
// Returns a reference to the bound itself, so a write through it bypasses the ordering done by
// Set. The index order differs from Region_3D, where 1 is x_max.
float& Region_2D::operator[](int i) {
  switch (i) {
    case 1: return y_min;
    case 2: return x_max;
    case 3: return y_max;
    default: return x_min;
  }
}
void Region_2D::Add(float px, float py) {
  Grow(px, x_min, x_max);
  Grow(py, y_min, y_max);
}
void Region_2D::Add(const Region_2D& r) {
  Unite(r.x_min, r.x_max, x_min, x_max);
  Unite(r.y_min, r.y_max, y_min, y_max);
}
// A point beyond the maximum lands exactly on it, and Inside, being half open, then reports 0 for
// that point.
void Region_2D::Clip(Point_2D& p) const {
  Clamp(p.x, x_min, x_max);
  Clamp(p.y, y_min, y_max);
}
int Region_2D::Cull(const Region_2D& r) {
  // Each axis result is stored before being combined; calling Intersect inside the && would leave
  // y unclipped whenever x failed. After a 0 the region holds inverted bounds on the failing axis.
  const bool ox = Intersect(r.x_min, r.x_max, x_min, x_max);
  const bool oy = Intersect(r.y_min, r.y_max, y_min, y_max);
  return ox && oy ? 1 : 0;
}
int Region_2D::Inside(const Point_2D& p) const {
  return Within(p.x, x_min, x_max) && Within(p.y, y_min, y_max) ? 1 : 0;
}
// Tests for overlap, not containment, and a.Inside(b) can differ from b.Inside(a) when the two
// only share an edge.
int Region_2D::Inside(const Region_2D& r) const {
  return Overlap(x_min, x_max, r.x_min, r.x_max) && Overlap(y_min, y_max, r.y_min, r.y_max) ? 1 : 0;
}

// Region_3D.

Region_3D::Region_3D(const Region_4D& r)
    : tag(r.tag),
      x_min(r.x_min), y_min(r.y_min), z_min(r.z_min),
      x_max(r.x_max), y_max(r.y_max), z_max(r.z_max) {}
Region_3D& Region_3D::operator=(const Region_4D& r) { return *this = Region_3D(r); }

void Region_3D::Set(int x1, int y1, int z1, int x2, int y2, int z2) {
  Order(x1, x2, x_min, x_max);
  Order(y1, y2, y_min, y_max);
  Order(z1, z2, z_min, z_max);
}
void Region_3D::Set(float x1, float y1, float z1, float x2, float y2, float z2) {
  Order(x1, x2, x_min, x_max);
  Order(y1, y2, y_min, y_max);
  Order(z1, z2, z_min, z_max);
}
bool Region_3D::operator==(const Region_3D& r) const {
  return Near(x_min, r.x_min) && Near(y_min, r.y_min) && Near(z_min, r.z_min) && Near(x_max, r.x_max) &&
         Near(y_max, r.y_max) && Near(z_max, r.z_max);
}
float& Region_3D::operator[](int i) {
  switch (i) {
    case 1: return x_max;
    case 2: return y_min;
    case 3: return y_max;
    case 4: return z_min;
    case 5: return z_max;
    default: return x_min;
  }
}
void Region_3D::Add(float px, float py, float pz) {
  Grow(px, x_min, x_max);
  Grow(py, y_min, y_max);
  Grow(pz, z_min, z_max);
}
void Region_3D::Add(const Point_4D& p) { Add(p.x, p.y, p.z); }
void Region_3D::Add(const Region_3D& r) {
  Unite(r.x_min, r.x_max, x_min, x_max);
  Unite(r.y_min, r.y_max, y_min, y_max);
  Unite(r.z_min, r.z_max, z_min, z_max);
}
void Region_3D::Clip(Point_3D& p) const {
  Clamp(p.x, x_min, x_max);
  Clamp(p.y, y_min, y_max);
  Clamp(p.z, z_min, z_max);
}
void Region_3D::Clip(Point_4D& p) const {
  Clamp(p.x, x_min, x_max);
  Clamp(p.y, y_min, y_max);
  Clamp(p.z, z_min, z_max);
}
int Region_3D::Cull(const Region_3D& r) {
  const bool ox = Intersect(r.x_min, r.x_max, x_min, x_max);
  const bool oy = Intersect(r.y_min, r.y_max, y_min, y_max);
  const bool oz = Intersect(r.z_min, r.z_max, z_min, z_max);
  return ox && oy && oz ? 1 : 0;
}
int Region_3D::Inside(const Point_3D& p) const {
  return Within(p.x, x_min, x_max) && Within(p.y, y_min, y_max) && Within(p.z, z_min, z_max) ? 1 : 0;
}
int Region_3D::Inside(const Region_3D& r) const {
  return Overlap(x_min, x_max, r.x_min, r.x_max) && Overlap(y_min, y_max, r.y_min, r.y_max) &&
                 Overlap(z_min, z_max, r.z_min, r.z_max)
             ? 1
             : 0;
}
// The result is again axis-aligned, so repeated products can enlarge it: x and y bounds of -1 to 1
// turned by 45 degrees about z become about -1.414 to 1.414, and turning back gives -2 to 2, not
// the original. Transform the original box once with the combined matrix where size matters.
Region_3D& Region_3D::operator*=(const Matrix_4x4& m) {
  Transform_Box(m, x_min, y_min, z_min, x_max, y_max, z_max);
  return *this;
}

// Region_4D.

void Region_4D::Set(int x1, int y1, int z1, int t1, int x2, int y2, int z2, int t2) {
  Order(x1, x2, x_min, x_max);
  Order(y1, y2, y_min, y_max);
  Order(z1, z2, z_min, z_max);
  Order(t1, t2, t_min, t_max);
}
void Region_4D::Set(float x1, float y1, float z1, float t1, float x2, float y2, float z2, float t2) {
  Order(x1, x2, x_min, x_max);
  Order(y1, y2, y_min, y_max);
  Order(z1, z2, z_min, z_max);
  Order(t1, t2, t_min, t_max);
}
bool Region_4D::operator==(const Region_4D& r) const {
  return Near(x_min, r.x_min) && Near(y_min, r.y_min) && Near(z_min, r.z_min) && Near(t_min, r.t_min) &&
         Near(x_max, r.x_max) && Near(y_max, r.y_max) && Near(z_max, r.z_max) && Near(t_max, r.t_max);
}
void Region_4D::Add(float px, float py, float pz, float pt) {
  Grow(px, x_min, x_max);
  Grow(py, y_min, y_max);
  Grow(pz, z_min, z_max);
  Grow(pt, t_min, t_max);
}
// On an empty region this leaves the t bounds inverted, so Inside keeps returning 0 for points
// until t bounds are supplied as well.
void Region_4D::Add(const Point_3D& p) {
  Grow(p.x, x_min, x_max);
  Grow(p.y, y_min, y_max);
  Grow(p.z, z_min, z_max);
}
void Region_4D::Add(const Region_4D& r) {
  Unite(r.x_min, r.x_max, x_min, x_max);
  Unite(r.y_min, r.y_max, y_min, y_max);
  Unite(r.z_min, r.z_max, z_min, z_max);
  Unite(r.t_min, r.t_max, t_min, t_max);
}
void Region_4D::Clip(Point_4D& p) const {
  Clamp(p.x, x_min, x_max);
  Clamp(p.y, y_min, y_max);
  Clamp(p.z, z_min, z_max);
  Clamp(p.t, t_min, t_max);
}
// Regions that share space but not time return 0, yet x, y and z are still narrowed in place.
int Region_4D::Cull(const Region_4D& r) {
  const bool ox = Intersect(r.x_min, r.x_max, x_min, x_max);
  const bool oy = Intersect(r.y_min, r.y_max, y_min, y_max);
  const bool oz = Intersect(r.z_min, r.z_max, z_min, z_max);
  const bool ot = Intersect(r.t_min, r.t_max, t_min, t_max);
  return ox && oy && oz && ot ? 1 : 0;
}
// A region covering a single instant, t_min equal to t_max, contains no point, because t is half
// open like the other axes.
int Region_4D::Inside(const Point_4D& p) const {
  return Within(p.x, x_min, x_max) && Within(p.y, y_min, y_max) && Within(p.z, z_min, z_max) &&
                 Within(p.t, t_min, t_max)
             ? 1
             : 0;
}
int Region_4D::Inside(const Region_4D& r) const {
  return Overlap(x_min, x_max, r.x_min, r.x_max) && Overlap(y_min, y_max, r.y_min, r.y_max) &&
                 Overlap(z_min, z_max, r.z_min, r.z_max) && Overlap(t_min, t_max, r.t_min, r.t_max)
             ? 1
             : 0;
}
Region_4D& Region_4D::operator*=(const Matrix_4x4& m) {
  Transform_Box(m, x_min, y_min, z_min, x_max, y_max, z_max);
  return *this;
}
