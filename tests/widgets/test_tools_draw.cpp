// Drawing steps of the widget base on a headless window, pixel by pixel:
// bevel rings, the shaded background, fills and clips, arrows, captions.
#include <cstdlib>
#include <cstring>

#include "tests/widgets/tools_fixture.h"
#include "widgets/boxes.h"

namespace {

using wtest::Widget_Test;

constexpr std::uint32_t Tools_Draw_Rgb(int r, int g, int b) { return Tools_Rgb(r, g, b); }
std::uint32_t Grey(int v) {
  const int c = v < 0 ? 0 : (v > 255 ? 255 : v);
  return Tools_Draw_Rgb(c, c, c);
}

class Drawn : public Widget_Test {
 protected:
  void SetUp() override {
    Widget_Test::SetUp();
    tool.X = 20;
    tool.Y = 30;
    tool.W = 60;
    tool.H = 40;
    tool.Window = win;
    tool.State = 1;
  }
  Tools tool;
};

struct Ring_Case {
  short sunken;
  int ring;
  int bottom_right;  // grey of the bottom and right edges
  int top_left;      // grey of the top and left edges
};

class Bevel : public Drawn, public ::testing::WithParamInterface<Ring_Case> {};

// Colour 100, three rings: s = 26. Sunken: light +i·s below and right, dark
// -(i·s+40) above and left; raised: t = 80-(i-1)·s the other way round.
INSTANTIATE_TEST_SUITE_P(Rings, Bevel,
                         ::testing::Values(Ring_Case{1, 1, 126, 34}, Ring_Case{1, 2, 152, 8},
                                           Ring_Case{1, 3, 178, 0}, Ring_Case{0, 1, 20, 180},
                                           Ring_Case{0, 2, 46, 154}, Ring_Case{0, 3, 72, 128}));

TEST_P(Bevel, RingColoursFollowTheLight) {
  const Ring_Case c = GetParam();
  tool.Color = Colors(100, 100, 100, 0);
  tool.Cadre(0, c.sunken, 3, 20, 80, 30, 70);
  const int i = c.ring;
  EXPECT_EQ(Pixel(50, 30 + i), Grey(c.bottom_right));  // bottom edge
  EXPECT_EQ(Pixel(80 - i, 50), Grey(c.bottom_right));  // right edge
  EXPECT_EQ(Pixel(50, 70 - i), Grey(c.top_left));      // top edge
  EXPECT_EQ(Pixel(20 + i, 50), Grey(c.top_left));      // left edge
  // The black outline, and nothing inside the rings.
  EXPECT_EQ(Pixel(20, 50), 0u);
  EXPECT_EQ(Pixel(50, 30), 0u);
  EXPECT_EQ(Pixel(80, 50), 0u);
  EXPECT_EQ(Pixel(50, 70), 0u);
  EXPECT_EQ(Pixel(50, 50), 0x00FF00FFu);
}

TEST_F(Drawn, BevelClampsChannelsAndCanLeaveOutTheBlackOutline) {
  tool.Color = Colors(250, 10, 128, 0);
  tool.Cadre(Tools_No_Black_Outline, 1, 3, 20, 80, 30, 70);
  EXPECT_EQ(Pixel(50, 33), Tools_Draw_Rgb(255, 88, 206));  // +78, red clamped
  EXPECT_EQ(Pixel(50, 67), Tools_Draw_Rgb(132, 0, 10));    // -118, green clamped
  EXPECT_EQ(Pixel(50, 30), 0x00FF00FFu);        // no outline
  // A one-ring bevel: s = 80.
  tool.Cadre(0, 0, 1, 100, 140, 30, 70);
  EXPECT_EQ(Pixel(120, 31), Tools_Draw_Rgb(170, 0, 48));   // lowered by 80
  EXPECT_EQ(Pixel(101, 50), Tools_Draw_Rgb(255, 90, 208));  // raised by 80
}

TEST_F(Drawn, Inside3DShadesFromMinus100AtTheTopLeft) {
  tool.W = 20;
  tool.H = 14;
  std::uint32_t* bits = tool.Inside_3D(Colors(150, 120, 60, 7));
  ASSERT_NE(bits, nullptr);
  const int w = 20;
  // The outer 3-pixel ring is left for the frame.
  EXPECT_EQ(bits[0], 0u);
  EXPECT_EQ(bits[2 * w + 10], 0u);
  EXPECT_EQ(bits[13 * w + 19], 0u);
  // Inner 14 x 8: ex = 100/14, ey = 12.5. Bitmap order B, G, R, A.
  auto px = [](int r, int g, int b, int a) -> std::uint32_t {
    return static_cast<std::uint32_t>(b) | (static_cast<std::uint32_t>(g) << 8) |
           (static_cast<std::uint32_t>(r) << 16) | (static_cast<std::uint32_t>(a) << 24);
  };
  EXPECT_EQ(bits[3 * w + 3], px(50, 20, 0, 7));      // o = -100, blue clamped
  EXPECT_EQ(bits[(3 + 4) * w + 3 + 7], px(150, 120, 60, 7));  // o = 0
  EXPECT_EQ(bits[(3 + 7) * w + 3 + 13], px(230, 200, 140, 7));  // o = 80
  EXPECT_EQ(bits[(3 + 7) * w + 3], px(138, 108, 48, 7));  // o = -50 + 37.5, truncated to -12
  std::free(bits);
  // Too small for an inside: only the empty ring, no division by zero.
  tool.W = 5;
  tool.H = 5;
  bits = tool.Inside_3D(Colors(1, 2, 3));
  ASSERT_NE(bits, nullptr);
  for (int i = 0; i < 25; ++i) EXPECT_EQ(bits[i], 0u);
  std::free(bits);
}

TEST_F(Drawn, FillFollowsTheCanvasEdgeRuleAndTheWidgetClip) {
  tool.Color = Colors(10, 200, 30);
  tool.Fill(0, 10, 20, 30, 40);
  EXPECT_EQ(Count(Tools_Draw_Rgb(10, 200, 30), 0, Width - 1, 0, Height - 1), 100);
  EXPECT_EQ(Pixel(10, 31), Tools_Draw_Rgb(10, 200, 30));
  EXPECT_EQ(Pixel(19, 40), Tools_Draw_Rgb(10, 200, 30));
  EXPECT_EQ(Pixel(20, 35), 0x00FF00FFu);
  EXPECT_EQ(Pixel(15, 30), 0x00FF00FFu);
  // Transparent fills and frameless widgets draw nothing.
  tool.Fill(Tools_Transparent, 100, 120, 30, 40);
  tool.Flags = Tools_No_Frame;
  tool.Fill(0, 100, 120, 30, 40);
  tool.Fill_Red(100, 120, 30, 40);
  EXPECT_EQ(Pixel(110, 35), 0x00FF00FFu);
  tool.Flags = 0;
  // The clip rectangle: Clip_X, Clip_Y, Clip_H, Clip_W.
  tool.Clip_X = 102;
  tool.Clip_Y = 32;
  tool.Clip_W = 4;
  tool.Clip_H = 5;
  tool.Fill_Blue(100, 120, 30, 40);
  EXPECT_EQ(Count(Tools_Draw_Rgb(0, 0, 255), 0, Width - 1, 0, Height - 1), 20);
  EXPECT_EQ(Pixel(102, 33), Tools_Draw_Rgb(0, 0, 255));
  EXPECT_EQ(Pixel(105, 37), Tools_Draw_Rgb(0, 0, 255));
  // Clip_W of 0 means no clipping, whatever Clip_H holds.
  tool.Clip_W = 0;
  tool.Fill_Green(100, 120, 50, 60);
  EXPECT_EQ(Count(Tools_Draw_Rgb(0, 255, 0), 0, Width - 1, 0, Height - 1), 200);
}

TEST_F(Drawn, FillSelectBitmapCoversExactlyThePlainFill) {
  tool.W = 20;
  tool.H = 14;
  tool.X = 30;
  tool.Y = 40;
  tool.Color = Colors(1, 2, 3);
  tool.Fill_Select(0, nullptr, 0, 4, 30, 50, 40, 54);
  const int plain = Count(Tools_Draw_Rgb(1, 2, 3), 0, Width - 1, 0, Height - 1);
  EXPECT_EQ(plain, 13 * 7);
  EXPECT_EQ(Pixel(34, 44), Tools_Draw_Rgb(1, 2, 3));
  EXPECT_EQ(Pixel(46, 50), Tools_Draw_Rgb(1, 2, 3));
  Paint_All(0x00FF00FFu);
  ASSERT_EQ(tool.Alloc_Graph_Normal(0x00112233u), 1);  // R 0x11, G 0x22, B 0x33
  tool.Fill_Select(0, tool.Graph_Normal, 0, 4, 30, 50, 40, 54);
  EXPECT_EQ(Count(Tools_Draw_Rgb(0x11, 0x22, 0x33), 0, Width - 1, 0, Height - 1), plain);
  EXPECT_EQ(Pixel(34, 44), Tools_Draw_Rgb(0x11, 0x22, 0x33));
  EXPECT_EQ(Pixel(46, 50), Tools_Draw_Rgb(0x11, 0x22, 0x33));
  // Selected without a bitmap: the hover colour. Transparent: nothing.
  tool.Fill_Select(1, nullptr, 0, 4, 30, 50, 40, 54);
  EXPECT_EQ(Count(Tools_Color_Hover, 0, Width - 1, 0, Height - 1), plain);
  tool.Color = Colors(9, 9, 9);
  tool.Fill_Select(0, nullptr, Tools_Transparent, 4, 30, 50, 40, 54);
  EXPECT_EQ(Count(Tools_Draw_Rgb(9, 9, 9), 0, Width - 1, 0, Height - 1), 0);
}

TEST_F(Drawn, ClearCoversTheWidgetsExtent) {
  tool.Color = Colors(5, 6, 7);
  tool.Clear();
  // Columns X..X+W and rows Y..Y+H: the widget's whole extent.
  EXPECT_EQ(Count(Tools_Draw_Rgb(5, 6, 7), 0, Width - 1, 0, Height - 1), 61 * 41);
  EXPECT_EQ(Pixel(20, 30), Tools_Draw_Rgb(5, 6, 7));
  EXPECT_EQ(Pixel(80, 70), Tools_Draw_Rgb(5, 6, 7));
  EXPECT_EQ(Pixel(80, 71), 0x00FF00FFu);
  EXPECT_EQ(Pixel(20, 29), 0x00FF00FFu);
  tool.Clear(Colors(8, 9, 10));
  EXPECT_EQ(Count(Tools_Draw_Rgb(8, 9, 10), 0, Width - 1, 0, Height - 1), 61 * 42);
}

TEST_F(Drawn, WidgetDrawingInsideACallersBracketLeavesThatBracketAlone) {
  {
    Z_Bracket outer(win);
    ASSERT_TRUE(outer.ok());
    EXPECT_EQ(Z_Draw_Begin(win), 0);  // brackets never nest
    tool.Color = Colors(1, 1, 1);
    tool.Fill(0, 10, 20, 30, 40);     // its own bracket fails: nothing drawn
    EXPECT_EQ(Z_DC, canvas);
    EXPECT_EQ(Z_Window, win);
    EXPECT_EQ(Z_Fill_Color(0, 0, 1, 1, Tools_Rgb(2, 2, 2)), 1);
  }
  EXPECT_EQ(Z_DC, nullptr);
  EXPECT_EQ(Z_Window, nullptr);
  EXPECT_EQ(Critical_Flag, 1);
  EXPECT_EQ(Pixel(15, 35), 0x00FF00FFu);
  EXPECT_EQ(Pixel(0, 1), Tools_Rgb(2, 2, 2));
  // Outside any bracket the drawing steps refuse.
  EXPECT_EQ(Z_Fill(0, 0, 5, 5), 0);
  EXPECT_EQ(Z_Clip_Set(0, 0, 5, 5), 0);
  EXPECT_EQ(Z_Draw_End(), 0);
}

TEST_F(Drawn, OutlineIsOnePixelInsideInBlue) {
  tool.Cadre_Outline(20, 80, 30, 70);
  EXPECT_EQ(Pixel(21, 50), Tools_Color_Caption_Blue);
  EXPECT_EQ(Pixel(50, 31), Tools_Color_Caption_Blue);
  EXPECT_EQ(Pixel(79, 50), Tools_Color_Caption_Blue);
  EXPECT_EQ(Pixel(50, 69), Tools_Color_Caption_Blue);
  EXPECT_EQ(Pixel(20, 50), 0x00FF00FFu);
  EXPECT_EQ(Pixel(50, 50), 0x00FF00FFu);
}

struct Arrow_Case {
  short type;
  int face_x, face_y;       // a pixel inside the face
  int outside_x, outside_y;  // beyond the tip
};

class Arrows : public Drawn, public ::testing::WithParamInterface<Arrow_Case> {};

// Horizontal arrows in (10, 10, 40 x 16), vertical ones in (100, 10, 16 x 40),
// inset 3, size 16.
INSTANTIATE_TEST_SUITE_P(Types, Arrows,
                         ::testing::Values(Arrow_Case{0, 21, 18, 12, 18}, Arrow_Case{1, 39, 18, 48, 18},
                                           Arrow_Case{2, 108, 21, 108, 12}, Arrow_Case{3, 108, 39, 108, 48}));

TEST_P(Arrows, FaceAndThreeBevelBands) {
  const Arrow_Case c = GetParam();
  const bool vertical = c.type >= 2;
  const int x = vertical ? 100 : 10;
  const int w = vertical ? 16 : 40;
  const int h = vertical ? 40 : 16;
  tool.Arrow(c.type, 3, 16, static_cast<short>(x), static_cast<short>(w), 10, static_cast<short>(h));
  EXPECT_EQ(Pixel(c.face_x, c.face_y), Tools_Color_Arrow_Face);
  EXPECT_EQ(Pixel(c.outside_x, c.outside_y), 0x00FF00FFu);
  const int x1 = x + w;
  const int y1 = 10 + h;
  EXPECT_GT(Count(Tools_Color_Arrow_Face, x, x1, 10, y1), 10);
  EXPECT_GT(Count(Tools_Color_Arrow_Light, x, x1, 10, y1), 10);
  EXPECT_GT(Count(0, x, x1, 10, y1), 10);
}

TEST_F(Drawn, ArrowWithInsetAtLeastItsSizeOrAnUnknownTypeDrawsNothing) {
  tool.Arrow(0, 16, 16, 10, 40, 10, 16);
  tool.Arrow(1, 20, 16, 10, 40, 10, 16);
  tool.Arrow(7, 3, 16, 10, 40, 10, 16);
  EXPECT_EQ(Count(0x00FF00FFu, 0, Width - 1, 0, Height - 1), Width * Height);
}

TEST_F(Drawn, CaptionMarginSetsTheSideInset) {
  auto first_ink = [&]() {
    for (int x = 0; x < Width; ++x) {
      if (Count(0, x, x, 0, Height - 1) > 0) return x;
    }
    return -1;
  };
  // Margins below 3 give the side inset 6; from 3 on it is twice the margin.
  int ink[4] = {};
  const short margins[4] = {0, 2, 3, 4};
  for (int i = 0; i < 4; ++i) {
    Paint_All(0x00FF00FFu);
    tool.Text(nullptr, "H", Tools_Text_Left, 20, 30, 60, 40, margins[i]);
    ink[i] = first_ink();
  }
  EXPECT_GE(ink[0], 26);
  EXPECT_LE(ink[0], 28);
  EXPECT_EQ(ink[1], ink[0]);
  EXPECT_EQ(ink[2], ink[0]);
  EXPECT_EQ(ink[3], ink[0] + 2);
}

TEST_F(Drawn, CaptionShowsAnAmpersandAndTakesItsColourFromTheFlags) {
  tool.Text(nullptr, "&", 0, 20, 30, 60, 40, 3);
  EXPECT_GT(Count(0, 20, 80, 30, 70), 0);
  Paint_All(0x00FF00FFu);
  tool.Text(nullptr, "Grey", Tools_Outline | Tools_Text_White, 20, 30, 60, 40, 3);
  EXPECT_GT(Count(Tools_Color_Caption_Blue, 20, 80, 30, 70), 0);
  EXPECT_EQ(Count(Tools_Color_White, 20, 80, 30, 70), 0);
  Paint_All(0x00FF00FFu);
  tool.Text(nullptr, "Grey", Tools_Text_White, 20, 30, 60, 40, 3);
  EXPECT_GT(Count(Tools_Color_White, 20, 80, 30, 70), 0);
  // Vertical: one character per line, stacked downwards.
  Paint_All(0x00FF00FFu);
  tool.Text(nullptr, "II", Tools_Vertical, 20, 30, 60, 40, 3);
  int rows = 0;
  for (int y = 30; y <= 70; ++y) rows += Count(0, 20, 80, y, y) > 0 ? 1 : 0;
  EXPECT_GT(rows, 16);  // two glyph rows, each about 12 pixels tall
  // Nothing for an empty text.
  Paint_All(0x00FF00FFu);
  tool.Text(nullptr, "", 0, 20, 30, 60, 40, 3);
  EXPECT_EQ(Count(0, 20, 80, 30, 70), 0);
}

}  // namespace
