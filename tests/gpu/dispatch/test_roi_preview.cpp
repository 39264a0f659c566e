// The region-of-interest preview's GPU step: one plane of a synthetic
// volume sampled at D / w voxels a preview pixel, compared with the plane
// worked out by hand for each direction, pixels beyond the volume marked 64.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "gpu/dispatch/edit_roi_preview.h"
#include "tests/core/gpu_volume/gpu_world.h"

namespace {

constexpr std::uint16_t Roi_Preview_NX = 4, Roi_Preview_NY = 3, Roi_Preview_NZ = 2;

class Roi_Preview : public ::testing::Test {
 protected:
  Roi_Preview() {
    w.vars.Add("$CUDA_FLT_GLI", &flt);
    std::vector<float> grey(std::size_t(Roi_Preview_NX) * Roi_Preview_NY * Roi_Preview_NZ);
    std::vector<std::uint8_t> tags(grey.size());
    for (int z = 0; z < Roi_Preview_NZ; ++z)
      for (int y = 0; y < Roi_Preview_NY; ++y)
        for (int x = 0; x < Roi_Preview_NX; ++x) {
          const std::size_t i = (std::size_t(z) * Roi_Preview_NY + y) * Roi_Preview_NX + x;
          grey[i] = float(100 * z + 10 * y + x);
          tags[i] = std::uint8_t(1 + x + 4 * y + 16 * z) & 0x3F;
        }
    w.Car_Volume(Roi_Preview_NX, Roi_Preview_NY, Roi_Preview_NZ, grey, tags);
    gputest::Gpu_World::Device_Array(&flt, grey);
  }
  ~Roi_Preview() override {
    if (flt != nullptr) (void)cudaFree(flt);
  }

  gputest::Gpu_World w;
  float* flt = nullptr;
};

TEST_F(Roi_Preview, PlanesMatchTheHandWorkedSamples) {
  // D = 4; a preview 8 pixels wide samples every half voxel.
  Roi_Preview_Plane plane;
  plane.w = 8;
  plane.h = 8;
  for (std::uint8_t direction = 0; direction < 3; ++direction) {
    plane.direction = direction;
    plane.slice = 1;
    std::vector<float> grey(64, -1.0f);
    std::vector<std::uint8_t> tags(64, 0xFF);
    ASSERT_EQ(ROI_Cuda_Preview(plane, grey.data(), tags.data()), 1);
    for (int r = 0; r < 8; ++r)
      for (int c = 0; c < 8; ++c) {
        const int u = c / 2, v = r / 2;  // trunc(c * 0.5)
        int x = u, y = v, z = 1;
        if (direction == 1) y = 1, z = v;
        if (direction == 2) x = 1, z = u;
        const std::size_t i = std::size_t(r) * 8 + c;
        if (x < Roi_Preview_NX && y < Roi_Preview_NY && z < Roi_Preview_NZ) {
          EXPECT_EQ(grey[i], float(100 * z + 10 * y + x)) << int(direction) << " " << r << " " << c;
          EXPECT_EQ(tags[i], std::uint8_t(1 + x + 4 * y + 16 * z) & 0x3F);
        } else {
          EXPECT_EQ(grey[i], 0.0f) << int(direction) << " " << r << " " << c;
          EXPECT_EQ(tags[i], 64);
        }
      }
  }
}

TEST_F(Roi_Preview, WidePreviewsAndMissingVolumes) {
  // Wider than a block of threads: every pixel is still written.
  Roi_Preview_Plane plane;
  plane.w = 600;
  plane.h = 3;
  std::vector<float> grey(1800, -1.0f);
  std::vector<std::uint8_t> tags(1800, 0xFF);
  ASSERT_EQ(ROI_Cuda_Preview(plane, grey.data(), tags.data()), 1);
  // Row 2 samples y = trunc(2 * 4 / 600) = 0; column 599 samples x = 3.
  EXPECT_EQ(grey[2 * 600 + 599], 3.0f);
  EXPECT_EQ(tags[2 * 600 + 599], 4);
  // No volume, a zero dimension or an empty preview: nothing computed.
  plane.direction = 3;
  EXPECT_EQ(ROI_Cuda_Preview(plane, grey.data(), tags.data()), 0);
  plane.direction = 0;
  plane.w = 0;
  EXPECT_EQ(ROI_Cuda_Preview(plane, grey.data(), tags.data()), 0);
  plane.w = 8;
  w.car_res[2] = 0;
  EXPECT_EQ(ROI_Cuda_Preview(plane, grey.data(), tags.data()), 0);
}

}  // namespace
