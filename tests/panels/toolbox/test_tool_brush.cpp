// The brush panel over a fake paint brush module in a headless window: the
// masks of brushes of sizes 0, 1, 3 and 5, discs painted in the current
// label's colour (grey for label 0) with a black outline, a click picking a
// brush, updates following sizes and labels, and a brush count above the
// panel's buttons or of zero that neither overflows nor divides by zero.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "panels/toolbox/tool_brush.h"
#include "tests/core/model/tree_fixture.h"
#include "tests/testkit/capture_sink.h"
#include "tests/widgets/tools_fixture.h"

namespace {

constexpr int R = 6;  // $BRUSH_RADIUS
constexpr int Masks = 12;
constexpr std::uint32_t Grey = Tools_Rgb(170, 170, 170);

class Brush_Panel : public wtest::Widget_Test {
 protected:
  void SetUp() override {
    Widget_Test::SetUp();
    for (int i = 0; i < Masks; ++i) {
      rows_[i].resize(2 * R + 1);
      for (int r = 0; r <= 2 * R; ++r) rows_[i][std::size_t(r)] = &bytes_[i][r][0];
      masks_[i] = rows_[i].data();
    }
    masks_pt_ = masks_;
    size_pt_ = sizes_;
    red_pt_ = red_;
    grn_pt_ = grn_;
    blu_pt_ = blu_;
    red_[2] = 0xFF00;  // label 2: pure red
    env.Add_Variable("$BRUSH_NB", &nb_);
    env.Add_Variable("$BRUSH_MAX", &max_);
    env.Add_Variable("$BRUSH_CUR", &cur_);
    env.Add_Variable("$BRUSH_RADIUS", &radius_);
    env.Add_Variable("$BRUSH_SIZE", &size_pt_);
    env.Add_Variable("$BRUSH_PT", &masks_pt_);
    env.Add_Variable("$TAG_CUR", &tag_);
    env.Add_Variable("$TAG_NB", &tag_nb_);
    env.Add_Variable("$TAG_RED", &red_pt_);
    env.Add_Variable("$TAG_GRN", &grn_pt_);
    env.Add_Variable("$TAG_BLU", &blu_pt_);
    Panel_Area(area, 60);
  }

  int Set_Cells(int mask) const {
    int n = 0;
    for (const auto& row : bytes_[mask])
      for (std::uint8_t b : row) n += b;
    return n;
  }
  // Pixels of `colour` on the face of button i as drawn.
  int On_Button(int i, std::uint32_t colour) const {
    const Buttons& b = panel.button_brush[i];
    return Count(colour, b.X + 3, b.X + b.W - 4, b.Y + 3, b.Y + b.H - 4);
  }

  coretest::Model_Env env;
  std::uint16_t nb_ = 4, max_ = Masks, cur_ = 0, radius_ = R, tag_ = 0, tag_nb_ = 10;
  std::uint16_t sizes_[Masks] = {0, 1, 3, 5, 2, 2, 2, 2, 2, 2, 2, 2};
  std::uint16_t* size_pt_ = nullptr;
  std::uint8_t bytes_[Masks][2 * R + 1][2 * R + 1] = {};
  std::vector<std::uint8_t*> rows_[Masks];
  std::uint8_t** masks_[Masks] = {};
  std::uint8_t*** masks_pt_ = nullptr;
  std::uint16_t red_[10] = {}, grn_[10] = {}, blu_[10] = {};
  std::uint16_t *red_pt_ = nullptr, *grn_pt_ = nullptr, *blu_pt_ = nullptr;
  Boxs area;
  Tool_Brush panel;
};

TEST_F(Brush_Panel, MasksAreDiscsOfEachBrushSize) {
  bytes_[0][0][0] = 1;  // left over from an earlier size: cleared
  ASSERT_EQ(panel.Resize(area, 4), 1);
  // Sizes 0 and 1: the centre alone; 3: the 25 points with j² + k² < 9;
  // 5: the 69 with j² + k² < 25.
  EXPECT_EQ(Set_Cells(0), 1);
  EXPECT_EQ(bytes_[0][R][R], 1);
  EXPECT_EQ(Set_Cells(1), 1);
  EXPECT_EQ(Set_Cells(2), 25);
  EXPECT_EQ(bytes_[2][R + 2][R + 2], 1);
  EXPECT_EQ(bytes_[2][R + 3][R], 0);
  EXPECT_EQ(Set_Cells(3), 69);
  EXPECT_EQ(bytes_[3][R + 4][R + 2], 1);
  EXPECT_EQ(bytes_[3][R + 4][R + 3], 0);
  EXPECT_EQ(Set_Cells(4), 0);  // not one of the brushes shown
  EXPECT_EQ(panel.brush_nb, 4);
}

TEST_F(Brush_Panel, DiscsTakeTheLabelColourWithABlackOutlineAndAClickPicksABrush) {
  ASSERT_EQ(panel.Resize(area, 4), 1);
  panel.Draw();
  // Label 0: grey discs, the largest with the most pixels, outlined.
  const int grey = On_Button(3, Grey);
  EXPECT_GT(grey, On_Button(2, Grey));
  EXPECT_GT(On_Button(3, Tools_Rgb(0, 0, 0)), 10);
  // Label 2 made current: red discs.
  tag_ = 2;
  panel.Update(0x400000);
  EXPECT_EQ(panel.tag_cur, 2u);
  EXPECT_GT(On_Button(3, Tools_Rgb(255, 0, 0)), 20);
  EXPECT_LT(On_Button(3, Grey), grey / 10);

  // A press on the third button picks brush 2; without a button, nothing.
  const Buttons& third = panel.button_brush[2];
  Cursor_At(third.X + third.W / 2, third.Y + third.H / 2);
  EXPECT_EQ(panel.Click(0), 0);
  EXPECT_EQ(panel.Click(0x12), 1);
  EXPECT_EQ(panel.Read(), 2);
  EXPECT_EQ(panel.button_brush[2].Value, 1);
  EXPECT_EQ(panel.button_brush[0].Value, 0);
  // The module's own current brush moves the pressed state back.
  cur_ = 1;
  panel.Update(0x800000);
  EXPECT_EQ(panel.Read(), 1);
  EXPECT_EQ(panel.button_brush[2].Value, 0);
}

TEST_F(Brush_Panel, ANewSizeRebuildsEveryMask) {
  ASSERT_EQ(panel.Resize(area, 4), 1);
  sizes_[2] = 4;
  panel.Update(0x800000);
  EXPECT_EQ(panel.brush_size[2], 4);
  EXPECT_EQ(Set_Cells(2), 45);  // j² + k² < 16
  // Only the current brush changed: no rebuild.
  bytes_[3][0][0] = 7;
  cur_ = 3;
  panel.Update(0x800000);
  EXPECT_EQ(bytes_[3][0][0], 7);
}

TEST_F(Brush_Panel, BrushCountsBeyondTheButtonsOrOfZeroAreBounded) {
  const struct {
    std::uint16_t nb, max;
    int shown;
  } cases[] = {{12, Masks, 8}, {9, 5, 5}, {0, Masks, 0}};
  for (const auto& c : cases) {
    nb_ = c.nb;
    max_ = c.max;
    Tool_Brush fresh;
    ASSERT_EQ(fresh.Resize(area, 4), 1);
    fresh.Draw();
    EXPECT_EQ(fresh.brush_nb, c.shown) << c.nb;
    for (int i = c.shown; i < Masks; ++i) EXPECT_EQ(Set_Cells(i), 0) << c.nb << " mask " << i;
    for (int i = 0; i < Masks; ++i)
      for (auto& row : bytes_[i])
        for (auto& b : row) b = 0;
  }
}

}  // namespace
