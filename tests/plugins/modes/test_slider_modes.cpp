// The threshold and filter modes as the host loads them: identity, panel
// height, variables, the "Threshold:" and "Filter:" lines with the dispatch
// codes and update words they cause, their saved blocks, the lock, the
// wheel, and the steps held to the data's range.
#include <cstdint>
#include <string>
#include <vector>

#include "plugins/common/interface_metrics.h"
#include "tests/plugins/modes/mode_world.h"

namespace {

constexpr std::uint32_t Threshold_Code = 0x41010188;
constexpr std::uint32_t Filter_Code = 0x4101018C;
constexpr std::uint64_t Data_And_Display = 0xA000000;

class Slider_Modes : public modetest::Mode_World {
 protected:
  void SetUp() override {
    Mode_World::SetUp();
    Start_Modes({"mode_cutoff", "mode_smooth"});
    cutoff_ = Mode("Threshold");
    smooth_ = Mode("Filter");
    ASSERT_NE(cutoff_, nullptr);
    ASSERT_NE(smooth_, nullptr);
    value_ = Var<float>("$THRESHOLD_VALUE");
    radius_ = Var<float>("$FILTER_RADIUS");
    ASSERT_NE(value_, nullptr);
    ASSERT_NE(radius_, nullptr);
  }

  std::string Saved(Module_Functions* m) {
    int result = 0;
    std::string text = Saved_Text(m, &result);
    EXPECT_EQ(result, 1);
    return text;
  }

  Module_Functions* cutoff_ = nullptr;
  Module_Functions* smooth_ = nullptr;
  float* value_ = nullptr;
  float* radius_ = nullptr;
};

TEST_F(Slider_Modes, IdentityPanelAndVariables) {
  const interface_metrics::Metrics m = interface_metrics::Read();
  for (Module_Functions* mode : {cutoff_, smooth_}) {
    EXPECT_STREQ(mode->Version(), "1.0 Rev-3d  (Jan 24 2018)");
    EXPECT_EQ(mode->Update_Register(), 0x500u);
    int kind = 0;
    EXPECT_EQ(mode->Ctrl_Register(&kind), m.space + m.title_big + m.val_mid + 3);
    EXPECT_EQ(kind, 256);
    EXPECT_EQ(mode->Ctrl_Query(), 0);
    EXPECT_EQ(mode->Script_Save(nullptr), -1);  // defaults: nothing to save
  }
  EXPECT_STREQ(cutoff_->Sort(), "Mode Geom, 050");
  EXPECT_STREQ(cutoff_->Script_Register(), "Threshold");
  EXPECT_STREQ(smooth_->Sort(), "Mode Geom, 040");
  EXPECT_STREQ(smooth_->Script_Register(), "Filter");
  EXPECT_EQ(cutoff_->Ima_Click, nullptr);
  EXPECT_NE(smooth_->Ima_Help, nullptr);
  int count = 0;
  Var_Type type = 0;
  EXPECT_NE(cutoff_->Variable_Get("$THRESHOLD_FLIP", &count, &type, nullptr), nullptr);
  EXPECT_EQ(type, 0x8010);
  EXPECT_NE(cutoff_->Variable_Get("$THRESHOLD_VALUE", &count, &type, nullptr), nullptr);
  EXPECT_EQ(type, 0x80);
  EXPECT_FLOAT_EQ(*value_, 45.0f);
  EXPECT_FLOAT_EQ(*radius_, 6.0f);
  // Whole names only: a name that shares the telling letter is not ours.
  EXPECT_EQ(cutoff_->Variable_Get("$THRESHOLD_VXXXX", &count, &type, nullptr), nullptr);
  EXPECT_EQ(smooth_->Variable_Get("$FILTER_RXXXXX", &count, &type, nullptr), nullptr);
}

TEST_F(Slider_Modes, ThresholdValueLineThresholdsAndSaves) {
  Group(1.0f, -1024.0f, -1024.0f, 3071.0f);
  EXPECT_EQ(Line("Threshold: value 200"), 1);
  EXPECT_FLOAT_EQ(*value_, 200.0f);
  EXPECT_EQ(Codes(), std::vector<std::uint32_t>{Threshold_Code});
  const std::vector<std::uint64_t> updates = Updates();
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(updates[0], Data_And_Display);
  EXPECT_EQ(cutoff_->Script_Save(nullptr), 1);
  EXPECT_EQ(Saved(cutoff_), "; --- Fix the Threshol values ---\n; Threshold: value val \nThreshold: value 200.00\n\n");
}

TEST_F(Slider_Modes, ThresholdValueIsHeldToTheDataOnlyWhenApplied) {
  // Without a group nothing is applied: the value is kept as given.
  EXPECT_EQ(Line("Threshold: value 2000"), 1);
  EXPECT_FLOAT_EQ(*value_, 2000.0f);
  EXPECT_TRUE(Codes().empty());
  // With a CT group the shown value (stored - 1024) is held to the data's
  // range, one past its top, and stored back.
  Group(1.0f, -1024.0f, -1024.0f, 500.0f);
  EXPECT_EQ(Line("Threshold: value 2000"), 1);
  EXPECT_FLOAT_EQ(*value_, 1525.0f);
  EXPECT_EQ(Codes(), std::vector<std::uint32_t>{Threshold_Code});
}

// Steps stay inside the data's range: a CT threshold of 1224 (200 shown)
// goes on to 1225, not down to 1024.
TEST_F(Slider_Modes, ThresholdStepsStayInsideTheDataRange) {
  Group(1.0f, -1024.0f, -1024.0f, 3071.0f);
  const struct {
    float before;
    const char* line;
    float after;
  } cases[] = {
      {1224.0f, "Threshold: inc 1", 1225.0f},       {1224.0f, "Threshold: dec 10.0", 1214.0f},
      {45.0f, "Threshold: inc 10000", 4096.0f},     {45.0f, "Threshold: dec 2000", 0.0f},
      {4000.0f, "Threshold: inc 2000", 4096.0f},
  };
  for (const auto& c : cases) {
    *value_ = c.before;
    Clear();
    EXPECT_EQ(Line(c.line), 1) << c.line;
    EXPECT_FLOAT_EQ(*value_, c.after) << c.line;
    EXPECT_EQ(Codes(), std::vector<std::uint32_t>{Threshold_Code}) << c.line;
  }
}

// Before a GPU volume exists (also just after a start-up script read a
// series: the volume is built after the script) there is no data range to
// hold the steps to: the GPU module's default range must not pull a CT
// threshold of 1224 down to 256.
TEST_F(Slider_Modes, ThresholdStepsWithoutAGroupAreTakenAsGiven) {
  const struct {
    float before;
    const char* line;
    float after;
  } cases[] = {
      {1224.0f, "Threshold: inc 1", 1225.0f},
      {1224.0f, "Threshold: dec 3000", -1776.0f},
      {45.0f, "Threshold: inc 10.0", 55.0f},
  };
  for (const auto& c : cases) {
    *value_ = c.before;
    Clear();
    EXPECT_EQ(Line(c.line), 1) << c.line;
    EXPECT_FLOAT_EQ(*value_, c.after) << c.line;
    EXPECT_TRUE(Codes().empty()) << c.line;  // nothing to threshold yet
  }
}

TEST_F(Slider_Modes, LockFreezesTheValueAndIsSaved) {
  EXPECT_EQ(Line("Threshold: lock lock"), 1);
  const std::size_t before = sink_.messages().size();
  EXPECT_EQ(Line("Threshold: value 100"), 1);
  EXPECT_FLOAT_EQ(*value_, 45.0f);
  EXPECT_TRUE(Said(2, "\xF1\x05Warning:\xF0\x02 Threshold slider is locked!"));
  EXPECT_GT(sink_.messages().size(), before);
  EXPECT_EQ(cutoff_->Script_Save(nullptr), 1);
  EXPECT_EQ(Saved(cutoff_),
            "; --- The Threshold sliders can be locked ---\n; Threshold: lock value (value=lock|unlock|toggle)\n"
            "Threshold: lock lock\n\n");
  const struct {
    const char* line;
    bool locked;
  } cases[] = {{"Threshold: lock toggle", false}, {"Threshold: lock TO", true}, {"Threshold: lock off", false},
               {"Threshold: lock lo", true},      {"Threshold: lock maybe", false}};
  for (const auto& c : cases) {
    EXPECT_EQ(Line(c.line), 1);
    EXPECT_EQ(cutoff_->Script_Save(nullptr), c.locked ? 1 : -1) << c.line;
  }
  EXPECT_EQ(Line("Filter: lock lock"), 1);
  EXPECT_EQ(Line("Filter: inc 1"), 1);
  EXPECT_FLOAT_EQ(*radius_, 6.0f);
  EXPECT_TRUE(Said(2, " Filter slider is locked!"));
}

TEST_F(Slider_Modes, WrongCountsAreFlaggedAndLeftToOtherModules) {
  for (const char* line : {"Threshold: value", "Threshold: value 1 2", "Filter: inc"}) {
    const std::size_t before = sink_.messages().size();
    (void)Line(line);
    bool flagged = false;
    const auto all = sink_.messages();
    for (std::size_t i = before; i < all.size(); ++i)
      flagged = flagged || all[i].text.find("wrong number of arguments") != std::string::npos;
    EXPECT_TRUE(flagged) << line;
  }
  EXPECT_FLOAT_EQ(*value_, 45.0f);
  EXPECT_FLOAT_EQ(*radius_, 6.0f);
  char* two[] = {const_cast<char*>("value"), const_cast<char*>("1"), const_cast<char*>("2")};
  EXPECT_EQ(cutoff_->Script_Parse(3, two), 0);
  char* help[] = {const_cast<char*>("?")};
  const std::size_t before = sink_.messages().size();
  EXPECT_EQ(smooth_->Script_Parse(1, help), 0);
  const auto all = sink_.messages();
  ASSERT_EQ(all.size(), before + 5);
  EXPECT_EQ(all[before].text, "\xF1\x03------ Filter commands -------------");
  EXPECT_EQ(all[before].level, 6);
  char* other[] = {const_cast<char*>("dim"), const_cast<char*>("1")};
  EXPECT_EQ(smooth_->Script_Parse(2, other), 0);
}

TEST_F(Slider_Modes, FilterLinesClampRefilterAndSave) {
  const struct {
    const char* line;
    float before;
    float after;
  } cases[] = {{"Filter: value 0.2", 6.0f, 0.5f},
               {"Filter: value 25", 6.0f, 10.0f},
               {"Filter: inc 1.0", 9.5f, 10.0f},
               {"Filter: dec 0.1", 6.0f, 5.9f},
               {"Filter: dec 7", 6.0f, 0.5f}};
  for (const auto& c : cases) {
    *radius_ = c.before;
    Clear();
    EXPECT_EQ(Line(c.line), 1) << c.line;
    EXPECT_FLOAT_EQ(*radius_, c.after) << c.line;
    EXPECT_EQ(Codes(), std::vector<std::uint32_t>{Filter_Code}) << c.line;
    EXPECT_TRUE(Updates().empty()) << c.line;  // unlike the threshold, no update word
  }
  EXPECT_EQ(Line("Filter: value 0.2"), 1);
  EXPECT_EQ(Saved(smooth_), "; --- Fix the Filter radius ---\n; Filter: value val \nFilter: value 0.50\n\n");
}

TEST_F(Slider_Modes, AssignmentsGoThroughTheCallbacks) {
  // The filter's callback holds the value to [0, 10] and only announces it.
  Clear();
  EXPECT_EQ(Line("$FILTER_RADIUS = 12"), 1);
  EXPECT_FLOAT_EQ(*radius_, 10.0f);
  EXPECT_TRUE(Codes().empty());
  const std::vector<std::uint64_t> updates = Updates();
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(updates[0] & 0x10, 0x10u);
  // The threshold's callback thresholds at once.
  Clear();
  EXPECT_EQ(Line("$THRESHOLD_FLIP = 1"), 1);
  EXPECT_EQ(Codes(), std::vector<std::uint32_t>{Threshold_Code});
}

TEST_F(Slider_Modes, OpeningAndTheWheel) {
  Group(1.0f, -1024.0f, -1024.0f, 3071.0f);
  EXPECT_EQ(cutoff_->Ctrl_Open(3), 1);
  EXPECT_NE(cutoff_->Ctrl_Query(), 0);
  EXPECT_EQ(Codes(), std::vector<std::uint32_t>{Threshold_Code});
  // A notch away from the user lowers the shown value by one.
  Clear();
  *value_ = 1224.0f;
  EXPECT_EQ(cutoff_->Ima_Scroll(nullptr, nullptr, 1, 0, 0), 1);
  EXPECT_FLOAT_EQ(*value_, 1223.0f);
  EXPECT_EQ(Codes(), std::vector<std::uint32_t>{Threshold_Code});
  EXPECT_EQ(cutoff_->Ctrl_Close(), 1);
  EXPECT_EQ(cutoff_->Ctrl_Query(), 0);

  Clear();
  EXPECT_EQ(smooth_->Ctrl_Open(7), 1);
  EXPECT_EQ(smooth_->Ctrl_Query(), 1);
  EXPECT_EQ(Codes(), std::vector<std::uint32_t>{Filter_Code});
  Clear();
  EXPECT_EQ(smooth_->Ima_Scroll(nullptr, nullptr, 1, 0, 0), 1);
  EXPECT_FLOAT_EQ(*radius_, 5.9f);
  EXPECT_EQ(Codes(), std::vector<std::uint32_t>{Filter_Code});
  // New data while open follows the group and rebuilds.
  Clear();
  EXPECT_EQ(smooth_->Update_A(0x102), 1);
  EXPECT_EQ(Codes(), std::vector<std::uint32_t>{0x410101CD});
  EXPECT_EQ(smooth_->Ctrl_Close(), 1);
  Clear();
  EXPECT_EQ(smooth_->Update_A(0x102), 1);
  EXPECT_TRUE(Codes().empty());
}

}  // namespace
