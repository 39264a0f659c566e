// The 3D background tool's panel in a headless tool window: a press on a
// corner's button selects that corner (its button pressed, the others
// released) and gives the colour editor its colour; the wheel over the
// editor changes the selected corner only. The corner pictures come from
// the icon folder the icon tool fills.
#include <gtest/gtest.h>

#include <cstdint>

#include "tests/plugins/panel_harness.h"
#include "tests/plugins/tools/tool_2d_world.h"
#include "widgets/tools.h"

namespace {

constexpr int Width = 350;
using plugin_test::Press_Left;

class Scene_Panels : public tool_test::Tool_2D_World {
 protected:
  void SetUp() override {
    Tool_2D_World::SetUp();
    plugin_test::Headless_Main({"PANEL TEST MAIN", "TOOL"});
    if (HasFatalFailure()) return;
    Add(Category_System, "system_ui");
    Start_Tools({"tool_backdrop"});
    tool_ = Find("3D Background");
    ASSERT_NE(tool_, nullptr);
    panel_ = plugin_test::Open_Panel(tool_, "TOOL", Width, 400, &height_);
    ASSERT_NE(panel_, nullptr);
    s_ = int(*Var<std::uint16_t>("$INTERFACE_SPACE_DIM"));
  }
  void TearDown() override {
    if (tool_ != nullptr) (void)tool_->Ctrl_Close();
    Tool_2D_World::TearDown();
    plugin_test::Headless_End();
  }
  void Cursor(int x, int y) { plugin_test::Panel_Cursor(panel_, height_, x, y); }
  std::uint32_t Corner(int i) { return (*Var<std::uint32_t*>("$BACKGROUND_CORNER"))[i]; }

  Module_Functions* tool_ = nullptr;
  Win_Handle panel_ = nullptr;
  int height_ = 0;
  int s_ = 0;
};

TEST_F(Scene_Panels, CornerButtonsSelectAndTheWheelColoursThatCorner) {
  const int val = int(*Var<std::uint16_t>("$INTERFACE_VAL_DIM_SML"));
  const int border = int(*Var<std::uint16_t>("$INTERFACE_BORDER_DIM"));
  const int row_x = 1 + s_, row_w = Width - 2 - 2 * s_;
  const int editor_y = 1 + s_;  // over the title box's bottom edge
  const int editor_h = 2 * border + 8 + 3 * val;
  const int buttons_y = editor_y + editor_h + s_;
  const int w = (row_w - 6) / 4;
  // Corner 3 (bottom right): its button, then the wheel over the start of
  // the editor's bottom slider (blue).
  const int x3 = row_x + 3 * (w + 2) + w / 2;
  Cursor(x3, buttons_y + 3);
  EXPECT_EQ(tool_->Ctrl_Click(panel_, Press_Left, x3, buttons_y + 3), 1);
  EXPECT_EQ(tool_->Ctrl_Click(panel_, 0, x3, buttons_y + 3), 1);
  const std::uint32_t before[4] = {Corner(0), Corner(1), Corner(2), Corner(3)};
  const int slider_x = row_x + 4, slider_y = editor_y + 2;
  Cursor(slider_x, slider_y);
  EXPECT_EQ(tool_->Ctrl_Scroll(panel_, 5, slider_x, slider_y), 1);
  EXPECT_NE(Corner(3), before[3]);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Corner(i), before[i]) << i;
  EXPECT_EQ(tool_->Script_Save(nullptr), 1);
  // The help anchors of a button and of the editor.
  Cursor(x3, buttons_y + 3);
  EXPECT_EQ(tool_->Ctrl_Help(panel_, 0, x3, buttons_y + 3), 1);
}

}  // namespace
