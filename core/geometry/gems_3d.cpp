// 3D distances, plane, box and polygon crossings, and the point transform.
#include <algorithm>
#include <cmath>

#include "core/geometry/gems.h"
#include "core/geometry/geom_3d.h"
#include "support/meshlib/movie_objs.h"

namespace {

// Measures distances and crossings in 3D, mostly for finding which mesh polygon a line hits. The
// whole-mesh query first rejects by bounding box, then sends each polygon through the line and ray
// tests: the line is cut with the polygon's plane, and the point found is checked in a 2D
// projection, one triangle at a time. Parameters count in lengths of the direction vector, so for
// a line given by two points t = 1 is the second point. No state is kept between calls.
constexpr double kFar = 549755813888.0;  // 2^39
// Added to cross products, which are edge length times distance, so the tolerance in distance
// shrinks as edges grow: 1e-5 on an edge of length 10 is 1e-6. It lets a point on a shared edge
// match despite rounding.
constexpr double kEdgeSlack = 1e-5;
// Lies above kBestLimit, so a search that finds nothing ends beyond the limit and answers
// GEMS_NO_HIT.
constexpr float kBestStart = 1e11f;
constexpr float kBestLimit = 1e9f;

double Dot(const Point_3D& a, double x, double y, double z) { return double(a.x) * x + double(a.y) * y + double(a.z) * z; }

Point_3D Node_Point(const Movie_Objs* mesh, int index) {
  // No range check here; Polygon_Valid must have accepted the polygon first.
  const Vector_4& p = mesh->node[index].pos;
  return Point_3D(SPACE_PATIENT, p.x, p.y, p.z);
}

// The two coordinates kept by the projection along the dominant axis.
bool Project(int axis, const Point_3D& p, double* u, double* v) {
  switch (axis) {
    case 0:
      *u = p.y;
      *v = p.z;
      return true;
    // z comes before x to keep the cyclic order, so a 2D cross product has the sign of the
    // matching 3D normal component on all three axes.
    case 1:
      *u = p.z;
      *v = p.x;
      return true;
    case 2:
      *u = p.x;
      *v = p.y;
      return true;
    default:
      return false;
  }
}

bool Polygon_Valid(const Movie_Objs* mesh, const Movie_Poly* polygon) {
  if (mesh == nullptr || polygon == nullptr || mesh->node == nullptr) return false;
  if (polygon->nb_vertex != 3 && polygon->nb_vertex != 4) return false;
  for (unsigned k = 0; k < polygon->nb_vertex; ++k) {
    if (polygon->vertex[k] < 0 || polygon->vertex[k] >= mesh->nb_node) return false;
  }
  return true;
}

}  // namespace

float GEMS_3D_Dist_Point_Line(const Point_3D* P, const Point_3D* A, const Point_3D* B, Point_3D* out) {
  const float ex = B->x - A->x, ey = B->y - A->y, ez = B->z - A->z;
  const float length2 = ex * ex + ey * ey + ez * ez;
  // t is not clamped, as the line is infinite. With A (0,0,0), B (2,0,0) and P (3,4,0), t = 6 / 4
  // = 1.5, the foot is (3,0,0) and the answer 16.
  const float t = length2 > 0.0f ? ((P->x - A->x) * ex + (P->y - A->y) * ey + (P->z - A->z) * ez) / length2 : 0.0f;
  const float qx = A->x + t * ex, qy = A->y + t * ey, qz = A->z + t * ez;
  if (out != nullptr) out->Set(qx, qy, qz);
  const float dx = qx - P->x, dy = qy - P->y, dz = qz - P->z;
  return dx * dx + dy * dy + dz * dz;
}

float GEMS_3D_Intersect_Segment_Plane(const Point_3D* P0, const Point_3D* P1, const Point_3D* N, const float* d,
                                      Point_3D* out) {
  const float dx = P1->x - P0->x, dy = P1->y - P0->y, dz = P1->z - P0->z;
  const float m = N->x * dx + N->y * dy + N->z * dz;
  if (std::fabs(double(m)) <= GEMS_PARALLEL) return GEMS_NO_HIT;
  // Solves N·(P0 + t·(P1 − P0)) + d = 0. For N (0,0,1), d = -5 and z running from 0 to 10, t = 5 /
  // 10 = 0.5.
  const double t = (-double(*d) - Dot(*N, P0->x, P0->y, P0->z)) / double(m);
  // Written as a negation so that a NaN t is refused too.
  if (!(t >= 0.0 && t <= 1.0)) return GEMS_NO_HIT;
  if (out != nullptr) {
    out->Set(P0->tag, float(P0->x + t * dx), float(P0->y + t * dy), float(P0->z + t * dz));
  }
  return float(t);
}

bool GEMS_3D_Intersect_Line_Box(const Point_3D* P0, const Point_3D* P1, const Movie_Objs* mesh) {
  if (mesh == nullptr) return false;
  const float o[3] = {P0->x, P0->y, P0->z};
  const float dir[3] = {P1->x - P0->x, P1->y - P0->y, P1->z - P0->z};
  // Rejects a box lying wholly behind the origin on some axis, which the interval test below would
  // accept because it never looks at the sign of t. It also settles the axes with no movement,
  // which that test skips.
  for (int a = 0; a < 3; ++a) {
    const float lo = mesh->bbox_min[a], hi = mesh->bbox_max[a];
    if (dir[a] > 0.0f && o[a] > hi) return false;
    if (dir[a] < 0.0f && o[a] < lo) return false;
    if (dir[a] == 0.0f && (o[a] < lo || o[a] > hi)) return false;
  }
  double near = -kFar, far = kFar;
  for (int a = 0; a < 3; ++a) {
    if (dir[a] == 0.0f) continue;
    const double t1 = (double(mesh->bbox_max[a]) - o[a]) / dir[a];
    const double t2 = (double(mesh->bbox_min[a]) - o[a]) / dir[a];
    // Each axis gives the interval of t spent between its two faces, and the box is met where all
    // intervals overlap. From (-5,5) along (10,10) against 0..10 on both axes, x gives 0.5..1.5
    // and y gives -0.5..0.5: they share only 0.5, a corner touch, which counts as a hit.
    near = std::max(near, std::min(t1, t2));
    far = std::min(far, std::max(t1, t2));
  }
  return near <= far;
}

bool GEMS_3D_Point_In_Triangle(int axis, const Point_3D* P, const Point_3D* A, const Point_3D* B,
                               const Point_3D* C) {
  double pu, pv, au, av, bu, bv, cu, cv;
  // An axis outside 0..2 is refused here, so the three calls below cannot fail.
  if (!Project(axis, *P, &pu, &pv)) return false;
  Project(axis, *A, &au, &av);
  Project(axis, *B, &bu, &bv);
  Project(axis, *C, &cu, &cv);
  auto cross = [](double xu, double xv, double yu, double yv) { return xu * yv - xv * yu; };
  const double e = cross(bu - au, bv - av, cu - au, cv - av);
  // e is twice the signed area, and for a point inside, the three edge products lie between 0 and
  // e and add up to it. Taking both min and max accepts either winding. For A (0,0), B (4,0), C
  // (0,4), e = 16: P (1,1) gives 8, 4 and 4, while P (5,1) gives c1 = -8 and is outside.
  const double low = std::min(e, 0.0) - kEdgeSlack, high = std::max(e, 0.0) + kEdgeSlack;
  const double c1 = cross(cu - bu, cv - bv, pu - bu, pv - bv);
  const double c2 = cross(au - cu, av - cv, pu - cu, pv - cv);
  const double c3 = cross(bu - au, bv - av, pu - au, pv - av);
  auto in = [&](double c) { return c >= low && c <= high; };
  return in(c1) && in(c2) && in(c3);
}

bool GEMS_3D_Point_In_Polygon(const Movie_Objs* mesh, const Movie_Poly* polygon, const Point_3D* point) {
  if (!Polygon_Valid(mesh, polygon)) return false;
  const Point_3D v0 = Node_Point(mesh, polygon->vertex[0]);
  const Point_3D v1 = Node_Point(mesh, polygon->vertex[1]);
  const Point_3D v2 = Node_Point(mesh, polygon->vertex[2]);
  if (GEMS_3D_Point_In_Triangle(polygon->axis, point, &v0, &v1, &v2)) return true;
  if (polygon->nb_vertex != 4) return false;
  const Point_3D v3 = Node_Point(mesh, polygon->vertex[3]);
  // A quad is split along the diagonal from vertex 0 to vertex 2; this is the other half.
  return GEMS_3D_Point_In_Triangle(polygon->axis, point, &v2, &v3, &v0);
}

float GEMS_3D_Intersect_Ray_Polygon(const Movie_Objs* mesh, const Point_3D* P, const Point_3D* D,
                                    const Movie_Poly* polygon, Point_3D* out) {
  if (!Polygon_Valid(mesh, polygon)) return GEMS_NO_HIT;
  const float* n = polygon->normal;
  const float m = n[0] * D->x + n[1] * D->y + n[2] * D->z;
  if (std::fabs(double(m)) <= GEMS_PARALLEL) return GEMS_NO_HIT;
  const double t = (-double(polygon->d) - (double(n[0]) * P->x + double(n[1]) * P->y + double(n[2]) * P->z)) /
                   double(m);
  Point_3D hit(P->tag, float(P->x + t * D->x), float(P->y + t * D->y), float(P->z + t * D->z));
  if (out != nullptr) *out = hit;
  // t may be negative for a plane behind P; callers that want only hits ahead must filter, as the
  // mesh search does.
  return GEMS_3D_Point_In_Polygon(mesh, polygon, &hit) ? float(t) : GEMS_NO_HIT;
}

float GEMS_3D_Intersect_Line_Polygon(const Movie_Objs* mesh, const Point_3D* P0, const Point_3D* P1,
                                     const Movie_Poly* polygon, Point_3D* out) {
  const Point_3D D(P1->tag, P1->x - P0->x, P1->y - P0->y, P1->z - P0->z);
  return GEMS_3D_Intersect_Ray_Polygon(mesh, P0, &D, polygon, out);
}

float GEMS_3D_Intersect_Mesh(const Point_3D* P0, const Point_3D* P1, const Movie_Objs* mesh, Point_3D* out,
                             int* polygon) {
  if (mesh == nullptr || mesh->poly == nullptr || mesh->nb_poly <= 0) return GEMS_NO_HIT;
  // Relies on the bounding box enclosing the nodes; with a stale box, real hits would be dropped.
  if (!GEMS_3D_Intersect_Line_Box(P0, P1, mesh)) return GEMS_NO_HIT;
  float best = kBestStart;
  for (int i = 0; i < mesh->nb_poly; ++i) {
    Point_3D hit;
    const float t = GEMS_3D_Intersect_Line_Polygon(mesh, P0, P1, &mesh->poly[i], &hit);
    // The test t > 0 discards GEMS_NO_HIT as well as hits behind P0, and the strict comparison
    // keeps the lowest index on a tie. The outputs are written as the search goes, even for a best
    // hit that the final limit then refuses, so only the returned value tells whether they hold a
    // hit.
    if (t > 0.0f && t < best) {
      best = t;
      if (polygon != nullptr) *polygon = i;
      if (out != nullptr) *out = hit;
    }
  }
  return best <= kBestLimit ? best : GEMS_NO_HIT;
}

float GEMS_3D_Intersect_Line_Geom(const Point_3D* P0, const Point_3D* P1, Vorlan_3D_Geom* geometry, Point_3D* out,
                                  int* polygon) {
  if (geometry == nullptr) return GEMS_NO_HIT;
  return GEMS_3D_Intersect_Mesh(P0, P1, geometry->Mesh, out, polygon);
}

Point_3D* GEMS_3D_Transform_Point(Point_3D* out, const Point_3D* P, const Matrix_4x4* matrix) {
  if (out == nullptr || P == nullptr || matrix == nullptr) return out;
  *out = P->Transform(*matrix);
  // Must follow the assignment, which replaces the whole point, tag included.
  out->tag = P->tag;
  return out;
}
