// The DDA search grid: every pick through the grid must equal the pick that
// tests every polygon, also for long pick lines, flat meshes and lines on
// grid faces.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "../model/model_world.h"
#include "core/geometry/dda_grid.h"
#include "core/geometry/gems.h"
#include "mesh_fixture.h"

namespace {

using geomtest::Geom_World;
using geomtest::Make_Mesh;
using geomtest::Random_Tris;

// Result of one pick. t is the fraction of the way from p0 to p1, so a wall at z = 5 on a line
// from z = 0 to z = 10 gives 0.5. index starts at -1 so that a pick which writes no polygon number
// can be told from one that answers polygon 0.
struct Pick {
  float t = 0.0f;
  int index = -1;
  Point_3D hit;
};

Pick Grid_Pick(Vorlan_3D_Geom* g, const Point_3D& p0, const Point_3D& p1) {
  Pick p;
  p.t = Arts_3D_Intersect_Line_Geom(&p0, &p1, g, &p.hit, &p.index);
  return p;
}

// Takes the same arguments as Grid_Pick and fills the same struct, so that the two results can be
// compared field by field.
Pick Brute_Pick(Vorlan_3D_Geom* g, const Point_3D& p0, const Point_3D& p1) {
  Pick p;
  p.t = GEMS_3D_Intersect_Line_Geom(&p0, &p1, g, &p.hit, &p.index);
  return p;
}

// Compares the two picks of one line; answers whether it hit.
bool Same_Pick(Vorlan_3D_Geom* g, const Point_3D& p0, const Point_3D& p1) {
  const Pick a = Grid_Pick(g, p0, p1), b = Brute_Pick(g, p0, p1);
  // Exact equality on purpose: a tolerance would let the grid answer a neighbouring triangle at
  // almost the same depth. The streamed line makes a failing random case reproducible by hand.
  EXPECT_EQ(a.t, b.t) << "line (" << p0.x << "," << p0.y << "," << p0.z << ") -> (" << p1.x << "," << p1.y << ","
                      << p1.z << ")";
  // On a miss the polygon number and the hit point carry no answer, so they are compared just for
  // real hits.
  if (b.t > 0.0f) {
    EXPECT_EQ(a.index, b.index);
    EXPECT_FLOAT_EQ(a.hit.x, b.hit.x);
    EXPECT_FLOAT_EQ(a.hit.y, b.hit.y);
    EXPECT_FLOAT_EQ(a.hit.z, b.hit.z);
  }
  return b.t > 0.0f;
}

// Lines through a random point of the cube [0, extent]^3 in a random
// direction, from `before` to `after` units either side of it.
void Random_Line(std::mt19937& rng, float extent, float before, float after, Point_3D* p0, Point_3D* p1) {
  // The middle point may lie a tenth of the extent outside the cube: with extent 100 each
  // coordinate runs from -10 to 110, so some lines graze the mesh or pass it by.
  std::uniform_real_distribution<float> in(-0.1f * extent, 1.1f * extent), unit(-1.0f, 1.0f);
  float d[3];
  float n = 0.0f;
  // Directions shorter than 0.1 are drawn again, because the division by n below would blow up
  // near zero length.
  do {
    for (float& v : d) v = unit(rng);
    n = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  } while (n < 0.1f);
  // A braced list is evaluated from left to right, so x, y and z take their random numbers in a
  // fixed order and a seed gives the same lines again.
  const float c[3] = {in(rng), in(rng), in(rng)};
  p0->Set(SPACE_PATIENT, c[0] - d[0] / n * before, c[1] - d[1] / n * before, c[2] - d[2] / n * before);
  p1->Set(SPACE_PATIENT, c[0] + d[0] / n * after, c[1] + d[1] / n * after, c[2] + d[2] / n * after);
}

class Dda : public ::testing::Test {
 protected:
  coretest::Model_World world;
};

// Builds one mesh per case and sends 400 random lines through both picks. The seeds are fixed, so
// a failure comes back on the next run.
TEST_F(Dda, PickEqualsBruteForceOnSeededRandomMeshes) {
  struct Case {
    std::uint32_t seed;
    int triangles;
    float spread;
    float before, after;  // line length either side of the cube point
    const char* why;
  };
  const Case cases[] = {
      {1, 300, 6.0f, 150.0f, 150.0f, "short lines starting outside the grid"},
      {2, 600, 3.0f, 400.0f, 4000.0f, "pick lines: cells far shorter than 1/10000 of the line"},
      {3, 200, 15.0f, 20.0f, 20.0f, "large triangles in many cells; lines starting inside"},
      {4, 1500, 4.0f, 1000.0f, 100000.0f, "a far plane very far away"},
      {5, 50, 30.0f, 300.0f, 300.0f, "few huge triangles"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Geom_World w(Make_Mesh(Random_Tris(c.seed, c.triangles, 100.0f, c.spread)));
    // Without a grid the pick falls back to testing every polygon, and the comparison would then
    // check the brute force against itself.
    ASSERT_NE(w.geometry->Grid, nullptr);
    // The lines get a seed of their own, 7919 for the first case, so they do not replay the number
    // sequence the mesh was made from.
    std::mt19937 rng(c.seed * 7919u);
    int hits = 0;
    for (int i = 0; i < 400; ++i) {
      Point_3D p0, p1;
      Random_Line(rng, 100.0f, c.before, c.after, &p0, &p1);
      if (Same_Pick(w.geometry, p0, p1)) ++hits;
    }
    // Two misses agree trivially, so a floor on the hits keeps the test from passing on empty
    // space.
    EXPECT_GT(hits, 30) << "the comparison must be about real hits";
  }
}

TEST_F(Dda, AxisParallelLinesAndEntriesOnGridFaces) {
  Geom_World w(Make_Mesh(Random_Tris(11, 400, 100.0f, 5.0f)));
  const DDDAs* g = w.geometry->Grid;
  ASSERT_NE(g, nullptr);
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> in(0.0f, 100.0f);
  int hits = 0;
  for (int i = 0; i < 300; ++i) {
    const float u = in(rng), v = in(rng);
    // The 300 lines are shared out evenly, 100 to each axis.
    const int axis = i % 3;
    Point_3D p0(SPACE_PATIENT), p1(SPACE_PATIENT);
    // Starting exactly on the grid's maximum face, walking down the axis.
    Point_3D mx = g->Max, mn = g->Min;
    float from[3], to[3];
    // The other two coordinates are the same at both ends, so two components of the direction are
    // exactly zero. For axis 1, u goes to z and v to x.
    from[(axis + 1) % 3] = to[(axis + 1) % 3] = u;
    from[(axis + 2) % 3] = to[(axis + 2) % 3] = v;
    from[axis] = mx[axis];
    // The line ends 50 units below the minimum face, so it crosses the whole grid before t reaches
    // 1.
    to[axis] = mn[axis] - 50.0f;
    p0.Set(from[0], from[1], from[2]);
    p1.Set(to[0], to[1], to[2]);
    if (Same_Pick(w.geometry, p0, p1)) ++hits;
  }
  EXPECT_GT(hits, 30);
}

TEST_F(Dda, FlatMeshGoesToTheOutsideListAndStillPicks) {
  auto tris = Random_Tris(21, 200, 100.0f, 12.0f);
  // With every z at 5 the mesh has no thickness, and so the grid has no depth to divide into cells
  // along that axis.
  for (auto& t : tris) t.a[2] = t.b[2] = t.c[2] = 5.0f;
  Geom_World w(Make_Mesh(tris));
  const DDDAs* g = w.geometry->Grid;
  ASSERT_NE(g, nullptr);
  int* list = nullptr;
  // The call returns the number of entries; all 200 triangles must be in this list.
  EXPECT_EQ(Arts_3D_Get_Outside(g, &list), 200);
  int in_cells = 0;
  for (int z = 0; z < DDDA_CELLS; ++z)
    for (int y = 0; y < DDDA_CELLS; ++y)
      for (int x = 0; x < DDDA_CELLS; ++x) in_cells += Arts_3D_Get_Inside(g, x, y, z, &list);
  // No cell may hold a triangle as well, so the hits counted below can come from the outside list
  // alone.
  EXPECT_EQ(in_cells, 0);
  std::mt19937 rng(3);
  int hits = 0;
  for (int i = 0; i < 200; ++i) {
    Point_3D p0, p1;
    Random_Line(rng, 100.0f, 200.0f, 2000.0f, &p0, &p1);
    if (Same_Pick(w.geometry, p0, p1)) ++hits;
  }
  EXPECT_GT(hits, 10);
}

TEST_F(Dda, DegenerateMeshesDoNotDivideByZero) {
  // Every node at one point: a grid of size 0 on all axes.
  geomtest::Tri dot{{1, 1, 1}, {1, 1, 1}, {1, 1, 1}};
  Geom_World w(Make_Mesh({dot, dot}));
  ASSERT_NE(w.geometry->Grid, nullptr);
  // The line passes exactly through the point (1, 1, 1), halfway along, so the pick cannot get out
  // of it by missing the mesh.
  const Point_3D p0(SPACE_PATIENT, 0.0f, 0.0f, 0.0f), p1(SPACE_PATIENT, 2.0f, 2.0f, 2.0f);
  int index = -1;
  Point_3D hit;
  // A division of zero by zero would give a NaN, which compares unequal to everything and so fails
  // here too.
  EXPECT_EQ(Arts_3D_Intersect_Line_Geom(&p0, &p1, w.geometry, &hit, &index), GEMS_NO_HIT);
}

TEST_F(Dda, FindIndexTouchingTheMaximumFaceFromOutsideIsOutside) {
  Geom_World w(Make_Mesh(Random_Tris(2, 10, 10.0f, 1.0f)));
  const DDDAs* g = w.geometry->Grid;
  // The first two entries are the first and the last cell on x, as the checks at the end of this
  // test read them.
  int range[6];
  // This box has just the face x = Max.x in common with the grid and extends one unit away from
  // it.
  Point_3D lo(SPACE_PATIENT, g->Max.x, g->Min.y, g->Min.z), hi(SPACE_PATIENT, g->Max.x + 1.0f, g->Max.y, g->Max.z);
  EXPECT_EQ(Arts_3D_Find_Index(g, &lo, &hi, range), DDDA_FIND_BORDER);
  // A box reaching the maximum face from inside is clamped into the last cell.
  lo.x = g->Max.x - 0.5f * float(g->Size[0]);
  hi.x = g->Max.x;
  // The answer is a set of flags: the box has a part inside and also touches the border.
  EXPECT_EQ(Arts_3D_Find_Index(g, &lo, &hi, range), DDDA_FIND_INSIDE | DDDA_FIND_BORDER);
  // The box starts half a cell before the maximum face, so its first and its last cell on x are
  // the same one.
  EXPECT_EQ(range[0], DDDA_CELLS - 1);
  EXPECT_EQ(range[1], DDDA_CELLS - 1);
}

TEST_F(Dda, LineStartingOutsideAndPointingAwayHitsNothing) {
  Geom_World w(Make_Mesh(Random_Tris(8, 100, 10.0f, 2.0f)));
  // The mesh is scattered over about 10 units; the line starts at x = 20 and moves towards larger
  // x, so the mesh lies behind it.
  const Point_3D p0(SPACE_PATIENT, 20.0f, 5.0f, 5.0f), p1(SPACE_PATIENT, 30.0f, 5.0f, 5.0f);
  EXPECT_EQ(Arts_3D_Intersect_Line_Geom(&p0, &p1, w.geometry, nullptr, nullptr), GEMS_NO_HIT);
}

TEST_F(Dda, RemovedTriangleIsNoLongerPickedAndInsertBringsItBack) {
  geomtest::Tri wall{{0, 0, 5}, {10, 0, 5}, {0, 10, 5}};
  geomtest::Tri far{{0, 0, 8}, {10, 0, 8}, {0, 10, 8}};
  Geom_World w(Make_Mesh({wall, far}));
  // Both triangles lie across this line, at z = 5 and z = 8 of 10, hence the fractions 0.5 and
  // 0.8.
  const Point_3D p0(SPACE_PATIENT, 2.0f, 2.0f, 0.0f), p1(SPACE_PATIENT, 2.0f, 2.0f, 10.0f);
  int index = -1;
  EXPECT_FLOAT_EQ(Arts_3D_Intersect_Line_Geom(&p0, &p1, w.geometry, nullptr, &index), 0.5f);
  EXPECT_EQ(index, 0);
  // Takes polygon 0 out of the grid but leaves it in the mesh, so the next pick finds the far
  // triangle while a test of every polygon would still find the wall.
  EXPECT_GT(Arts_3D_Remove(w.geometry->Grid, w.geometry->Mesh, 0), 0);
  EXPECT_FLOAT_EQ(Arts_3D_Intersect_Line_Geom(&p0, &p1, w.geometry, nullptr, &index), 0.8f);
  EXPECT_EQ(index, 1);
  // The mesh still holds the polygon, so its number is enough to enter it again.
  EXPECT_GT(Arts_3D_Insert(w.geometry->Grid, w.geometry->Mesh, 0), 0);
  EXPECT_FLOAT_EQ(Arts_3D_Intersect_Line_Geom(&p0, &p1, w.geometry, nullptr, &index), 0.5f);
}

TEST_F(Dda, SizeAndRelease) {
  Geom_World w(Make_Mesh(Random_Tris(4, 30, 10.0f, 1.0f)));
  const DDDAs* g = w.geometry->Grid;
  std::uint64_t entries = 0;
  int* list = nullptr;
  for (int z = 0; z < DDDA_CELLS; ++z)
    for (int y = 0; y < DDDA_CELLS; ++y)
      for (int x = 0; x < DDDA_CELLS; ++x) entries += std::uint64_t(Arts_3D_Get_Inside(g, x, y, z, &list));
  const std::uint64_t n = DDDA_CELLS;
  // Bytes of the whole grid: tables that grow with n, n * n and n * n * n, then 4 for each cell
  // entry and 4 for each outside entry plus one more. It has to be worked out before the release
  // below, because g points at the grid that goes away.
  const std::uint64_t expected =
      16 * (n + 8) + n * n * 16 + n * n * n * 12 + 4 * entries + 4 * (std::uint64_t(g->Outside_Nb) + 1);
  EXPECT_EQ(Arts_3D_Size(w.geometry), expected);
  // The release answers the bytes it gave back and clears the pointer, which is why a second call
  // has nothing to free and answers 0.
  EXPECT_EQ(Vuvu_3D_Evuv(w.geometry), expected);
  EXPECT_EQ(w.geometry->Grid, nullptr);
  EXPECT_EQ(Vuvu_3D_Evuv(w.geometry), 0u);
  // Without a grid the pick tests every polygon.
  Point_3D p0(SPACE_PATIENT, 5.0f, 5.0f, -50.0f), p1(SPACE_PATIENT, 5.0f, 5.0f, 50.0f);
  EXPECT_EQ(Arts_3D_Intersect_Line_Geom(&p0, &p1, w.geometry, nullptr, nullptr),
            GEMS_3D_Intersect_Line_Geom(&p0, &p1, w.geometry, nullptr, nullptr));
}

}  // namespace
