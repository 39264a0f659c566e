// The rotation's sampling rules on the host, under AddressSanitizer, over
// volumes held in buffers of exactly their size: a position whose rounding
// reaches the far face on any axis answers the outside label without
// reading past the buffer, and the grey blend reads only voxels inside,
// taking the voxel at a face for a corner beyond it.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "gpu/dispatch/kernels/rotate_sample.h"

namespace {

struct Exact_Volume {
  explicit Exact_Volume(std::uint16_t x, std::uint16_t y, std::uint16_t z)
      : count(std::size_t(x) * y * z), tag(new std::uint8_t[count]), gli(new float[count]) {
    for (std::size_t i = 0; i < count; ++i) {
      tag[i] = std::uint8_t(i % 63 + 1);
      gli[i] = float(i);
    }
    v = Rotate_Volume{{x, y, z}, tag.get(), gli.get()};
  }
  std::size_t count;
  std::unique_ptr<std::uint8_t[]> tag;
  std::unique_ptr<float[]> gli;
  Rotate_Volume v{};
};

TEST(Rotate_Sample, NearestNeverReadsTheFarFace) {
  Exact_Volume e(5, 4, 3);
  struct Case {
    float p[3];
    int label;  // -1: the voxel's own
    int at[3];
  };
  const Case cases[] = {
      {{4.7f, 3.0f, 2.0f}, 0x40, {}},          // rounds up to x 5
      {{4.0f, 3.6f, 2.0f}, 0x40, {}},          // y 4
      {{4.0f, 3.0f, 2.9f}, 0x40, {}},          // z 3, the buffer's end
      {{4.5f, 3.5f, 2.5f}, -1, {4, 3, 2}},     // exactly one half stays
      {{4.49f, 3.2f, 2.4f}, -1, {4, 3, 2}},
      {{-0.4f, 0.0f, 0.0f}, -1, {0, 0, 0}},    // truncation toward zero
      {{-1.0f, 0.0f, 0.0f}, 0x40, {}},
  };
  for (const Case& c : cases) {
    const std::uint8_t got = Interpolate_TAG(e.v, c.p[0], c.p[1], c.p[2]);
    const int want = c.label >= 0 ? c.label : e.tag[Rotate_At(e.v.n, c.at[0], c.at[1], c.at[2])];
    EXPECT_EQ(got, want) << c.p[0] << " " << c.p[1] << " " << c.p[2];
  }
}

TEST(Rotate_Sample, BlendTakesTheFaceVoxelUpToAWholeVoxelBeyond) {
  Exact_Volume e(5, 4, 3);
  const auto at = [&](int x, int y, int z) { return e.gli[Rotate_At(e.v.n, x, y, z)]; };
  struct Case {
    float p[3];
    float want;
  };
  // Between the outermost voxels' centres and the faces, on every axis and
  // at both ends, the voxel at the face alone; a whole voxel beyond, 0;
  // inside, the blend of the voxels around.
  const Case cases[] = {
      {{4.0f, 3.0f, 2.0f}, at(4, 3, 2)},
      {{4.5f, 3.0f, 2.0f}, at(4, 3, 2)},
      {{4.99f, 3.99f, 2.99f}, at(4, 3, 2)},
      {{-0.5f, 0.0f, 0.0f}, at(0, 0, 0)},
      {{-0.99f, -0.99f, -0.99f}, at(0, 0, 0)},
      {{2.0f, -0.7f, 1.0f}, at(2, 0, 1)},
      {{2.0f, 3.6f, 1.0f}, at(2, 3, 1)},
      {{1.0f, 2.0f, -0.3f}, at(1, 2, 0)},
      {{1.0f, 2.0f, 2.4f}, at(1, 2, 2)},
      {{1.5f, 0.0f, 0.0f}, 0.5f * (at(1, 0, 0) + at(2, 0, 0))},
      {{-0.5f, 1.5f, 2.5f}, 0.5f * (at(0, 1, 2) + at(0, 2, 2))},
      {{5.0f, 3.0f, 2.0f}, 0.0f},
      {{2.0f, -1.01f, 1.0f}, 0.0f},
      {{2.0f, 1.0f, 3.0f}, 0.0f},
      {{-1.5f, 0.0f, 0.0f}, 0.0f},
      {{-1.0f, 0.0f, 0.0f}, 0.0f},
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(Interpolate_GLI(e.v, c.p[0], c.p[1], c.p[2]), c.want) << c.p[0] << " " << c.p[1] << " " << c.p[2];
}

}  // namespace
