// Boxes and labels on a headless window, driven by scripted mouse input.
#include <cstdlib>

#include "tests/widgets/tools_fixture.h"
#include "widgets/boxes.h"

namespace {

using wtest::Handler;
using wtest::Widget_Test;

constexpr std::uint32_t Marker = 0x00010203u;

class Box_Test : public Widget_Test {
 protected:
  void SetUp() override {
    Widget_Test::SetUp();
    box.X = 20;
    box.Y = 30;
    box.W = 60;
    box.H = 40;
    Handler() = [this](int event) { last_hit = box.Select(event); };
  }
  // A pixel of the inside, well away from the caption and the frame.
  std::uint32_t Inside() const { return Pixel(50, 36); }
  void Mark() {
    Z_Bracket bracket(win);
    Z_Fill_Color(50, 35, 51, 36, Marker);
  }
  Boxs box;
  int last_hit = -1;
};

std::uint32_t Shade_At(const Boxs& box, const std::uint32_t* bits, int x, int y) {
  // Bitmap pixel for logical (x, y): rows top first.
  const int row = box.Y + box.H - y;
  const int col = x - box.X;
  const std::uint32_t p = bits[row * box.W + col];
  return Tools_Rgb((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

TEST_F(Box_Test, BlackBoxIsGreyAndItsInsideFollowsTheCursorOnce) {
  box.Init(win);
  EXPECT_EQ(box.Color == Colors(170, 170, 170), 1);
  ASSERT_NE(box.Graph_Normal_Use, nullptr);
  ASSERT_NE(box.Graph_Select_Use, nullptr);
  const std::uint32_t normal = Shade_At(box, box.Graph_Normal_Use, 50, 36);
  const std::uint32_t hover = Shade_At(box, box.Graph_Select_Use, 50, 36);
  ASSERT_NE(normal, hover);

  Cursor_At(5, 5);
  box.Draw();
  EXPECT_EQ(box.Hover, 2);
  EXPECT_EQ(Inside(), normal);
  EXPECT_EQ(Pixel(20, 50), 0u);  // black outline

  Move(40, 50);  // enters: the hover look, once
  EXPECT_EQ(last_hit, 1);
  EXPECT_EQ(box.Hover, 1);
  EXPECT_EQ(Inside(), hover);
  Mark();
  Move(45, 52);  // stays inside: nothing repainted
  EXPECT_EQ(last_hit, 1);
  EXPECT_EQ(Inside(), Marker);
  Move(150, 100);  // leaves: the normal look, once
  EXPECT_EQ(last_hit, 0);
  EXPECT_EQ(box.Hover, 2);
  EXPECT_EQ(Inside(), normal);
  Mark();
  Move(160, 100);
  EXPECT_EQ(Inside(), Marker);
}

TEST_F(Box_Test, HitTestNeitherPaintsNorChangesTheHoverWord) {
  box.Init(win);
  Cursor_At(5, 5);
  box.Draw();
  Mark();
  Cursor_At(40, 50);
  EXPECT_EQ(box.Select(Mouse_Hit_Test), 1);
  EXPECT_EQ(box.Hover, 2);
  EXPECT_EQ(Inside(), Marker);
  // The hit rectangle reaches X+W and Y+H, not beyond.
  Cursor_At(80, 70);
  EXPECT_EQ(box.Select(Mouse_Hit_Test), 1);
  Cursor_At(81, 70);
  EXPECT_EQ(box.Select(Mouse_Hit_Test), 0);
  Cursor_At(80, 71);
  EXPECT_EQ(box.Select(Mouse_Hit_Test | Mouse_Left), 0);
  EXPECT_EQ(box.Read(), 0);
}

TEST_F(Box_Test, DeselectRestoresTheNormalLookAndTheNextEntryRepaints) {
  box.Init(win);
  Cursor_At(5, 5);
  box.Draw();
  const std::uint32_t normal = Inside();
  Move(40, 50);
  const std::uint32_t hover = Inside();
  box.Deselect();
  EXPECT_EQ(box.Hover, 0);
  EXPECT_EQ(Inside(), normal);
  Move(41, 50);
  EXPECT_EQ(Inside(), hover);
}

TEST_F(Box_Test, TransparentBoxIsFramedButNeverFilled) {
  box.Flags = Tools_Transparent;
  box.Init(win);
  EXPECT_EQ(box.Graph_Normal_Use, nullptr);
  Cursor_At(40, 50);
  box.Draw();
  EXPECT_EQ(box.Hover, 0);  // Draw did not call Select
  EXPECT_EQ(Pixel(20, 50), 0u);
  EXPECT_EQ(Inside(), 0x00FF00FFu);
  Move(41, 50);
  EXPECT_EQ(last_hit, 1);
  EXPECT_EQ(Inside(), 0x00FF00FFu);
}

TEST_F(Box_Test, FramelessBoxDrawsOutlineAndCaptionAndReportsHitsWithoutPainting) {
  box.Flags = Tools_No_Frame | Tools_Outline;
  box.Name = "Grey";
  box.Init(win);
  Cursor_At(5, 5);
  box.Draw();
  EXPECT_EQ(Pixel(21, 50), Tools_Color_Caption_Blue);
  EXPECT_EQ(Pixel(20, 50), 0x00FF00FFu);  // no bevel outline
  EXPECT_GT(Count(Tools_Color_Caption_Blue, 22, 78, 32, 68), 0);  // blue caption
  Move(40, 50);
  EXPECT_EQ(last_hit, 1);
  EXPECT_EQ(Inside(), 0x00FF00FFu);
}

TEST_F(Box_Test, DisabledBoxNeverHitsAndShowsTheNormalLook) {
  box.Flags = Tools_Disabled;
  box.Init(win);
  Cursor_At(5, 5);
  box.Draw();
  const std::uint32_t normal = Inside();
  Move(40, 50);
  EXPECT_EQ(last_hit, 0);
  EXPECT_EQ(Inside(), normal);
}

TEST_F(Box_Test, RaisedAndDoubleFramesUseTheBevelRules) {
  box.Flags = Tools_Raised | Tools_Double_Frame;
  box.Color = Colors(100, 100, 100);
  box.Init(win);
  Cursor_At(5, 5);
  box.Draw();
  // Outer raised ring 1: top-left raised by 80, bottom-right lowered by 80.
  EXPECT_EQ(Pixel(21, 50), Tools_Rgb(180, 180, 180));
  EXPECT_EQ(Pixel(50, 31), Tools_Rgb(20, 20, 20));
  // The inner frame: black outline at X+1+5 and its first raised ring.
  EXPECT_EQ(Pixel(26, 50), 0u);
  EXPECT_EQ(Pixel(27, 50), Tools_Rgb(180, 180, 180));
}

TEST_F(Box_Test, FontIsRemadeOnlyWhenItsSizeChanges) {
  box.Font_Size = 10;
  box.Init(win);
  const Canvas_Font* first = box.Font;
  ASSERT_NE(first, nullptr);
  box.Init(nullptr);
  EXPECT_EQ(box.Font, first);
  box.Font_Size = 14;
  box.Init(nullptr);
  EXPECT_NE(box.Font, nullptr);
  EXPECT_EQ(box.Font_Size_Made, 14);
}

TEST_F(Box_Test, InitWithoutAnyWindowWarnsAndPreparesNothing) {
  Boxs orphan;
  orphan.W = 10;
  orphan.H = 10;
  orphan.Init(nullptr);
  EXPECT_EQ(orphan.State & 1, 1);
  EXPECT_EQ(orphan.Region_Own, nullptr);
  // Nothing drawn, no hit for an empty widget.
  Boxs empty;
  empty.Init(win);
  EXPECT_EQ(empty.Select(Mouse_Press), 0);
}

TEST_F(Widget_Test, LabelIsWhiteByDefaultAndShowsAnAmpersand) {
  Labels label;
  label.X = 20;
  label.Y = 30;
  label.W = 80;
  label.H = 30;
  label.Init(win);
  EXPECT_EQ(label.Color == Colors(255, 255, 255), 1);
  label.Draw();
  EXPECT_EQ(Count(Tools_Color_White, 20, 100, 30, 60), 0);  // no text, nothing drawn
  label.Name = "&";
  label.Draw();
  EXPECT_GT(Count(Tools_Color_White, 20, 100, 30, 60), 0);
  // Left and top: the ink starts at the widget's corner.
  Paint_All(0x00FF00FFu);
  label.Name = "H";
  label.Flags = Tools_Text_Left | Tools_Text_Top;
  label.Set_Color(static_cast<unsigned char>(0), 0, 200);
  label.Draw();
  int first_column = -1;
  for (int x = 20; x < 100 && first_column < 0; ++x) {
    if (Count(Tools_Rgb(0, 0, 200), x, x, 30, 60) > 0) first_column = x;
  }
  EXPECT_GE(first_column, 20);
  EXPECT_LE(first_column, 22);
}

}  // namespace
