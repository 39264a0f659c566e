// 2D distances and crossings.
#include <cmath>

#include "core/geometry/gems.h"

float GEMS_2D_Dist_Point_Segment(const Point_2D* P, const Point_2D* A, const Point_2D* B, Point_2D* out) {
  const float ex = B->x - A->x, ey = B->y - A->y;
  const float length2 = ex * ex + ey * ey;
  float t = 0.0f;
  // A zero-length segment is its end point A.
  if (length2 > 0.0f) t = ((P->x - A->x) * ex + (P->y - A->y) * ey) / length2;
  if (t < 0.0f) t = 0.0f;
  if (t > 1.0f) t = 1.0f;
  const float qx = A->x + t * ex, qy = A->y + t * ey;
  if (out != nullptr) {
    out->x = qx;
    out->y = qy;
  }
  const float dx = qx - P->x, dy = qy - P->y;
  return dx * dx + dy * dy;
}

namespace {

// The crossing of the lines AB and CD: t along AB, u along CD; false when
// they are parallel. `out` gets A + t·(B − A) before any range test.
bool Cross(const Point_2D* A, const Point_2D* B, const Point_2D* C, const Point_2D* D, Point_2D* out, double* t,
           double* u) {
  const double abx = double(B->x) - A->x, aby = double(B->y) - A->y;
  const double cdx = double(D->x) - C->x, cdy = double(D->y) - C->y;
  const double det = cdy * abx - cdx * aby;
  if (std::fabs(det) < GEMS_PARALLEL) return false;
  const double acx = double(A->x) - C->x, acy = double(A->y) - C->y;
  *t = (acy * cdx - acx * cdy) / det;
  *u = (acy * abx - acx * aby) / det;
  if (out != nullptr) {
    out->tag = A->tag;
    out->x = float(A->x + *t * abx);
    out->y = float(A->y + *t * aby);
  }
  return true;
}

bool Inside(double v) { return v > GEMS_INSIDE_LOW && v < GEMS_INSIDE_HIGH; }

}  // namespace

float GEMS_2D_Intertsect_Line_Segment(const Point_2D* A, const Point_2D* B, const Point_2D* C, const Point_2D* D,
                                      Point_2D* out) {
  double t = 0.0, u = 0.0;
  if (!Cross(A, B, C, D, out, &t, &u)) return 0.0f;
  return Inside(u) ? float(u) : 0.0f;
}

float GEMS_2D_Intertsect_Segment_Segment(const Point_2D* A, const Point_2D* B, const Point_2D* C,
                                         const Point_2D* D, Point_2D* out) {
  double t = 0.0, u = 0.0;
  if (!Cross(A, B, C, D, out, &t, &u)) return 0.0f;
  return Inside(t) && Inside(u) ? float(u) : 0.0f;
}
