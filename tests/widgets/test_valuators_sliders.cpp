// Sliders (scroll bars): table, arrows, scroll steps and clamps.
#include <cmath>

#include "tests/widgets/tools_fixture.h"
#include "widgets/sliders.h"

namespace {

using wtest::Handler;
using wtest::Widget_Test;

// Drives a slider through its public calls and through scripted mouse input, and checks the
// values, thumb places and clamping that come out. SetUp sets geometry and range but not Init, so
// each test first changes the fields it needs, then calls Init to build the table before it draws,
// reads or scrolls.
class Slider_Test : public Widget_Test {
 protected:
  void SetUp() override {
    Widget_Test::SetUp();
    s.X = 10;
    s.Y = 10;
    s.W = 200;
    s.H = 20;
    s.Range_Start = 0.0f;
    s.Range_End = 50.0f;
    s.Border = 1;
  }
  Sliders s;
};

TEST_F(Slider_Test, InitFillsALinearTableAndDefaultsTheStep) {
  s.Value = 70.0f;
  s.Init(win);
  EXPECT_FLOAT_EQ(s.Step, 1.0f);
  EXPECT_EQ(s.Thumb, CURSEUR / 2);
  // Free track 200 - 2·20 - 2·8 - 2·1 = 142.
  EXPECT_EQ(s.Free_Track(), 142);
  // Two entries more than the free track, so the last index is 143 and holds Range_End.
  EXPECT_EQ(s.Positions, 144);
  EXPECT_FLOAT_EQ(s.Table[0], 0.0f);
  EXPECT_NEAR(s.Table[143], 50.0f, 1e-3f);
  EXPECT_FLOAT_EQ(s.Value, 50.0f);
  // The thumb's place counts from the slider's own edge: 20 pixels of arrow plus the whole free
  // track.
  EXPECT_EQ(s.Posit(), 142 + 20);
}

TEST_F(Slider_Test, ArrowPressesStepTowardTheirEndAndNeverPast) {
  s.Value = 0.0f;
  s.Init(win);
  // Parks the cursor outside the slider's rectangle before drawing.
  Cursor_At(230, 150);
  s.Draw();
  int hit = -1;
  // Stores the new value back as a panel would. Without this the next press would not start from
  // the last result. hit keeps only the latest event's answer.
  Handler() = [&](int event) {
    hit = s.Select(event);
    if (hit) {
      s.Value = s.Read();
      s.Adjust();
    }
  };
  Press(14, 20);  // the first arrow, at Range_Start already
  Release(14, 20);
  EXPECT_EQ(hit, 0);
  EXPECT_FLOAT_EQ(s.Value, 0.0f);
  Press(205, 20);  // the last arrow
  Release(205, 20);
  EXPECT_FLOAT_EQ(s.Value, 1.0f);
  s.Step = 30.0f;
  Press(205, 20);
  EXPECT_FLOAT_EQ(s.Value, 31.0f);
  // 31 + 30 would be 61, so the value stops at Range_End; the next press on the first arrow gives
  // 50 - 30 = 20.
  Press(205, 20);
  EXPECT_FLOAT_EQ(s.Value, 50.0f);
  Press(12, 20);
  EXPECT_FLOAT_EQ(s.Value, 20.0f);
  // The arrows are drawn: face colour in both ends.
  EXPECT_GT(Count(Tools_Color_Arrow_Face, 10, 30, 10, 30), 0);
  EXPECT_GT(Count(Tools_Color_Arrow_Face, 190, 210, 10, 30), 0);
}

TEST_F(Slider_Test, ScrollMovesWholeStepsAndClamps) {
  s.Value = 10.0f;
  s.Step = 4.0f;
  s.Init(win);
  Cursor_At(230, 150);
  s.Draw();
  // Each call starts from the value the last one left: 10 - 4 = 6, 6 + 8 = 14, then 14 - 20 and 0
  // + 400 are clamped to the range's ends.
  EXPECT_FLOAT_EQ(s.Scroll(1), 6.0f);
  EXPECT_FLOAT_EQ(s.Scroll(-2), 14.0f);
  EXPECT_FLOAT_EQ(s.Scroll(5), 0.0f);
  EXPECT_FLOAT_EQ(s.Scroll(-100), 50.0f);
  s.Flags = Tools_Disabled;
  EXPECT_FLOAT_EQ(s.Scroll(3), 50.0f);
  // A disabled slider keeps its value when scrolled, yet Read gives 0 here and not the 50 it
  // holds.
  EXPECT_FLOAT_EQ(s.Read(), 0.0f);
}

TEST_F(Slider_Test, DescendingRangeClamps) {
  s.Flags = Valuators_Descending;
  s.Range_Start = 50.0f;
  s.Range_End = 0.0f;
  s.Value = 80.0f;
  s.Init(win);
  EXPECT_FLOAT_EQ(s.Value, 50.0f);
  EXPECT_EQ(s.Posit(), 20);
  s.Value = 10.0f;
  Cursor_At(230, 150);
  s.Draw();
  EXPECT_FLOAT_EQ(s.Scroll(2), 12.0f);  // toward Range_Start, upwards
  // 12 - 20 falls below the smaller end, which is Range_End here.
  EXPECT_FLOAT_EQ(s.Scroll(-20), 0.0f);
}

TEST_F(Slider_Test, DegenerateRangeAndTooShortTrackStaySafe) {
  s.Range_Start = 7.0f;
  s.Range_End = 7.0f;
  s.Value = 3.0f;
  s.Init(win);
  EXPECT_EQ(s.Posit(), s.Cross());
  Cursor_At(100, 20);
  s.Draw();
  EXPECT_TRUE(std::isfinite(s.Read()));
  EXPECT_FLOAT_EQ(s.Scroll(1), 7.0f);
  // A track too short for two positions keeps a usable table.
  Sliders tiny;
  // Two arrows of 20 already exceed the width of 30, so no free track is left.
  tiny.X = 10;
  tiny.Y = 60;
  tiny.W = 30;
  tiny.H = 20;
  tiny.Range_End = 9.0f;
  tiny.Init(win);
  EXPECT_GE(tiny.Positions, 1);
  Cursor_At(25, 70);
  EXPECT_TRUE(std::isfinite(tiny.Read()));
  tiny.Draw();
}

TEST_F(Slider_Test, VerticalSliderReadsFromTheBottom) {
  s.Flags = Tools_Vertical;
  s.X = 200;
  s.Y = 10;
  s.W = 20;
  s.H = 140;
  s.Init(win);
  Cursor_At(230, 150);
  s.Draw();
  // The cursor over the middle of the thumb at its lowest place.
  Cursor_At(210, 10 + 20 + 1 + 8 - 1);
  EXPECT_FLOAT_EQ(s.Read(), s.Table[0]);
  // One table entry per pixel: 30 pixels higher gives index 30.
  Cursor_At(210, 10 + 20 + 1 + 8 - 1 + 30);
  EXPECT_FLOAT_EQ(s.Read(), s.Table[30]);
  // On an arrow: the value as it is.
  s.Value = 12.0f;
  Cursor_At(210, 15);
  EXPECT_FLOAT_EQ(s.Read(), 12.0f);
}

TEST_F(Slider_Test, LargAdjustSizesTheThumb) {
  s.Init(win);
  s.Larg_Adjust(1.0f, 1.0f);
  // Thumb is half the thumb's length: (200 - 52) / 2 = 74 when the whole is visible. A ratio of 1
  // to 2 halves it to 37, and a tiny ratio stops at CURSEUR / 2.
  EXPECT_EQ(s.Thumb, (200 - 2 * (20 + 6)) / 2);
  s.Larg_Adjust(1.0f, 1000.0f);
  EXPECT_EQ(s.Thumb, CURSEUR / 2);
  s.Larg_Adjust(1.0f, 2.0f);
  EXPECT_EQ(s.Thumb, 37);
}

}  // namespace
