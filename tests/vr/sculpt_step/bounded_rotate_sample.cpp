// The rotation's sampling rules on the host, under AddressSanitizer, over
// volumes held in buffers of exactly their size: a position whose rounding
// reaches the far face on any axis answers the outside label without
// reading past the buffer, and the grey blend reads only voxels inside.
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

TEST(Rotate_Sample, BlendStaysInside) {
  Exact_Volume e(5, 4, 3);
  // On the last voxel only its own weight counts; a whole voxel beyond
  // gives 0; between two voxels the blend of both.
  EXPECT_FLOAT_EQ(Interpolate_GLI(e.v, 4.0f, 3.0f, 2.0f), e.gli[e.count - 1]);
  EXPECT_FLOAT_EQ(Interpolate_GLI(e.v, 4.5f, 3.0f, 2.0f), 0.5f * e.gli[e.count - 1]);
  EXPECT_FLOAT_EQ(Interpolate_GLI(e.v, 5.0f, 3.0f, 2.0f), 0.0f);
  EXPECT_NEAR(Interpolate_GLI(e.v, 4.99f, 3.99f, 2.99f), 1e-6f * e.gli[e.count - 1], 1e-7f);
  EXPECT_FLOAT_EQ(Interpolate_GLI(e.v, 1.5f, 0.0f, 0.0f), 0.5f * (e.gli[1] + e.gli[2]));
}

}  // namespace
