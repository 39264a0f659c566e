// The headset cleanup's surface pick on the CPU device: the first surface
// number along a ray through a small grid of numbers, from inside the grid
// or from outside it, and 0 for a ray that misses it or meets only zeros.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/view/vorlan_window.h"
#include "tests/core/gpu_volume/gpu_world.h"
#include "vr/modes/sculpt/kernels/vr_cleanup.h"

namespace {

// Casts rays through a 4 x 4 x 4 grid of surface numbers with Cleanup_Locate and checks which
// number comes back. The fixture registers the addresses of its own number array and window table,
// so a test can change either between calls and the next pick sees it. The one test goes from no
// array, through a filled grid, to no window.
constexpr int Pick_N = 4;

class Vr_Cleanup_Pick : public ::testing::Test {
 protected:
  Vr_Cleanup_Pick() {
    w.vars.Add("$CUDA_CLEANUP_SRF_WORK", &srf);
    w.vars.Add("$WINDOW_PT", windows);
    w.vars.Add("$WINDOW_NB", &window_nb);
    windows[0] = &window;
    w.Wrk_Volume(Pick_N, Pick_N, Pick_N, {}, {});
  }
  // The test allocates the array, so it is still null if that step was never reached. This body
  // runs before the members are destroyed, so the memory is freed while w still exists.
  ~Vr_Cleanup_Pick() override {
    if (srf != nullptr) (void)cudaFree(srf);
  }
  // x runs fastest, then y, then z: voxel (2, 1, 1) is entry (1 * 4 + 1) * 4 + 2 = 22.
  static std::size_t Pick_At(int x, int y, int z) { return (std::size_t(z) * Pick_N + y) * Pick_N + x; }

  gputest::Gpu_World w;
  std::uint32_t* srf = nullptr;
  Vorlan_Window window;
  Vorlan_Window* windows[10] = {};
  std::int32_t window_nb = 1;
};

TEST_F(Vr_Cleanup_Pick, FirstNumberAlongTheRay) {
  const Point_3D along_x(SPACE_NONE, 1.0f, 0.0f, 0.0f);
  EXPECT_EQ(Cleanup_Locate(Point_3D(SPACE_NONE, 1.5f, 1.5f, 1.5f), along_x), 0u) << "no numbers yet";
  std::vector<std::uint32_t> ids(Pick_N * Pick_N * Pick_N, 0);
  // Along x, row y = z = 1 reads 0 5 6 0 and row y = z = 2 reads 0 0 9 4. The second therefore
  // gives 9 from the left and 4 from the right, while the diagonal meets 5 before 9 and 8.
  ids[Pick_At(1, 1, 1)] = 5;
  ids[Pick_At(2, 1, 1)] = 6;
  ids[Pick_At(2, 2, 2)] = 9;
  ids[Pick_At(3, 2, 2)] = 4;
  ids[Pick_At(3, 3, 3)] = 8;
  gputest::Gpu_World::Device_Array(&srf, ids);
  struct Case {
    Point_3D org, dir;
    std::uint32_t id;
    const char* why;
  };
  const Case cases[] = {
      {{SPACE_NONE, 1.5f, 1.5f, 1.5f}, along_x, 5, "the start voxel's own number, before its neighbour's"},
      {{SPACE_NONE, 1.9f, 1.5f, 1.5f}, {SPACE_NONE, -1.0f, 0.0f, 0.0f}, 5, "the start voxel, walking away"},
      {{SPACE_NONE, 0.5f, 1.5f, 1.5f}, along_x, 5, "from a voxel without a number to the next"},
      {{SPACE_NONE, -3.0f, 2.5f, 2.5f}, along_x, 9, "entering from outside: the first number after the entry"},
      {{SPACE_NONE, 9.0f, 2.5f, 2.5f}, {SPACE_NONE, -1.0f, 0.0f, 0.0f}, 4, "entering through the far face"},
      {{SPACE_NONE, -3.0f, 2.5f, 2.5f}, {SPACE_NONE, 250.0f, 0.0f, 0.0f}, 9, "a long direction walks the same"},
      {{SPACE_NONE, -1.0f, -1.0f, -1.0f}, {SPACE_NONE, 1.0f, 1.0f, 1.0f}, 5, "a diagonal from outside a corner"},
      {{SPACE_NONE, -3.0f, 0.5f, 3.5f}, along_x, 0, "a row of zeros"},
      {{SPACE_NONE, -3.0f, 9.0f, 2.5f}, along_x, 0, "a ray beside the grid"},
      {{SPACE_NONE, -3.0f, 2.5f, 2.5f}, {SPACE_NONE, -1.0f, 0.0f, 0.0f}, 0, "a ray pointing away from the grid"},
      {{SPACE_NONE, 1.5f, 1.5f, 1.5f}, {SPACE_NONE, 0.0f, 0.0f, 0.0f}, 0, "no direction"},
  };
  for (const Case& c : cases) EXPECT_EQ(Cleanup_Locate(c.org, c.dir), c.id) << c.why;
  // Without an image window nothing is picked.
  windows[0] = nullptr;
  // The same ray gave 5 in the first case, so this 0 is due to the missing window.
  EXPECT_EQ(Cleanup_Locate(Point_3D(SPACE_NONE, 1.5f, 1.5f, 1.5f), along_x), 0u);
}

}  // namespace
