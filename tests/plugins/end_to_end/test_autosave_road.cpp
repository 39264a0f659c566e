// The autosave after a 2D stroke, headless, through the plug-ins, the GPU
// pipeline on the CPU device and the host's autosave thread with its clock
// made quick (the minute passes at once): a set saved, then one 2D stroke
// of the brush in a slice, then the autosave's period. The recovery copy
// beside the set holds the volume with the stroke, voxel for voxel, and
// the set the user saved is as it was.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "core/gpu_volume/saved_set.h"
#include "host/startup/autosave.h"
#include "platform/os/os_thread.h"
#include "platform/window/win_queue.h"
#include "plugin_api/names/system_label_names.h"
#include "support/utilcore/identity.h"
#include "tests/plugins/end_to_end/segment_road.h"
#include "tests/testkit/temp_dir.h"

namespace {

using segment_road::Road;

std::atomic<int> Minutes_Left{0};

// The autosave's clock: `Minutes_Left` minutes pass at once, then it stands
// still until the thread is told to stop.
bool Quick_Minutes(unsigned, const std::atomic<bool>& stop) {
  if (Minutes_Left > 0) {
    --Minutes_Left;
    return !stop;
  }
  while (!stop) Os_Sleep(1);
  return false;
}

class Autosave_Road : public ::testing::Test {
 protected:
  void SetUp() override {
    road_.Also_Install(Category_System, "system_label", VORLAN_PLUGIN_BIN);  // $TAG_AUTOSAVE
    std::string why;
    if (!road_.Install(&why)) GTEST_SKIP() << why;
    ASSERT_NE(DICOM_Module_Setup(nullptr, DICOMLIB_TABLES_BUILD_DIR), nullptr);
    ASSERT_EQ(phantom::Write_Series(nullptr, series_, size_), 1);
    ASSERT_EQ(road_.Start(), 1) << segment_road::Log_Tail();
    ASSERT_TRUE(road_.Open(series_, &why)) << why << "\n" << segment_road::Log_Tail();
    Kest_Scratch_Dir_Set(dir_.dir().c_str());
    Main_Autosave_Wait_Set(Quick_Minutes);
  }
  void TearDown() override {
    Main_Autosave_Stop();
    Main_Autosave_Wait_Set(nullptr);
    Kest_Scratch_Dir_Set("");
  }

  // The labels of the set at `base`, read back by the load stage's reader.
  static std::vector<std::uint8_t> Labels_Of(const std::string& base) {
    Vorlan_2D other;
    if (Saved_Set_Read(&other, base.c_str()) != 1) return {};
    Vorlan_Buffer* tag = other.User_Get(USER_CUDA_CAR_TAG);
    if (tag == nullptr || tag->Data_Get() == nullptr) return {};
    const auto* p = static_cast<const std::uint8_t*>(tag->Data_Get());
    return std::vector<std::uint8_t>(p, p + tag->Size_Get());
  }

  testkit::Temp_Dir dir_;
  const phantom::Size size_{64, 64, 16};
  const std::string series_ = dir_.dir() + "demo";
  Road road_{VORLAN_PLUGIN_BIN, dir_.dir()};
};

TEST_F(Autosave_Road, TheRecoveryCopyHoldsA2DStrokeMadeAfterTheSave) {
  ASSERT_EQ(road_.Threshold(phantom::Bone_Threshold_Stored), 1);
  ASSERT_EQ(road_.Save(), 1) << segment_road::Log_Tail();
  Saved_Set_Names names;
  ASSERT_TRUE(road_.Names(&names));
  const std::vector<std::uint8_t> saved = Labels_Of(names.base);
  ASSERT_FALSE(saved.empty());

  ASSERT_EQ(road_.Stroke_2D({32, 32, 8}, 6.0f), 1) << "the stroke changed nothing";
  std::vector<std::uint8_t> stroked = road_.Labels();
  Saved_Set_Labels_Only(stroked.data(), stroked.data(), stroked.size());
  ASSERT_NE(stroked, saved);

  std::uint16_t* period = road_.Var<std::uint16_t>(var_names::TAG_AUTOSAVE);
  ASSERT_NE(period, nullptr);
  *period = 1;
  Minutes_Left = 1;
  ASSERT_EQ(Main_Autosave_Start(), 1);
  // The thread's work runs on this thread (the GUI thread of the road): its
  // messages are taken until the save it started has reported.
  const std::string recovery = "\t recovery copy: " STYLE_BLUE + names.base + ".autosave" STYLE_BLACK
                               " (the saved set is kept)";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (segment_road::Count_Said(Level_Report, recovery) == 0 && std::chrono::steady_clock::now() < deadline)
    (void)Win_Wait_Message(10);
  ASSERT_EQ(segment_road::Count_Said(Level_Report, recovery), 1) << segment_road::Log_Tail();

  EXPECT_EQ(Labels_Of(names.base + ".autosave"), stroked) << "the recovery copy lacks the stroke";
  EXPECT_EQ(Labels_Of(names.base), saved) << "the autosave replaced the user's set";
}

}  // namespace
