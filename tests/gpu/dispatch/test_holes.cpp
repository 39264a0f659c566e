// The hole-filling stage on the CPU device against the serial reference:
// enclosed cavities filled, cavities open at any face left alone, a
// corridor along a deep Hilbert curve merged to the end, the closing, random volumes, mode 0, and what
// the stage does to the dispatch word and the flag.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "gpu/dispatch/update_dispatch.h"
#include "support/utilcore/messages.h"
#include "tests/gpu/dispatch/morph_reference.h"
#include "tests/gpu/dispatch/work_world.h"
#include "tests/testkit/capture_sink.h"

namespace {

using morphref::Labels;

class Holes : public ::testing::Test, protected pipetest::Work_World {
 protected:
  Holes() {
    w.vars.Add("$HOLES_MODE", &mode);
    w.vars.Add("$HOLES_RADIUS", &radius);
  }
  // Runs the stage on `v`; answers the labels afterwards and leaves the
  // dispatch word in `word`.
  Labels Run(const Labels& v, Dispatch_Word in_word = CUDA_UPDATE_HOLES | CUDA_UPDATE_REGION) {
    w.Car_Volume(std::uint16_t(v.rx), std::uint16_t(v.ry), std::uint16_t(v.rz), {}, v.tag);
    word = Stage_Run(Cuda_Stage::Holes, in_word);
    Labels out = v;
    out.tag = Car_Tags(v.tag.size());
    return out;
  }
  void Expect_Reference(const Labels& v, const std::string& why) {
    const Labels got = Run(v);
    const Labels want = morphref::Holes(v, mode, radius);
    for (std::size_t i = 0; i < v.tag.size(); ++i) {
      ASSERT_EQ(int(got.tag[i]), int(want.tag[i])) << why << ", voxel " << i;
    }
  }
  std::uint8_t mode = 1, radius = 0;
  Dispatch_Word word;
};

// A shell of object voxels between radii 4 and 6 round the centre of 17^3.
Labels Holes_Shell() {
  Labels v = morphref::Blank(17, 17, 17);
  for (int z = 0; z < 17; ++z)
    for (int y = 0; y < 17; ++y)
      for (int x = 0; x < 17; ++x) {
        const double r = std::sqrt(double((x - 8) * (x - 8) + (y - 8) * (y - 8) + (z - 8) * (z - 8)));
        if (r >= 4.0 && r <= 6.0) v.tag[v.At(x, y, z)] = 0x01;
      }
  return v;
}

TEST_F(Holes, ShellInteriorFilledShellAndExteriorKept) {
  const Labels v = Holes_Shell();
  const Labels got = Run(v);
  for (std::size_t i = 0; i < v.tag.size(); ++i) {
    const int x = int(i % 17) - 8, y = int(i / 17 % 17) - 8, z = int(i / 289) - 8;
    const double r = std::sqrt(double(x * x + y * y + z * z));
    const std::uint8_t want = r < 4.0 ? 0x02 : (r <= 6.0 ? 0x01 : 0x00);
    ASSERT_EQ(int(got.tag[i]), int(want)) << "voxel " << i << " at radius " << r;
  }
  // Filling reaches anywhere: later stages run on the whole volume. The
  // labels changed on the device: unsaved, and the host copy is due.
  EXPECT_EQ(word, CUDA_UPDATE_HOLES | CUDA_UPDATE_FULL);
  EXPECT_EQ(w.flag, CUDA_FLAG_UNSAVED_TAG | CUDA_FLAG_HOST_TAG);
}

// A solid block with a cavity in its middle, and a channel from the cavity
// to one face: air reaching a face is outside whichever face it is.
TEST_F(Holes, CavityOpenAtAnyFaceIsNotFilled) {
  const char* faces[6] = {"x = 0", "x = end", "y = 0", "y = end", "z = 0", "z = end"};
  for (int f = -1; f < 6; ++f) {
    Labels v = morphref::Blank(11, 10, 9, 0x01);
    const int lo[3] = {3, 3, 3}, hi[3] = {7, 6, 5};
    for (int z = lo[2]; z <= hi[2]; ++z)
      for (int y = lo[1]; y <= hi[1]; ++y)
        for (int x = lo[0]; x <= hi[0]; ++x) v.tag[v.At(x, y, z)] = 0x10 | 0x01;  // deleted: background
    if (f >= 0) {
      const int axis = f / 2, res[3] = {v.rx, v.ry, v.rz};
      int p[3] = {5, 4, 4};
      // From the cavity's middle to the one face only.
      const int mid = p[axis];
      for (int k = f % 2 == 0 ? 0 : mid; k < (f % 2 == 0 ? mid + 1 : res[axis]); ++k) {
        p[axis] = k;
        v.tag[v.At(p[0], p[1], p[2])] = 0x00;
      }
    }
    const Labels got = Run(v);
    int filled = 0;
    for (std::uint8_t t : got.tag) filled += (t & 0x02) != 0;
    const std::string why = f < 0 ? std::string("closed cavity") : std::string("open at ") + faces[f];
    EXPECT_EQ(filled, f < 0 ? 5 * 4 * 3 : 0) << why;
    Expect_Reference(v, why);
  }
}

// A corridor along a Hilbert curve in the middle layer of a slab: its runs
// are numbered so that merging needs more passes the deeper the curve
// (order 10: more than 10 passes that merge). Closed, the whole corridor is
// one enclosed region; opened to the x = 0 face at its start, none of it is.
TEST_F(Holes, HilbertCorridorMergesToTheEnd) {
  const int order = 10, n = (2 << order) + 1;
  std::vector<std::size_t> corridor;
  Labels v = morphref::Blank(n, n, 3, 0x01);
  int px = -1, py = -1;
  const int side = 1 << order;
  for (int d = 0; d < side * side; ++d) {
    int x = 0, y = 0;
    for (int s = 1, t = d; s < side; s *= 2, t /= 4) {
      const int rx = 1 & (t / 2), ry = 1 & (t ^ rx);
      if (ry == 0) {
        if (rx == 1) x = s - 1 - x, y = s - 1 - y;
        std::swap(x, y);
      }
      x += s * rx, y += s * ry;
    }
    corridor.push_back(v.At(2 * x + 1, 2 * y + 1, 1));
    if (d > 0) corridor.push_back(v.At(px + x + 1, py + y + 1, 1));
    px = x, py = y;
  }
  for (std::size_t i : corridor) v.tag[i] = 0;
  for (bool open : {false, true}) {
    if (open) v.tag[v.At(0, 1, 1)] = 0;
    testkit::Capture_Sink sink;
    const std::int8_t trace = Flag_Trace;
    Flag_Trace = 1;
    const Labels got = Run(v);
    Flag_Trace = trace;
    unsigned regions = 0, passes = 0;
    for (const testkit::Message& m : sink.messages())
      if (std::sscanf(m.text.c_str(), "Cuda_Update_Holes: %u regions, %u merging passes", &regions, &passes) == 2) break;
    // The last pass only finds that nothing is left to merge.
    EXPECT_GT(passes, 11u) << (open ? "open" : "closed");
    std::size_t changed = 0;
    for (std::size_t i = 0; i < v.tag.size(); ++i) changed += got.tag[i] != v.tag[i];
    EXPECT_EQ(changed, open ? 0 : corridor.size());
    for (std::size_t i : corridor) ASSERT_EQ(got.tag[i], open ? 0 : 0x02) << (open ? "open" : "closed");
  }
}

TEST_F(Holes, RandomVolumesMatchTheReference) {
  std::mt19937 rng(41);
  for (int r = 0; r <= 2; ++r) {
    for (int k = 0; k < 4; ++k) {
      Labels v = morphref::Blank(13 + k, 11, 9 + k);
      std::bernoulli_distribution object(0.45 + 0.05 * k);
      std::uniform_int_distribution<int> bits(0, 255);
      for (auto& t : v.tag) t = object(rng) ? std::uint8_t(0x01 | (bits(rng) & 0xCA)) : std::uint8_t(bits(rng) & 0xE2);
      radius = std::uint8_t(r);
      Expect_Reference(v, "radius " + std::to_string(r) + ", volume " + std::to_string(k));
    }
  }
}

// The closing bridges a slit one voxel high through a wall three voxels
// thick, so the room behind it is closed; no voxel of the outermost layer
// keeps a closing mark.
TEST_F(Holes, ClosingBridgesANarrowSlit) {
  Labels v = morphref::Blank(16, 16, 16);
  for (int z = 2; z <= 13; ++z)
    for (int y = 2; y <= 13; ++y)
      for (int x = 2; x <= 13; ++x) {
        const bool room = x >= 5 && y >= 5 && z >= 5 && x <= 10 && y <= 10 && z <= 10;
        if (!room) v.tag[v.At(x, y, z)] = 0x01;
      }
  for (int x = 2; x <= 4; ++x)
    for (int y = 6; y <= 9; ++y) v.tag[v.At(x, y, 8)] = 0;
  radius = 0;
  int filled = 0;
  for (std::uint8_t t : Run(v).tag) filled += (t & 0x02) != 0;
  EXPECT_EQ(filled, 0) << "without closing the room is open";
  radius = 1;
  const Labels got = Run(v);
  EXPECT_EQ(got.tag[v.At(7, 7, 7)], 0x02) << "the room is closed";
  EXPECT_EQ(got.tag[v.At(3, 7, 8)], 0x02) << "the slit is bridged inside the wall";
  for (int z = 0; z < 16; ++z)
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x)
        if (x == 0 || y == 0 || z == 0 || x == 15 || y == 15 || z == 15) {
          ASSERT_EQ(got.tag[v.At(x, y, z)], 0);
        }
  Expect_Reference(v, "radius 1");
}

TEST_F(Holes, ModeZeroOnlyClearsTheHoleBits) {
  Labels v = morphref::Blank(6, 5, 4);
  for (std::size_t i = 0; i < v.tag.size(); ++i) v.tag[i] = std::uint8_t(i * 37);
  mode = 0;
  const Labels got = Run(v);
  for (std::size_t i = 0; i < v.tag.size(); ++i) EXPECT_EQ(got.tag[i], v.tag[i] & 0xFD) << i;
  EXPECT_EQ(word, CUDA_UPDATE_HOLES | CUDA_UPDATE_REGION);
  // Nothing filled, but the cleared bits are work to save (the saved set
  // gives them back, no load makes them again) and make the host copy due.
  EXPECT_EQ(w.flag, CUDA_FLAG_UNSAVED_TAG | CUDA_FLAG_HOST_TAG);
}

TEST_F(Holes, NothingToFillWithoutBackground) {
  const Labels v = morphref::Blank(5, 4, 3, 0x08);
  EXPECT_EQ(Run(v).tag, v.tag);
  // A one-voxel volume: every voxel is on a face.
  EXPECT_EQ(Run(morphref::Blank(1, 1, 1)).tag, std::vector<std::uint8_t>(1, 0));
}

}  // namespace
