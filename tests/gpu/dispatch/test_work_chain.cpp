// The work-volume stages chained by the dispatcher on the CPU device: a
// run on new data makes the filtered volume, the threshold bits and the
// work volume the serial references give, with the work volume's host
// copies when asked for; an edit sent as a partial run (filter, threshold,
// clip) leaves everything as a whole recomputation would.
#include <gtest/gtest.h>

#include <vector>

#include "core/gpu_volume/cuda_db.h"
#include "gpu/dispatch/update_dispatch.h"
#include "tests/gpu/dispatch/work_reference.h"
#include "tests/gpu/dispatch/work_world.h"

namespace {

using gputest::Gpu_World;

// The words the modes send after new data and after a grey-level edit.
constexpr Dispatch_Word kNewData{0x4101018C};
constexpr Dispatch_Word kGreyEdit{0xA000018C};

class Work_Chain : public ::testing::Test, protected pipetest::Work_World {
 protected:
  Work_Chain() {
    v = worktest::Make(12, 10, 9);
    w.Car_Volume(12, 10, 9, v.grey, v.tags);
    w.Use_Group();
    radius = 1.5f;
    threshold = 20.0f;
    w.roi_min[0] = 1, w.roi_max[0] = 10;
    w.sampling = 2;
  }
  ~Work_Chain() override {
    for (Cuda_Stage s : {Cuda_Stage::Filter, Cuda_Stage::ROI}) (void)Cuda_Stage_Get(s).free();
  }
  std::size_t Wrk_Count() const { return std::size_t(w.wrk_res[0]) * w.wrk_res[1] * w.wrk_res[2]; }

  // Everything the chain made, checked against the references.
  void Expect_References() {
    const std::vector<float> flt = Flt(v.grey.size());
    const std::vector<std::uint8_t> tags = Car_Tags(v.grey.size());
    for (int z = 0; z < v.z; ++z)
      for (int y = 0; y < v.y; ++y)
        for (int x = 0; x < v.x; ++x) {
          const std::size_t i = v.At(x, y, z);
          ASSERT_EQ(flt[i], worktest::Serial_Runs(v, radius, x, y, z)) << i;
          std::uint8_t t = v.tags[i];
          if (!(t & CUDA_TAG_OUTSIDE)) t = std::uint8_t((t & ~0x03) | (flt[i] >= threshold ? 0x01 : 0));
          ASSERT_EQ(tags[i], t) << i;
        }
    const worktest::Reference ref = worktest::Serial_Clip(w.car_res, flt, tags, w.roi_min, w.roi_max, w.sampling);
    ASSERT_EQ(Wrk_Count(), ref.tags.size());
    EXPECT_EQ(Gpu_World::Device_Read(w.wrk_tag, Wrk_Count()), ref.tags);
    EXPECT_EQ(Gpu_World::Device_Read(w.wrk_gli, Wrk_Count()), ref.grey);
  }
  // The work volume's host copies, asked for, are the device's; `due` the
  // copies still to make when asked (-1: either way).
  void Expect_Host_Copies(int due) {
    const int made = Cuda_Wrk_2_Loc_Due();
    if (due >= 0) {
      EXPECT_EQ(made, due);
    }
    EXPECT_EQ(Gpu_World::Buffer<float>(w.node, USER_CUDA_WRK_GLI, Wrk_Count()),
              Gpu_World::Device_Read(w.wrk_gli, Wrk_Count()));
    EXPECT_EQ(Gpu_World::Buffer<std::uint8_t>(w.node, USER_CUDA_WRK_TAG, Wrk_Count()),
              Gpu_World::Device_Read(w.wrk_tag, Wrk_Count()));
  }
  worktest::Volume v;
};

TEST_F(Work_Chain, NewDataMakesEveryVolume) {
  EXPECT_EQ(Fct_Cuda_Dispatch(kNewData), 1);
  EXPECT_EQ(std::vector<int>(w.wrk_res, w.wrk_res + 3), (std::vector<int>{7, 7, 7}));
  Expect_References();
  // The dispatcher left the work volume's host copies to the first ask.
  EXPECT_EQ(w.node->User_Get(USER_CUDA_WRK_GLI), nullptr);
  EXPECT_EQ(w.node->User_Get(USER_CUDA_WRK_TAG), nullptr);
  Expect_Host_Copies(0x30);
}

// One grey level edited inside the volume and one at a corner; the partial
// run's boxes (filter margin, threshold, the work voxels under them) cover
// everything the edit changes.
TEST_F(Work_Chain, PartialEditEqualsWholeRecomputation) {
  EXPECT_EQ(Fct_Cuda_Dispatch(kNewData), 1);
  const int edits[2][3] = {{6, 5, 4}, {11, 0, 8}};
  for (const auto& e : edits) {
    const std::size_t i = v.At(e[0], e[1], e[2]);
    v.grey[i] += 400.0f;
    v.tags[i] = std::uint8_t(v.tags[i] & ~CUDA_TAG_OUTSIDE);
    // The edit reaches the device as the editing modes write it: the
    // labels keep the threshold bits the last run left.
    std::vector<std::uint8_t> tags = Car_Tags(v.grey.size());
    tags[i] = v.tags[i];
    w.Car_Volume(12, 10, 9, v.grey, tags);
    refresh = Region_3D(SPACE_NONE, float(e[0]), float(e[1]), float(e[2]), float(e[0]), float(e[1]), float(e[2]));
    EXPECT_EQ(Fct_Cuda_Dispatch(kGreyEdit), 1);
    Expect_References();
    Expect_Host_Copies(-1);
  }
}

}  // namespace
