// Geometry primitives: distances, 2D crossings, tessellation, and the 3D
// plane, box and polygon tests.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "../model/model_world.h"
#include "core/geometry/gems.h"
#include "mesh_fixture.h"

namespace {

// The helpers fix the space tag: 2D points are in frame space and 3D points in patient space.
// Tests that check a tag on an output rely on this.
Point_2D P2(float x, float y) { return Point_2D(SPACE_FRAME, x, y); }
Point_3D P3(float x, float y, float z) { return Point_3D(SPACE_PATIENT, x, y, z); }

TEST(Gems2D, DistancePointSegment) {
  struct Case {
    Point_2D p;
    float d2;
    Point_2D foot;
    const char* why;
  };
  const Point_2D a = P2(0, 0), b = P2(10, 0);
  // The distances are squared. For (13, 4) the nearest point is the end (10, 0), so 3 * 3 + 4 * 4
  // = 25; without clamping to the segment it would be 16.
  const Case cases[] = {
      {P2(5, 3), 9.0f, P2(5, 0), "perpendicular foot inside"},
      {P2(13, 4), 25.0f, P2(10, 0), "beyond B: B itself"},
      {P2(-3, 0), 9.0f, P2(0, 0), "before A: A itself"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // Tagged differently from the inputs, so that a function writing the tag would be noticed.
    Point_2D out(SPACE_PLANE);
    EXPECT_FLOAT_EQ(GEMS_2D_Dist_Point_Segment(&c.p, &a, &b, &out), c.d2);
    EXPECT_FLOAT_EQ(out.x, c.foot.x);
    EXPECT_FLOAT_EQ(out.y, c.foot.y);
    EXPECT_EQ(out.tag, SPACE_PLANE);  // the distance leaves the tag alone
  }
  // A zero-length segment measures to its point.
  const Point_2D p = P2(3, 4);
  // Both ends are the same, so the squared length is 0 and dividing by it must be avoided: 3 * 3 +
  // 4 * 4 = 25. The foot may be null when it is not wanted.
  EXPECT_FLOAT_EQ(GEMS_2D_Dist_Point_Segment(&p, &a, &a, nullptr), 25.0f);
}

TEST(Gems2D, SegmentCrossings) {
  struct Case {
    Point_2D a, b, c, d;
    // Expected answers of the segment test and of the line test for the same four points; 0 stands
    // for no crossing.
    float segment, line;
    const char* why;
  };
  // In the third case the line through A and B meets CD at (5, 5). That is 5 times the length of
  // AB but halfway along CD, so the line test answers the fraction on CD, 0.5. A crossing exactly
  // at a shared end counts as none.
  const Case cases[] = {
      {P2(0, 0), P2(10, 10), P2(0, 10), P2(10, 0), 0.5f, 0.5f, "plain crossing"},
      {P2(0, 0), P2(5, 5), P2(5, 5), P2(10, 0), 0.0f, 0.0f, "shared end point"},
      {P2(0, 0), P2(1, 1), P2(0, 10), P2(10, 0), 0.0f, 0.5f, "line reaches, segment does not"},
      {P2(0, 0), P2(10, 0), P2(0, 1), P2(10, 1), 0.0f, 0.0f, "parallel"},
      {P2(0, 0), P2(10, 0), P2(3, 0), P2(3, 0), 0.0f, 0.0f, "zero-length segment"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_FLOAT_EQ(GEMS_2D_Intertsect_Segment_Segment(&c.a, &c.b, &c.c, &c.d, nullptr), c.segment);
    EXPECT_FLOAT_EQ(GEMS_2D_Intertsect_Line_Segment(&c.a, &c.b, &c.c, &c.d, nullptr), c.line);
  }
  Point_2D out;
  const Point_2D a = P2(0, 0), b = P2(10, 10), c = P2(0, 10), d = P2(10, 0);
  // Asks for the crossing point this time, which the table above passes as null. The diagonals of
  // the square meet in its middle.
  GEMS_2D_Intertsect_Segment_Segment(&a, &b, &c, &d, &out);
  EXPECT_FLOAT_EQ(out.x, 5.0f);
  EXPECT_FLOAT_EQ(out.y, 5.0f);
  EXPECT_EQ(out.tag, SPACE_FRAME);
}

// Owns the three arrays that the tessellation allocates, where entry i of a, b and c are the
// corners of triangle i. Freeing them in the destructor also covers an ASSERT that leaves the test
// early. Do not copy it, or the arrays are freed twice.
struct Triangles {
  Point_2D* a = nullptr;
  Point_2D* b = nullptr;
  Point_2D* c = nullptr;
  ~Triangles() {
    std::free(a);
    std::free(b);
    std::free(c);
  }
};

// Signed area, positive when c, b, a run counter-clockwise; note the order of the parameters. For
// c = (0, 0), b = (10, 0), a = (10, 10) it is 0.5 * (10 * 10 - 0 * 10) = 50.
double Area(const Point_2D& c, const Point_2D& b, const Point_2D& a) {
  return 0.5 * ((double(b.x) - c.x) * (double(a.y) - c.y) - (double(b.y) - c.y) * (double(a.x) - c.x));
}

// Sums the cross products of neighbouring corners, where the modulo joins the last corner to the
// first. The square of side 10 gives 0 + 100 + 100 + 0, and half of that is 100. Clockwise corners
// would give a negative area.
double Polygon_Area(const std::vector<Point_2D>& p) {
  double s = 0.0;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const Point_2D &u = p[i], &v = p[(i + 1) % p.size()];
    s += double(u.x) * v.y - double(v.x) * u.y;
  }
  return 0.5 * s;
}

TEST(Gems2D, TessellationCountsAndCoverage) {
  struct Case {
    std::vector<Point_2D> polygon;
    int triangles;
    const char* why;
  };
  std::vector<Point_2D> pentagon;
  for (int i = 0; i < 5; ++i) {
    // Steps of 72 degrees on a circle of radius 10, counter-clockwise like the other polygons.
    const double a = 2.0 * M_PI * i / 5.0;
    pentagon.push_back(P2(float(10.0 * std::cos(a)), float(10.0 * std::sin(a))));
  }
  // A polygon of n corners gives n - 2 triangles, reflex corners included: the L shape has 6
  // corners and 4 triangles.
  const Case cases[] = {
      {{P2(0, 0), P2(10, 0), P2(10, 10), P2(0, 10)}, 2, "convex square"},
      {pentagon, 3, "convex pentagon"},
      {{P2(0, 0), P2(20, 0), P2(20, 10), P2(10, 10), P2(10, 20), P2(0, 20)}, 4, "L shape with one reflex corner"},
      {{P2(0, 0), P2(10, 0), P2(10, 10), P2(5, 3), P2(0, 10)}, 3, "notched square"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // A new holder for each case, so the arrays of the previous polygon are freed before the next
    // call.
    Triangles t;
    const int n = GEMS_2D_Tessellate(int(c.polygon.size()), c.polygon.data(), &t.a, &t.b, &t.c);
    ASSERT_EQ(n, c.triangles);
    double area = 0.0;
    for (int i = 0; i < n; ++i) {
      // The corners are passed as c, b, a because the triangles come back in that turning order.
      const double piece = Area(t.c[i], t.b[i], t.a[i]);
      EXPECT_GT(piece, 0.0) << "triangle " << i << " is counter-clockwise";
      area += piece;
      EXPECT_EQ(t.a[i].tag, SPACE_FRAME);
    }
    // The pieces must add up to the polygon: 300 for the L shape and 65 for the notched square. A
    // missing triangle or one that is made twice changes the sum.
    EXPECT_NEAR(area, Polygon_Area(c.polygon), 1e-3);
  }
}

TEST(Gems2D, TessellationOfCollinearPointsAndBadInput) {
  const Point_2D line[3] = {P2(0, 0), P2(5, 0), P2(10, 0)};
  Triangles t;
  // Three points on a line still give their one triangle, although its area is zero.
  ASSERT_EQ(GEMS_2D_Tessellate(3, line, &t.a, &t.b, &t.c), 1);
  EXPECT_FLOAT_EQ(t.c[0].x, 10.0f);  // turned: c = P2, b = P1, a = P0
  EXPECT_FLOAT_EQ(t.b[0].x, 5.0f);
  EXPECT_FLOAT_EQ(t.a[0].x, 0.0f);
  Triangles none;
  // Fewer than three points or no points at all answer 0, and the output pointers are left as they
  // were.
  EXPECT_EQ(GEMS_2D_Tessellate(2, line, &none.a, &none.b, &none.c), 0);
  EXPECT_EQ(GEMS_2D_Tessellate(3, nullptr, &none.a, &none.b, &none.c), 0);
  EXPECT_EQ(none.a, nullptr);
}

TEST(Gems3D, DistancePlaneAndTransform) {
  // The line is the y axis given by two points one unit apart; p is 1 unit beside it and far past
  // b.
  const Point_3D p = P3(1, 5, 0), a = P3(0, 0, 0), b = P3(0, 1, 0);
  Point_3D foot(SPACE_FRAME);
  EXPECT_FLOAT_EQ(GEMS_3D_Dist_Point_Line(&p, &a, &b, &foot), 1.0f);
  EXPECT_FLOAT_EQ(foot.y, 5.0f);  // the line is infinite: no clamping
  EXPECT_EQ(foot.tag, SPACE_FRAME);

  const Point_3D n = P3(0, 0, 1), p0 = P3(0, 0, -1), p1 = P3(0, 0, 3);
  // The plane is n * x + d = 0, so d is minus its height. From z = -1 to z = 3 the plane z = 1
  // comes after 2 of 4 units, hence 0.5.
  const float d = -1.0f;  // the plane z = 1
  Point_3D out;
  EXPECT_FLOAT_EQ(GEMS_3D_Intersect_Segment_Plane(&p0, &p1, &n, &d, &out), 0.5f);
  EXPECT_FLOAT_EQ(out.z, 1.0f);
  // This segment ends at z = 0.5, before the plane; the line would reach it at t = 1.33, which is
  // past the end.
  const Point_3D short_end = P3(0, 0, 0.5f);
  EXPECT_EQ(GEMS_3D_Intersect_Segment_Plane(&p0, &short_end, &n, &d, &out), GEMS_NO_HIT);
  // Both ends have z = -1, so the segment runs parallel to the plane and there is no t to divide
  // out.
  const Point_3D side = P3(5, 0, -1);
  EXPECT_EQ(GEMS_3D_Intersect_Segment_Plane(&p0, &side, &n, &d, &out), GEMS_NO_HIT);

  Matrix_4x4 m;
  m.init();
  ASSERT_EQ(m.translate(1.0, 2.0, 3.0, 2), 1);
  const Point_3D q = P3(1, 1, 1);
  Point_3D moved;
  // The translation (1, 2, 3) takes (1, 1, 1) to (2, 3, 4); the result is a point in patient space
  // like its source.
  GEMS_3D_Transform_Point(&moved, &q, &m);
  EXPECT_FLOAT_EQ(moved.x, 2.0f);
  EXPECT_FLOAT_EQ(moved.z, 4.0f);
  EXPECT_EQ(moved.tag, SPACE_PATIENT);
}

TEST(Gems3D, BoxPolygonAndMesh) {
  coretest::Model_World world;
  geomtest::Tri near{{0, 0, 2}, {4, 0, 2}, {0, 4, 2}};
  geomtest::Tri far{{0, 0, 6}, {4, 0, 6}, {0, 4, 6}};
  // A bare mesh without a geometry around it, so the test itself has to release it at the end.
  Movie_Objs* mesh = geomtest::Make_Mesh({near, far});
  // Inside the box the answer is always yes; outside and pointing away, no.
  const Point_3D inside = P3(1, 1, 4), away0 = P3(10, 10, 10), away1 = P3(20, 20, 20), toward = P3(1, 1, 0);
  EXPECT_TRUE(GEMS_3D_Intersect_Line_Box(&inside, &away1, mesh));
  EXPECT_FALSE(GEMS_3D_Intersect_Line_Box(&away0, &away1, mesh));

  // The polygon test gives t of either sign; the mesh pick only t > 0.
  const Point_3D from = P3(1, 1, 4), to = P3(1, 1, 5);
  Point_3D hit;
  // The line is 1 unit long, so t is simply the distance in z: from z = 4 the near triangle at z =
  // 2 lies at -2 and the far one at z = 6 lies at +2.
  EXPECT_FLOAT_EQ(GEMS_3D_Intersect_Line_Polygon(mesh, &from, &to, &mesh->poly[0], &hit), -2.0f);
  int index = -1;
  EXPECT_FLOAT_EQ(GEMS_3D_Intersect_Mesh(&from, &to, mesh, &hit, &index), 2.0f);
  EXPECT_EQ(index, 1);
  const Point_3D up = P3(1, 1, 1);
  // Seen from z = 0 both triangles are ahead, at t = 2 and t = 6, and the nearer one must win.
  EXPECT_FLOAT_EQ(GEMS_3D_Intersect_Mesh(&toward, &up, mesh, &hit, &index), 2.0f);
  EXPECT_EQ(index, 0);
  EXPECT_FLOAT_EQ(hit.z, 2.0f);
  // A line missing the triangle in its plane.
  const Point_3D miss0 = P3(3.5f, 3.5f, 0), miss1 = P3(3.5f, 3.5f, 1);
  EXPECT_EQ(GEMS_3D_Intersect_Mesh(&miss0, &miss1, mesh, &hit, &index), GEMS_NO_HIT);
  // Hits beyond 1e9 are dropped.
  const Point_3D tiny1 = P3(1, 1, 1e-9f);
  const Point_3D zero = P3(1, 1, 0);
  EXPECT_EQ(GEMS_3D_Intersect_Mesh(&zero, &tiny1, mesh, &hit, &index), GEMS_NO_HIT);
  // A polygon whose vertex index lies outside the node array is never hit.
  mesh->poly[0].vertex[2] = 99;
  // The same line hit this polygon at t = 2 above, so the vertex number 99 alone turns the answer
  // into a miss.
  EXPECT_EQ(GEMS_3D_Intersect_Line_Polygon(mesh, &toward, &up, &mesh->poly[0], &hit), GEMS_NO_HIT);
  Movie_Free(mesh);
}

TEST(Gems3D, PointInTriangleProjectionsAndSlack) {
  const Point_3D a = P3(0, 0, 0), b = P3(1, 0, 0), c = P3(0, 1, 0);
  const Point_3D in = P3(0.2f, 0.2f, 7), edge = P3(0.5f, 0.5f, 0), out = P3(0.8f, 0.8f, 0);
  // The first argument chooses the projection. With 2 the z value is ignored, so a point at z = 7
  // counts as inside a triangle lying at z = 0.
  EXPECT_TRUE(GEMS_3D_Point_In_Triangle(2, &in, &a, &b, &c));
  // (0.5, 0.5) lies exactly on the slanted edge x + y = 1, and the edge belongs to the triangle.
  EXPECT_TRUE(GEMS_3D_Point_In_Triangle(2, &edge, &a, &b, &c));
  EXPECT_FALSE(GEMS_3D_Point_In_Triangle(2, &out, &a, &b, &c));
  // The same point and corners as in the first check: the projection alone changes the answer.
  EXPECT_FALSE(GEMS_3D_Point_In_Triangle(3, &in, &a, &b, &c));
  // Clockwise corners are inside as well.
  EXPECT_TRUE(GEMS_3D_Point_In_Triangle(2, &in, &a, &c, &b));
}

}  // namespace
