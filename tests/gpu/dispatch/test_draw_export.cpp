// The GPU surface copied into a mesh: where the nodes go with and without
// centring (also with a region of interest and sampling), the triangles,
// the record's flags, and the wait for lists a stage is rewriting.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "gpu/dispatch/draw_geom.h"
#include "gpu/dispatch/update_dispatch.h"
#include "support/meshlib/movie_mesh.h"
#include "support/meshlib/movie_objs.h"
#include "tests/core/gpu_volume/gpu_world.h"
#include "tests/testkit/capture_sink.h"

namespace {

class Geom_Export : public ::testing::Test {
 protected:
  Geom_Export() {
    w.vars.Add("$CUDA_NODE_NB", &node_nb);
    w.vars.Add("$CUDA_NODE_POS", &node_pos);
    w.vars.Add("$CUDA_POLY_NB", &poly_nb);
    w.vars.Add("$CUDA_POLY_IND", &poly_ind);
    w.vars.Add("$GEOM_FLAG_CENTER", &center);
  }
  ~Geom_Export() override {
    Movie_Free(&mesh);
    for (void* p : {static_cast<void*>(node_pos), static_cast<void*>(poly_ind)})
      if (p != nullptr) (void)cudaFree(p);
  }

  void Lists(const std::vector<float>& nodes, const std::vector<std::uint32_t>& polys) {
    node_nb = static_cast<std::uint32_t>(nodes.size() / 3);
    poly_nb = static_cast<std::uint32_t>(polys.size() / 3);
    gputest::Gpu_World::Device_Array(&node_pos, nodes);
    gputest::Gpu_World::Device_Array(&poly_ind, polys);
  }

  // The work descriptors the clip stage writes for a region starting at
  // `lo` sampled every `s` Car voxels.
  void Work_Of_Region(const int lo[3], int s) {
    for (int k = 0; k < 3; ++k) {
      w.wrk_org[k] = float(lo[k] - s) * w.car_inc[k] + w.car_org[k];
      w.wrk_inc[k] = float(s) * w.car_inc[k];
    }
  }

  static bool Zeroed(const Movie_Objs& m) {
    static const Movie_Objs empty{};
    return std::memcmp(&m, &empty, sizeof m) == 0;
  }

  gputest::Gpu_World w;
  std::uint32_t node_nb = 0, poly_nb = 0;
  float* node_pos = nullptr;
  std::uint32_t* poly_ind = nullptr;
  std::uint8_t center = 0;
  Movie_Objs mesh{};
};

TEST_F(Geom_Export, NodesAreWorkVoxelCentresInTheWorld) {
  Lists({1, 0, 2, 0, 0, 0, 3, 1, 1}, {0, 1, 2});
  const float org[3] = {1, 2, 3}, inc[3] = {0.5f, 2, 4};
  std::memcpy(w.wrk_org, org, sizeof org);
  std::memcpy(w.wrk_inc, inc, sizeof inc);
  ASSERT_EQ(Cuda_Geom_2_MOVIE(&mesh), 1);
  ASSERT_EQ(mesh.nb_node, 3);
  ASSERT_EQ(mesh.nb_poly, 1);
  EXPECT_EQ(mesh.flags & MOVIE_FLAG_LIGHTING, MOVIE_FLAG_LIGHTING);
  EXPECT_EQ(mesh.state, 1u);
  const float p[3][3] = {{1, 0, 2}, {0, 0, 0}, {3, 1, 1}};
  for (int i = 0; i < 3; ++i) {
    const Movie_Node& n = mesh.node[i];
    const float want[3] = {(p[i][0] + 0.5f) * inc[0] + org[0], (p[i][1] + 0.5f) * inc[1] + org[1],
                           (p[i][2] + 0.5f) * inc[2] + org[2]};
    EXPECT_FLOAT_EQ(n.x, want[0]);
    EXPECT_FLOAT_EQ(n.y, want[1]);
    EXPECT_FLOAT_EQ(n.z, want[2]);
    EXPECT_FLOAT_EQ(n.pos.x, want[0]);
    EXPECT_FLOAT_EQ(n.pos.y, want[1]);
    EXPECT_FLOAT_EQ(n.pos.z, want[2]);
  }
  EXPECT_FLOAT_EQ(mesh.node[0].x, 1.75f);
  EXPECT_EQ(mesh.poly[0].nb_vertex, 3u);
  EXPECT_EQ(mesh.poly[0].vertex[0], 0);
  EXPECT_EQ(mesh.poly[0].vertex[1], 1);
  EXPECT_EQ(mesh.poly[0].vertex[2], 2);
}

// Centred: the same points in Car voxels about the middle of the Car
// volume, whatever region and sampling made the work volume.
TEST_F(Geom_Export, CentredNodesAreCarVoxelsAboutTheMiddle) {
  w.car_res[0] = 100, w.car_res[1] = 50, w.car_res[2] = 20;
  center = 1;
  Lists({1, 0, 2}, {});
  const struct {
    const char* why;
    int lo[3];
    int s;
  } cases[] = {
      {"whole volume", {0, 0, 0}, 1},
      {"region of interest", {10, 0, 4}, 1},
      {"region and sampling 2", {10, 0, 4}, 2},
      {"sampling 3", {0, 0, 0}, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    Work_Of_Region(c.lo, c.s);
    Movie_Free(&mesh);
    mesh = Movie_Objs{};
    ASSERT_EQ(Cuda_Geom_2_MOVIE(&mesh), 1);
    ASSERT_EQ(mesh.nb_node, 1);
    EXPECT_EQ(mesh.nb_poly, 0);
    // Work voxel p starts at Car voxel (p − 1) s + lo; its centre is at
    // (p − 0.5) s + lo.
    const float p[3] = {1, 0, 2};
    const float half[3] = {50, 25, 10};
    EXPECT_NEAR(mesh.node[0].x, (p[0] - 0.5f) * float(c.s) + float(c.lo[0]) - half[0], 1e-4);
    EXPECT_NEAR(mesh.node[0].y, (p[1] - 0.5f) * float(c.s) + float(c.lo[1]) - half[1], 1e-4);
    EXPECT_NEAR(mesh.node[0].z, (p[2] - 0.5f) * float(c.s) + float(c.lo[2]) - half[2], 1e-4);
  }
}

TEST_F(Geom_Export, NoSurfaceLeavesTheMeshEmpty) {
  EXPECT_EQ(Cuda_Geom_2_MOVIE(&mesh), 1);
  EXPECT_TRUE(Zeroed(mesh));
}

TEST_F(Geom_Export, TrianglesNamingMissingNodesAreLeftOut) {
  Lists({0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2, 0, 7, 2, 2, 1, 0});
  testkit::Capture_Sink sink;
  ASSERT_EQ(Cuda_Geom_2_MOVIE(&mesh), 1);
  ASSERT_EQ(mesh.nb_poly, 2);
  EXPECT_EQ(mesh.poly[1].vertex[0], 2);
  EXPECT_TRUE(sink.contains(Level_Warning, "1 triangles name nodes past the 3 nodes"));
}

// A stage between its slices keeps the lists busy; the export waits for
// them and, when they stay busy past the time-out, copies nothing.
TEST_F(Geom_Export, BusyListsAreNotRead) {
  Lists({0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2});
  w.flag |= CUDA_FLAG_LISTS_BUSY;
  w.timeout = 1;
  testkit::Capture_Sink sink;
  EXPECT_EQ(Cuda_Geom_2_MOVIE(&mesh), 0);
  EXPECT_TRUE(Zeroed(mesh));
  EXPECT_TRUE(sink.contains(Level_Warning, "the GPU surface is still being rebuilt"));
  EXPECT_EQ(Access_Cuda_Owned(), 0);
  w.flag &= ~CUDA_FLAG_LISTS_BUSY;
  EXPECT_EQ(Cuda_Geom_2_MOVIE(&mesh), 1);
  EXPECT_EQ(mesh.nb_poly, 1);
  EXPECT_EQ(Access_Cuda_Owned(), 0);
}

}  // namespace
