// The threshold stage on the CPU device: the kept side with and without
// flip (equality kept either way, NaN dropped either way), outside voxels
// and the edit bits untouched, the refreshed box, and nothing done without
// a filtered volume.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "gpu/dispatch/update_dispatch.h"
#include "tests/gpu/dispatch/work_world.h"

namespace {

using gputest::Gpu_World;

class Threshold : public ::testing::Test, protected pipetest::Work_World {
 protected:
  // A row of voxels with these filtered grey levels and labels.
  void Row(const std::vector<float>& grey, const std::vector<std::uint8_t>& tags) {
    const auto n = static_cast<std::uint16_t>(grey.size());
    w.Car_Volume(n, 1, 1, grey, tags);
    Gpu_World::Device_Array(&flt_gli, grey);
  }
};

TEST_F(Threshold, KeptSideByTable) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float grey;
    std::uint8_t in;
    std::uint8_t plain;    // without flip
    std::uint8_t flipped;  // with flip
    const char* why;
  };
  const Case cases[] = {
      {45.0f, 0x00, 0x01, 0x01, "equal to the threshold: kept on both sides"},
      {44.0f, 0x03, 0x00, 0x01, "below"},
      {46.0f, 0x02, 0x01, 0x00, "above; the hole bit goes"},
      {nan, 0x03, 0x00, 0x00, "not a number: dropped on both sides"},
      {46.0f, 0x43, 0x43, 0x43, "outside the data: the byte is kept, 0x01 and 0x02 included"},
      {44.0f, 0x40, 0x40, 0x40, "outside the data, below"},
      {46.0f, 0xBE, 0xBD, 0xBC, "fill, project, delete, optimize and preview bits survive"},
  };
  std::vector<float> grey;
  std::vector<std::uint8_t> tags;
  for (const Case& c : cases) grey.push_back(c.grey), tags.push_back(c.in);
  for (std::uint8_t f : {0, 1}) {
    Row(grey, tags);
    flip = f;
    w.flag = 0;
    EXPECT_EQ(Stage_Run(Cuda_Stage::Threshold, CUDA_UPDATE_THRESHOLD), CUDA_UPDATE_THRESHOLD);
    const std::vector<std::uint8_t> out = Car_Tags(grey.size());
    for (std::size_t i = 0; i < grey.size(); ++i)
      EXPECT_EQ(out[i], f ? cases[i].flipped : cases[i].plain) << cases[i].why << (f ? " (flip)" : "");
    // The host copy of the labels is due.
    EXPECT_EQ(w.flag, CUDA_FLAG_HOST_TAG);
  }
  // A second run changes nothing more.
  const std::vector<std::uint8_t> once = Car_Tags(grey.size());
  (void)Stage_Run(Cuda_Stage::Threshold, CUDA_UPDATE_THRESHOLD);
  EXPECT_EQ(Car_Tags(grey.size()), once);
}

// Corners truncated toward zero: (10.7, 0, 0) .. (12.2, 3, 3) covers x 10
// to 12; a region reaching past the volume is cut to it.
TEST_F(Threshold, RefreshedBoxOnly) {
  struct Case {
    Region_3D region;
    int x0, x1;
  };
  const Case cases[] = {
      {Region_3D(SPACE_NONE, 10.7f, 0.0f, 0.0f, 12.2f, 3.0f, 3.0f), 10, 12},
      {Region_3D(SPACE_NONE, 14.0f, -5.0f, 0.0f, 40.0f, 3.0f, 9.0f), 14, 15},
      {Region_3D(SPACE_NONE, 30.0f, 0.0f, 0.0f, 40.0f, 3.0f, 3.0f), 1, 0},
      {Region_3D(SPACE_NONE), 1, 0},
  };
  for (const Case& c : cases) {
    w.Car_Volume(16, 4, 4, {}, std::vector<std::uint8_t>(256, 0));
    Gpu_World::Device_Array(&flt_gli, std::vector<float>(256, 100.0f));
    refresh = c.region;
    EXPECT_EQ(Stage_Run(Cuda_Stage::Threshold, CUDA_UPDATE_THRESHOLD | CUDA_UPDATE_REGION),
              CUDA_UPDATE_THRESHOLD | CUDA_UPDATE_REGION);
    const std::vector<std::uint8_t> out = Car_Tags(256);
    for (int i = 0; i < 256; ++i) {
      const int x = i % 16;
      EXPECT_EQ(out[i], x >= c.x0 && x <= c.x1 ? 1 : 0) << "voxel " << i << ", box from x " << c.x0;
    }
  }
}

TEST_F(Threshold, WithoutFilteredVolumeNothingHappens) {
  w.Car_Volume(4, 1, 1, {}, std::vector<std::uint8_t>(4, 0x02));
  EXPECT_EQ(Cuda_Stage_Get(Cuda_Stage::Threshold).main != nullptr, true);
  Dispatch_Word word = CUDA_UPDATE_THRESHOLD;
  EXPECT_EQ(Cuda_Stage_Get(Cuda_Stage::Threshold).main(&word), 0.0f);
  EXPECT_EQ(Car_Tags(4), std::vector<std::uint8_t>(4, 0x02));
  EXPECT_EQ(w.flag, 0u);
}

}  // namespace
