// Valuators: scales, clamps, scroll steps, degenerate ranges, the lock, drag
// capture and the number box, on a headless window.
#include <cmath>
#include <cstring>
#include <string>

#include "tests/testkit/capture_sink.h"
#include "tests/widgets/tools_fixture.h"
#include "widgets/valuators.h"

namespace {

using wtest::Handler;
using wtest::Widget_Test;

// A horizontal bar over columns 10 to 210 and rows 10 to 36, with a plain 0 to 100 range. Init is
// left to each test, because Table depends on the flags, range and size set before it; a test that
// later changes the range or size calls Init again. Cursor_At(230, 150) parks the cursor outside
// the bar.
class Valuator_Test : public Widget_Test {
 protected:
  void SetUp() override {
    Widget_Test::SetUp();
    v.X = 10;
    v.Y = 10;
    v.W = 200;  // free track 200 - 2·3 - 2·16 = 162
    v.H = 26;
    v.Range_Start = 0.0f;
    v.Range_End = 100.0f;
  }
  Valuators v;
};

struct Scale_Case {
  std::uint32_t flags;
  const char* name;
};

// Valuator_Test already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class Log_Scales : public Valuator_Test, public ::testing::WithParamInterface<Scale_Case> {};

INSTANTIATE_TEST_SUITE_P(Bases, Log_Scales,
                         ::testing::Values(Scale_Case{Valuators_Log10, "log10"}, Scale_Case{Valuators_Ln, "ln"},
                                           Scale_Case{Valuators_Log10 | Valuators_Ln, "both"}));

// A position is a ratio of logarithms, in which the base cancels: log 10 / log 1000 = 1/3, and 162
// / 3 = 54. All three flag settings therefore expect the same numbers.
TEST_P(Log_Scales, TenAndHundredSitAtThirdsOfTheTrack) {
  v.Flags = GetParam().flags;
  v.Range_Start = 1.0f;
  v.Range_End = 1000.0f;
  v.Init(win);
  ASSERT_EQ(v.Free_Track(), 162);
  EXPECT_EQ(v.Positions, 164);
  v.Value = 10.0f;
  EXPECT_EQ(v.Posit(), 54);
  v.Value = 100.0f;
  EXPECT_EQ(v.Posit(), 108);
  v.Value = 1000.0f;
  EXPECT_EQ(v.Posit(), 162);
  EXPECT_NEAR(v.Table[0], 1.0f, 1e-5f);
  EXPECT_NEAR(v.Table[v.Positions - 1], 1000.0f, 1e-2f);
  // Entry i holds 10^(3i/163): one decade every 54.33 positions.
  EXPECT_NEAR(v.Table[54], std::pow(10.0f, 3.0f * 54 / 163), 1e-3f);
  for (int i = 1; i < v.Positions; ++i) ASSERT_GT(v.Table[i], v.Table[i - 1]);
}

// A centred caption gives way to the thumb: wherever the thumb stands, the
// caption shows whole beside it, as much of it as with the thumb far away;
// on a track too short for that it is written over the thumb.
TEST_F(Valuator_Test, TheThumbNeverCoversTheCaption) {
  (void)v.Set_Name("%s", "Brush Pressure");
  v.X = 2;
  v.W = 236;
  v.Font_Size = 10;
  v.Init(win);
  const int b = v.Bevel();
  const auto thumb = [&](int* t0, int* t1) {
    *t0 = v.X + b + v.Posit();
    *t1 = *t0 + 2 * v.Thumb - 1;
  };
  // Black pixels inside the track, outside the thumb and its edges.
  const auto caption_pixels = [&](float value) {
    v.Value = value;
    Paint_All(0x00FF00FFu);
    v.Draw();
    int t0 = 0, t1 = 0;
    thumb(&t0, &t1);
    int n = 0;
    // The two-pixel inset keeps the frame out of the count, and the extra column on each side does
    // the same for the thumb's edges.
    for (int x = v.X + b + 2; x <= v.X + v.W - b - 2; ++x)
      if (x < t0 - 1 || x > t1 + 1) n += Count(0u, x, x, v.Y + b + 2, v.Y + v.H - b - 2);
    return n;
  };
  const int clear = caption_pixels(100.0f);  // the thumb at the right end, far from the centred caption
  // Without a caption on the screen the comparisons below would pass on next to nothing.
  ASSERT_GT(clear, 30);
  for (float value : {50.0f, 40.0f, 60.0f, 0.0f}) {
    SCOPED_TRACE(value);
    EXPECT_GE(caption_pixels(value), clear * 9 / 10) << "the thumb covers part of the caption";
  }
  // No room beside the thumb: the caption's letters show on its face.
  v.W = 120;
  v.Init(win);
  // The thumb can have black pixels of its own, so the count with a name is set against the count
  // without one.
  const auto on_thumb = [&](bool named) {
    (void)v.Set_Name("%s", named ? "Brush Pressure" : "");
    v.Value = 50.0f;
    Paint_All(0x00FF00FFu);
    v.Draw();
    int t0 = 0, t1 = 0;
    thumb(&t0, &t1);
    return Count(0u, t0 + 2, t1 - 3, v.Y + b + 3, v.Y + v.H - b - 3);
  };
  EXPECT_GT(on_thumb(true), on_thumb(false) + 10);
}

TEST_F(Valuator_Test, ThumbIsDrawnAtItsPositionAndReadGivesTheTableEntry) {
  v.Flags = Valuators_Log10;
  v.Range_Start = 1.0f;
  v.Range_End = 1000.0f;
  v.Value = 10.0f;
  v.Init(win);
  Cursor_At(230, 150);
  v.Draw();
  // Thumb from X + b + 54 = 67 over 32 columns, light left edge.
  EXPECT_EQ(Pixel(67, 23), Tools_Color_Arrow_Light);
  EXPECT_EQ(Pixel(80, 20), Tools_Color_Arrow_Face);
  EXPECT_EQ(Pixel(98, 23), 0u);  // black right edge
  EXPECT_NE(Pixel(66, 23), Tools_Color_Arrow_Face);
  EXPECT_NE(Pixel(99, 23), Tools_Color_Arrow_Face);
  // The cursor on the middle of the thumb reads the value under it.
  Cursor_At(67 + 16 - 1, 20);
  // Read puts the thumb's middle under the cursor: 82 - 10 - 3 - 15 = 54. The result is the table
  // entry itself, so exact equality holds.
  EXPECT_EQ(v.Read(), v.Table[54]);
  Cursor_At(0, 20);
  EXPECT_EQ(v.Read(), v.Table[0]);
  Cursor_At(239, 20);
  EXPECT_EQ(v.Read(), v.Table[v.Positions - 1]);
}

TEST_F(Valuator_Test, ScrollStepsAFiftiethOfTheRangeAndClamps) {
  v.Value = 50.0f;
  v.Init(win);
  Cursor_At(230, 150);
  v.Draw();
  // With no Step set, a notch is 100 / 50 = 2, and positive notches lower the value. Each call
  // starts from the value the last one stored: -30 notches add 60 to 50 and stop at 100.
  EXPECT_FLOAT_EQ(v.Scroll(1), 48.0f);
  EXPECT_FLOAT_EQ(v.Scroll(-1), 50.0f);
  EXPECT_FLOAT_EQ(v.Scroll(-30), 100.0f);
  EXPECT_FLOAT_EQ(v.Scroll(100), 0.0f);
  v.Step = 5.0f;
  EXPECT_FLOAT_EQ(v.Scroll(-3), 15.0f);
  // Logarithmic: the step is taken on the scale.
  v.Flags = Valuators_Log10;
  v.Range_Start = 1.0f;
  v.Range_End = 1000.0f;
  // Step now counts in decades: log10 of 10 is 1, one notch up makes 2, and 10 squared is 100.
  v.Step = 1.0f;
  v.Value = 10.0f;
  v.Init(nullptr);
  EXPECT_NEAR(v.Scroll(-1), 100.0f, 1e-3f);
}

// The larger bound is at the start, so 100 sits at position 0 and 0 at 162, and a positive notch
// now raises the value: 50 + 2 = 52.
TEST_F(Valuator_Test, DescendingRangeClampsAndScrollsTheOtherWay) {
  v.Flags = Valuators_Descending;
  v.Range_Start = 100.0f;
  v.Range_End = 0.0f;
  v.Value = 150.0f;
  v.Init(win);
  EXPECT_FLOAT_EQ(v.Value, 100.0f);
  EXPECT_EQ(v.Posit(), 0);
  EXPECT_FLOAT_EQ(v.Table[0], 100.0f);
  v.Value = -20.0f;
  v.Clamp();
  EXPECT_FLOAT_EQ(v.Value, 0.0f);
  EXPECT_EQ(v.Posit(), 162);
  v.Value = 50.0f;
  EXPECT_FLOAT_EQ(v.Scroll(1), 52.0f);
  EXPECT_FLOAT_EQ(v.Scroll(-2), 48.0f);
}

TEST_F(Valuator_Test, OutOfRangeValuesArePulledToTheNearerBound) {
  v.Value = 180.0f;
  v.Init(win);
  EXPECT_FLOAT_EQ(v.Value, 100.0f);
  v.Value = -3.0f;
  Cursor_At(230, 150);
  v.Draw();
  EXPECT_FLOAT_EQ(v.Value, 0.0f);
  // NaN compares false with both bounds, so a clamp made only of less-than and greater-than tests
  // would let it through; here it ends at the start of the range, 0.
  v.Value = NAN;
  v.Adjust();
  EXPECT_FLOAT_EQ(v.Value, 0.0f);
}

struct Degenerate_Case {
  std::uint32_t flags;
  float start, end, value;
};

class Degenerate : public Valuator_Test, public ::testing::WithParamInterface<Degenerate_Case> {};

// Equal bounds make the span zero, and a bound of zero or less has no logarithm; both must still
// give a finite table. The value itself may lie outside the range or have no logarithm either, as
// 0 does under Valuators_Ln.
INSTANTIATE_TEST_SUITE_P(Ranges, Degenerate,
                         ::testing::Values(Degenerate_Case{0, 5.0f, 5.0f, 7.0f},
                                           Degenerate_Case{Valuators_Log10, 5.0f, 5.0f, 5.0f},
                                           Degenerate_Case{Valuators_Log10, 0.0f, 100.0f, 10.0f},
                                           Degenerate_Case{Valuators_Ln, -10.0f, 100.0f, 0.0f},
                                           Degenerate_Case{Valuators_Log10, 1.0f, -5.0f, 1.0f},
                                           Degenerate_Case{Valuators_Descending | Valuators_Ln, 0.0f, 0.0f, 3.0f}));

TEST_P(Degenerate, NoDivisionByZeroNorLogOfZeroOrLess) {
  const Degenerate_Case c = GetParam();
  v.Flags = c.flags;
  v.Range_Start = c.start;
  v.Range_End = c.end;
  v.Value = c.value;
  v.Init(win);
  for (int i = 0; i < v.Positions; ++i) ASSERT_TRUE(std::isfinite(v.Table[i])) << i;
  const int p = v.Posit();
  EXPECT_GE(p, 0);
  EXPECT_LE(p, v.Free_Track());
  Cursor_At(100, 20);
  v.Draw();
  EXPECT_TRUE(std::isfinite(v.Read()));
  EXPECT_TRUE(std::isfinite(v.Scroll(3)));
  EXPECT_TRUE(std::isfinite(v.Scroll(-7)));
}

TEST_F(Valuator_Test, LockFreezesTheValueAndShowsThePadlock) {
  v.H = 30;
  v.Value = 40.0f;
  v.Init(win);
  v.Lock(1);
  EXPECT_NE(v.Flags & Valuators_Locked, 0u);
  Cursor_At(230, 150);
  v.Draw();
  // Unlocked, column 20 would read the start of the range, 0; the lock makes Read and Scroll hand
  // back the stored 40.
  Cursor_At(20, 20);
  EXPECT_FLOAT_EQ(v.Read(), 40.0f);
  EXPECT_FLOAT_EQ(v.Scroll(5), 40.0f);
  // Thumb x 13 + 65 = 78 .. 109, rows 14..36; e = 24 gives the 16 x 16 lock.
  const int thumb_x0 = 10 + 3 + v.Posit();
  EXPECT_EQ(Pixel(thumb_x0 + 1, 14 + 1), Tools_Color_Caption_Blue);
  int dark = 0;
  for (int y = 14; y <= 36; ++y) {
    for (int x = thumb_x0 + 2; x < thumb_x0 + 30; ++x) {
      const std::uint32_t p = Pixel(x, y);
      const unsigned r = p & 0xFF;
      if (p == Tools_Rgb(r, r, r) && r < 100) ++dark;
    }
  }
  EXPECT_GT(dark, 40);
  // 8 toggles the lock and 0 opens it, while 1 and 3 close it.
  v.Lock(8);
  EXPECT_EQ(v.Flags & Valuators_Locked, 0u);
  v.Lock(8);
  EXPECT_NE(v.Flags & Valuators_Locked, 0u);
  v.Lock(0);
  EXPECT_EQ(v.Flags & Valuators_Locked, 0u);
  v.Lock(3);
  EXPECT_NE(v.Flags & Valuators_Locked, 0u);
}

TEST_F(Valuator_Test, CaptureKeepsReportingHitsUntilTheRelease) {
  v.Flags = Valuators_Capture;
  v.Init(win);
  Cursor_At(230, 150);
  v.Draw();
  int hit = -1;
  Handler() = [&](int event) { hit = v.Select(event); };
  Move(50, 20);
  EXPECT_EQ(hit, 0);  // hovering alone is no hit
  EXPECT_EQ(v.Hover, 1);
  Press(50, 20);
  EXPECT_EQ(hit, 1);
  EXPECT_EQ(v.Drag, 1);
  // Row 120 is far below the bar; since the press started a drag, Select goes on reporting a hit
  // until the release clears Drag.
  Move(50, 120);  // dragged far outside, button still down
  EXPECT_EQ(hit, 1);
  Release(50, 120);
  EXPECT_EQ(hit, 0);
  EXPECT_EQ(v.Drag, 0);
  Move(50, 121);
  EXPECT_EQ(hit, 0);
}

TEST_F(Valuator_Test, WithoutCaptureADragOutsideIsNoHit) {
  v.Init(win);
  Cursor_At(230, 150);
  v.Draw();
  int hit = -1;
  float read = -1.0f;
  Handler() = [&](int event) {
    hit = v.Select(event);
    if (hit) {
      read = v.Read();
      v.Value = read;
      v.Adjust();
    }
  };
  Press(50, 20);
  EXPECT_EQ(hit, 1);
  EXPECT_FLOAT_EQ(v.Value, read);
  EXPECT_GT(read, 0.0f);
  Move(50, 120);
  EXPECT_EQ(hit, 0);
  Release(50, 120);
  // Inactive: no hit, Read gives 0.
  v.Flags = Tools_Disabled;
  Cursor_At(50, 20);
  EXPECT_EQ(v.Select(Mouse_Press), 0);
  EXPECT_FLOAT_EQ(v.Read(), 0.0f);
}

TEST_F(Valuator_Test, NumberBoxPrintsTheClampedValueAndVerticalOnesHaveNone) {
  v.Format = "%.2f";
  v.Number_W = 48;
  v.Value = 250.0f;
  v.Init(win);
  char text[32];
  v.Number_Text(text, sizeof text);
  EXPECT_STREQ(text, "100.00");
  Cursor_At(230, 150);
  v.Draw();
  // The box is 48 wide and ends 4 pixels short of the right edge; with 6 pixels taken off each
  // side, only columns 164 to 200 are searched, clear of the box's frame.
  EXPECT_GT(Count(0, 10 + 200 - 48 - 4 + 6, 10 + 200 - 4 - 6, 14, 32), 0);  // digits in the box

  Valuators vertical;
  vertical.Flags = Tools_Vertical;
  vertical.X = 215;
  vertical.Y = 10;
  vertical.W = 20;
  vertical.H = 140;
  vertical.Format = "%.2f";
  vertical.Number_W = 48;
  vertical.Range_End = 1.0f;
  // Init drops the number box of a vertical bar, so the track gives up no room for it: 140 - 6 -
  // 32 = 102.
  vertical.Init(win);
  EXPECT_EQ(vertical.Format, nullptr);
  EXPECT_EQ(vertical.Number_W, 0);
  EXPECT_EQ(vertical.Free_Track(), 140 - 6 - 32);
}

struct Format_Case {
  const char* format;
  int ok;
};

class Formats : public ::testing::TestWithParam<Format_Case> {};

// The value is printed as one double. %d, %s, %n and %Lf would take it for another type, a second
// %f or a * would need an argument that is not passed, and a lone % at the end is no complete
// conversion; %% and text without a conversion are accepted.
INSTANTIATE_TEST_SUITE_P(Texts, Formats,
                         ::testing::Values(Format_Case{"%.2f", 1}, Format_Case{"%g mm", 1}, Format_Case{"%5.1lf%%", 1},
                                           Format_Case{"%+e", 1}, Format_Case{"fixed", 1}, Format_Case{"%d", 0},
                                           Format_Case{"%s", 0}, Format_Case{"%n", 0}, Format_Case{"%f %f", 0},
                                           Format_Case{"%*f", 0}, Format_Case{"%Lf", 0}, Format_Case{"100%", 0}));

TEST_P(Formats, OnlyOneFloatingConversionIsUsed) {
  EXPECT_EQ(Valuators_Format_Ok(GetParam().format), GetParam().ok) << GetParam().format;
}

TEST_F(Valuator_Test, UnsafeFormatsPrintWithGAndLongTextIsCut) {
  testkit::Capture_Sink sink;
  v.Format = "%s%s%n";
  v.Number_W = 48;
  v.Value = 12.5f;
  v.Init(win);
  EXPECT_TRUE(sink.contains(Level_Warning, "%s%s%n"));
  char text[32];
  v.Number_Text(text, sizeof text);
  EXPECT_STREQ(text, "12.5");
  // A valid format whose text is too long: 12.5 with 40 decimals needs 43 characters, of which a
  // buffer of 32 holds 31 and the terminator.
  v.Format = "%.40f";
  v.Number_Text(text, sizeof text);
  EXPECT_EQ(std::strlen(text), 31u);
  Cursor_At(230, 150);
  v.Draw();
  v.Adjust();
}

TEST_F(Valuator_Test, LargAdjustSizesTheThumb) {
  v.Init(win);
  // Thumb is a half-width: the shown part over the total, times (200 - 12) / 2 = 94. 1 of 100
  // would give less than one pixel and is raised to CURSEUR; -50 counts as 50, so half of 94 gives
  // 47.
  v.Larg_Adjust(10.0f, 10.0f);
  EXPECT_EQ(v.Thumb, (200 - 12) / 2);
  v.Larg_Adjust(1.0f, 100.0f);
  EXPECT_EQ(v.Thumb, CURSEUR);
  v.Larg_Adjust(-50.0f, 100.0f);
  EXPECT_EQ(v.Thumb, 47);
  v.Larg_Adjust(3.0f, 0.0f);  // nothing shown of nothing: the whole track
  EXPECT_EQ(v.Thumb, 94);
}

}  // namespace
