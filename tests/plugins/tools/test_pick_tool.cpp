// The frame selection tool as the host starts it: its name, group, panel
// kind and height, and the update words it listens to; the panel answers
// open only between Ctrl_Open and Ctrl_Close.
#include <gtest/gtest.h>

#include <cstring>

#include "panels/toolbox/db_list.h"
#include "tests/plugins/tools/tool_2d_world.h"

namespace {

class Pick_Tool : public tool_test::Tool_2D_World {
 protected:
  void SetUp() override {
    Tool_2D_World::SetUp();
    Start_Tools({"tool_pick"});
    tool_ = Find("Frame Selection");
    ASSERT_NE(tool_, nullptr);
  }
  Module_Functions* tool_ = nullptr;
};

TEST_F(Pick_Tool, RegistersInTheZeroDGroupWithATenRowPanel) {
  EXPECT_STREQ(tool_->Sort(), "0D Selection");
  int kind = 0;
  const int height = tool_->Ctrl_Register(&kind);
  EXPECT_EQ(kind, 0x570);
  // Ten rows of the list, its buttons and bars, and the title.
  EXPECT_GT(height, 10 * DB_ROW_HEIGHT);
  EXPECT_EQ(tool_->Update_Register(), 0x1000000000100700ull);
  EXPECT_EQ(tool_->Ctrl_Query(), 0);
  // Update words while the panel is closed are ignored (nothing is built).
  EXPECT_EQ(tool_->Update_A(0x402), 1);
  EXPECT_EQ(tool_->Ctrl_Open(0), 1);
  EXPECT_EQ(tool_->Ctrl_Query(), 1);
  EXPECT_EQ(tool_->Ctrl_Close(), 1);
  EXPECT_EQ(tool_->Ctrl_Query(), 0);
}

}  // namespace
