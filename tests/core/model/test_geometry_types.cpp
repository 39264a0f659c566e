// The edge cases of the points and regions: empty sentinels, ordering,
// half-open insideness, overlap, culling, tolerance, indexing, matrices.
#include <gtest/gtest.h>

#include "core/model/geometry_types.h"

namespace {

TEST(GeometryTypes, EmptyRegionSentinelsAndGrowth) {
  // The bounds start crossed, so the first point added replaces both of them. A dimension counts
  // both ends, max − min + 1, which gives −100000 − 100000 + 1 = −199999 here and 1 for a single
  // point.
  Region_2D empty;
  EXPECT_EQ(empty.x_min, 100000.0f);
  EXPECT_EQ(empty.x_max, -100000.0f);
  EXPECT_EQ(empty.Get_Dim_X(), -199999.0f);

  Region_2D r(SPACE_FRAME);
  r.Add(Point_2D(SPACE_NONE, 3, 4));
  EXPECT_EQ(r, Region_2D(SPACE_NONE, 3, 4, 3, 4));
  EXPECT_EQ(r.Get_Dim_X(), 1.0f);
  EXPECT_EQ(r.tag, SPACE_FRAME);  // Add keeps the region's tag

  // Growth only lowers the minimum and raises the maximum. 200000 is not below the starting
  // minimum of 100000, so that bound stays; the fit is tight only for coordinates within ±100000.
  Region_2D far;
  far.Add(200000.0f, 0.0f);
  EXPECT_EQ(far.x_min, 100000.0f);
  EXPECT_EQ(far.x_max, 200000.0f);

  r.Clear();
  EXPECT_EQ(r.y_min, 100000.0f);
  EXPECT_EQ(r.tag, SPACE_FRAME);

  Region_3D box(SPACE_PATIENT);
  box.Add(Region_3D(SPACE_NONE, 1, 2, 3, 4, 5, 6));
  EXPECT_EQ(box, Region_3D(SPACE_NONE, 1, 2, 3, 4, 5, 6));
  Region_4D four;
  four.Add(Point_3D(SPACE_NONE, 1.0f, 2.0f, 3.0f));
  EXPECT_EQ(four.t_min, 100000.0f);  // a 3D point leaves t alone
  EXPECT_EQ(four.x_max, 1.0f);
}

TEST(GeometryTypes, ConstructorsOrderEachAxis) {
  const Region_2D r(SPACE_PLANE, 10, 5, 2, 8);
  EXPECT_EQ(r.x_min, 2.0f);
  EXPECT_EQ(r.y_min, 5.0f);
  EXPECT_EQ(r.x_max, 10.0f);
  EXPECT_EQ(r.y_max, 8.0f);
  EXPECT_EQ(r.tag, SPACE_PLANE);

  // Each axis is ordered by itself, so any two opposite corners will do: x 5 and 1 give 1..5, z 9
  // and 3 give 3..9.
  const Region_3D from_points(Point_3D(SPACE_FRAME, 5.0f, 1.0f, 9.0f), Point_3D(SPACE_PATIENT, 1.0f, 7.0f, 3.0f));
  EXPECT_EQ(from_points, Region_3D(SPACE_NONE, 1, 1, 3, 5, 7, 9));
  EXPECT_EQ(from_points.tag, SPACE_FRAME);  // the first point's tag

  Region_2D kept(SPACE_WINDOW);
  kept.Set(Point_2D(SPACE_FRAME, 4, 4), Point_2D(SPACE_FRAME, 0, 0));
  EXPECT_EQ(kept.tag, SPACE_WINDOW);  // Set keeps the region's tag
}

TEST(GeometryTypes, InsideIsHalfOpenAndRegionInsideIsOverlap) {
  const Region_2D r(SPACE_NONE, 0, 0, 10, 10);
  EXPECT_EQ(r.Inside(Point_2D(SPACE_NONE, 0, 0)), 1);
  EXPECT_EQ(r.Inside(Point_2D(SPACE_NONE, 10, 10)), 0);
  // The typed variable selects the overload that takes a region pointer; a null region counts as
  // not inside.
  const Region_2D* none = nullptr;
  EXPECT_EQ(r.Inside(none), 0);

  // The regions touch at x = 10, and the answer depends on which one is asked. The asked region
  // leaves out its own maximum, so a ends before b begins, but it counts the maximum of the other,
  // so b still meets a.
  const Region_2D a(SPACE_NONE, 0, 0, 10, 10);
  const Region_2D b(SPACE_NONE, 10, 0, 20, 10);
  EXPECT_EQ(a.Inside(b), 0);
  EXPECT_EQ(b.Inside(a), 1);
}

TEST(GeometryTypes, CullOfDisjointRegionsKeepsTheCrossedBounds) {
  Region_2D a(SPACE_NONE, 0, 0, 10, 10);
  // Cull keeps the larger minimum and the smaller maximum, here x 20..10 and y 2..8. It changes
  // the region even when it answers 0, so the answer must be checked before the bounds are used.
  EXPECT_EQ(a.Cull(Region_2D(SPACE_NONE, 20, 2, 30, 8)), 0);
  EXPECT_EQ(a.x_min, 20.0f);
  EXPECT_EQ(a.x_max, 10.0f);
  EXPECT_EQ(a.y_min, 2.0f);
  EXPECT_EQ(a.y_max, 8.0f);
  Region_2D c(SPACE_NONE, 0, 0, 10, 10);
  EXPECT_EQ(c.Cull(Region_2D(SPACE_NONE, 5, 5, 30, 30)), 1);
  EXPECT_EQ(c, Region_2D(SPACE_NONE, 5, 5, 10, 10));
}

TEST(GeometryTypes, ClipClampsIntoTheRegion) {
  const Region_3D r(SPACE_NONE, 0, 0, 0, 10, 10, 10);
  // The point is changed in place: x −5 rises to 0, z 50 falls to 10, and t stays 99 because a 3D
  // region has no bound for it.
  Point_4D p(SPACE_NONE, -5.0f, 5.0f, 50.0f, 99.0f);
  r.Clip(p);
  EXPECT_EQ(p, Point_4D(SPACE_NONE, 0.0f, 5.0f, 10.0f, 99.0f));
}

TEST(GeometryTypes, ComparisonToleranceIgnoresTheTag) {
  struct Case {
    float delta;
    bool equal;
  };
  // The limit itself already counts as different. The compared coordinate is 0 so that adding
  // delta is exact; near 1 the sum would be rounded and the case at the limit would be unreliable.
  for (const Case c : {Case{0.000005f, true}, Case{0.00001f, false}, Case{0.0f, true}}) {
    SCOPED_TRACE(c.delta);
    const Point_3D a(SPACE_PATIENT, 0.0f, 1.0f, 2.0f);
    const Point_3D b(SPACE_FRAME, 0.0f + c.delta, 1.0f, 2.0f);
    EXPECT_EQ(a == b, c.equal);
    EXPECT_EQ(a != b, !c.equal);
  }
}

TEST(GeometryTypes, IndexOrdersDifferBetweenRegionKinds) {
  Region_3D r3(SPACE_NONE, 1, 2, 3, 4, 5, 6);
  Region_2D r2(SPACE_NONE, 1, 2, 4, 5);
  Point_2D p(SPACE_NONE, 7, 8);
  // A 3D region is indexed as minimum and maximum axis by axis, a 2D region as both minima and
  // then both maxima. A loop over the indices written for one kind reads the wrong bounds from the
  // other.
  EXPECT_EQ(r3[1], 4.0f);  // maximum x
  EXPECT_EQ(r3[4], 3.0f);  // minimum z
  EXPECT_EQ(r2[1], 2.0f);  // minimum y
  EXPECT_EQ(r2[2], 4.0f);  // maximum x
  EXPECT_EQ(p[5], 7.0f);   // any other index is x
  EXPECT_EQ(p[1], 8.0f);
}

TEST(GeometryTypes, NormsDistancesIgnoreTime) {
  // A vector of length zero comes back unchanged instead of being divided by zero.
  EXPECT_EQ(Point_3D(SPACE_NONE, 0, 0, 0).Normalise(), Point_3D(SPACE_NONE, 0, 0, 0));
  const Point_3D unit = Point_3D(SPACE_FRAME, 3.0f, 0.0f, 4.0f).Normalise();
  EXPECT_EQ(unit, Point_3D(SPACE_NONE, 0.6f, 0.0f, 0.8f));
  EXPECT_EQ(unit.tag, SPACE_FRAME);
  // The points differ only in t, so their distance is 0; likewise the norm of (3, 4, 0) is 5
  // whatever t holds.
  EXPECT_EQ(Point_4D(SPACE_NONE, 0, 0, 0, 0).Dist(Point_4D(SPACE_NONE, 0, 0, 0, 7)), 0.0f);
  EXPECT_EQ(Point_4D(SPACE_NONE, 3, 4, 0, 9).Norm(), 5.0f);
}

TEST(GeometryTypes, MatrixProductDividesByW) {
  Matrix_4x4 m;
  // Points multiply as row vectors, so the translation sits in row 3. For x this gives (2 + 1) / 2
  // = 1.5, while y and z are just halved.
  m[3][0] = 1.0;  // translation x + 1
  m[3][3] = 2.0;  // w = 2
  Point_3D p(SPACE_PATIENT, 2.0f, 4.0f, 6.0f);
  const Point_3D moved = p.Transform(m);
  EXPECT_EQ(moved, Point_3D(SPACE_NONE, 1.5f, 2.0f, 3.0f));
  EXPECT_EQ(moved.tag, SPACE_PATIENT);
  EXPECT_EQ(p, Point_3D(SPACE_NONE, 2.0f, 4.0f, 6.0f));  // Transform leaves the point alone

  Point_4D q(SPACE_NONE, 2.0f, 4.0f, 6.0f, 8.0f);
  // Unlike Transform, this changes the point itself, and t = 8 is neither moved nor divided by w.
  q *= m;
  EXPECT_EQ(q, Point_4D(SPACE_NONE, 1.5f, 2.0f, 3.0f, 8.0f));

  Matrix_4x4 flat;
  flat[3][3] = 0.0;  // w = 0: left undivided, never infinite
  EXPECT_EQ(Point_3D(SPACE_NONE, 1, 2, 3).Transform(flat), Point_3D(SPACE_NONE, 1, 2, 3));
}

TEST(GeometryTypes, RegionByMatrixBoundsTheEightCorners) {
  Matrix_4x4 turn;
  // A quarter turn takes (x, y) to (−y, x), so x 0..2 and y 0..1 become x −1..0 and y 0..2. The
  // cosine is not exactly 0, which the tolerance of == absorbs.
  turn.rot_z(1.5707963267948966, COMBINE_REPLACE);
  Region_3D r(SPACE_PATIENT, 0, 0, 0, 2, 1, 1);
  r *= turn;
  EXPECT_EQ(r, Region_3D(SPACE_NONE, -1, 0, 0, 0, 2, 1));
  EXPECT_EQ(r.tag, SPACE_PATIENT);

  // Even the identity turns an empty region into a huge full one, since the corners of the crossed
  // bounds are bounded anew. Emptiness has to be tested before the product.
  Region_3D empty;
  empty *= Matrix_4x4();
  EXPECT_EQ(empty, Region_3D(SPACE_NONE, -100000, -100000, -100000, 100000, 100000, 100000));

  Region_4D with_time(SPACE_NONE, 0, 0, 0, 5, 1, 1, 1, 9);
  with_time *= Matrix_4x4();
  EXPECT_EQ(with_time.t_min, 5.0f);
  EXPECT_EQ(with_time.t_max, 9.0f);
}

TEST(GeometryTypes, VectorAssignmentSetsPatientSpace) {
  Point_3D p(SPACE_FRAME);
  // Assigning a vector changes the tag to patient space, while Set keeps the tag; a 4D point takes
  // w as its t.
  p = Vector_4(1.0f, 2.0f, 3.0f, 4.0f);
  EXPECT_EQ(p.tag, SPACE_PATIENT);
  Point_4D q(SPACE_FRAME);
  q.Set(Vector_4(1.0f, 2.0f, 3.0f, 4.0f));
  EXPECT_EQ(q.tag, SPACE_FRAME);
  EXPECT_EQ(q.t, 4.0f);
  q = 7.0f;
  EXPECT_EQ(q, Point_4D(SPACE_NONE, 7, 7, 7, 7));
}

}  // namespace
