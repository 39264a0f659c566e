// The ray-cast preview on the CPU device over a synthetic work volume seen
// straight along z (the inverse view matrix doubles z, so each pixel's ray
// runs from z = -2 to z = 2 through a box of x, y in [-0.5, 0.5] and z in
// [-1, 1], 4 × 4 × 8 voxels of 0.25): rays beside the box give exactly the
// background gradient, the surface picture stops at the threshold crossing
// or in a forced voxel, and the volume picture composites in integers as
// worked out by hand below.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/model/geometry_types.h"
#include "core/view/vorlan_window.h"
#include "gpu/access/access_hold.h"
#include "gpu/dispatch/draw_ray_cast.h"
#include "gpu/dispatch/edit_track.h"
#include "gpu/dispatch/kernels/ray_fct.h"
#include "tests/core/gpu_volume/gpu_world.h"

namespace {

constexpr std::uint16_t NX = 4, NY = 4, NZ = 8;
constexpr int W = 8, H = 8;

std::uint32_t Word(int r, int g, int b) { return std::uint32_t(r) | std::uint32_t(g) << 8 | std::uint32_t(b) << 16; }
std::uint32_t Pixel(int r, int g, int b) { return std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | std::uint32_t(b); }

class Ray_Cast : public ::testing::Test {
 protected:
  Ray_Cast() {
    w.vars.Add("$THRESHOLD_VALUE", &threshold);
    w.vars.Add("$BACKGROUND_CORNER", &corners_pt);
    w.vars.Add("$LIGHT_NB", &light_nb);
    w.vars.Add("$LIGHT_STATE", &state_pt);
    w.vars.Add("$LIGHT_COLOR", &colour_pt);
    w.vars.Add("$LIGHT_DIR", &dir_pt);
    w.wrk_org[0] = -0.5f, w.wrk_org[1] = -0.5f, w.wrk_org[2] = -1.0f;
    w.wrk_inc[0] = w.wrk_inc[1] = w.wrk_inc[2] = 0.25f;
    grey.assign(std::size_t(NX) * NY * NZ, 0.0f);
    flags.assign(grey.size(), 0x01);
    window.Image_W = 100;
    window.Image_H = 100;
    window.Projection[2][2] = 0.5;  // its inverse doubles z
  }
  std::size_t At(int x, int y, int z) const { return (std::size_t(z) * NY + y) * NX + x; }
  std::vector<std::uint32_t> Render(bool surface) {
    w.Wrk_Volume(NX, NY, NZ, grey, flags);
    std::vector<std::uint32_t> out(std::size_t(W) * H, 0xDEADBEEFu);
    const int done = surface ? Cuda_Ray_Surface(&window, W, H, out.data())
                             : Cuda_Ray_Volume(&window, W, H, out.data(), 20.0f);
    EXPECT_EQ(done, 1);
    return out;
  }
  // The picture's pixel of ray (x, y), y counted from the bottom.
  static std::uint32_t At_Ray(const std::vector<std::uint32_t>& p, int x, int y) {
    return p[std::size_t(H - 1 - y) * W + x];
  }
  // The gradient the background tool's corners give at ray (x, y).
  std::uint32_t Gradient_At(int x, int y) const {
    const float a = float(x) / W, b = float(y) / H;
    int c[3];
    for (int k = 0; k < 3; ++k) {
      auto ch = [&](int i) { return float((corners[i] >> (8 * k)) & 0xFF); };
      c[k] = int(b * ((1.0f - a) * ch(0) + a * ch(1)) + (1.0f - b) * ((1.0f - a) * ch(2) + a * ch(3)));
    }
    return Pixel(c[0], c[1], c[2]);
  }
  void Misses_Show_The_Gradient(const std::vector<std::uint32_t>& p) const {
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        const float u = float(x - W / 2) * 0.25f, v = float(y - H / 2) * 0.25f;
        if (u >= -0.5f && u <= 0.5f && v >= -0.5f && v <= 0.5f) continue;
        EXPECT_EQ(At_Ray(p, x, y), Gradient_At(x, y)) << x << " " << y;
      }
  }

  gputest::Gpu_World w;
  Vorlan_Window window;
  float threshold = 100.0f;
  std::uint32_t corners[4] = {Word(10, 200, 160), Word(250, 0, 160), Word(0, 40, 32), Word(90, 0, 32)};
  std::uint32_t* corners_pt = corners;
  // One ambient light (200, 100, 50): a white surface shades (199, 99, 49)
  // whatever its normal.
  std::uint16_t light_nb = 1;
  std::uint8_t state[8] = {3};
  std::uint32_t colour[8] = {Word(200, 100, 50)};
  Point_3D dir[8];
  std::uint8_t* state_pt = state;
  std::uint32_t* colour_pt = colour;
  Point_3D* dir_pt = dir;
  std::vector<float> grey;
  std::vector<std::uint8_t> flags;
};

TEST_F(Ray_Cast, SurfaceStopsAtTheCrossingOrInAForcedVoxel) {
  // Column (2, 2) crosses the threshold between z = 2 and z = 3; column
  // (1, 2) stays below it but has a forced voxel at z = 5; column (3, 2)
  // stays below it all the way.
  for (int z = 3; z < NZ; ++z) grey[At(2, 2, z)] = 200.0f;
  flags[At(1, 2, 5)] = 0x03;
  const auto p = Render(true);
  Misses_Show_The_Gradient(p);
  const std::uint32_t lit = Pixel(199, 99, 49);
  EXPECT_EQ(At_Ray(p, 4, 4), lit);
  EXPECT_EQ(At_Ray(p, 3, 4), lit);
  EXPECT_EQ(At_Ray(p, 5, 4), Gradient_At(5, 4));
  EXPECT_FALSE(Access_Cuda_Owned());
}

TEST_F(Ray_Cast, VolumeCompositesInIntegers) {
  // Column (2, 2), threshold 100, transparency 20 (ramp from 99): grey 0 adds
  // nothing; 101 gives alpha 25: weight 24, 230 left; 104 alpha 63: weight
  // 56, 173 left; 98 nothing; an excluded voxel is skipped; 105 alpha 76:
  // weight 51, 121 left. Red 18 + 43 + 39, green 9 + 21 + 19, blue 4 + 10 +
  // 9, then 121/256 of the background there (blue 96 gives 45).
  const float column[NZ] = {0.0f, 101.0f, 104.0f, 98.0f, 1000.0f, 105.0f, 0.0f, 0.0f};
  for (int z = 0; z < NZ; ++z) grey[At(2, 2, z)] = column[z];
  flags[At(2, 2, 4)] = 0x11;
  // Column (3, 2): a forced voxel takes all the weight that is left.
  flags[At(3, 2, 1)] = 0x03;
  corners[0] = corners[1] = Word(0, 0, 160);
  corners[2] = corners[3] = Word(0, 0, 32);
  const auto p = Render(false);
  Misses_Show_The_Gradient(p);
  EXPECT_EQ(At_Ray(p, 4, 4), Pixel(100, 49, 23 + 45));
  EXPECT_EQ(At_Ray(p, 5, 4), Pixel(198, 98, 48));
}

TEST_F(Ray_Cast, ForcedHitAtMidCellAndLightsCapped) {
  w.Wrk_Volume(NX, NY, NZ, grey, flags);
  Ray_Args a{};
  a.dim[0] = NX, a.dim[1] = NY, a.dim[2] = NZ;
  a.org[0] = -0.5f, a.org[1] = -0.5f, a.org[2] = -1.0f;
  a.inc = 0.25f;
  a.threshold = 100.0f;
  a.grey = grey.data();
  a.flags = flags.data();
  // A slanted ray through cell (1, 1, 1) = [-0.25, 0]^2 × [-0.75, -0.5].
  const float pos[3] = {-0.25f, -0.3f, -0.75f}, d[3] = {0.6f, 0.0f, 0.8f};
  const int cell[3] = {1, 1, 1};
  ray_fct::Span s{};
  ASSERT_TRUE(ray_fct::Cell_Span(a, cell, pos, d, s));
  EXPECT_FLOAT_EQ(s.t_in, 0.0f);
  EXPECT_EQ(s.in_axis, 2);                   // x and z both enter at 0: z wins over x
  EXPECT_FLOAT_EQ(s.t_out, 0.25f / 0.8f);    // leaves through the upper z face
  float t = -1.0f;
  ASSERT_TRUE(ray_fct::Surface_Hit(a, cell, 0x03, pos, d, t));
  EXPECT_FLOAT_EQ(t, 0.5f * (s.t_in + s.t_out));
  // All grey below the threshold: an unforced candidate is passed.
  EXPECT_FALSE(ray_fct::Surface_Hit(a, cell, 0x01, pos, d, t));

  // Two ambient lights of 200 over white add to 398: held at 255; a
  // directional light behind the normal adds nothing, one facing it adds
  // its share by the cosine.
  Cuda_Lights lights[3] = {};
  lights[0].state = lights[1].state = 3;
  lights[0].colour = lights[1].colour = Word(200, 0, 0);
  lights[2].state = 1;
  lights[2].colour = Word(0, 255, 0);
  lights[2].dir[2] = 1.0f;
  a.lights = lights;
  a.light_count = 3;
  a.colour = 0xFFFFFF;
  a.model[0] = a.model[5] = a.model[10] = a.model[15] = 1.0f;
  const float towards[3] = {0.0f, 0.0f, -2.0f}, away[3] = {0.0f, 0.0f, 2.0f};
  EXPECT_EQ(ray_fct::Shade(a, towards), Pixel(255, 254, 0));
  EXPECT_EQ(ray_fct::Shade(a, away), Pixel(255, 0, 0));
  lights[0].state = 0;  // off: ignored
  EXPECT_EQ(ray_fct::Shade(a, away), Pixel(199, 0, 0));
}

TEST_F(Ray_Cast, NothingRenderedWithoutAWorkVolume) {
  std::vector<std::uint32_t> out(std::size_t(W) * H, 7u);
  EXPECT_EQ(Cuda_Ray_Volume(&window, W, H, out.data(), 20.0f), 0);  // no arrays yet
  w.Wrk_Volume(NX, NY, 0, {}, {});
  EXPECT_EQ(Cuda_Ray_Surface(&window, W, H, out.data()), 0);
  EXPECT_EQ(out, std::vector<std::uint32_t>(std::size_t(W) * H, 7u));
  // Called by a thread that already holds the GPU lock: taken again, and
  // given back to that level.
  w.Wrk_Volume(NX, NY, NZ, grey, flags);
  Access_Cuda_Hold gpu_hold("test");
  EXPECT_EQ(Cuda_Ray_Surface(&window, W, H, out.data()), 1);
  EXPECT_EQ(Access_Cuda_Count(), 1);
}

// The slice tracking's cursor ray meets the first solid voxel of the work
// volume and names it in the GPU volume, through the region's minimum and
// the sampling (work voxel 1 is the region's first voxel, each work voxel
// stands for `sampling` GPU voxels), so the slice views go to that voxel.
TEST_F(Ray_Cast, CursorVoxelFollowsTheRegionAndSampling) {
  flags.assign(flags.size(), 0);
  flags[At(3, 2, 5)] = 0x01;
  w.Wrk_Volume(NX, NY, NZ, grey, flags);
  w.roi_min[0] = 10, w.roi_min[1] = 20, w.roi_min[2] = 30;
  w.sampling = 2;
  w.car_res[0] = w.car_res[1] = w.car_res[2] = 64;
  // Mouse (68.75, 56.25) of 100 × 100: u = 0.375, v = 0.125, column (3, 2).
  int hit[3] = {-1, -1, -1};
  ASSERT_EQ(Cuda_Cursor_Voxel(&window, 68.75f, 56.25f, hit), 1);
  EXPECT_EQ(hit[0], (3 - 1) * 2 + 10);
  EXPECT_EQ(hit[1], (2 - 1) * 2 + 20);
  EXPECT_EQ(hit[2], (5 - 1) * 2 + 30);
  EXPECT_FALSE(Access_Cuda_Owned());
  // Without a region or sampling the hit is the work index less the margin.
  w.roi_min[0] = w.roi_min[1] = w.roi_min[2] = 0;
  w.sampling = 1;
  ASSERT_EQ(Cuda_Cursor_Voxel(&window, 68.75f, 56.25f, hit), 1);
  EXPECT_EQ(hit[0], 2);
  EXPECT_EQ(hit[2], 4);
  // Beside the box, or through no solid voxel: no hit.
  EXPECT_EQ(Cuda_Cursor_Voxel(&window, 5.0f, 5.0f, hit), 0);
  EXPECT_EQ(Cuda_Cursor_Voxel(&window, 56.25f, 56.25f, hit), 0);
}

}  // namespace
