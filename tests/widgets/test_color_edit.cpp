// The colour editors: model switch, slider caps, the swatch, gradients,
// scrolling, the disabled style and the border-less layouts.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/widgets/tools_fixture.h"
#include "widgets/color_edit.h"
#include "widgets/hue_edit.h"

namespace {

// Exercises the two colour editors by placing them with Make, moving the cursor onto a part and
// calling Select, Scroll, Read or Adjust directly. A colour value holds red in its low byte, then
// green, then blue, with 255 in the top byte when an editor produces it. Select moves a slider and
// Read composes the colour from it without touching Value; the caller stores the result and calls
// Adjust, whereas Scroll stores the new value itself. Make sets the geometry and border before
// Init, which lays out the parts that the tests then aim at.
class Color_Editors : public wtest::Widget_Test {
 protected:
  void Make(Color_Edit& e, std::uint32_t flags, short border) {
    e.X = 10;
    e.Y = 10;
    e.W = 220;
    e.H = 110;
    e.Border = border;
    e.Flags = flags;
    e.Init(win);
  }
  void Make(Hue_Edit& e, short border) {
    e.X = 10;
    e.Y = 10;
    e.W = 200;
    e.H = 40;
    e.Border = border;
    e.Init(win);
  }
  static int Mid_X(const Tools& t) { return t.X + t.W / 2; }
  static int Mid_Y(const Tools& t) { return t.Y + t.H / 2; }
  static std::string Names(const Color_Edit& e) {
    // Starting from a std::string makes each + a concatenation. The button's name may be null, and
    // appending a null pointer would be undefined, so it becomes an empty text.
    return std::string(e.Val_1.Name) + "," + e.Val_2.Name + "," + e.Val_3.Name + "," +
           (e.Button_Mode.Name != nullptr ? e.Button_Mode.Name : "");
  }
};

TEST_F(Color_Editors, TheModelButtonSwitchesCaptionsAndASliderHitSkipsIt) {
  Color_Edit e;
  Make(e, Color_Edit_Mode_Button, 3);
  e.Draw();
  EXPECT_EQ(Names(e), "Red,Green,Blue,RGB");
  Cursor_At(Mid_X(e.Val_2), Mid_Y(e.Val_2));
  EXPECT_EQ(e.Select(Mouse_Press | Mouse_Left), 1);
  EXPECT_EQ(Names(e), "Red,Green,Blue,RGB");
  Cursor_At(Mid_X(e.Button_Mode), Mid_Y(e.Button_Mode));
  // The press does switch the model, yet returns 0: a result of 1 is kept for a slider hit, which
  // tells the caller that there is a colour to read.
  EXPECT_EQ(e.Select(Mouse_Press | Mouse_Left), 0);
  EXPECT_EQ(Names(e), "Hue,Light,Saturation,HLS");
  EXPECT_NE(e.Flags & Color_Edit_HLS, 0u);
  EXPECT_EQ(e.Select(Mouse_Press), 0);
  EXPECT_EQ(Names(e), "Red,Green,Blue,RGB");
  EXPECT_EQ(e.Select(Mouse_Move), 0);  // hover over the button changes nothing
  EXPECT_EQ(Names(e), "Red,Green,Blue,RGB");
}

TEST_F(Color_Editors, DraggingRedToItsEndGives252AndReadKeepsValue) {
  Color_Edit e;
  e.Value = 0x00102030;
  Make(e, 0, 3);
  e.Draw();
  Cursor_At(e.Val_1.X + e.Val_1.W - 1, Mid_Y(e.Val_1));
  ASSERT_EQ(e.Select(Mouse_Press | Mouse_Left), 1);
  const unsigned long read = e.Read();
  // The slider ends at 0.99, and 0.99 * 255 = 252.45 is cut to 252, so dragging does not reach
  // 255.
  EXPECT_EQ(read & 0xFFu, 252u);
  EXPECT_EQ(read >> 24, 255u);
  // In 0x00102030 red is 0x30, green 0x20 and blue 0x10; shifting red out leaves 0x1020.
  EXPECT_EQ((read >> 8) & 0xFFFFu, 0x1020u);  // green and blue kept
  EXPECT_EQ(e.Value, 0x00102030u);
  e.Value = static_cast<std::uint32_t>(read);
  e.Adjust();
  EXPECT_EQ(e.Value_Drawn, e.Value);
}

TEST_F(Color_Editors, SlidersShowTheirGradientsInBothLooks) {
  Color_Edit e;
  Make(e, 0, 3);
  const int w = e.Val_1.W;
  ASSERT_GT(w, 10);
  EXPECT_EQ(e.Val_1.Graph_Select, e.Val_1.Graph_Normal);
  // Bitmap pixels hold red in bits 16 to 23 and blue in the low byte, the reverse of Value. Column
  // x has the level x * 255 / w, so the ramp ends just below 255.
  EXPECT_EQ(e.Val_1.Graph_Normal[10], 0xFF000000u | static_cast<std::uint32_t>(10 * 255 / w) << 16);
  // Index w + 10 is column 10 of the second row, which shows that the ramp is repeated in the
  // rows.
  EXPECT_EQ(e.Val_2.Graph_Normal[w + 10], 0xFF000000u | static_cast<std::uint32_t>(10 * 255 / w) << 8);
  EXPECT_EQ(e.Val_3.Graph_Normal[w - 1], 0xFF000000u | static_cast<std::uint32_t>((w - 1) * 255 / w));
  e.Flags |= Color_Edit_HLS;
  // A null window keeps the one given earlier; this Init rebuilds the gradients for the model now
  // in Flags.
  e.Init(nullptr);
  EXPECT_EQ(e.Val_1.Graph_Normal[0], 0xFFFF0000u);  // hue 0: red
  const std::uint32_t c = 10 * 255 / w;
  EXPECT_EQ(e.Val_2.Graph_Normal[10], 0xFF000000u | c | c << 8 | c << 16);
  // The saturation ramp runs from white to pure red: red stays 255 while green and blue fall as
  // 255 - c.
  EXPECT_EQ(e.Val_3.Graph_Normal[10], 0xFFFF0000u | (255 - c) | (255 - c) << 8);
  EXPECT_FLOAT_EQ(e.Val_1.Range_End, 0.99f);
}

TEST_F(Color_Editors, TheSwatchShowsTheValue) {
  Color_Edit e;
  e.Value = 0xFF336699u;
  Make(e, 0, 3);
  e.Draw();
  EXPECT_EQ(Pixel(Mid_X(e.Box_Color), Mid_Y(e.Box_Color)), Tools_Rgb(0x99, 0x66, 0x33));
  e.Value = 0xFF00FF00u;
  e.Adjust();
  // The swatch shows the full 255 of Value, although the green slider is capped at 0.99.
  EXPECT_EQ(Pixel(Mid_X(e.Box_Color), Mid_Y(e.Box_Color)), Tools_Rgb(0, 255, 0));
  EXPECT_FLOAT_EQ(e.Val_2.Value, 0.99f);  // the slider stops short of 1
}

TEST_F(Color_Editors, ValueZeroIsRedForTheHueEditorAndBlackForTheColourEditor) {
  Hue_Edit h;
  Make(h, 3);
  // Init replaces a zero Value with opaque red here, while the colour editor below keeps its 0.
  EXPECT_EQ(h.Value, 0xFF0000FFu);
  h.Draw();
  EXPECT_EQ(Pixel(Mid_X(h.Box_Color), Mid_Y(h.Box_Color)), Tools_Rgb(255, 0, 0));
  EXPECT_FLOAT_EQ(h.Val_Hue.Range_End, 0.99f);
  EXPECT_STREQ(h.Val_Hue.Name, "Hue");
  Color_Edit c;
  Make(c, 0, 3);
  EXPECT_EQ(c.Value, 0u);
}

TEST_F(Color_Editors, WithoutABorderTheColourSwatchIsHiddenTheHueSwatchIsNot) {
  Color_Edit c;
  c.Value = 0xFF0000FFu;
  Make(c, 0, 0);
  EXPECT_EQ(c.Box_Color.Flags & 0x3u, 0x3u);
  c.Draw();
  // The whole swatch area is counted, since a single pixel could miss a partly painted swatch.
  EXPECT_EQ(Count(Tools_Rgb(255, 0, 0), c.Box_Color.X, c.Box_Color.X + c.Box_Color.W - 1, c.Box_Color.Y,
                  c.Box_Color.Y + c.Box_Color.H - 1),
            0);
  // The hue editor overlaps the place of the first one, so the window is wiped before it is drawn.
  Paint_All(0x00FF00FFu);
  Hue_Edit h;
  h.Value = 0xFF00FF00u;
  Make(h, -1);
  h.Draw();
  EXPECT_EQ(Pixel(Mid_X(h.Box_Color), Mid_Y(h.Box_Color)), Tools_Rgb(0, 255, 0));
}

TEST_F(Color_Editors, ScrollOutsideEverySliderChangesNothingInsideItMovesTheChannel) {
  Color_Edit e;
  e.Value = 0xFF808080u;
  Make(e, 0, 3);
  e.Draw();
  // Painting over the drawn editor makes any later repaint show up as a missing background pixel.
  Paint_All(0x00FF00FFu);
  Cursor_At(2, 2);
  EXPECT_EQ(e.Scroll(3), 0xFF808080u);
  EXPECT_EQ(Count(0x00FF00FFu, 0, Width - 1, 0, Height - 1), Width * Height);  // nothing repainted
  Cursor_At(Mid_X(e.Val_3), Mid_Y(e.Val_3));
  const unsigned long v = e.Scroll(-5);  // toward the end: blue rises
  EXPECT_EQ(v, e.Value);
  EXPECT_GT((v >> 16) & 0xFFu, 0x80u);
  // Blue lies in bits 16 to 23, so the low two bytes show that red and green kept their 0x80.
  EXPECT_EQ(v & 0xFFFFu, 0x8080u);
  EXPECT_EQ(v >> 24, 255u);

  Hue_Edit h;
  h.Value = 0xFF0000FFu;
  Make(h, 3);
  h.Draw();
  Cursor_At(2, 2);
  EXPECT_EQ(h.Scroll(1), 0xFF0000FFu);
}

TEST_F(Color_Editors, DisabledEditorsIgnoreSelectAndAdjust) {
  Color_Edit e;
  Make(e, Tools_Disabled, 3);
  e.Draw();
  Cursor_At(Mid_X(e.Val_1), Mid_Y(e.Val_1));
  EXPECT_EQ(e.Select(Mouse_Press), 0);
  e.Value = 0xFF123456u;
  e.Adjust();
  // Value_Drawn still has the 0 from before the change, so Adjust did not take up the new Value.
  EXPECT_EQ(e.Value_Drawn, 0u);
  Hue_Edit h;
  // This overload of Make leaves Flags alone, so the style is set beforehand for Init to find.
  h.Flags = Tools_Disabled;
  Make(h, 3);
  Cursor_At(Mid_X(h.Val_Hue), Mid_Y(h.Val_Hue));
  EXPECT_EQ(h.Select(Mouse_Press), 0);
}

}  // namespace
