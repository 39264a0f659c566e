// The region-of-interest mode as the host loads it beside the GPU module:
// identity, panel height, the "ROI:" lines with the variables, dispatch
// codes and saved blocks they give, and the box kept inside a new volume.
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "gpu/access/access_hold.h"
#include "plugins/common/interface_metrics.h"
#include "tests/plugins/modes/roi_world.h"

namespace {

constexpr std::uint32_t Clip_Code = 0x410101C0;

class Roi_Commands : public modetest::Roi_World {
 protected:
  void SetUp() override {
    Roi_World::SetUp();
    Start_Roi();
  }
  std::string Saved() {
    int result = 0;
    std::string text = Saved_Text(roi_, &result);
    EXPECT_EQ(result, 1);
    return text;
  }
};

TEST_F(Roi_Commands, IdentityAndPanelHeight) {
  EXPECT_STREQ(roi_->Sort(), "Mode Geom, 070");
  EXPECT_STREQ(roi_->Script_Register(), "ROI");
  EXPECT_EQ(roi_->Update_Register(), 0x1005004000500ull);
  EXPECT_EQ(roi_->Draw_Register(), 0x200000000000000ull);
  const interface_metrics::Metrics m = interface_metrics::Read();
  const int tool_width = interface_metrics::Size("$INTERFACE_TOOL_WIDTH", 350);
  const int val_sml = interface_metrics::Size("$INTERFACE_VAL_DIM_SML", VAL_SMALL);
  EXPECT_EQ(roi_->Ctrl_Register(nullptr),
            tool_width + 2 * m.space + m.title_big + m.button_big + m.button_sml + val_sml + 2);
  Volume(100, 100, 50);
  EXPECT_EQ(roi_->Script_Save(nullptr), -1);
}

// "ROI: mode dec" at step 1 gives step 4; with a group the panel and box
// go onto the step grid (the maximum 99 to 96, its cell's first voxel) and
// the work volume is clipped again.
TEST_F(Roi_Commands, ModeDecStepsAndClips) {
  Volume(100, 100, 50);
  Group(1.0f, 0.0f, 0.0f, 255.0f);
  EXPECT_EQ(Line("ROI: mode dec"), 1);
  EXPECT_EQ(*step_, 4);
  EXPECT_EQ(Codes(), std::vector<std::uint32_t>{Clip_Code});
  EXPECT_EQ(Box(), (std::vector<int>{0, 0, 0, 96, 96, 49}));
  EXPECT_EQ(Saved(), "; --- Oversampling mode ---\nROI: mode 4\n\n"
                     "; --- ROI clip maximum values ---\n; ROI: max x y z\nROI: max 96 96 49\n\n");
  // Without a group only the step changes and the clip runs.
  *Var<Vorlan_2D*>("$CUDA_GROUP") = nullptr;
  Volume(100, 100, 50);
  Clear();
  EXPECT_EQ(Line("ROI: mode inc"), 1);
  EXPECT_EQ(*step_, 1);
  EXPECT_EQ(Codes(), std::vector<std::uint32_t>{Clip_Code});
  EXPECT_EQ(Box(), (std::vector<int>{0, 0, 0, 99, 99, 49}));
  EXPECT_EQ(roi_->Script_Save(nullptr), -1);
}

TEST_F(Roi_Commands, BadModeValuesWarnAndKeepTheStep) {
  *step_ = 2;
  for (const char* line : {"ROI: mode 0", "ROI: mode 5", "ROI: mode fast"}) {
    Clear();
    EXPECT_EQ(Line(line), 1);
    EXPECT_EQ(*step_, 2) << line;
    EXPECT_TRUE(Codes().empty());
  }
  EXPECT_TRUE(Said(2, "Invalid ROI mode value (0) must be \"1\" to \"4\""));
  (void)Line("ROI: mode");
  EXPECT_TRUE(Said(2, "wrong number of arguments"));
  EXPECT_EQ(*step_, 2);
}

TEST_F(Roi_Commands, MinAndMaxLinesSetTheBoxAndSave) {
  Volume(100, 100, 50);
  Group(1.0f, 0.0f, 0.0f, 255.0f);
  EXPECT_EQ(Line("ROI: min 10.7 20 -3"), 1);
  EXPECT_EQ(Line("ROI: max 60 70 300"), 1);
  // The clip lowers a maximum beyond the volume to its last voxel.
  EXPECT_EQ(Box(), (std::vector<int>{10, 20, 0, 60, 70, 49}));
  EXPECT_EQ(Codes(), (std::vector<std::uint32_t>{Clip_Code, Clip_Code}));
  EXPECT_EQ(Saved(), "; --- ROI clip minimum values ---\n; ROI: min x y z\nROI: min 10 20 0\n\n"
                     "; --- ROI clip maximum values ---\n; ROI: max x y z\nROI: max 60 70 49\n\n");
  // Help and foreign words are not handled.
  char* help[] = {const_cast<char*>("help")};
  const std::size_t before = sink_.messages().size();
  EXPECT_EQ(roi_->Script_Parse(1, help), 0);
  const auto all = sink_.messages();
  ASSERT_EQ(all.size(), before + 3);
  EXPECT_EQ(all[before].text, "\xF1\x03------ ROI commands -------------");
  char* other[] = {const_cast<char*>("size"), const_cast<char*>("1")};
  EXPECT_EQ(roi_->Script_Parse(2, other), 0);
}

TEST_F(Roi_Commands, NewVolumeResetsTheMaximumAndKeepsTheMinimum) {
  Volume(100, 100, 50);
  min_[0] = 5;
  max_[0] = 40;
  res_[0] = 64, res_[1] = 32, res_[2] = 16;
  EXPECT_EQ(roi_->Update_A(0x102), 1);
  EXPECT_EQ(Box(), (std::vector<int>{5, 0, 0, 63, 31, 15}));
  EXPECT_TRUE(Codes().empty());  // closed and hidden: no rebuild
  // New data before its GPU volume is made: the clip will find the volume.
  res_[0] = res_[1] = res_[2] = 0;
  EXPECT_EQ(roi_->Update_A(0x102), 1);
  EXPECT_EQ(Box(), (std::vector<int>{5, 0, 0, 0xFFFF, 0xFFFF, 0xFFFF}));
}

// The clip stage fits the box into the volume on a mode's worker while it
// holds the GPU lock. The mode's own changes of the box and of its step (a
// new volume, a "ROI:" line) wait until the stage lets the lock go; written
// meanwhile, the stage's fit would undo them or clip with half of each.
TEST_F(Roi_Commands, BoxChangesWaitForTheClipStage) {
  struct Change {
    const char* name;
    std::function<void()> run;
    std::vector<int> box;  // min x y z, max x y z, step
  };
  auto parse = [this](std::vector<const char*> words) {
    std::vector<char*> args;
    for (const char* w : words) args.push_back(const_cast<char*>(w));
    return [this, args]() mutable { EXPECT_EQ(roi_->Script_Parse(int(args.size()), args.data()), 1); };
  };
  const Change changes[] = {
      {"new volume", [this] { (void)roi_->Update_A(0x102); }, {0, 0, 0, 63, 31, 15, 1}},
      {"max line", parse({"max", "60", "20", "10"}), {0, 0, 0, 60, 20, 10, 1}},
      {"min line", parse({"min", "1", "2", "3"}), {1, 2, 3, 99, 99, 49, 1}},
      {"mode line", parse({"mode", "dec"}), {0, 0, 0, 99, 99, 49, 4}},
  };
  for (const Change& c : changes) {
    Volume(100, 100, 50);
    *step_ = 1;
    if (std::string(c.name) == "new volume") res_[0] = 64, res_[1] = 32, res_[2] = 16;
    std::promise<void> held, release;
    std::thread stage([&] {
      Access_Cuda_Hold gpu_hold("clip stage");
      held.set_value();
      release.get_future().wait();
      gpu_hold.Release();
    });
    held.get_future().wait();
    std::future<void> done = std::async(std::launch::async, c.run);
    EXPECT_TRUE(done.wait_for(std::chrono::milliseconds(50)) == std::future_status::timeout)
        << c.name << ": done while the stage held the GPU lock";
    std::vector<int> now = Box();
    now.push_back(*step_);
    EXPECT_EQ(now, (std::vector<int>{0, 0, 0, 99, 99, 49, 1})) << c.name;
    release.set_value();
    stage.join();
    done.get();
    now = Box();
    now.push_back(*step_);
    EXPECT_EQ(now, c.box) << c.name;
  }
}

// A colour change of the host asks only for the preview again: the low
// bits of its word (0x4 here) are not the mode's clip request.
TEST_F(Roi_Commands, HostWordsAreNotReadAsTheModesOwnBits) {
  Volume(100, 100, 50);
  Group(1.0f, 0.0f, 0.0f, 255.0f);
  EXPECT_EQ(roi_->Update_A(0x4000504), 1);
  EXPECT_EQ(roi_->Update_A(0x4000000506ull), 1);
  EXPECT_TRUE(Codes().empty());
}

}  // namespace
