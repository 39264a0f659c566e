// The clip and sampling stage on the CPU device: the work descriptors, the
// merge of a cube's labels against a plain serial reference, the largest
// grey level, the outside layer, partial runs, a label-only run, and the
// region of interest held to the volume (also when it was left from a
// larger one) with a sampling factor of 0 read as 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "gpu/dispatch/update_dispatch.h"
#include "tests/gpu/dispatch/work_reference.h"
#include "tests/gpu/dispatch/work_world.h"
#include "tests/testkit/capture_sink.h"

namespace {

using gputest::Gpu_World;

using worktest::Serial_Clip;
using worktest::Reference;

class Clip : public ::testing::Test, protected pipetest::Work_World {
 protected:
  ~Clip() override { (void)Cuda_Stage_Get(Cuda_Stage::ROI).free(); }
  // A GPU volume whose grey levels and labels follow `grey` and `tag` of the index.
  template <typename G, typename T>
  void Volume(std::uint16_t x, std::uint16_t y, std::uint16_t z, G grey, T tag) {
    const std::size_t n = std::size_t(x) * y * z;
    flt.resize(n), tags.resize(n);
    for (std::size_t i = 0; i < n; ++i) flt[i] = grey(i), tags[i] = tag(i);
    w.Car_Volume(x, y, z, flt, tags);
    Gpu_World::Device_Array(&flt_gli, flt);
  }
  void Roi(std::uint16_t lo, std::uint16_t hi, std::uint8_t s) {
    for (int a = 0; a < 3; ++a) w.roi_min[a] = lo, w.roi_max[a] = hi;
    w.sampling = s;
  }
  std::size_t Wrk_Count() const { return std::size_t(w.wrk_res[0]) * w.wrk_res[1] * w.wrk_res[2]; }
  void Expect_Reference(int s) {
    const Reference ref = Serial_Clip(w.car_res, flt, tags, w.roi_min, w.roi_max, s);
    ASSERT_EQ(Wrk_Count(), ref.tags.size());
    EXPECT_EQ(Gpu_World::Device_Read(w.wrk_tag, Wrk_Count()), ref.tags);
    EXPECT_EQ(Gpu_World::Device_Read(w.wrk_gli, Wrk_Count()), ref.grey);
  }
  std::vector<float> flt;
  std::vector<std::uint8_t> tags;
};

std::uint8_t Hash_Tag(std::size_t i) {
  const std::uint32_t h = std::uint32_t(i) * 2654435761u;
  // Outside marks on one voxel in 29, and one corner block deleted throughout.
  std::uint8_t b = std::uint8_t((h >> 11) & ~CUDA_TAG_OUTSIDE);
  if ((h >> 7) % 29 == 0) b |= CUDA_TAG_OUTSIDE;
  return b;
}

// ROI 0 .. 99 with s = 2: (99 - 0) / 2 + 3 = 52 work voxels an axis, twice
// the increment, the origin two GPU voxels before the GPU volume's.
TEST_F(Clip, HundredCubedSampledByTwo) {
  Volume(100, 100, 100, [](std::size_t i) { return float((i * 37) % 1001) - 500.0f; },
         [](std::size_t i) {
           const std::size_t x = i % 100, y = (i / 100) % 100, z = i / 10000;
           return x < 10 && y < 10 && z < 10 ? std::uint8_t(Hash_Tag(i) | CUDA_TAG_DELETE) : Hash_Tag(i);
         });
  Roi(0, 99, 2);
  EXPECT_EQ(Stage_Run(Cuda_Stage::ROI, CUDA_UPDATE_CLIP_TAG | CUDA_UPDATE_CLIP_GLI),
            CUDA_UPDATE_CLIP_TAG | CUDA_UPDATE_CLIP_GLI);
  EXPECT_EQ(std::vector<int>(w.wrk_res, w.wrk_res + 3), (std::vector<int>{52, 52, 52}));
  for (int a = 0; a < 3; ++a) {
    EXPECT_EQ(w.wrk_inc[a], 2.0f * w.car_inc[a]);
    EXPECT_EQ(w.wrk_org[a], w.car_org[a] - 2.0f * w.car_inc[a]);
  }
  Expect_Reference(2);
  // The corner block deleted throughout keeps the bit; elsewhere some voxel
  // of the cube lacks it.
  const std::vector<std::uint8_t> out = Gpu_World::Device_Read(w.wrk_tag, Wrk_Count());
  EXPECT_TRUE(out[(1 * 52 + 1) * 52 + 1] & CUDA_TAG_DELETE);
}

// One cube of 2 x 2 x 2 GPU voxels per case.
TEST_F(Clip, MergeOfOneCube) {
  struct Case {
    std::uint8_t cube[8];
    std::uint8_t expected;
    const char* why;
  };
  const Case cases[] = {
      {{0, 0, 0, 0, 0, 0, 0, 0x40}, 0x40, "one voxel outside makes the work voxel outside"},
      {{0, 0x80, 0, 0, 0, 0, 0, 0}, 0x80, "one preview voxel"},
      {{0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10}, 0x10, "deleted throughout"},
      {{0x10, 0x10, 0x10, 0, 0x10, 0x10, 0x10, 0x10}, 0x00, "one voxel not deleted"},
      {{0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x23}, 0x20, "optimized: not inside, its bits dropped"},
      {{0x11, 0, 0, 0, 0, 0, 0, 0}, 0x00, "threshold but deleted: not inside"},
      {{0x12, 0, 0, 0, 0, 0, 0, 0}, 0x02, "a hole counts even when deleted (0x10 only in one voxel)"},
      {{0x01, 0x04, 0x08, 0, 0, 0, 0, 0}, 0x0D, "inside bits gathered"},
  };
  for (const Case& c : cases) {
    Volume(2, 2, 2, [](std::size_t i) { return float(i); }, [&](std::size_t i) { return c.cube[i]; });
    Roi(0, 1, 2);
    (void)Stage_Run(Cuda_Stage::ROI, CUDA_UPDATE_CLIP_GLI);
    ASSERT_EQ(std::vector<int>(w.wrk_res, w.wrk_res + 3), (std::vector<int>{3, 3, 3}));
    const std::vector<std::uint8_t> out = Gpu_World::Device_Read(w.wrk_tag, 27);
    const std::vector<float> grey = Gpu_World::Device_Read(w.wrk_gli, 27);
    EXPECT_EQ(out[13], c.expected) << c.why;
    EXPECT_EQ(grey[13], 7.0f) << c.why;
    for (int i = 0; i < 27; ++i) {
      if (i == 13) continue;
      EXPECT_EQ(out[i], CUDA_TAG_OUTSIDE) << i;
    }
  }
}

// With s = 1 every interior work voxel copies one GPU voxel; a cube cut by
// the far face of the volume (s = 3 on 7 voxels) takes what is inside.
TEST_F(Clip, SamplingOneAndCutCubes) {
  for (std::uint8_t s : {1, 3}) {
    Volume(7, 5, 4, [](std::size_t i) { return float((i * 13) % 17) * 0.5f; },
           [](std::size_t i) { return Hash_Tag(i); });
    Roi(0, 600, s);
    (void)Stage_Run(Cuda_Stage::ROI, CUDA_UPDATE_CLIP_TAG | CUDA_UPDATE_CLIP_GLI);
    // The maximum is written back inside the volume.
    EXPECT_EQ(std::vector<int>(w.roi_max, w.roi_max + 3), (std::vector<int>{6, 4, 3}));
    Expect_Reference(s);
  }
}

// Rows long enough that whole blocks of work voxels lie inside one row,
// away from the outer layer, at s = 1 (the way a full-resolution run
// takes), from a region of interest that starts inside the volume; grey
// levels below the floor and not numbers are held to the floor as the cube
// merge holds them.
TEST_F(Clip, SamplingOneOnLongRows) {
  Volume(
      300, 6, 5,
      [](std::size_t i) {
        return i % 37 == 0 ? std::nanf("") : i % 41 == 0 ? -3.0e9f : float((i * 7) % 23) - 5.0f;
      },
      [](std::size_t i) { return Hash_Tag(i); });
  for (std::uint16_t lo : {0, 1}) {
    Roi(lo, 600, 1);
    (void)Stage_Run(Cuda_Stage::ROI, CUDA_UPDATE_CLIP_TAG | CUDA_UPDATE_CLIP_GLI);
    Expect_Reference(1);
  }
}

TEST_F(Clip, LabelsAloneAndPartialRuns) {
  Volume(16, 8, 8, [](std::size_t i) { return float(i); }, [](std::size_t) { return std::uint8_t(0); });
  Roi(0, 15, 1);
  (void)Stage_Run(Cuda_Stage::ROI, CUDA_UPDATE_CLIP_GLI | CUDA_UPDATE_CLIP_TAG);
  const std::size_t n = Wrk_Count();
  const std::vector<float> grey_before = Gpu_World::Device_Read(w.wrk_gli, n);

  // New grey levels and labels everywhere; a label-only run over the box
  // (2, 0, 0) .. (3, 1, 1) of the GPU volume: work voxels x 3..4, y and z 1..2.
  std::vector<float> grey2(flt.size(), -1.0f);
  Gpu_World::Device_Array(&flt_gli, grey2);
  Gpu_World::Device_Array(&w.car_tag, std::vector<std::uint8_t>(flt.size(), CUDA_TAG_FILL));
  refresh = Region_3D(SPACE_NONE, 2.0f, 0.0f, 0.0f, 3.0f, 1.0f, 1.0f);
  (void)Stage_Run(Cuda_Stage::ROI, CUDA_UPDATE_CLIP_TAG | CUDA_UPDATE_REGION);
  EXPECT_EQ(Gpu_World::Device_Read(w.wrk_gli, n), grey_before);
  const std::vector<std::uint8_t> out = Gpu_World::Device_Read(w.wrk_tag, n);
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t x = i % 18, y = (i / 18) % 10, z = i / 180;
    const bool border = x == 0 || y == 0 || z == 0 || x == 17 || y == 9 || z == 9;
    const bool boxed = x >= 3 && x <= 4 && y >= 1 && y <= 2 && z >= 1 && z <= 2;
    EXPECT_EQ(out[i], border ? CUDA_TAG_OUTSIDE : (boxed ? CUDA_TAG_FILL : 0)) << i;
  }
}

// The region of interest of a larger volume starting past this one, and a
// sampling factor of 0: the whole volume at factor 1, said once.
TEST_F(Clip, StaleRoiAndFactorZero) {
  Volume(6, 5, 4, [](std::size_t i) { return float(i); }, [](std::size_t i) { return Hash_Tag(i); });
  Roi(100, 300, 0);
  testkit::Capture_Sink sink;
  (void)Stage_Run(Cuda_Stage::ROI, CUDA_UPDATE_CLIP_TAG | CUDA_UPDATE_CLIP_GLI);
  EXPECT_TRUE(sink.contains(2, "the region of interest (from 100 100 100) lies outside the volume (6x5x4)"));
  EXPECT_EQ(std::vector<int>(w.roi_min, w.roi_min + 3), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(std::vector<int>(w.roi_max, w.roi_max + 3), (std::vector<int>{5, 4, 3}));
  EXPECT_EQ(std::vector<int>(w.wrk_res, w.wrk_res + 3), (std::vector<int>{8, 7, 6}));
  Expect_Reference(1);

  // A region of interest that is empty inside the volume leaves everything as it was.
  w.roi_min[0] = 4, w.roi_max[0] = 2;
  (void)Stage_Run(Cuda_Stage::ROI, CUDA_UPDATE_CLIP_TAG);
  EXPECT_EQ(std::vector<int>(w.wrk_res, w.wrk_res + 3), (std::vector<int>{8, 7, 6}));
}

TEST_F(Clip, FreeClearsTheWorkVolume) {
  Volume(4, 4, 4, [](std::size_t i) { return float(i); }, [](std::size_t) { return std::uint8_t(0); });
  Roi(0, 3, 1);
  // A label-only request on new buffers computes the grey levels too.
  EXPECT_EQ(Stage_Run(Cuda_Stage::ROI, CUDA_UPDATE_CLIP_TAG), CUDA_UPDATE_CLIP_TAG | CUDA_UPDATE_CLIP_GLI);
  Expect_Reference(1);
  ASSERT_NE(w.wrk_gli, nullptr);
  EXPECT_EQ(Cuda_Stage_Get(Cuda_Stage::ROI).free(), 1);
  EXPECT_EQ(w.wrk_gli, nullptr);
  EXPECT_EQ(w.wrk_tag, nullptr);
  EXPECT_EQ(std::vector<int>(w.wrk_res, w.wrk_res + 3), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(w.wrk_inc[0], 0.0f);
}

}  // namespace
