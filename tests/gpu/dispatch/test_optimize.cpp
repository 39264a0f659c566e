// The hollowing stage on the CPU device against the serial reference: the
// 5^3 cube by wall thickness, chambers and frame by their modulo rules, an
// object touching the border, random volumes, mode 0, and the structure
// size 0 that has no period.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "gpu/dispatch/update_dispatch.h"
#include "support/utilcore/messages.h"
#include "tests/gpu/dispatch/morph_reference.h"
#include "tests/gpu/dispatch/work_world.h"
#include "tests/testkit/capture_sink.h"

namespace {

using morphref::Labels;

class Optimize : public ::testing::Test, protected pipetest::Work_World {
 protected:
  Optimize() {
    w.vars.Add("$OPTIMIZE_MODE", &mode);
    w.vars.Add("$OPTIMIZE_THICKNESS", &thickness);
    w.vars.Add("$OPTIMIZE_SIZE", &size);
    w.vars.Add("$OPTIMIZE_SUPPORT", &support);
  }
  Labels Run(const Labels& v) {
    w.Car_Volume(std::uint16_t(v.rx), std::uint16_t(v.ry), std::uint16_t(v.rz), {}, v.tag);
    word = Stage_Run(Cuda_Stage::Optimize, CUDA_UPDATE_OPTIMIZE | CUDA_UPDATE_REGION);
    Labels out = v;
    out.tag = Car_Tags(v.tag.size());
    return out;
  }
  void Expect_Reference(const Labels& v, const std::string& why) {
    const Labels got = Run(v);
    const Labels want = morphref::Hollow(v, mode, thickness, size, support);
    for (std::size_t i = 0; i < v.tag.size(); ++i)
      ASSERT_EQ(int(got.tag[i]), int(want.tag[i])) << why << ", voxel " << i;
  }
  // Voxels with the optimize bit.
  static int Hollowed(const Labels& v) {
    int n = 0;
    for (std::uint8_t t : v.tag) n += (t & 0x20) != 0;
    return n;
  }
  std::uint8_t mode = 1, thickness = 1, size = 10, support = 2;
  Dispatch_Word word;
};

// A solid cube of `edge` object voxels, `margin` voxels from the border.
Labels Cube(int edge, int margin, std::uint8_t tag = 0x01) {
  const int n = edge + 2 * margin;
  Labels v = morphref::Blank(n, n, n);
  for (int z = margin; z < margin + edge; ++z)
    for (int y = margin; y < margin + edge; ++y)
      for (int x = margin; x < margin + edge; ++x) v.tag[v.At(x, y, z)] = tag;
  return v;
}

TEST_F(Optimize, FiveCubeByWallThickness) {
  struct Case {
    std::uint8_t thickness;
    int hollowed;
    const char* why;
  };
  const Case cases[] = {
      {0, 125, "no wall: the whole object"},
      {1, 27, "the inner 3 x 3 x 3"},
      {2, 1, "the centre voxel"},
      {3, 0, "nothing left"},
  };
  const Labels v = Cube(5, 2);
  for (const Case& c : cases) {
    thickness = c.thickness;
    const Labels got = Run(v);
    EXPECT_EQ(Hollowed(got), c.hollowed) << c.why;
    if (c.hollowed == 1) {
      EXPECT_EQ(got.tag[v.At(4, 4, 4)], 0x21);
    }
    Expect_Reference(v, c.why);
  }
  // The dispatch word is the stage's caller's: region mode and all.
  EXPECT_EQ(word, CUDA_UPDATE_OPTIMIZE | CUDA_UPDATE_REGION);
}

// Chambers: walls of 2 every 10 voxels along each axis stay solid. Frame:
// only where two of the three axes are within a beam.
TEST_F(Optimize, ChamberAndFrameModuloRules) {
  const Labels v = Cube(28, 1);
  for (std::uint8_t m : {2, 3}) {
    mode = m;
    const Labels got = Run(v);
    struct Probe {
      int x, y, z;
      bool solid_chamber, solid_frame;
    };
    const Probe probes[] = {
        {5, 5, 5, false, false},   // no axis within a support
        {10, 5, 5, true, false},   // x mod 10 < 2 only
        {11, 15, 5, true, false},  // x only (11 mod 10 = 1)
        {10, 11, 5, true, true},   // x and y
        {20, 21, 22, true, true},  // all three
        {12, 5, 5, false, false},  // x mod 10 = 2: past the wall
    };
    for (const Probe& p : probes) {
      const bool solid = m == 2 ? p.solid_chamber : p.solid_frame;
      EXPECT_EQ(got.tag[v.At(p.x, p.y, p.z)] & 0x20, solid ? 0 : 0x20)
          << (m == 2 ? "chambers" : "frame") << " at " << p.x << "," << p.y << "," << p.z;
    }
    Expect_Reference(v, m == 2 ? "chambers" : "frame");
  }
}

TEST_F(Optimize, ObjectAtTheBorderKeepsAWallThere) {
  thickness = 2;
  const Labels v = morphref::Blank(9, 8, 7, 0x04);
  const Labels got = Run(v);
  for (int z = 0; z < 7; ++z)
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 9; ++x) {
        const bool deep = x >= 2 && y >= 2 && z >= 2 && x <= 6 && y <= 5 && z <= 4;
        ASSERT_EQ(got.tag[v.At(x, y, z)], deep ? 0x24 : 0x04) << x << "," << y << "," << z;
      }
}

TEST_F(Optimize, RandomVolumesMatchTheReference) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> bits(0, 255);
  for (std::uint8_t m : {1, 2, 3}) {
    for (std::uint8_t t : {0, 1, 2}) {
      Labels v = morphref::Blank(19, 14, 12);
      // Mostly object, so that something survives the erosion.
      std::bernoulli_distribution object(0.93);
      for (auto& b : v.tag) b = object(rng) ? std::uint8_t(0x01 | (bits(rng) & 0xEE)) : std::uint8_t(bits(rng) & 0xF0);
      mode = m, thickness = t, size = 4, support = 1;
      Expect_Reference(v, "mode " + std::to_string(m) + ", thickness " + std::to_string(t));
    }
  }
}

TEST_F(Optimize, ModeZeroOnlyClearsTheOptimizeBits) {
  Labels v = morphref::Blank(6, 5, 4);
  for (std::size_t i = 0; i < v.tag.size(); ++i) v.tag[i] = std::uint8_t(i * 29);
  mode = 0;
  const Labels got = Run(v);
  for (std::size_t i = 0; i < v.tag.size(); ++i) EXPECT_EQ(got.tag[i], v.tag[i] & 0xDF) << i;
  // The cleared bits make the host copy of the labels due, and are work to
  // save: no load makes them again.
  EXPECT_EQ(w.flag, CUDA_FLAG_UNSAVED_TAG | CUDA_FLAG_HOST_TAG);
}

TEST_F(Optimize, DeletedThresholdVoxelsAreNotHollowed) {
  thickness = 0;
  const Labels got = Run(Cube(3, 1, 0x11));
  EXPECT_EQ(Hollowed(got), 0);
}

// A structure size of 0 is refused before anything changes, with a word.
TEST_F(Optimize, StructureSizeZeroIsRefused) {
  Labels v = Cube(6, 2);
  v.tag[v.At(4, 4, 4)] |= 0x20;
  size = 0;
  for (std::uint8_t m : {2, 3}) {
    mode = m;
    testkit::Capture_Sink sink;
    EXPECT_EQ(Run(v).tag, v.tag);
    EXPECT_TRUE(sink.contains(
        Level_Warning, "Cuda_Update_Optimize: a structure size of 0 gives no supports, the object is left as it was"));
  }
  // The plain hollow has no period to need: the inner 4 x 4 x 4.
  mode = 1;
  EXPECT_EQ(Hollowed(Run(v)), 64);
}

}  // namespace
