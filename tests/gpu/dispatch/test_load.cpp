// The load stage: a group read from memory through the dispatcher and
// resliced, the group remembered, and the names of a saved data set.
#include <gtest/gtest.h>

#include <vector>

#include "gpu/update_dispatch.h"
#include "gpu/update_load.h"
#include "tests/gpu/dispatch/pipeline_world.h"
#include "tests/testkit/capture_sink.h"

namespace {

using gputest::Gpu_World;

class Load : public ::testing::Test, protected pipetest::Pipeline_World {
 protected:
  Load() {
    // Only whether a window list exists matters here.
    windows[0] = reinterpret_cast<Vorlan_Window*>(&wrk_min);
  }
  ~Load() override { (void)Fct_Cuda_Dispatch(CUDA_UPDATE_FREE_ALL); }  // the stages' device arrays
};

TEST_F(Load, GroupFromMemoryIsLoadedResliceAndRemembered) {
  Frames(4, 3, 2);  // 16-bit voxels 0 .. 23
  w.group = group;
  testkit::Capture_Sink sink;
  Flag_Trace = 11;
  EXPECT_EQ(Fct_Cuda_Dispatch(CUDA_UPDATE_LOAD), 1);
  Flag_Trace = 0;
  EXPECT_TRUE(sink.contains(11, "in Cuda_Update_Load()"));
  EXPECT_TRUE(sink.contains(11, "Cuda_Update_Load: Reading from CPU memory"));
  // Read from memory, the reslice follows in the same run.
  ASSERT_EQ(std::vector<int>(w.car_res, w.car_res + 3), (std::vector<int>{4, 3, 2}));
  const std::vector<float> grey = Gpu_World::Device_Read(w.car_gli, 24);
  for (int i = 0; i < 24; ++i) EXPECT_EQ(grey[i], float(i)) << i;
  EXPECT_EQ(org_data, nullptr);
  // A narrow grey range is widened to 255.
  EXPECT_EQ(wrk_max - wrk_min, 255.0f);
  // The loading flag stays for the surface stages to clear.
  EXPECT_NE(w.flag & CUDA_FLAG_LOADING, 0u);

  sink.clear();
  Flag_Trace = 11;
  (void)Fct_Cuda_Dispatch(CUDA_UPDATE_LOAD);
  Flag_Trace = 0;
  EXPECT_FALSE(sink.contains(11, "New group!"));
}

TEST(SavedSet, OneNamingRuleForScriptAndVolumes) {
  Kest_Image* r = coretest::Make_Record(2, 2);
  r->input = strdup("/data/CT/series");
  r->g1.series_num = 7;
  r->g1.acquisition_num = 2;
  Saved_Set_Names one, two;
  ASSERT_TRUE(Saved_Set_Names_Of(r, 1, &one));
  EXPECT_EQ(one.script, "/data/CT/series.scp");
  EXPECT_EQ(one.gli, "/data/CT/series.gli");
  EXPECT_EQ(one.tag, "/data/CT/series.tag");
  ASSERT_TRUE(Saved_Set_Names_Of(r, 2, &two));
  EXPECT_EQ(two.base, "/data/CT/series.007.002");
  // The script follows the volumes, as the writer names it.
  EXPECT_EQ(two.script, "/data/CT/series.007.002.scp");
  EXPECT_EQ(two.gli, "/data/CT/series.007.002.gli");
  EXPECT_EQ(two.tag, "/data/CT/series.007.002.tag");
  Kest_Image_Header_Free(nullptr, r);
  Saved_Set_Names none;
  EXPECT_FALSE(Saved_Set_Names_Of(nullptr, 1, &none));
}

}  // namespace
