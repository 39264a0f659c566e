// Ray picks of the measuring shapes and their unit meshes: plain geometry,
// no GL, so the tools' hit tests run on any thread and without a context.
#include <algorithm>
#include <cmath>

#include "vr/lib/measure/vr_measure_shapes.h"
#include "vr/lib/measure/vr_measures.h"

namespace {

// Directions and normals shorter than this count as none (2^-39).
constexpr float Tiny = 1.8189894e-12f;

float Axis(const Vector_4& v, int a) { return a == 0 ? v.x : a == 1 ? v.y : v.z; }

// The prism's eight triangles, as corner indices.
constexpr int Prism_Triangles[8][3] = {{0, 2, 1}, {3, 4, 5}, {0, 1, 4}, {4, 3, 0},
                                       {1, 2, 5}, {5, 4, 1}, {0, 3, 5}, {5, 2, 0}};

// Doubled signed area of (p, q, r) in the plane of the axes u and v.
double Area2(const double* p, const double* q, const double* r) {
  // Positive when p, q, r run counter-clockwise in (u, v): (0,0), (1,0), (0,1) gives 1, twice the
  // area of 0.5.
  return (q[0] - p[0]) * (r[1] - p[1]) - (q[1] - p[1]) * (r[0] - p[0]);
}

}  // namespace

// Narrows the ray to the stretch inside all three pairs of faces: tn is the latest entry, tf the
// earliest exit. A box from 1 to 2 in x, met from the origin along (1, 0, 0), answers 1. A start
// inside the box gives a negative t, the entry behind it.
float VR_Measure_Box_Hit(const float* box, const Vector_4& o, const Vector_4& d) {
  float tn = -Vr_Measure_Miss, tf = Vr_Measure_Miss;
  for (int a = 0; a < 3; ++a) {
    const float lo = std::min(box[2 * a], box[2 * a + 1]), hi = std::max(box[2 * a], box[2 * a + 1]);
    const float oa = Axis(o, a), da = Axis(d, a);
    float near = -Vr_Measure_Miss, far = Vr_Measure_Miss;
    if (da > Tiny) {
      // The start is already past the far face and moving away, so the whole box lies behind.
      if (oa > hi) return Vr_Measure_Miss;
      near = (lo - oa) / da;
      far = (hi - oa) / da;
    } else if (da < -Tiny) {
      if (oa < lo) return Vr_Measure_Miss;
      near = (hi - oa) / da;
      far = (lo - oa) / da;
    } else if (oa < lo || oa > hi) {
      // Parallel to this pair of faces: outside them the ray can never enter, and between them the
      // axis sets no limit.
      return Vr_Measure_Miss;
    }
    tn = std::max(tn, near);
    tf = std::min(tf, far);
  }
  // The strict test makes a ray that only touches an edge, or crosses a box of no thickness, a
  // miss.
  return tf > tn ? tn : Vr_Measure_Miss;
}

// Finds where the ray meets the triangle's plane, then tests that point in two dimensions. Either
// side of the triangle can be hit, and t counts in lengths of d, which need not be normalised.
float VR_Measure_Triangle_Hit(const Vector_4& a, const Vector_4& b, const Vector_4& c, const Vector_4& o,
                              const Vector_4& d) {
  Vector_4 n = (c - a) ^ (b - a);
  n.normalise();
  const float s = n * d;
  // Rejects a ray parallel to the plane before the division by s; written negated so that a NaN is
  // rejected too.
  if (!(std::fabs(s) > Tiny)) return Vr_Measure_Miss;
  const float t = static_cast<float>((static_cast<double>(n * a) - static_cast<double>(n * o)) / s);
  // The inside test in the plane of the two axes the normal leans on least.
  const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
  // Dropping the axis with the largest normal component keeps the projected triangle from
  // collapsing to a line. A normal of (0, 1, 0) drops y and leaves u = x, v = z.
  const int drop = (ax > ay && ax > az) ? 0 : (ay > az ? 1 : 2);
  const int u = drop == 0 ? 1 : 0, v = drop == 2 ? 1 : 2;
  const Vector_4 p = o + d * t;
  const double pa[2] = {Axis(a, u), Axis(a, v)}, pb[2] = {Axis(b, u), Axis(b, v)}, pc[2] = {Axis(c, u), Axis(c, v)};
  const double pp[2] = {Axis(p, u), Axis(p, v)};
  const double whole = Area2(pa, pb, pc);
  // The range runs from 0 to the whole area whatever its sign, so both windings work. The slack
  // lets points on an edge shared by two triangles count.
  const double lo = std::min(0.0, whole) - 1e-5, hi = std::max(0.0, whole) + 1e-5;
  // Each part puts the point in place of one corner. With the triangle (0,0), (1,0), (0,1) the
  // point (1,1) gives -1, 1, 1: the sum is still 1, but the negative part shows it is outside.
  const double parts[3] = {Area2(pp, pb, pc), Area2(pa, pp, pc), Area2(pa, pb, pp)};
  for (double part : parts)
    if (part < lo || part > hi) return Vr_Measure_Miss;
  return t;
}

// The bounding box rejects most distant rays cheaply; only then are the eight triangles tried and
// the smallest t kept. As triangles behind the start count, a start inside the prism gives a
// negative t.
float VR_Measure_Prism_Hit(Vector_4* const* p, const Vector_4& o, const Vector_4& d) {
  float bounds[6] = {p[0]->x, p[0]->x, p[0]->y, p[0]->y, p[0]->z, p[0]->z};
  for (int i = 1; i < 6; ++i) {
    bounds[0] = std::min(bounds[0], p[i]->x);
    bounds[1] = std::max(bounds[1], p[i]->x);
    bounds[2] = std::min(bounds[2], p[i]->y);
    bounds[3] = std::max(bounds[3], p[i]->y);
    bounds[4] = std::min(bounds[4], p[i]->z);
    bounds[5] = std::max(bounds[5], p[i]->z);
  }
  if (VR_Measure_Box_Hit(bounds, o, d) >= Vr_Measure_Miss) return Vr_Measure_Miss;
  float best = Vr_Measure_Miss;
  for (const auto& tri : Prism_Triangles)
    best = std::min(best, VR_Measure_Triangle_Hit(*p[tri[0]], *p[tri[1]], *p[tri[2]], o, d));
  return best;
}

float VR_Measure_Arrow_Hit(Vector_4* const* corners, const Vector_4& o, const Vector_4& d) {
  // The bevel is ignored: the pick uses the full prism of the same corners.
  return VR_Measure_Prism_Hit(corners, o, d);
}

// Solves a t^2 + b t + c = 0 for the two crossings. With radius 1 and a start 3 away, aimed at the
// centre with unit d, a = 1, b = -6, c = 8, giving t = 2 and 4; the nearer is returned.
float VR_Measure_Sphere_Hit(const Vector_4* centre, float radius, const Vector_4& o, const Vector_4& d) {
  const Vector_4 w = o - *centre;
  const float a = d * d, b = 2.0f * (w * d), c = w * w - radius * radius;
  const float disc = b * b - 4.0f * a * c;
  // A zero direction makes a zero, which would divide by zero below.
  if (disc < 0.0f || !(a > 0.0f)) return Vr_Measure_Miss;
  const float root = std::sqrt(disc);
  const float t1 = (-b - root) / (2.0f * a);
  if (t1 > 0.0f) return t1;
  // The first crossing is behind the start, so a start inside the sphere gets the exit point
  // instead.
  const float t2 = (root - b) / (2.0f * a);
  return t2 > 0.0f ? t2 : Vr_Measure_Miss;
}

// Picked as its bounding box, so a ray through a corner outside the round section still hits.
float VR_Measure_Cylinder_Hit(const Vector_4* c, float radius, float length, const Vector_4& o, const Vector_4& d) {
  const float box[6] = {c->x - length / 2, c->x + length / 2, c->y - radius, c->y + radius,
                        c->z - radius,     c->z + radius};
  return VR_Measure_Box_Hit(box, o, d);
}

// Tests a whole sphere at each end and the cylinder's box between them, and keeps the smallest t.
float VR_Measure_Grab_Hit(const Vector_4* c, float radius, float length, const Vector_4& o, const Vector_4& d) {
  const Vector_4 left(c->x - length / 2, c->y, c->z), right(c->x + length / 2, c->y, c->z);
  float best = std::min(VR_Measure_Sphere_Hit(&left, radius, o, d), Vr_Measure_Miss);
  best = std::min(best, VR_Measure_Sphere_Hit(&right, radius, o, d));
  return std::min(best, VR_Measure_Cylinder_Hit(c, radius, length, o, d));
}

namespace {

// One patch of the cube pushed onto the unit sphere: the grid from the
// corner `p` along the edges `u` (nx cells) and `v` (ny cells).
int Sphere_Patch(const double p[3], const double u[3], const double v[3], int nx, int ny, float* out) {
  auto point = [&](int i, int j, float* to) {
    double q[3];
    // Grid points are spaced evenly on the cube face and then scaled to length 1, so (1, 1, 1)
    // becomes about 0.577 on each axis.
    for (int k = 0; k < 3; ++k) q[k] = p[k] + u[k] * i / nx + v[k] * j / ny;
    const double len = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]);
    for (int k = 0; k < 3; ++k) to[k] = static_cast<float>(q[k] / len);
  };
  int n = 0;
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) {
      // Four corners per cell, clockwise seen from outside as long as u cross v points outward;
      // swapping u and v in a patch turns its quads over.
      point(i, j + 1, out + 3 * n++);
      point(i + 1, j + 1, out + 3 * n++);
      point(i + 1, j, out + 3 * n++);
      point(i, j, out + 3 * n++);
    }
  return n;
}

struct Patch {
  double p[3], u[3], v[3];
  int nx, ny;
};

}  // namespace

// Levels are lists of cube patches, all with cells of 0.5. The whole sphere has 6 patches of 16
// cells, so 384 corners, the most any level writes; the others give 192, 96 and 48. Partial levels
// are left open at their cuts.
int VR_Measure_Sphere_Mesh(int level, float* out) {
  static const Patch whole[] = {
      {{-1, -1, 1}, {2, 0, 0}, {0, 2, 0}, 4, 4},  {{-1, -1, -1}, {0, 2, 0}, {2, 0, 0}, 4, 4},
      {{1, -1, -1}, {0, 2, 0}, {0, 0, 2}, 4, 4},  {{-1, -1, -1}, {0, 0, 2}, {0, 2, 0}, 4, 4},
      {{-1, 1, -1}, {0, 0, 2}, {2, 0, 0}, 4, 4},  {{-1, -1, -1}, {2, 0, 0}, {0, 0, 2}, 4, 4}};
  static const Patch half[] = {
      {{-1, -1, 1}, {2, 0, 0}, {0, 2, 0}, 4, 4}, {{1, -1, 0}, {0, 2, 0}, {0, 0, 1}, 4, 2},
      {{-1, -1, 0}, {0, 0, 1}, {0, 2, 0}, 2, 4}, {{-1, 1, 0}, {0, 0, 1}, {2, 0, 0}, 2, 4},
      {{-1, -1, 0}, {2, 0, 0}, {0, 0, 1}, 4, 2}};
  static const Patch quarter[] = {{{-1, 0, 1}, {2, 0, 0}, {0, 1, 0}, 4, 2},
                                  {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 2, 2},
                                  {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}, 2, 2},
                                  {{-1, 1, 0}, {0, 0, 1}, {2, 0, 0}, 2, 4}};
  static const Patch eighth[] = {{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}, 2, 2},
                                 {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 2, 2},
                                 {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}, 2, 2}};
  const Patch* patches = nullptr;
  int count = 0;
  switch (level) {
    case 0: patches = whole, count = 6; break;
    case 1: patches = half, count = 5; break;
    case 2: patches = quarter, count = 4; break;
    case 3: patches = eighth, count = 3; break;
    default: return 0;
  }
  int n = 0;
  for (int i = 0; i < count; ++i)
    n += Sphere_Patch(patches[i].p, patches[i].u, patches[i].v, patches[i].nx, patches[i].ny, out + 3 * n);
  return n;
}

int VR_Measure_Cylinder_Mesh(int level, float* out) {
  if (level < 0 || level > 2) return 0;
  // Level 0 has 16 sides, level 1 has 8 and level 2 has 4, always 22.5 degrees each, so a higher
  // level covers less of the turn: 360, 180 or 90 degrees, from +y towards +z.
  const int sides = 16 >> level;
  // 22.5 degrees a side.
  constexpr float Step = 0.3926991f;
  int n = 0;
  for (int k = 0; k < sides; ++k) {
    // Both angles come from k rather than a running sum, so neighbouring sides share exactly the
    // same edge.
    const float a0 = k * Step, a1 = (k + 1) * Step;
    const float quad[4][3] = {{-0.5f, std::cos(a1), std::sin(a1)},
                              {0.5f, std::cos(a1), std::sin(a1)},
                              {0.5f, std::cos(a0), std::sin(a0)},
                              {-0.5f, std::cos(a0), std::sin(a0)}};
    for (const auto& c : quad) {
      out[3 * n] = c[0];
      out[3 * n + 1] = c[1];
      out[3 * n + 2] = c[2];
      ++n;
    }
  }
  return n;
}
