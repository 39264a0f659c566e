// The histogram tool as the host starts it: its name, panel and update
// words, the "Histogram:" lines (a scale that is no number from 0.001 to 1
// refused, a table refused while no window has a histogram, the enlarged
// window opened by a line) and the scale line it saves, read back.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "panels/toolbox/histo_blow.h"
#include "platform/window/win_platform.h"
#include "tests/plugins/tools/tool_2d_world.h"

namespace {

class Histogram_Tool : public tool_test::Tool_2D_World {
 protected:
  void SetUp() override {
    Tool_2D_World::SetUp();
    Start_Tools({"tool_histogram"});
    tool_ = Find("2D Histogram");
    ASSERT_NE(tool_, nullptr);
  }
  Module_Functions* tool_ = nullptr;
};

TEST_F(Histogram_Tool, RegistersItsPanelWordAndUpdates) {
  EXPECT_STREQ(tool_->Script_Register(), "Histogram");
  int kind = 0;
  EXPECT_GT(tool_->Ctrl_Register(&kind), 100);
  EXPECT_EQ(kind, 0x580);
  EXPECT_EQ(tool_->Update_Register(), 0x100000C081440102ull);
  EXPECT_EQ(tool_->Update_A(0x102), 1);  // closed: nothing is built
  EXPECT_EQ(tool_->Ctrl_Open(0), 1);
  EXPECT_EQ(tool_->Ctrl_Query(), 1);
  EXPECT_EQ(tool_->Ctrl_Close(), 1);
}

TEST_F(Histogram_Tool, LinesAndTheSavedScaleReadBack) {
  int result = 0;
  EXPECT_EQ(Saved(tool_, &result), "");
  EXPECT_EQ(result, -1);
  struct Case {
    const char* line;
    int result;
    const char* why;
  } cases[] = {
      {"Histogram: scale 2", 0, "above 1"},
      {"Histogram: scale 0", 0, "below 0.001"},
      {"Histogram: scale half", 0, "not a number"},
      {"Histogram: scale 0.25 1", 1, "a wrong count is handled but changes nothing"},
  };
  for (const Case& c : cases) EXPECT_EQ(Line(c.line), c.result) << c.why;
  EXPECT_EQ(tool_->Script_Save(nullptr), -1);  // still the default

  ASSERT_EQ(Line("Histogram: scale 0.25"), 1);
  const std::string text = Saved(tool_, &result);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(text,
            "; --- Define the top of the histogram panel's plot ---\n"
            "; Histogram: Scale value (0.001 to 1, default=1)\nHistogram: scale 0.25\n\n");
  ASSERT_EQ(Line("Histogram: scale 1"), 1);
  EXPECT_EQ(tool_->Script_Save(nullptr), -1);
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] == ';') continue;
    ASSERT_EQ(Line(line), 1) << line;
  }
  EXPECT_EQ(Saved(tool_, &result), text);
}

TEST_F(Histogram_Tool, TableRefusedWithoutAHistogramAndBlowOpensTheWindow) {
  const std::string path = scratch_.dir() + "table.csv";
  EXPECT_EQ(Line("Histogram: write \"" + path + "\""), 1);
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(Line("Histogram: fit"), 1);
  ASSERT_EQ(Win_Init("headless"), 1);
  EXPECT_EQ(Line("Histogram: blow"), 1);
  EXPECT_NE(Histo_Blow_Window(), nullptr);
  Histo_Blow_Close();
  EXPECT_EQ(Histo_Blow_Window(), nullptr);
  Win_Shutdown();
}

}  // namespace
