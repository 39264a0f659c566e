// The mesh record: layout other code reads by offset, normals and planes,
// bounds, memory size, arrays and release.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "mesh_fixtures.h"
#include "support/meshlib/movie_mesh.h"
#include "tests/testkit/capture_sink.h"

namespace {

template <class T>
T At(const void* base, std::size_t offset) {
  T v;
  std::memcpy(&v, static_cast<const uint8_t*>(base) + offset, sizeof v);
  return v;
}

TEST(MovieLayout, FieldsSitAtTheOffsetsOtherCodeReads) {
  Movie_Objs* m = meshtest::Cube();
  ASSERT_NE(m, nullptr);
  m->flags = MOVIE_FLAG_COLOR | MOVIE_FLAG_LIGHTING;
  m->state = 2;
  m->node[1].color = 0x123456;
  m->node[1].disp.set(7, 8, 9, 1);
  m->poly[2].color = 0xABCDEF;
  m->poly[2].pick_id = 99;
  EXPECT_EQ(At<uint32_t>(m, 0), 0x4002u);
  EXPECT_EQ(At<uint32_t>(m, 4), 2u);
  EXPECT_EQ(At<int32_t>(m, 24), 8);
  EXPECT_EQ(At<int32_t>(m, 40), 6);
  auto* node = At<const uint8_t*>(m, 32);
  auto* poly = At<const uint8_t*>(m, 48);
  const uint8_t* n1 = node + 96;
  EXPECT_EQ(At<float>(n1, 4), 1.0f);   // base x of node 1
  EXPECT_EQ(At<float>(n1, 20), 1.0f);  // current x
  EXPECT_EQ(At<float>(n1, 32), 1.0f);  // current w
  EXPECT_EQ(At<float>(n1, 60), 9.0f);  // displacement z
  EXPECT_EQ(At<uint32_t>(n1, 72), 0x123456u);
  const uint8_t* p2 = poly + 2 * 120;  // {0, 1, 5, 4}: the y = 0 face
  EXPECT_EQ(At<uint32_t>(p2, 0), 99u);
  EXPECT_FLOAT_EQ(At<float>(p2, 8), -1.0f);  // normal y
  EXPECT_EQ(At<uint32_t>(p2, 36), 0xABCDEFu);
  EXPECT_FLOAT_EQ(At<float>(p2, 44), 0.0f);  // d
  EXPECT_EQ(At<int16_t>(p2, 52), 1);         // dominant axis y
  EXPECT_EQ(At<uint32_t>(p2, 56), 4u);
  EXPECT_EQ(At<int32_t>(p2, 60 + 8), 5);
  EXPECT_EQ(At<float>(m, 88), 0.0f);
  EXPECT_EQ(At<float>(m, 112), 1.0f);  // bbox max z
  Movie_Free(m);
}

TEST(MovieNormals, CubeFacesHaveOutwardUnitNormalsAndPlanes) {
  Movie_Objs* m = meshtest::Cube();
  ASSERT_NE(m, nullptr);
  for (int i = 0; i < m->nb_poly; ++i) {
    const Movie_Poly& p = m->poly[i];
    float len = std::sqrt(p.normal[0] * p.normal[0] + p.normal[1] * p.normal[1] + p.normal[2] * p.normal[2]);
    EXPECT_NEAR(len, 1.0f, 1e-6f);
    // The plane passes through every corner, and the centre lies behind it.
    for (uint32_t k = 0; k < p.nb_vertex; ++k) {
      const Vector_4& v = m->node[p.vertex[k]].pos;
      EXPECT_NEAR(p.normal[0] * v.x + p.normal[1] * v.y + p.normal[2] * v.z + p.d, 0.0f, 1e-6f);
    }
    EXPECT_LT(p.normal[0] * 0.5f + p.normal[1] * 0.5f + p.normal[2] * 0.5f + p.d, 0.0f);
    EXPECT_EQ(std::fabs(p.normal[p.axis]), 1.0f);
  }
  // A corner's normal points away from the centre along the diagonal.
  const float* n6 = m->node[6].normal;
  EXPECT_NEAR(n6[0], 1.0f / std::sqrt(3.0f), 1e-6f);
  EXPECT_NEAR(n6[1], n6[0], 1e-6f);
  EXPECT_NEAR(n6[2], n6[0], 1e-6f);
  EXPECT_FLOAT_EQ(m->radius, 0.5f * std::sqrt(3.0f));
  Movie_Free(m);
}

TEST(MovieNormals, DegeneratePolygonsGetZeroNormalsNotNaN) {
  // A collapsed triangle (all corners equal) and a flat sliver on a line.
  Movie_Objs* m = meshtest::Make({1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 1, 0, 0, 2, 0, 0}, {{0, 1, 2}, {3, 4, 5}});
  ASSERT_NE(m, nullptr);
  for (int i = 0; i < 2; ++i) {
    for (float c : m->poly[i].normal) EXPECT_EQ(c, 0.0f);
    EXPECT_EQ(m->poly[i].d, 0.0f);
  }
  for (int i = 0; i < m->nb_node; ++i) {
    for (float c : m->node[i].normal) EXPECT_FALSE(std::isnan(c));
  }
  Movie_Free(m);
}

TEST(MovieNormals, IndexOutsideTheNodesIsReportedAndSkipped) {
  testkit::Capture_Sink sink;
  Movie_Objs* m = meshtest::Tetra();
  ASSERT_NE(m, nullptr);
  m->poly[1].vertex[2] = 4;  // one past the last node
  m->poly[3].nb_vertex = 7;
  EXPECT_EQ(Movie_Init_Norm(m), 0);
  EXPECT_TRUE(sink.contains(Level_Warning, "Movie_Init_Norm: polygon 1"));
  EXPECT_EQ(m->poly[1].normal[0], 0.0f);
  EXPECT_NE(m->poly[0].normal[2], 0.0f);  // the valid ones still have their planes
  EXPECT_EQ(Movie_To_Array(m, nullptr, nullptr, nullptr), 0);
  Movie_Free(m);
}

TEST(MovieDim, BoundsFollowTheCurrentPositions) {
  Movie_Objs* m = meshtest::Tetra();
  ASSERT_NE(m, nullptr);
  m->node[1].pos.x = 10.0f;  // moved, base unchanged
  ASSERT_EQ(Movie_Init_Dim(m), 1);
  EXPECT_EQ(m->bbox_min[0], 0.0f);
  EXPECT_EQ(m->bbox_max[0], 10.0f);
  EXPECT_EQ(m->bbox_max[1], 3.75f);
  EXPECT_EQ(m->bbox_min[2], -1.125e-3f);
  Movie_Free(m);
  Movie_Objs empty{};
  EXPECT_EQ(Movie_Init_Dim(&empty), 1);
  EXPECT_EQ(Movie_Init_Norm(&empty), 1);
  testkit::Capture_Sink sink;
  Movie_Objs broken{};
  broken.nb_node = 3;  // a count without its array
  EXPECT_EQ(Movie_Init_Dim(&broken), 0);
  EXPECT_EQ(Movie_Init_Dim(nullptr), 0);
}

TEST(MovieArrays, QuadrilateralsGiveTwoTrianglesWithTheirCorners) {
  Movie_Objs* m = meshtest::Cube();
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(Movie_Triangle_Count(m), 12);
  std::vector<float> pos(9 * 12), tex(6 * 12, -1.0f), nrm(9 * 12);
  ASSERT_EQ(Movie_To_Array(m, pos.data(), tex.data(), nrm.data()), 1);
  // Face 0 {0, 3, 2, 1}: triangles 0 3 2 and 0 2 1.
  const int expect[6] = {0, 3, 2, 0, 2, 1};
  for (int c = 0; c < 6; ++c) {
    const Vector_4& v = m->node[expect[c]].pos;
    EXPECT_EQ(pos[3 * c], v.x);
    EXPECT_EQ(pos[3 * c + 1], v.y);
    EXPECT_EQ(pos[3 * c + 2], v.z);
    EXPECT_EQ(nrm[3 * c + 2], m->node[expect[c]].normal[2]);
  }
  for (float t : tex) EXPECT_EQ(t, 0.0f);  // no texture: zeros
  Movie_Free(m);
}

TEST(MovieMemory, CountsRecordArraysAndName) {
  Movie_Objs* m = Movie_New(10, 4);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(Movie_Memory(m), 288u + 10 * 96 + 4 * 120);
  m->name = strdup("liver");
  EXPECT_EQ(Movie_Memory(m), 288u + 10 * 96 + 4 * 120 + 6);
  EXPECT_EQ(Movie_Memory(nullptr), 0u);
  Movie_Free(m);
}

TEST(MovieFree, CallerRecordKeepsItsStorageAndLosesItsArrays) {
  // As the GPU export fills it: a zeroed record of the caller's, arrays from calloc.
  Movie_Objs local{};
  local.nb_node = 3;
  local.node = static_cast<Movie_Node*>(std::calloc(3, sizeof(Movie_Node)));
  local.nb_poly = 1;
  local.poly = static_cast<Movie_Poly*>(std::calloc(1, sizeof(Movie_Poly)));
  Movie_Free(&local);
  EXPECT_EQ(local.node, nullptr);
  EXPECT_EQ(local.nb_node, 0);
  Movie_Free(nullptr);
}

TEST(MovieNew, RefusesNegativeAndHugeCounts) {
  testkit::Capture_Sink sink;
  EXPECT_EQ(Movie_New(-1, 0), nullptr);
  EXPECT_EQ(Movie_New(0, 1 << 30), nullptr);
  EXPECT_TRUE(sink.contains(Level_Warning, "Movie_New"));
  Movie_Objs* m = Movie_New(0, 0);
  ASSERT_NE(m, nullptr);
  Movie_Free(m);
}

}  // namespace
