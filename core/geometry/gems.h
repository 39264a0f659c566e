// Geometric primitives over Point_2D and Point_3D: distances to segments and
// lines, 2D line and segment crossings, 3D crossings of segments, boxes and
// mesh polygons, the point transform with perspective divide, and the
// ear-cutting tessellation of a simple 2D polygon.
//
// Pure functions on values the caller owns: any thread. A written point copies
// the tag of the function's first input point, except the two distances,
// which leave the output's tag alone.
#pragma once

#include <cstdint>

#include "core/model/geometry_types.h"
#include "support/utilcore/matrix4x4.h"

struct Movie_Objs;
struct Movie_Poly;
class Vorlan_3D_Geom;

// The 3D crossings answer this when nothing is hit (-2^39).
inline constexpr float GEMS_NO_HIT = -549755813888.0f;
// A determinant or denominator at most this large counts as parallel (2^-39).
inline constexpr double GEMS_PARALLEL = 1.8189894035458565e-12;
// A 2D segment parameter is inside only strictly between these two.
inline constexpr double GEMS_INSIDE_LOW = 1e-8;
inline constexpr double GEMS_INSIDE_HIGH = 0.9999999;

// ---- 2D ---------------------------------------------------------------------
// Squared distance from P to the segment AB; the closest point to `out` when
// given. A and B equal: the distance to A.
float GEMS_2D_Dist_Point_Segment(const Point_2D* P, const Point_2D* A, const Point_2D* B, Point_2D* out);
// Where the infinite line AB meets the segment CD: the parameter along CD,
// or 0 (parallel, or outside the segment). `out`, when given, gets the
// crossing of the two lines whenever they are not parallel.
float GEMS_2D_Intertsect_Line_Segment(const Point_2D* A, const Point_2D* B, const Point_2D* C, const Point_2D* D,
                                      Point_2D* out);
// Where the segments AB and CD cross (touching ends do not count): the
// parameter along CD, or 0. `out` as above.
float GEMS_2D_Intertsect_Segment_Segment(const Point_2D* A, const Point_2D* B, const Point_2D* C,
                                         const Point_2D* D, Point_2D* out);
// Splits the simple polygon of `count` points (counter-clockwise, y up) into
// triangles. The lists are the caller's C-heap arrays (NULL or grown by
// earlier calls), grown with realloc to the triangle count: triangle i is
// (*list_c)[i], (*list_b)[i], (*list_a)[i], counter-clockwise. The caller
// frees them with free(). Answers the number of triangles; 0 for fewer than
// three points and on a memory failure (reported; the list that could not
// grow is freed and NULL, the others keep their entries).
int GEMS_2D_Tessellate(int count, const Point_2D* points, Point_2D** list_a, Point_2D** list_b, Point_2D** list_c);

// ---- 3D ---------------------------------------------------------------------
// Squared distance from P to the infinite line AB; the foot to `out` when
// given. A and B equal: the distance to A.
float GEMS_3D_Dist_Point_Line(const Point_3D* P, const Point_3D* A, const Point_3D* B, Point_3D* out);
// The plane N·p + d = 0 against the segment P0P1: t in [0, 1] of the
// crossing (the point to `out` when given), or GEMS_NO_HIT.
float GEMS_3D_Intersect_Segment_Plane(const Point_3D* P0, const Point_3D* P1, const Point_3D* N, const float* d,
                                      Point_3D* out);
// Whether the ray from P0 through P1 meets the mesh's bounding box.
bool GEMS_3D_Intersect_Line_Box(const Point_3D* P0, const Point_3D* P1, const Movie_Objs* mesh);
// The line P0 + t·(P1 − P0) against one polygon (3 or 4 vertices) of the
// mesh: t (any sign) with the plane point in `out` (required; written even
// when the point is then found outside), or GEMS_NO_HIT.
float GEMS_3D_Intersect_Line_Polygon(const Movie_Objs* mesh, const Point_3D* P0, const Point_3D* P1,
                                     const Movie_Poly* polygon, Point_3D* out);
// The same for the line P + t·D.
float GEMS_3D_Intersect_Ray_Polygon(const Movie_Objs* mesh, const Point_3D* P, const Point_3D* D,
                                    const Movie_Poly* polygon, Point_3D* out);
// The nearest polygon of the mesh hit at 0 < t <= 1e9 by the line from P0
// through P1, testing every polygon: t, with the hit point and the polygon
// index in the outputs when given; GEMS_NO_HIT otherwise.
float GEMS_3D_Intersect_Mesh(const Point_3D* P0, const Point_3D* P1, const Movie_Objs* mesh, Point_3D* out,
                             int* polygon);
// GEMS_3D_Intersect_Mesh on the geometry's mesh (GEMS_NO_HIT without one).
float GEMS_3D_Intersect_Line_Geom(const Point_3D* P0, const Point_3D* P1, Vorlan_3D_Geom* geometry, Point_3D* out,
                                  int* polygon);

// Containment tests in the dominant-axis projection (0: y-z, 1: z-x, 2: x-y).
bool GEMS_3D_Point_In_Polygon(const Movie_Objs* mesh, const Movie_Poly* polygon, const Point_3D* point);
bool GEMS_3D_Point_In_Triangle(int axis, const Point_3D* P, const Point_3D* A, const Point_3D* B,
                               const Point_3D* C);
// P as the row vector (x, y, z, 1) times the matrix, divided by the resulting
// w unless it is exactly 1 (or 0); the tag copied. Answers out.
Point_3D* GEMS_3D_Transform_Point(Point_3D* out, const Point_3D* P, const Matrix_4x4* matrix);
