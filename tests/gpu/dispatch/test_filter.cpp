// The filter stage on the CPU device: the run-width table, both paths
// against plain serial references (bit-exact), the run path against the
// slow path where their balls agree, voxels outside the data, partial runs
// and their widened box, new buffers, and radii past the tables.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "gpu/access/access_hold.h"
#include "gpu/dispatch/update_dispatch.h"
#include "gpu/dispatch/update_filter.h"
#include "platform/device/device_config.h"
#include "tests/gpu/dispatch/work_reference.h"
#include "tests/gpu/dispatch/work_world.h"
#include "tests/testkit/capture_sink.h"

namespace {

using gputest::Gpu_World;

using worktest::Make;
using worktest::Serial_Ball;
using worktest::Serial_Runs;
using worktest::Volume;

std::uint32_t Bits(float f) {
  std::uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

class Filter : public ::testing::Test, protected pipetest::Work_World {
 protected:
  ~Filter() override { (void)Cuda_Stage_Get(Cuda_Stage::Filter).free(); }
  void Load(const Volume& v) {
    w.Car_Volume(std::uint16_t(v.x), std::uint16_t(v.y), std::uint16_t(v.z), v.grey, v.tags);
  }
  Dispatch_Word Stage(float r, Dispatch_Word extra = Dispatch_Word()) {
    radius = r;
    return Stage_Run(Cuda_Stage::Filter, CUDA_UPDATE_FILTER | extra);
  }
  // One run of a forced path over the whole volume (or `box`) into a new
  // buffer of zeros, the runs in slabs of `slab` slices (0: the stage's
  // choice).
  std::vector<float> Path(const Volume& v, float r, Filter_Path path, int slab = 0, const Stage_Box* box = nullptr) {
    Load(v);
    Gpu_World::Device_Array(&flt_gli, std::vector<float>(v.grey.size(), 0.0f));
    Filter_Job job{{std::uint16_t(v.x), std::uint16_t(v.y), std::uint16_t(v.z)},
                   w.car_gli, w.car_tag, flt_gli, box != nullptr ? *box : Stage_Box_Whole(w.car_res), r, path, slab};
    Access_Cuda_Hold gpu_hold("Filter test");
    EXPECT_EQ(Filter_Run(gpu_hold, job, nullptr), path);
    gpu_hold.Release();
    return Flt(v.grey.size());
  }
};

TEST(FilterShape, RunWidths) {
  struct Case {
    float r;
    int n, c;
    std::vector<std::vector<int>> rows;  // T[j][k] for j, k = 0 .. 2; everything else -1
  };
  const Case cases[] = {
      {0.5f, 1, 1, {{0, -1, -1}, {-1, -1, -1}, {-1, -1, -1}}},
      {1.0f, 1, 1, {{1, -1, -1}, {-1, -1, -1}, {-1, -1, -1}}},
      // Q = 0.25 on the diagonal passes.
      {1.5f, 2, 2, {{1, 1, -1}, {1, 0, -1}, {-1, -1, -1}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Filter_Reach(c.r), c.n) << c.r;
    EXPECT_EQ(Filter_Margin(c.r), c.c) << c.r;
    std::int32_t t[kFilterReach][kFilterReach];
    Filter_Shape(c.r, t);
    for (int j = 0; j < kFilterReach; ++j)
      for (int k = 0; k < kFilterReach; ++k)
        EXPECT_EQ(t[j][k], j < 3 && k < 3 ? c.rows[j][k] : -1) << "r " << c.r << " T[" << j << "][" << k << "]";
  }
  // Radii past the tables are held so that no run is wider than 15.
  EXPECT_EQ(Filter_Radius_Held(20.0f), 15.49f);
  EXPECT_EQ(Filter_Radius_Held(std::nanf("")), 0.0f);
  EXPECT_EQ(Filter_Radius_Held(-3.0f), 0.0f);
  std::int32_t t[kFilterReach][kFilterReach];
  Filter_Shape(Filter_Radius_Held(100.0f), t);
  EXPECT_EQ(Filter_Reach(Filter_Radius_Held(100.0f)), 15);
  EXPECT_EQ(t[0][0], 15);
  EXPECT_EQ(t[15][0], 3);
}

// Both paths against their serial references, and against each other on
// half-integer radii, whose balls are the same voxels (r^2 - k^2 - j^2 is
// never in [0, 0.25)); at integer radii the slow path also takes the axis
// tips.
TEST_F(Filter, PathsAgainstReferencesAndEachOther) {
  const Volume v = Make(13, 11, 9);
  for (float r : {1.0f, 1.5f, 2.5f, 3.0f}) {
    const std::vector<float> runs = Path(v, r, Filter_Path::Runs);
    const std::vector<float> slow = Path(v, r, Filter_Path::Slow);
    const bool same_ball = r - std::floor(r) == 0.5f;
    for (int z = 0; z < v.z; ++z)
      for (int y = 0; y < v.y; ++y)
        for (int x = 0; x < v.x; ++x) {
          const std::size_t i = v.At(x, y, z);
          ASSERT_EQ(runs[i], Serial_Runs(v, r, x, y, z)) << "r " << r << " voxel " << i;
          ASSERT_EQ(slow[i], Serial_Ball(v, r, x, y, z)) << "r " << r << " voxel " << i;
          if (same_ball && v.Usable(x, y, z)) {
            EXPECT_NEAR(runs[i], slow[i], 1e-4f * (1.0f + std::fabs(slow[i]))) << "r " << r << " voxel " << i;
          }
        }
  }
}

// The run path adds the four quarters of a row's balls side by side, in
// blocks of up to 64 voxels: rows longer, shorter and a multiple of a block,
// a refreshed box inside a row, voxels outside the data and grey levels of
// -0 (a run without usable voxels adds +0, which must change no sum), on
// the plain and the AVX2 loops, all bit for bit as the serial reference.
TEST_F(Filter, RunRowsInBlocksAgainstTheReference) {
  struct Case {
    const char* what;
    int x, y, z;
    float r;
    bool boxed;  // a refresh of x 3 .. x - 2, y 1, z 2 (widened by the margin)
  };
  const Case cases[] = {
      {"rows of two blocks and a piece", 2 * kFilterRowThreads + 22, 6, 5, 2.5f, false},
      {"rows of exactly two blocks", 2 * kFilterRowThreads, 4, 4, 1.0f, false},
      {"rows shorter than a block", 17, 9, 8, 3.0f, false},
      {"a refreshed box in long rows", kFilterRowThreads + 12, 5, 6, 1.5f, true},
  };
  for (const bool plain : {false, true}) {
    Device_Plain_Variants_Set(plain);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (plain ? ", plain loops" : ", AVX2 loops where the processor has them"));
      Volume v = Make(c.x, c.y, c.z);
      for (std::size_t i = 0; i < v.grey.size(); i += 7) v.grey[i] = -0.0f;
      Load(v);
      (void)Stage(c.r);
      std::vector<float> before = Flt(v.grey.size());
      if (c.boxed) {
        for (float& g : v.grey) g -= 500.0f;
        Load(v);
        refresh = Region_3D(SPACE_NONE, 3.0f, 1.0f, 2.0f, float(c.x - 2), 1.0f, 2.0f);
        (void)Stage(c.r, CUDA_UPDATE_REGION);
      }
      const std::vector<float> out = Flt(v.grey.size());
      const int margin = Filter_Margin(c.r);
      int wrong = 0;
      for (int z = 0; z < v.z; ++z)
        for (int y = 0; y < v.y; ++y)
          for (int x = 0; x < v.x; ++x) {
            const std::size_t i = v.At(x, y, z);
            const bool inside = !c.boxed || (x >= 3 - margin && x <= c.x - 2 + margin && y >= 1 - margin &&
                                             y <= 1 + margin && z >= 2 - margin && z <= 2 + margin);
            const float expected = inside ? Serial_Runs(v, c.r, x, y, z) : before[i];
            if (Bits(out[i]) != Bits(expected) && ++wrong == 1)
              ADD_FAILURE() << "first difference at " << x << " " << y << " " << z << ": " << out[i] << " for "
                            << expected;
          }
      EXPECT_EQ(wrong, 0);
    }
  }
  Device_Plain_Variants_Set(false);
}

// The levels are made slab by slab into a ring a few slices deep: slabs of
// one slice wrap the ring at every step, a last slab shorter than the
// others, a slab deeper than the volume, and a box away from every face,
// whose levels start and end within the margin of it.
TEST_F(Filter, SlabsThroughTheLevelRingAgainstTheReference) {
  struct Case {
    const char* what;
    int slab;
    float r;
    bool boxed;  // x 2 .. 16, y 1 .. 5, z 6 .. 16
  };
  const Case cases[] = {
      {"one slice per slab", 1, 2.5f, false},
      {"slabs of three, the last shorter", 3, 1.5f, false},
      {"one slab deeper than the volume", 40, 3.0f, false},
      {"a box inside, slabs of two", 2, 2.5f, true},
      {"a box inside, slabs of four", 4, 4.0f, true},
  };
  Volume v = Make(19, 9, 23);
  for (std::size_t i = 0; i < v.grey.size(); i += 7) v.grey[i] = -0.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Stage_Box box;
    box.start[0] = 2, box.start[1] = 1, box.start[2] = 6;
    box.size[0] = 15, box.size[1] = 5, box.size[2] = 11;
    const std::vector<float> out = Path(v, c.r, Filter_Path::Runs, c.slab, c.boxed ? &box : nullptr);
    int wrong = 0;
    for (int z = 0; z < v.z; ++z)
      for (int y = 0; y < v.y; ++y)
        for (int x = 0; x < v.x; ++x) {
          const bool inside = !c.boxed || (x >= 2 && x <= 16 && y >= 1 && y <= 5 && z >= 6 && z <= 16);
          const float expected = inside ? Serial_Runs(v, c.r, x, y, z) : 0.0f;
          if (Bits(out[v.At(x, y, z)]) != Bits(expected) && ++wrong == 1)
            ADD_FAILURE() << "first difference at " << x << " " << y << " " << z << ": " << out[v.At(x, y, z)]
                          << " for " << expected;
        }
    EXPECT_EQ(wrong, 0);
  }
}

// r = 0.5 copies the grey levels (0 outside); r = 1.0 takes the runs: each
// voxel with its two x neighbours, fewer at the x faces.
TEST_F(Filter, SmallRadiiThroughTheStage) {
  Volume v = Make(5, 3, 2);
  v.tags.assign(v.grey.size(), 0);
  v.tags[v.At(1, 1, 1)] = CUDA_TAG_OUTSIDE;
  Load(v);
  (void)Stage(0.5f);
  std::vector<float> out = Flt(v.grey.size());
  for (std::size_t i = 0; i < out.size(); ++i) EXPECT_EQ(out[i], v.tags[i] ? 0.0f : v.grey[i]) << i;

  (void)Stage(1.0f);
  out = Flt(v.grey.size());
  for (int z = 0; z < v.z; ++z)
    for (int y = 0; y < v.y; ++y)
      for (int x = 0; x < v.x; ++x) {
        float sum = 0.0f;
        int n = 0;
        for (int dx : {0, -1, 1})
          if (v.Usable(x + dx, y, z)) sum += v.grey[v.At(x + dx, y, z)], ++n;
        EXPECT_EQ(out[v.At(x, y, z)], sum / float(n)) << x << " " << y << " " << z;
      }
}

// A voxel whose whole ball is outside the data: its own grey level on the
// run path, 0 on the slow path, which the stage takes when the levels do
// not fit in free device memory.
TEST_F(Filter, WholeBallOutside) {
  Volume v = Make(9, 9, 9);
  v.tags.assign(v.grey.size(), 0);
  for (int z = 2; z <= 6; ++z)
    for (int y = 2; y <= 6; ++y)
      for (int x = 2; x <= 6; ++x) v.tags[v.At(x, y, z)] = CUDA_TAG_OUTSIDE;
  const std::size_t centre = v.At(4, 4, 4);
  Load(v);
  (void)Stage(1.5f);
  EXPECT_EQ(Flt(v.grey.size())[centre], v.grey[centre]);

  std::size_t free_bytes = 0, total = 0;
  ASSERT_EQ(cudaMemGetInfo(&free_bytes, &total), cudaSuccess);
  // Room for nothing but the margin: the three levels of r = 1.5 need 10,935 bytes more.
  Device_Memory_Total_Set(total - free_bytes + 10240 + 1000);
  (void)Stage(1.5f);
  EXPECT_EQ(Flt(v.grey.size())[centre], 0.0f);
}

// A one-voxel refresh at a corner: the box widened by C = 2 and cut at the
// faces, written back; the rest of Flt keeps its values.
TEST_F(Filter, PartialRunAtACorner) {
  Volume v = Make(8, 7, 6);
  Load(v);
  (void)Stage(1.5f);
  const std::vector<float> before = Flt(v.grey.size());
  for (float& g : v.grey) g += 1000.0f;
  Load(v);
  refresh = Region_3D(SPACE_NONE, 7.0f, 0.0f, 5.0f, 7.0f, 0.0f, 5.0f);
  EXPECT_EQ(Stage(1.5f, CUDA_UPDATE_REGION), CUDA_UPDATE_FILTER | CUDA_UPDATE_REGION);
  EXPECT_EQ((std::vector<float>{refresh.x_min, refresh.x_max, refresh.y_min, refresh.y_max, refresh.z_min,
                                 refresh.z_max}),
            (std::vector<float>{5, 7, 0, 2, 3, 5}));
  const std::vector<float> after = Flt(v.grey.size());
  for (int z = 0; z < v.z; ++z)
    for (int y = 0; y < v.y; ++y)
      for (int x = 0; x < v.x; ++x) {
        const std::size_t i = v.At(x, y, z);
        const bool boxed = x >= 5 && y <= 2 && z >= 3;
        EXPECT_EQ(after[i], boxed ? Serial_Runs(v, 1.5f, x, y, z) : before[i]) << x << " " << y << " " << z;
      }
  // Two full runs with the same radius give the same values.
  (void)Stage(1.5f);
  const std::vector<float> again = Flt(v.grey.size());
  (void)Stage(1.5f);
  EXPECT_EQ(Flt(v.grey.size()), again);
}

// A new buffer (first run, or a volume of another size) is filtered whole,
// and the stages after it are told to work on the whole volume.
TEST_F(Filter, NewBufferMakesAFullRun) {
  Volume v = Make(6, 5, 4);
  Load(v);
  refresh = Region_3D(SPACE_NONE, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f);
  EXPECT_EQ(Stage(1.5f, CUDA_UPDATE_REGION), CUDA_UPDATE_FILTER);
  EXPECT_EQ(refresh.x_max, 1.0f);
  std::vector<float> out = Flt(v.grey.size());
  for (int i = 0; i < int(out.size()); ++i)
    EXPECT_EQ(out[i], Serial_Runs(v, 1.5f, i % 6, (i / 6) % 5, i / 30)) << i;

  v = Make(7, 5, 4);
  Load(v);
  EXPECT_EQ(Stage(1.5f, CUDA_UPDATE_REGION), CUDA_UPDATE_FILTER);
  EXPECT_NE(flt_gli, nullptr);
  out = Flt(v.grey.size());
  for (int i = 0; i < int(out.size()); ++i)
    EXPECT_EQ(out[i], Serial_Runs(v, 1.5f, i % 7, (i / 7) % 5, i / 35)) << i;

  EXPECT_EQ(Cuda_Stage_Get(Cuda_Stage::Filter).free(), 1);
  EXPECT_EQ(flt_gli, nullptr);
}

// A radius past the tables is held at 15.49 and said; the result is that radius's.
TEST_F(Filter, RadiusPastTheTables) {
  const Volume v = Make(6, 5, 4);
  Load(v);
  testkit::Capture_Sink sink;
  (void)Stage(40.0f);
  EXPECT_TRUE(sink.contains(2, "Cuda_Update_Filter: a radius of 40 is more than the filter reaches; 15.49 is used"));
  const std::vector<float> out = Flt(v.grey.size());
  for (int i = 0; i < int(out.size()); ++i)
    EXPECT_EQ(out[i], Serial_Runs(v, 15.49f, i % 6, (i / 6) % 5, i / 30)) << i;
}

}  // namespace
