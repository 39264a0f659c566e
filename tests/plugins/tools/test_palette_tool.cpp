// The 2D colour scheme tool started with the colour and selection modules
// whose variables it works on: its registration, its panel height, and the
// grey window brought inside a new selection's range.
#include <gtest/gtest.h>

#include "tests/plugins/tools/tool_2d_world.h"

namespace {

class Palette_Tool : public tool_test::Tool_2D_World {
 protected:
  void SetUp() override {
    Tool_2D_World::SetUp();
    Add(Category_System, "system_palette");
    Add(Category_System, "system_chooser");
    Start_Tools({"tool_palette2d"});
    tool_ = Find("2D Color Scheme");
    ASSERT_NE(tool_, nullptr);
  }
  Module_Functions* tool_ = nullptr;
};

TEST_F(Palette_Tool, Registration) {
  EXPECT_STREQ(tool_->Version(), "1.0 Rev-3d  (Jan 24 2018)");
  EXPECT_EQ(tool_->Update_Register(), 0x1000003001100100ull);
  EXPECT_EQ(tool_->Script_Register, nullptr);
  EXPECT_EQ(tool_->Variable_Register, nullptr);
  int kind = 0;
  EXPECT_GT(tool_->Ctrl_Register(&kind), 0);
  EXPECT_EQ(kind, 0x550);
  EXPECT_EQ(tool_->Ctrl_Query(), 0);
}

TEST_F(Palette_Tool, SelectionChangeKeepsTheWindowInsideItsRange) {
  float* black = Var<float>("$COLOR_VAL_MIN");
  float* white = Var<float>("$COLOR_VAL_MAX");
  float* lo = Var<float>("$SELECT_GLI_MIN");
  float* hi = Var<float>("$SELECT_GLI_MAX");
  ASSERT_TRUE(black && white && lo && hi);
  *lo = -1024.0f;
  *hi = 3071.0f;
  *black = -2000.0f;
  *white = 40.0f;
  EXPECT_EQ(tool_->Update_A(0x202), 1);
  EXPECT_FLOAT_EQ(*black, -1024.0f);
  EXPECT_FLOAT_EQ(*white, 40.0f);
  *white = 5000.0f;
  EXPECT_EQ(tool_->Update_A(0x202), 1);
  EXPECT_FLOAT_EQ(*white, 3071.0f);
}

}  // namespace
