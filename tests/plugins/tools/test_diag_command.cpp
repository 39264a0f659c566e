// The debug views tool as the host starts it: its names, the callback kinds
// it claims, the "Debug:" help, wrong argument counts (handled, but
// flagged), words it does not know, and its Alt key bindings.
#include <gtest/gtest.h>

#include "tests/plugins/tools/tool_2d_world.h"

namespace {

// Each test gets a fresh world in which only tool_diag is started. Tests reach the tool directly
// through diag_, or by command lines sent with Line(), whose reports are read back from sink_.
class Diag_Command : public tool_test::Tool_2D_World {
 protected:
  void SetUp() override {
    Tool_2D_World::SetUp();
    Start_Tools({"tool_diag"});
    diag_ = Find("Debug");
    ASSERT_NE(diag_, nullptr);
  }
  Module_Functions* diag_ = nullptr;
};

TEST_F(Diag_Command, Registration) {
  EXPECT_STREQ(diag_->Version(), "1.0 Rev-3d  (Jan 24 2018)");
  EXPECT_STREQ(diag_->Script_Register(), "Debug");
  EXPECT_EQ(diag_->Sort, nullptr);
  // These entries stay null, so a caller has to test them before calling.
  EXPECT_EQ(diag_->Ctrl_Register, nullptr);
  EXPECT_EQ(diag_->Script_Save, nullptr);
  // Only entries 5 and 6 are non-zero, and the expected 0x60 is exactly bits 5 and 6 (0x20 +
  // 0x40).
  std::uint16_t counters[8] = {0, 0, 0, 0, 0, 3, 4, 0};
  EXPECT_EQ(diag_->Callback_Get_ID(counters), 0x60);
}

TEST_F(Diag_Command, HelpAndUnknownWordsAreNotHandled) {
  char help[] = "help", q[] = "?", other[] = "contour";
  for (char* word : {help, q, other}) {
    char* args[] = {word};
    EXPECT_EQ(diag_->Script_Parse(1, args), 0) << word;
  }
  // With no words the array is null, so the count must be checked before args[0] is read.
  EXPECT_EQ(diag_->Script_Parse(0, nullptr), 0);
  EXPECT_TRUE(Said(6, "------ Debug -------------"));
  EXPECT_TRUE(Said(6, " Merge) (1|2|3|4) (on|off|toggle)"));
}

TEST_F(Diag_Command, WrongArgumentCountsAreHandledAndFlagged) {
  const char* const lines[] = {"Debug: filter", "Debug: filter on off", "Debug: gradient amp", "Debug: WS",
                               "Debug: merge 1", "Debug: merge 1 on on"};
  for (const char* line : lines) {
    // Without this, the warning left by the previous line would satisfy the check for this one.
    sink_.clear();
    EXPECT_EQ(Line(line), 1) << line;
    EXPECT_TRUE(Said(Level_Warning, "line not run (wrong number of arguments)")) << line;
  }
}

TEST_F(Diag_Command, LinesWithoutFramesAreHandled) {
  // Gradient q and merge 7 have the right number of words but name no listed choice, and still
  // count as handled.
  for (const char* line : {"Debug: filter toggle", "Debug: gradient x on", "Debug: gradient q on", "Debug: WS off",
                           "Debug: merge 4 toggle", "Debug: merge 7 on", "Debug: Database"})
    EXPECT_EQ(Line(line), 1) << line;
}

TEST_F(Diag_Command, InitBindsTheAltKeys) {
  ASSERT_EQ(Line("key: list"), 1);
  const char* const bound[][2] = {{"ALT_D", "debug: Database"},         {"ALT_1", "debug: filter toggle"},
                                  {"ALT_2", "debug: gradient amp toggle"}, {"ALT_5", "debug: gradient z toggle"},
                                  {"ALT_6", "debug: WS toggle"},          {"ALT_0", "debug: merge 4 toggle"}};
  for (const auto& b : bound) {
    bool found = false;
    // Key and command must occur in the same report, so a key bound to another command fails.
    for (const auto& m : sink_.messages())
      found = found || (m.level == Level_Report && m.text.find(b[0]) != std::string::npos &&
                        m.text.find(b[1]) != std::string::npos);
    EXPECT_TRUE(found) << b[0];
  }
}

}  // namespace
