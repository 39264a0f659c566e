// The gradient stage on the CPU device against a plain serial reference:
// both neighbour rules, voxels outside the data, amplitudes past 16 bits,
// the box of a partial run and the amplitude range measured once per data
// set.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "gpu/dispatch/update_dispatch.h"
#include "tests/gpu/dispatch/work_world.h"

namespace {

using gputest::Gpu_World;

struct Grad {
  std::vector<std::uint16_t> amp;
  std::vector<std::int16_t> dir;
};

// The gradient by its definition, voxel by voxel.
Grad Serial_Gradient(int rx, int ry, int rz, const std::vector<float>& g, const std::vector<std::uint8_t>& tag,
                     bool border) {
  const std::size_t n = std::size_t(rx) * ry * rz;
  Grad out{std::vector<std::uint16_t>(n), std::vector<std::int16_t>(3 * n)};
  auto at = [&](int x, int y, int z) { return (std::size_t(z) * ry + y) * rx + x; };
  for (int z = 0; z < rz; ++z)
    for (int y = 0; y < ry; ++y)
      for (int x = 0; x < rx; ++x) {
        const std::size_t v = at(x, y, z);
        if (tag[v] & CUDA_TAG_OUTSIDE) continue;
        auto grey = [&](int i, int j, int k) {
          const bool missing = i < 0 || j < 0 || k < 0 || i >= rx || j >= ry || k >= rz ||
                               (tag[at(i, j, k)] & CUDA_TAG_OUTSIDE);
          return missing ? (border ? 0.0f : g[v]) : g[at(i, j, k)];
        };
        const float dx = grey(x - 1, y, z) - grey(x + 1, y, z);
        const float dy = grey(x, y - 1, z) - grey(x, y + 1, z);
        const float dz = grey(x, y, z - 1) - grey(x, y, z + 1);
        const float a = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (!(a > 0.0f)) continue;
        out.amp[v] = a >= 65535.0f ? 65535 : std::uint16_t(a);
        const float s = 32000.0f / a;
        out.dir[3 * v] = std::int16_t(dx * s);
        out.dir[3 * v + 1] = std::int16_t(dy * s);
        out.dir[3 * v + 2] = std::int16_t(dz * s);
      }
  return out;
}

class Gradient : public ::testing::Test, protected pipetest::Work_World {
 protected:
  Gradient() {
    w.vars.Add("$CUDA_GRD_AMP", &amp);
    w.vars.Add("$CUDA_GRD_DIR", &dir);
  }
  ~Gradient() override { (void)Cuda_Stage_Get(Cuda_Stage::Gradient).free(); }

  void Border_Rule(bool one_sided) {
    border = one_sided ? 1 : 0;
    if (!registered) w.vars.Add("$VOXEL_BORDER", &border), registered = true;
  }
  Grad Read() const {
    const std::size_t n = std::size_t(w.wrk_res[0]) * w.wrk_res[1] * w.wrk_res[2];
    return Grad{Gpu_World::Device_Read(amp, n), Gpu_World::Device_Read(dir, 3 * n)};
  }

  std::uint16_t* amp = nullptr;
  std::int16_t* dir = nullptr;
  std::uint8_t border = 0;
  bool registered = false;
};

// A voxel at x = 0 with grey level 10 next to one of 30, all else 10.
TEST_F(Gradient, OneSidedAndBorderDifferenceAtTheFace) {
  const int rx = 5, ry = 5, rz = 5;
  std::vector<float> grey(125, 10.0f);
  grey[(2 * ry + 2) * rx + 1] = 30.0f;
  const std::size_t p = (2 * ry + 2) * rx + 0;
  struct Case {
    bool registered, one_sided;
    std::uint16_t amp;
    std::int16_t dir_x;  // trunc(dx * (32000 / a)): 32000 / 30 is not exact in float
    const char* why;
  };
  // The variable is absent in the first case only.
  const Case cases[] = {{false, false, 30, -31999, "without $VOXEL_BORDER the border rule applies"},
                        {true, true, 20, -32000, "Gradient_Work: the missing side is the voxel itself, dx = 10 - 30"},
                        {true, false, 30, -31999, "Gradient_Border: the missing side is 0, dx = 0 - 30"}};
  for (const Case& c : cases) {
    if (c.registered) Border_Rule(c.one_sided);
    w.Wrk_Volume(rx, ry, rz, grey, std::vector<std::uint8_t>(125, 0));
    (void)Stage_Run(Cuda_Stage::Gradient, CUDA_UPDATE_GRADIENT);
    const Grad out = Read();
    EXPECT_EQ(out.amp[p], c.amp) << c.why;
    EXPECT_EQ(out.dir[3 * p], c.dir_x) << c.why;
    EXPECT_EQ(out.dir[3 * p + 1], 0) << c.why;
    EXPECT_EQ(out.dir[3 * p + 2], 0) << c.why;
  }
}

TEST_F(Gradient, UniformVolumeShowsOnlyTheFacesUnderTheBorderRule) {
  for (bool one_sided : {true, false}) {
    Border_Rule(one_sided);
    w.Wrk_Volume(4, 5, 6, std::vector<float>(120, 50.0f), std::vector<std::uint8_t>(120, 0));
    (void)Stage_Run(Cuda_Stage::Gradient, CUDA_UPDATE_GRADIENT);
    const Grad out = Read();
    for (int i = 0; i < 120; ++i) {
      const int x = i % 4, y = i / 4 % 5, z = i / 20;
      const bool face = x == 0 || x == 3 || y == 0 || y == 4 || z == 0 || z == 5;
      EXPECT_EQ(out.amp[i] != 0, !one_sided && face) << "voxel " << i << (one_sided ? " (work)" : " (border)");
    }
  }
}

// Random grey levels with outside voxels and steps far past 65535, against
// the serial reference bit for bit.
TEST_F(Gradient, MatchesTheSerialReference) {
  const int rx = 13, ry = 7, rz = 9;
  const std::size_t n = std::size_t(rx) * ry * rz;
  std::mt19937 rng(41);
  std::uniform_real_distribution<float> level(-1000.0f, 4000.0f);
  std::vector<float> grey(n);
  std::vector<std::uint8_t> tags(n);
  for (std::size_t i = 0; i < n; ++i) {
    grey[i] = rng() % 17 == 0 ? 200000.0f : level(rng);
    tags[i] = rng() % 5 == 0 ? (CUDA_TAG_OUTSIDE | 0x01) : 0x01;
  }
  for (bool one_sided : {true, false}) {
    Border_Rule(one_sided);
    w.Wrk_Volume(rx, ry, rz, grey, tags);
    (void)Stage_Run(Cuda_Stage::Gradient, CUDA_UPDATE_GRADIENT);
    const Grad out = Read();
    const Grad ref = Serial_Gradient(rx, ry, rz, grey, tags, !one_sided);
    EXPECT_EQ(out.amp, ref.amp) << (one_sided ? "work" : "border");
    EXPECT_EQ(out.dir, ref.dir) << (one_sided ? "work" : "border");
    bool saturated = false;
    for (std::uint16_t a : out.amp) saturated = saturated || a == 65535;
    EXPECT_TRUE(saturated) << "steps of 200000 hold the amplitude at 65535";
  }
}

// The refreshed box in GPU voxels becomes work voxels + 1 (region of
// interest at 0, sampling 1), widened by one and held to size - 2; the rest
// keeps the previous run's values.
TEST_F(Gradient, PartialRunRecomputesTheWidenedBoxOnly) {
  Border_Rule(false);
  const int rx = 8, ry = 6, rz = 6;
  const std::size_t n = std::size_t(rx) * ry * rz;
  std::vector<float> first(n), second(n);
  for (std::size_t i = 0; i < n; ++i) first[i] = float(i % 7) * 3.0f, second[i] = float(i % 5) * 11.0f;
  const std::vector<std::uint8_t> tags(n, 0);
  w.Wrk_Volume(rx, ry, rz, first, tags);
  (void)Stage_Run(Cuda_Stage::Gradient, CUDA_UPDATE_GRADIENT);
  const float* kept = w.wrk_gli;
  w.wrk_gli = nullptr;
  Gpu_World::Device_Array(&w.wrk_gli, second);
  (void)cudaFree(const_cast<float*>(kept));
  // GPU x 4..9 is work x 5..10: widened 4..11, held to 6; y 1..1 -> 2 -> 1..3; z 3 -> 4 -> 3..4 (size - 2).
  refresh = Region_3D(SPACE_NONE, 4.0f, 1.0f, 3.0f, 9.0f, 1.0f, 5.0f);
  EXPECT_EQ(Stage_Run(Cuda_Stage::Gradient, CUDA_UPDATE_GRADIENT | CUDA_UPDATE_REGION),
            CUDA_UPDATE_GRADIENT | CUDA_UPDATE_REGION);
  const Grad out = Read();
  const Grad a = Serial_Gradient(rx, ry, rz, first, tags, true);
  const Grad b = Serial_Gradient(rx, ry, rz, second, tags, true);
  for (int z = 0; z < rz; ++z)
    for (int y = 0; y < ry; ++y)
      for (int x = 0; x < rx; ++x) {
        const std::size_t v = (std::size_t(z) * ry + y) * rx + x;
        const bool in = x >= 4 && x <= 6 && y >= 1 && y <= 3 && z >= 3 && z <= 4;
        const Grad& ref = in ? b : a;
        EXPECT_EQ(out.amp[v], ref.amp[v]) << x << "," << y << "," << z;
        EXPECT_EQ(out.dir[3 * v], ref.dir[3 * v]) << x << "," << y << "," << z;
      }
}

TEST_F(Gradient, RangeIsMeasuredOncePerDataSet) {
  Border_Rule(false);
  std::vector<float> grey(64, 0.0f);
  std::vector<std::uint8_t> tags(64, 0);
  // All amplitudes 0: the range stays 0 and is measured again next time.
  grd_min = 0, grd_max = 0;
  w.Wrk_Volume(4, 4, 4, grey, tags);
  (void)Stage_Run(Cuda_Stage::Gradient, CUDA_UPDATE_GRADIENT);
  EXPECT_EQ(grd_min, 0);
  EXPECT_EQ(grd_max, 0);
  for (int i = 0; i < 64; ++i) grey[i] = float(i * i);
  for (int i = 0; i < 16; ++i) tags[i] = CUDA_TAG_OUTSIDE;
  w.Wrk_Volume(4, 4, 4, grey, tags);
  (void)Stage_Run(Cuda_Stage::Gradient, CUDA_UPDATE_GRADIENT);
  const Grad ref = Serial_Gradient(4, 4, 4, grey, tags, true);
  std::uint16_t lo = 65535, hi = 0;
  for (std::uint16_t a : ref.amp) lo = std::min(lo, a), hi = std::max(hi, a);
  EXPECT_EQ(grd_min, lo);
  EXPECT_EQ(grd_max, hi);
  EXPECT_LE(grd_min, grd_max);
  EXPECT_GT(grd_max, 0);
  // Later runs leave the range alone.
  for (float& g : grey) g *= 2.0f;
  w.Wrk_Volume(4, 4, 4, grey, tags);
  (void)Stage_Run(Cuda_Stage::Gradient, CUDA_UPDATE_GRADIENT);
  EXPECT_EQ(grd_max, hi);
}

TEST_F(Gradient, EmptyWorkVolumeComputesNothing) {
  w.Wrk_Volume(0, 4, 4, {}, {});
  Dispatch_Word word = CUDA_UPDATE_GRADIENT;
  EXPECT_EQ(Cuda_Stage_Get(Cuda_Stage::Gradient).main(&word), 0.0f);
  EXPECT_EQ(word, CUDA_UPDATE_GRADIENT);
}

}  // namespace
