// The TAG and marker panels over fake label tables in a headless window:
// grid positions (TAG 0 top left), the scroll bar of a long grid, buttons
// hidden and shown by the selection, an update whose $TAG_LOCK is missing
// that still follows the current label and a new count, label editing (all
// 50 characters stored, 39 shown; label 0 never edited; Escape keeps the
// old text), and the markers' colours and lights.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "panels/toolbox/tool_tag.h"
#include "tests/core/model/tree_fixture.h"
#include "tests/widgets/tools_fixture.h"

namespace {

constexpr Grid_Metrics Metrics{4, 12, 2, 16};  // space, cursor, border, small button
constexpr int Row = 2 + 16;

class Label_Panels : public wtest::Widget_Test {
 protected:
  void SetUp() override {
    Widget_Test::SetUp();
    for (int i = 0; i < 256; ++i) {
      red_[i] = std::uint16_t((i * 7 % 256) << 8);
      select_[i] = 1;
      enable_[i] = 1;
    }
    red_pt_ = red_;
    grn_pt_ = grn_;
    blu_pt_ = blu_;
    select_pt_ = select_;
    enable_pt_ = enable_;
    labels_[3] = strdup("three");
    labels_pt_ = labels_;
    env.Add_Variable("$TAG_NB", &nb_);
    env.Add_Variable("$TAG_CUR", &cur_);
    env.Add_Variable("$TAG_RED", &red_pt_);
    env.Add_Variable("$TAG_GRN", &grn_pt_);
    env.Add_Variable("$TAG_BLU", &blu_pt_);
    env.Add_Variable("$TAG_SELECT", &select_pt_);
    env.Add_Variable("$TAG_ENABLE", &enable_pt_);
    env.Add_Variable("$TAG_LABEL", &labels_pt_);
    Panel_Area(area);
  }
  void TearDown() override {
    for (char*& l : labels_) std::free(l);
    Widget_Test::TearDown();
  }
  void Press_Right(const Buttons& b) {
    Cursor_At(b.X + b.W / 2, b.Y + b.H / 2);
    (void)tag.Click(Mouse_Press | Mouse_Right);
  }

  coretest::Model_Env env;
  std::uint16_t nb_ = 16, cur_ = 0;
  std::uint16_t red_[256] = {}, grn_[256] = {}, blu_[256] = {};
  std::uint8_t select_[256] = {}, enable_[256] = {};
  char* labels_[256] = {};
  std::uint16_t *red_pt_ = nullptr, *grn_pt_ = nullptr, *blu_pt_ = nullptr;
  std::uint8_t *select_pt_ = nullptr, *enable_pt_ = nullptr;
  char** labels_pt_ = nullptr;
  Boxs area;
  Tool_Tag tag;
};

TEST_F(Label_Panels, TagsFillTheGridFourToARowFromTheTopLeft) {
  ASSERT_EQ(tag.Resize(area, Metrics), 1);
  ASSERT_EQ(tag.Laid_Out(), 16);
  EXPECT_NE(tag.scroll.Flags & Tools_Disabled, 0u);  // four rows fit: no bar
  const int column = tag.list.W / 4;
  const struct {
    int tag, x, y;
  } cases[] = {
      {0, 0, 3}, {3, 3, 3}, {4, 0, 2}, {15, 3, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tag.buttons[c.tag].X, tag.list.X + column * c.x) << c.tag;
    EXPECT_EQ(tag.buttons[c.tag].Y, tag.list.Y + Row * c.y) << c.tag;
  }
  EXPECT_STREQ(tag.buttons[3].Name, "three");
  EXPECT_STREQ(tag.buttons[5].Name, "5");
  EXPECT_EQ(tag.buttons[0].Color.get(), Colors(170, 170, 170).get());  // TAG 0 grey
  EXPECT_EQ(tag.buttons[2].Color.get(), Colors(14, 0, 0).get());
  EXPECT_EQ(tag.Height(4, 2, 16), 2 * 2 + 18 * 4 + 5);
}

TEST_F(Label_Panels, ALongGridScrollsAndStartsWithTheFirstRowOnTop) {
  nb_ = 256;
  ASSERT_EQ(tag.Resize(area, Metrics), 1);
  EXPECT_EQ(tag.scroll.Flags & Tools_Disabled, 0u);
  EXPECT_EQ(int(tag.scroll.Value), Row * 64 - tag.scroll.H);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(tag.Visible(i)) << i;
  EXPECT_FALSE(tag.Visible(255));
  EXPECT_GT(tag.list.X, tag.scroll.X);  // the list moves right of the bar
  // A few wheel steps down bring later rows in.
  EXPECT_EQ(tag.Scroll(-3), 1);
  EXPECT_FALSE(tag.Visible(0));
}

TEST_F(Label_Panels, SelectionHidesButtonsAndAMissingLockTableEndsNothing) {
  ASSERT_EQ(tag.Resize(area, Metrics), 1);
  tag.Draw();
  select_[5] = 0;
  tag.Update(std::uint64_t(1) << 46);
  EXPECT_EQ(tag.buttons[5].Flags & 0x23u, 0x23u);
  select_[5] = 1;
  tag.Update(std::uint64_t(1) << 46);
  EXPECT_EQ(tag.buttons[5].Flags & 0x23u, 0u);

  // What a change of $TAG_NB raises, with no $TAG_LOCK registered: the
  // current label and the new count still follow.
  cur_ = 6;
  nb_ = 20;
  const std::uint64_t word = (1ull << 22) | (1ull << 38) | (1ull << 44) | (1ull << 45) | (1ull << 46) | (1ull << 47);
  tag.Update(word);
  EXPECT_EQ(tag.Read(), 6);
  EXPECT_EQ(tag.buttons[6].Value, 1);
  EXPECT_EQ(tag.Laid_Out(), 20);
}

TEST_F(Label_Panels, ALabelIsEditedOnARightPressAndKeptWholeButShownCut) {
  ASSERT_EQ(tag.Resize(area, Metrics), 1);
  tag.Draw();
  // Label 0 is never edited; a plain click on it reports it.
  Press_Right(tag.buttons[0]);
  EXPECT_EQ(tag.edited, -1);
  Cursor_At(tag.buttons[0].X + 5, tag.buttons[0].Y + 5);
  EXPECT_EQ(tag.Click(Mouse_Press | Mouse_Left), 0);

  // Escape keeps the old text.
  Press_Right(tag.buttons[3]);
  ASSERT_EQ(tag.edited, 3);
  EXPECT_EQ(tag.Keyboard('x'), 1);
  EXPECT_EQ(tag.Keyboard(27), 1);
  EXPECT_STREQ(labels_[3], "three");
  EXPECT_EQ(tag.edited, -1);

  // Fifty characters stored, thirty-nine shown.
  const std::string typed(50, 'q');
  Press_Right(tag.buttons[7]);
  ASSERT_EQ(tag.edited, 7);
  for (char c : typed) EXPECT_EQ(tag.Keyboard(c), 1);
  EXPECT_EQ(tag.Keyboard(13), 1);
  ASSERT_NE(labels_[7], nullptr);
  EXPECT_EQ(std::string(labels_[7]), typed);
  EXPECT_EQ(std::string(tag.buttons[7].Name), typed.substr(0, 39));
  EXPECT_EQ(tag.Keyboard('z'), 0);  // the editor is idle again
}

TEST_F(Label_Panels, MarkersTakeTheirPackedColoursAndEnableBytes) {
  std::uint16_t nb = 64, cur = 2;
  std::uint32_t colour[64] = {};
  std::uint8_t enable[64] = {};
  colour[0] = 0x0000FF;  // red
  colour[1] = 0x00FF00;
  enable[1] = 2;
  std::uint32_t* colour_pt = colour;
  std::uint8_t* enable_pt = enable;
  env.Add_Variable("$MARKER_NB", &nb);
  env.Add_Variable("$MARKER_CUR", &cur);
  env.Add_Variable("$MARKER_COLOR", &colour_pt);
  env.Add_Variable("$MARKER_ENABLE", &enable_pt);
  env.Add_Variable("$MARKER_LABEL", &labels_pt_);
  Tool_Marker marker;
  area.Flags = 0x100000;  // buttons with lights
  ASSERT_EQ(marker.Resize(area, Metrics), 1);
  EXPECT_EQ(marker.Laid_Out(), 64);
  EXPECT_EQ(marker.scroll.Flags & Tools_Disabled, 0u);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(marker.Visible(i)) << i;
  EXPECT_EQ(marker.buttons[0].Color.get(), Colors(255, 0, 0).get());
  EXPECT_EQ(marker.buttons[1].Color.get(), Colors(0, 255, 0).get());
  EXPECT_EQ(marker.buttons[1].Light, 1);  // a layout lights it
  EXPECT_EQ(marker.buttons[2].Value, 1);  // the current marker
  marker.Update(1ull << 45);
  EXPECT_EQ(marker.buttons[1].Light, 2);  // an update shows the byte itself
  cur = 4;
  marker.Update(1ull << 22);
  EXPECT_EQ(marker.Read(), 4);
  EXPECT_EQ(marker.buttons[2].Value, 0);
}

}  // namespace
