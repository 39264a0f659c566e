// The class list panel drawn in a headless window over a fake 2D tree:
// names change colour with the selection a click writes, the buttons choose
// everything or nothing, and the vertical bar is fitted to a list taller
// than the box and follows the wheel.
#include <gtest/gtest.h>

#include "core/model/critical_region.h"
#include "panels/toolbox/tool_db_class.h"
#include "tests/core/model/tree_fixture.h"
#include "tests/widgets/tools_fixture.h"

namespace {

constexpr int Tool_Db_Panel_S = 4, Tool_Db_Panel_V = 16, Tool_Db_Panel_B = 20;
constexpr std::uint32_t Blue = Tools_Rgb(0, 0, 255);
constexpr std::uint32_t Black = Tools_Rgb(0, 0, 0);

class Drawn_Panel : public wtest::Widget_Test {
 protected:
  void SetUp() override {
    Widget_Test::SetUp();
    Access_Create();
    env.Set_Root(tree.root);
    env.Set_Current(env.Window(0));
    env.Window(0)->Class_A_Set(WINDOW_MODE_ALL);
    env.Add_Variable("$FRAME_CUR", &frame_cur_pt);
    Panel_Area(area);
    ASSERT_EQ(panel.Resize(area, Tool_Db_Panel_S, Tool_Db_Panel_V, Tool_Db_Panel_B), 1);
    panel.Update(DB_UPDATE_REBUILD);
    panel.Draw();
  }
  void TearDown() override {
    Access_Cleanup();
    Widget_Test::TearDown();
  }
  // Logical y of the middle of row r of the list.
  int Row_Y(int r) const { return panel.view.Top() - DB_ROW_HEIGHT * r - 15; }
  // Pixels of `colour` in row r's text, right of the leads and icons.
  int Text(int r, std::uint32_t colour) const {
    const int y = panel.view.Top() - DB_ROW_HEIGHT * r - 19;
    return Count(colour, panel.view.x + 60, panel.view.x + panel.view.w - 1, y - 6, y + 12);
  }
  bool Selected(Vorlan_2D* node) { return node->Flag_Get_Bit(FLAG_MODE_SELF, env.Window(0), FLAG_SELECTED) != 0; }

  coretest::Model_Env env;
  coretest::Tree tree{1, 2, 4};  // 1 + 1 + 2 × (1 + 4) = 12 rows
  Vorlan_2D* frame_cur[WINDOW_SLOTS] = {};
  Vorlan_2D** frame_cur_pt = frame_cur;
  Boxs area;
  Tool_DB_Class panel;
};

TEST_F(Drawn_Panel, AClickedRowIsDrawnChosenAndTheButtonsChooseAllOrNothing) {
  // Row 3 is the first frame of the first series: blue while not chosen.
  EXPECT_GT(Text(3, Blue), 10);
  EXPECT_EQ(Text(3, Black), 0);
  EXPECT_EQ(panel.Click(0x12, Width / 2, Row_Y(3), 0), 0);
  EXPECT_EQ(panel.Click(0x10, Width / 2, Row_Y(3), 0), 1);
  EXPECT_TRUE(Selected(tree.frames[0]));
  EXPECT_GT(Text(3, Black), 10);
  EXPECT_EQ(Text(4, Black), 0);

  // "Select All" sits at the bottom left, "Select None" right of it.
  Cursor_At(panel.button_all.X + 5, panel.button_all.Y + 5);
  EXPECT_EQ(panel.Click(0x12, panel.button_all.X + 5, panel.button_all.Y + 5, 0), 1);
  for (Vorlan_2D* f : tree.frames) EXPECT_TRUE(Selected(f));
  EXPECT_GT(Text(4, Black), 10);
  Cursor_At(panel.button_none.X + 5, panel.button_none.Y + 5);
  EXPECT_EQ(panel.Click(0x12, panel.button_none.X + 5, panel.button_none.Y + 5, 0), 1);
  for (Vorlan_2D* f : tree.frames) EXPECT_FALSE(Selected(f));
  EXPECT_EQ(Text(3, Black), 0);
}

TEST_F(Drawn_Panel, TheVerticalBarFitsTheListAndFollowsTheWheel) {
  // 12 rows of 18 do not fit the box: the bar is active, at the top.
  ASSERT_LT(panel.box_list.H, 13 * DB_ROW_HEIGHT);
  EXPECT_EQ(panel.slider_v.Flags & Tools_Disabled, 0u);
  EXPECT_EQ(panel.view.pos_v, 0);
  EXPECT_EQ(panel.Scroll(-2, Width / 2, Row_Y(1)), 1);
  EXPECT_EQ(panel.view.pos_v, 2 * DB_ROW_HEIGHT);
  // The list moved up two rows: row 3 is drawn where row 1 was, and row 0,
  // now above the box, is not drawn over the panel.
  EXPECT_GT(Text(3, Blue), 10);
  EXPECT_EQ(Text(0, Blue), 0);
  // Outside the panel the wheel is not used.
  EXPECT_EQ(panel.Scroll(1, Width + 50, Height + 50), 0);
  // Collapsing the study leaves two rows: the bar goes idle at 0.
  EXPECT_EQ(panel.Scroll(5, Width / 2, Row_Y(1)), 1);
  EXPECT_EQ(panel.Click(0x12, panel.view.x + Tool_Db_Panel_S + DB_LEVEL_WIDTH + 5, Row_Y(1), 0), 0);
  EXPECT_EQ(panel.list_pt[1].state & DB_STATE_EXPANDED, 0);
  EXPECT_NE(panel.slider_v.Flags & Tools_Disabled, 0u);
  EXPECT_EQ(panel.view.pos_v, 0);
}

}  // namespace
