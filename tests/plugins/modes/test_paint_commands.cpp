// The sculpt mode as the host loads it beside the GPU module: its identity,
// panel height, variable, the "Sculpt:" command lines and the key bindings
// its Init makes.
#include <cstring>
#include <string>

#include "core/model/module_tables.h"
#include "plugin_api/plugin_contract.h"
#include "plugins/common/interface_metrics.h"
#include "tests/plugins/modes/paint_world.h"

namespace {

// Checks the sculpt mode at its plugin interface, without opening a panel. The command cases write
// a starting value straight into a variable, send a command as a whole line through Line or as
// split words through Script_Parse, and read the same variable back. Script_Parse's answer counts
// as much as the value: 1 for words the mode took, 0 for words it leaves, even where it printed
// something.
class Paint_Commands : public plugin_test::Paint_World {
 protected:
  // HasFailure also counts the base's non-fatal failures, and GTEST_FAIL makes them fatal, so no
  // test body runs on variables that were not found.
  void SetUp() override {
    Paint_World::SetUp();
    if (HasFailure()) GTEST_FAIL() << "the sculpt mode's variables";
  }
};

TEST_F(Paint_Commands, IdentityPanelHeightAndVariable) {
  EXPECT_STREQ(mode_->Register(0), "Edit");
  EXPECT_STREQ(mode_->Version(), "1.0 Rev-3d  (Jan 24 2018)");
  EXPECT_STREQ(mode_->Sort(), "Mode Geom, 090");
  EXPECT_STREQ(mode_->Script_Register(), "Sculpt");
  EXPECT_EQ(mode_->Update_Register(), 0x1001000000000500ull);
  EXPECT_EQ(mode_->Draw_Register(), 0x100000000000000ull);
  EXPECT_EQ(mode_->Script_Save, nullptr);  // the brush settings are the GPU module's
  const interface_metrics::Metrics m = interface_metrics::Read();
  int kind = 0;
  // The sum follows the panel's rows: three valuator rows and one button row with four gaps, then
  // the title and two pixels.
  EXPECT_EQ(mode_->Ctrl_Register(&kind), 4 * m.space + 3 * m.val_mid + m.title_big + m.button_big + 2);
  EXPECT_EQ(kind, 256);
  int count = 0;
  Var_Type type = 0;
  ASSERT_NE(mode_->Variable_Get("$SCULPT_RESTORE", &count, &type, nullptr), nullptr);
  EXPECT_EQ(type, 0x8010);
  EXPECT_EQ(count, 1);
  // One wrong letter at the end must find nothing, so the name is matched to its last character.
  EXPECT_EQ(mode_->Variable_Get("$SCULPT_RESTORX", &count, &type, nullptr), nullptr);
  EXPECT_EQ(mode_->Ctrl_Query(), 0);
}

// The radius stays within 1 to 50 and the pressure within 0.1 to 1.0, for set values as for steps:
// 10 - 100 ends at 1, and "pressure value 0" ends at 0.1.
TEST_F(Paint_Commands, RadiusAndPressureLinesStepAndClamp) {
  const struct {
    const char* line;
    float before;
    bool radius;
    float after;
  } cases[] = {
      {"Sculpt: radius inc 100", 10.0f, true, 50.0f},
      {"Sculpt: radius dec 100", 10.0f, true, 1.0f},
      {"Sculpt: radius value 7.5", 10.0f, true, 7.5f},
      {"Sculpt: radius inc 0.5", 10.0f, true, 10.5f},
      {"Sculpt: pressure value 0", 0.5f, false, 0.1f},
      {"Sculpt: pressure inc 1.0", 0.5f, false, 1.0f},
      {"Sculpt: pressure dec 0.25", 0.5f, false, 0.25f},
  };
  for (const auto& c : cases) {
    float* v = c.radius ? radius_ : pressure_;
    *v = c.before;
    (void)Line(c.line);
    EXPECT_FLOAT_EQ(*v, c.after) << c.line;
  }
}

// Stepping walks the ring 1, 2, 4, 8 and wraps at both ends. The bit 0x100 is dropped on the way,
// so 0x108 steps like 8 and gives 1, while 16 lies outside the ring and steps down into it at 8.
// An unknown value such as "x" changes nothing but still counts as handled.
TEST_F(Paint_Commands, ModeAndShapeLinesCycle) {
  const struct {
    std::uint16_t before;
    const char* value;
    std::uint16_t after;
  } modes[] = {{8, "inc", 1}, {1, "inc", 2}, {4, "inc", 8}, {0x108, "inc", 1}, {1, "dec", 8}, {8, "dec", 4},
               {16, "dec", 8}, {2, "p", 16},  {2, "+", 8},   {2, "-", 4},      {1, "fill", 2}, {2, "remove", 1},
               {4, "x", 4}};
  for (const auto& c : modes) {
    *edit_mode_ = c.before;
    char* args[] = {const_cast<char*>("mode"), const_cast<char*>(c.value)};
    EXPECT_EQ(mode_->Script_Parse(2, args), 1);
    EXPECT_EQ(*edit_mode_, c.after) << c.before << " " << c.value;
  }
  const struct {
    std::uint8_t before;
    const char* value;
    std::uint8_t after;
  } shapes[] = {{3, "inc", 1}, {1, "dec", 3}, {1, "cylinder", 3}, {1, "Disk", 2}, {3, "sphere", 1}, {2, "x", 2}};
  for (const auto& c : shapes) {
    *shape_ = c.before;
    char* args[] = {const_cast<char*>("shape"), const_cast<char*>(c.value)};
    EXPECT_EQ(mode_->Script_Parse(2, args), 1);
    // The cast prints the shape as a number; a std::uint8_t would be streamed as a character.
    EXPECT_EQ(*shape_, c.after) << int(c.before) << " " << c.value;
  }
}

TEST_F(Paint_Commands, WrongCountsHelpAndUnknownWordsAreNotHandled) {
  *radius_ = 10.0f;
  char* two[] = {const_cast<char*>("radius"), const_cast<char*>("7")};
  EXPECT_EQ(mode_->Script_Parse(2, two), 0);
  EXPECT_FLOAT_EQ(*radius_, 10.0f);
  char* help[] = {const_cast<char*>("help")};
  // The sink may already hold messages, so the help lines are found relative to this count.
  const std::size_t before = sink_.messages().size();
  EXPECT_EQ(mode_->Script_Parse(1, help), 0);
  const auto all = sink_.messages();
  // This has to be fatal, because the lines below index into the messages.
  ASSERT_GE(all.size(), before + 10);
  EXPECT_EQ(all[before].text, "\xF1\x03------ Sculpt commands -------------");
  EXPECT_EQ(all[before + 1].text, "\x01Sculpt: radius value \x02\xF2val\xF0\x03 (val=in voxels)");
  EXPECT_EQ(all[before + 1].level, 6);
  char* other[] = {const_cast<char*>("colour"), const_cast<char*>("1")};
  EXPECT_EQ(mode_->Script_Parse(2, other), 0);
  char* gli[] = {const_cast<char*>("gli_factor"), const_cast<char*>("2.5")};
  EXPECT_EQ(mode_->Script_Parse(2, gli), 1);
  EXPECT_FLOAT_EQ(*Var<float>("$CUDA_EDIT_SPEED"), 2.5f);
}

}  // namespace
