// Buttons on a headless window: normal, hover and pressed looks, the toggle
// pattern of the caller, and the state light.
#include "tests/widgets/tools_fixture.h"
#include "widgets/buttons.h"

namespace {

using wtest::Handler;
using wtest::Widget_Test;

constexpr std::uint32_t Buttons_Marker = 0x00010203u;

class Button_Test : public Widget_Test {
 protected:
  void SetUp() override {
    Widget_Test::SetUp();
    button.X = 20;
    button.Y = 30;
    button.W = 80;
    button.H = 25;
    button.Color = Colors(100, 100, 100);
  }
  // The caller's pattern: a press on the button toggles Value and repaints;
  // a release asks only the hit test.
  void Toggle_On_Press() {
    Handler() = [this](int event) {
      const int hit = button.Select(event);
      if ((event & Mouse_Event_Mask) == Mouse_Press && hit) {
        button.Value = static_cast<short>(button.Value == 0 ? 1 : 0);
        button.Adjust();
      }
      if ((event & Mouse_Event_Mask) == Mouse_Move && (event & Mouse_Left) == 0) {
        released_on = button.Select(Mouse_Hit_Test);
      }
    };
  }
  std::uint32_t Inside() const { return Pixel(90, 34); }
  std::uint32_t Bitmap_At(const std::uint32_t* bits, int x, int y) const {
    const std::uint32_t p = bits[(button.Y + button.H - y) * button.W + (x - button.X)];
    return Tools_Rgb((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  }
  void Mark() {
    Z_Bracket bracket(win);
    Z_Fill_Color(90, 33, 91, 34, Buttons_Marker);
  }
  Buttons button;
  int released_on = -1;
};

TEST_F(Button_Test, ToggleSinksTheFrameWhitensTheCaptionAndSwitchesTheInside) {
  button.Name = "Lock";
  button.Init(win);
  Cursor_At(5, 5);
  button.Draw();
  // Raised: ring 1 lighter at the top-left.
  EXPECT_EQ(Pixel(21, 42), Tools_Rgb(180, 180, 180));
  EXPECT_EQ(Pixel(60, 31), Tools_Rgb(20, 20, 20));
  EXPECT_EQ(Inside(), Bitmap_At(button.Own_Off, 90, 34));
  EXPECT_GT(Count(0, 30, 90, 34, 51), 0);  // black caption
  EXPECT_EQ(Count(Tools_Color_White, 30, 90, 34, 51), 0);

  Toggle_On_Press();
  Press(60, 42);
  EXPECT_EQ(button.Value, 1);
  EXPECT_EQ(button.Read(), 1);
  EXPECT_EQ(button.Value_Drawn, 1);
  // Sunken: ring 1 darker at the top-left, lighter at the bottom-right.
  EXPECT_EQ(Pixel(21, 42), Tools_Rgb(34, 34, 34));
  EXPECT_EQ(Pixel(60, 31), Tools_Rgb(126, 126, 126));
  // The cursor is on it: the pressed hover look.
  EXPECT_EQ(button.Hover, 1);
  EXPECT_EQ(Inside(), Bitmap_At(button.Own_On_Hover, 90, 34));
  EXPECT_GT(Count(Tools_Color_White, 30, 90, 34, 51), 0);
  Release(60, 42);
  EXPECT_EQ(released_on, 1);
  EXPECT_EQ(button.Value, 1);  // the release changes nothing

  // Away from it: the pressed normal look (Color lowered by 40).
  Move(200, 120);
  EXPECT_EQ(button.Hover, 2);
  EXPECT_EQ(Inside(), Bitmap_At(button.Own_On, 90, 34));
  // Adjust without a change of Value paints nothing.
  Mark();
  button.Adjust();
  EXPECT_EQ(Inside(), Buttons_Marker);
}

TEST_F(Button_Test, HoverIsPaintedOnceOnEntryAndOnceOnExit) {
  button.Init(win);
  Cursor_At(5, 5);
  button.Draw();
  Handler() = [this](int event) { released_on = button.Select(event); };
  Move(50, 40);
  EXPECT_EQ(released_on, 1);
  EXPECT_EQ(Inside(), Bitmap_At(button.Own_Off_Hover, 90, 34));
  Mark();
  Move(55, 41);
  EXPECT_EQ(released_on, 1);
  EXPECT_EQ(Inside(), Buttons_Marker);
  Move(150, 41);
  EXPECT_EQ(released_on, 0);
  EXPECT_EQ(Inside(), Bitmap_At(button.Own_Off, 90, 34));
  Mark();
  Move(160, 41);
  EXPECT_EQ(Inside(), Buttons_Marker);
  // The hit test on release neither paints nor changes the hover word.
  Cursor_At(50, 40);
  EXPECT_EQ(button.Select(Mouse_Hit_Test), 1);
  EXPECT_EQ(button.Hover, 2);
  EXPECT_EQ(Inside(), Buttons_Marker);
}

TEST_F(Button_Test, InactiveButtonNeverHitsAndKeepsItsNormalLook) {
  button.Flags = Tools_Disabled;
  button.Init(win);
  Cursor_At(5, 5);
  button.Draw();
  Cursor_At(50, 40);
  EXPECT_EQ(button.Select(Mouse_Press), 0);
  EXPECT_EQ(Inside(), Bitmap_At(button.Own_Off, 90, 34));
}

TEST_F(Button_Test, BlackButtonIsGreyAndFlatOnesFillPlainly) {
  button.Color = Colors();
  button.Flags = Tools_Flat;
  button.Init(win);
  EXPECT_EQ(button.Color == Colors(170, 170, 170), 1);
  EXPECT_EQ(button.Own_Off, nullptr);
  Cursor_At(5, 5);
  button.Draw();
  EXPECT_EQ(Inside(), Tools_Color_Grey);
  Cursor_At(50, 40);
  button.Deselect();  // nothing showing: nothing done
  EXPECT_EQ(button.Select(Mouse_Move), 1);
  EXPECT_EQ(Inside(), Tools_Color_Hover);
  button.Deselect();
  EXPECT_EQ(Inside(), Tools_Color_Grey);
}

struct Light_Case {
  std::uint32_t flags;
  short light;
  std::uint32_t color;
};

class State_Light : public Button_Test, public ::testing::WithParamInterface<Light_Case> {};

INSTANTIATE_TEST_SUITE_P(
    Colours, State_Light,
    ::testing::Values(Light_Case{Buttons_Light_Color, 0, Tools_Color_Grey},
                      Light_Case{Buttons_Light_Color, 1, Tools_Color_Light_Green},
                      Light_Case{Buttons_Light_Color, 2, Tools_Color_Light_Blue},
                      Light_Case{Buttons_Light_Color, 3, Tools_Color_Light_Yellow},
                      Light_Case{Buttons_Light_Color, 9, Tools_Color_Light_Red}, Light_Case{0, 0, Tools_Color_Grey},
                      Light_Case{0, 5, Tools_Color_Light_Yellow}));

TEST_P(State_Light, ColourFollowsLight) {
  const Light_Case c = GetParam();
  button.Flags = Buttons_State_Light | c.flags;
  button.Light = c.light;
  button.Init(win);
  Cursor_At(5, 5);
  button.Draw();
  // b = 3, m = 25, g = 2, k = 10: strip x 26..34, y 35..50; the fill inside
  // the two sunken rings shows at x 29..31, rows 38..47.
  EXPECT_EQ(Pixel(29, 42), c.color);
  EXPECT_EQ(Pixel(29, 38), c.color);
  EXPECT_EQ(Pixel(31, 47), c.color);
  EXPECT_EQ(Pixel(28, 42), 0u);  // inner ring of the sunken frame, dark
  EXPECT_NE(Pixel(32, 42), c.color);
  EXPECT_EQ(Pixel(26, 42), 0u);  // the light's black outline
  EXPECT_EQ(Pixel(34, 42), 0u);
  // A button with a light repaints on every Adjust.
  {
    Z_Bracket bracket(win);
    Z_Fill_Color(29, 41, 30, 42, Buttons_Marker);
  }
  button.Adjust();
  EXPECT_EQ(Pixel(29, 42), c.color);
}

TEST_F(Button_Test, TheLightMovesTheCaptionFourPixelsRight) {
  button.Name = "III";
  button.Init(win);
  Cursor_At(5, 5);
  auto first_ink = [&]() {
    for (int x = 36; x < 100; ++x) {
      if (Count(0, x, x, 34, 51) > 0) return x;
    }
    return -1;
  };
  button.Draw();
  const int plain = first_ink();
  Paint_All(0x00FF00FFu);
  button.Flags = Buttons_State_Light;
  button.Init(nullptr);
  button.Draw();
  EXPECT_EQ(first_ink(), plain + 4);
}

TEST_F(Button_Test, OutlineStylePaintsOnlyTheBlueOutlineAndCaption) {
  button.Flags = Tools_Outline;
  button.Name = "Go";
  button.Init(win);
  Cursor_At(5, 5);
  button.Draw();
  EXPECT_EQ(Pixel(21, 42), Tools_Color_Caption_Blue);
  EXPECT_EQ(Pixel(20, 42), 0x00FF00FFu);
  EXPECT_EQ(Inside(), 0x00FF00FFu);
  EXPECT_GT(Count(Tools_Color_Caption_Blue, 30, 90, 34, 51), 0);
}

}  // namespace
