// The cleanup mode's own GPU steps on the CPU device: the surface under the
// mouse (the first numbered work voxel along the line of sight, 0 for a
// ray that misses the volume or meets no number), the resets of the
// optimisation and hole marks (only their own bit), the mouse line of the
// 3D picks, and `$CUDA_FLAG` changed under the GPU lock while another thread
// changes other bits of it.
#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "core/model/geometry_types.h"
#include "gpu/access/access_hold.h"
#include "gpu/dispatch/edit_cleanup.h"
#include "gpu/dispatch/edit_view_ray.h"
#include "gpu/dispatch/update_dispatch.h"
#include "tests/gpu/dispatch/pipeline_world.h"

namespace {

using gputest::Gpu_World;

constexpr int N = 4;

class Cleanup_Pick : public ::testing::Test, protected pipetest::Pipeline_World {
 protected:
  Cleanup_Pick() {
    w.vars.Add("$CUDA_CLEANUP_SRF_WORK", &srf_wrk);
    w.vars.Add("$MOUSE_WND", &mouse);
    Open_Window_0();
    // Identity matrices: the window's pixels span [-1, 1] on x and y and
    // every ray runs along +z; the work volume fills that square.
    window_0.Image_W = 100;
    window_0.Image_H = 100;
    w.Wrk_Volume(N, N, N, {}, std::vector<std::uint8_t>(N * N * N, 0));
    for (int k = 0; k < 3; ++k) w.wrk_org[k] = -1.0f, w.wrk_inc[k] = 0.5f;
  }
  ~Cleanup_Pick() override {
    if (srf_wrk != nullptr) (void)cudaFree(srf_wrk);
  }
  static std::size_t At(int x, int y, int z) { return (std::size_t(z) * N + y) * N + x; }
  // The pixel over the middle of the triangles filed under work column
  // (x, y): a triangle whose centroid's node position truncates to voxel i
  // is drawn between i + 0.5 and i + 1.5 voxels from the origin (a node p at
  // (p + 0.5) × inc + org), so their middle is at i + 1. The ray runs
  // through the middle of the pixel named.
  void Mouse_Over(float x, float y) {
    mouse.x = (x + 1.0f) * 100.0f / N - 0.5f;
    mouse.y = (y + 1.0f) * 100.0f / N - 0.5f;
  }

  std::uint32_t* srf_wrk = nullptr;
  Point_2D mouse{SPACE_WINDOW};
};

TEST_F(Cleanup_Pick, LocateTakesTheFirstNumberAlongTheRay) {
  EXPECT_EQ(Cleanup_Locate(&window_0), 0u) << "no numbers yet";
  std::vector<std::uint32_t> ids(N * N * N, 0);
  ids[At(2, 1, 2)] = 7;
  ids[At(2, 1, 3)] = 9;
  ids[At(0, 3, 0)] = 4;
  ids[At(3, 3, 3)] = 5;
  Gpu_World::Device_Array(&srf_wrk, ids);
  struct Case {
    float x, y;
    std::uint32_t id;
    const char* why;
  };
  const Case cases[] = {
      {2, 1, 7, "the nearer of two numbers in the column"},
      {0, 3, 4, "a number on the entry face"},
      {3, 3, 5, "a number on the far face"},
      {1, 1, 0, "a column without numbers"},
      {6, 1, 0, "a ray beside the volume"},
      {-3, 2, 0, "a ray on the other side"},
  };
  for (const Case& c : cases) {
    Mouse_Over(c.x, c.y);
    EXPECT_EQ(Cleanup_Locate(&window_0), c.id) << c.why;
  }
  // A small piece filed under voxel (0, 3) is drawn from 0.5 to 1.5 voxels
  // along x: a ray at 0.3 voxels passes beside it, a ray at 1.3 meets it.
  for (const auto& [at, id] : {std::pair{0.3f, 0u}, std::pair{1.3f, 4u}}) {
    mouse.x = at * 100.0f / N - 0.5f;
    mouse.y = (3 + 1.0f) * 100.0f / N - 0.5f;
    EXPECT_EQ(Cleanup_Locate(&window_0), id) << "a ray " << at << " voxels along x";
  }
  // Without windows there is no view to cast from.
  windows[0] = nullptr;
  Mouse_Over(2, 1);
  EXPECT_EQ(Cleanup_Locate(nullptr), 0u);
}

// Work voxels of another size along x: the walk follows each axis's size.
TEST_F(Cleanup_Pick, LocateInNonCubicVoxels) {
  w.Wrk_Volume(2 * N, N, N, {}, std::vector<std::uint8_t>(2 * N * N * N, 0));
  w.wrk_inc[0] = 0.25f;
  std::vector<std::uint32_t> ids(2 * N * N * N, 0);
  ids[(std::size_t(2) * N + 1) * 2 * N + 5] = 6;  // voxel (5, 1, 2), x from 0.25 to 0.5
  ids[(std::size_t(0) * N + 3) * 2 * N + 5] = 8;  // voxel (5, 3, 0): where one size for all axes would look
  Gpu_World::Device_Array(&srf_wrk, ids);
  // The middle of voxel (5, 1)'s triangles: 6 of 0.25 along x and 2 of 0.5
  // along y from the origin at -1.
  mouse.x = 0.5f * 50.0f + 50.0f - 0.5f;
  mouse.y = 0.0f * 50.0f + 50.0f - 0.5f;
  EXPECT_EQ(Cleanup_Locate(&window_0), 6u);
}

// The line every 3D pick casts (the sculpt brush's too) runs through the
// middle of the pixel named: the first and last pixels of a row or column
// are as far from the window's edges.
TEST_F(Cleanup_Pick, MouseLineThroughThePixelMiddle) {
  const struct {
    float x, y, nx, ny;
  } cases[] = {{0, 0, -0.99f, -0.99f}, {99, 99, 0.99f, 0.99f}, {49, 50, -0.01f, 0.01f}};
  for (const auto& c : cases) {
    mouse.x = c.x, mouse.y = c.y;
    View_Ray ray;
    ASSERT_EQ(View_Ray_Under_Mouse(&window_0, &ray), 1);
    EXPECT_NEAR(ray.near_pt[0], c.nx, 1e-5f) << c.x << ", " << c.y;
    EXPECT_NEAR(ray.near_pt[1], c.ny, 1e-5f) << c.x << ", " << c.y;
    EXPECT_NEAR(ray.dir[2], 1.0f, 1e-5f);
  }
}

TEST_F(Cleanup_Pick, ResetsClearOnlyTheirOwnMark) {
  std::vector<std::uint8_t> tags(N * N * N);
  for (std::size_t i = 0; i < tags.size(); ++i) tags[i] = std::uint8_t(i * 37);
  w.Car_Volume(N, N, N, {}, tags);
  EXPECT_EQ(Optimize_Cuda_Reset(), 1);
  std::vector<std::uint8_t> got = Gpu_World::Device_Read(w.car_tag, tags.size());
  for (std::size_t i = 0; i < tags.size(); ++i) EXPECT_EQ(got[i], tags[i] & ~CUDA_TAG_OPTIMIZE) << i;
  EXPECT_EQ(Holes_Cuda_Reset(), 1);
  got = Gpu_World::Device_Read(w.car_tag, tags.size());
  for (std::size_t i = 0; i < tags.size(); ++i) EXPECT_EQ(got[i], tags[i] & ~(CUDA_TAG_OPTIMIZE | CUDA_TAG_HOLE)) << i;
  // A volume with no voxels along one axis: nothing to do, still 1.
  w.car_res[2] = 0;
  EXPECT_EQ(Optimize_Cuda_Reset(), 1);
  EXPECT_EQ(Holes_Cuda_Reset(), 1);
}

// A worker flips bit 0x1 by a read and a later write under the GPU lock, as
// the GPU steps change their bits; the selection-colour bit set and
// cleared meanwhile must neither be lost nor undo a flip.
TEST_F(Cleanup_Pick, FlagChangesTakeTheLock) {
  constexpr int Flips = 2000;
  w.flag = 0;
  std::thread worker([this] {
    for (int i = 0; i < Flips; ++i) {
      Access_Cuda_Hold gpu_hold("flip");
      const std::uint32_t seen = w.flag;
      std::this_thread::yield();
      w.flag = seen ^ 0x1u;
      gpu_hold.Release();
    }
  });
  std::uint32_t last = 0;
  for (int i = 0; i < Flips; ++i) {
    last = Cuda_Flag_Change("set", CUDA_FLAG_SELECT_COLOR, 0);
    EXPECT_NE(last & CUDA_FLAG_SELECT_COLOR, 0u);
    last = Cuda_Flag_Change("clear", 0, CUDA_FLAG_SELECT_COLOR);
    EXPECT_EQ(last & CUDA_FLAG_SELECT_COLOR, 0u);
  }
  worker.join();
  EXPECT_EQ(w.flag, 0u) << "an even number of flips, the colour bit cleared last";
}

}  // namespace
