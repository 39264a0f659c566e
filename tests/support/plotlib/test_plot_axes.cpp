// Plot axes: round ticks over ranges of every size, the data box the axes
// leave, tick labels, and the two drawers on a memory canvas.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/canvas/canvas_bracket.h"
#include "support/plotlib/plot_axes.h"

namespace {

TEST(PlotAxes, TicksAreRoundAndInsideTheRange) {
  struct Case {
    double lo, hi;
    int max_count;
    double first, step;
    int count, decimals;
  } cases[] = {
      {0.0, 100.0, 6, 0.0, 20.0, 6, 0},        {-1024.0, 3071.0, 6, -1000.0, 1000.0, 5, 0},
      {0.0, 1.0, 11, 0.0, 0.1, 11, 1},         {0.13, 0.57, 5, 0.2, 0.2, 2, 1},
      {-5.0, 5.0, 3, -5.0, 5.0, 3, 0},         {12000.0, 12001.0, 3, 12000.0, 0.5, 3, 1},
      {-0.003, 0.0025, 6, -0.002, 0.002, 3, 3},
  };
  for (const Case& c : cases) {
    const Plot_Ticks t = Plot_Axis_Ticks(c.lo, c.hi, c.max_count);
    EXPECT_NEAR(t.first, c.first, 1e-9) << c.lo << ".." << c.hi;
    EXPECT_NEAR(t.step, c.step, 1e-12) << c.lo << ".." << c.hi;
    EXPECT_EQ(t.count, c.count) << c.lo << ".." << c.hi;
    EXPECT_EQ(t.decimals, c.decimals) << c.lo << ".." << c.hi;
    EXPECT_LE(t.count, c.max_count);
    EXPECT_GE(t.first, c.lo - 1e-9);
    EXPECT_LE(t.first + t.step * (t.count - 1), c.hi + 1e-9);
  }
  for (const auto& [lo, hi] : {std::pair{1.0, 1.0}, std::pair{2.0, 1.0}, std::pair{0.0, double(NAN)}, std::pair{-double(INFINITY), 0.0}})
    EXPECT_EQ(Plot_Axis_Ticks(lo, hi, 5).count, 0) << lo << ".." << hi;
}

TEST(PlotAxes, DataBoxPixelsAndLabels) {
  // 400 × 300: k = 6, left 52, bottom 32 (+21 with titles).
  const Plot_Rect box{10, 20, 400, 300};
  const Plot_Rect plain = Plot_Data_Box(box, 0x10);
  EXPECT_EQ(plain.x, 10 + 52 + 2);
  EXPECT_EQ(plain.y, 20 + 32 + 2);
  EXPECT_EQ(plain.w, 400 - (6 + 52 + 14));
  EXPECT_EQ(plain.h, 300 - (6 + 32 + 14));
  const Plot_Rect titled = Plot_Data_Box(box, 0x90);
  EXPECT_EQ(titled.y, 20 + 53 + 2);
  EXPECT_EQ(titled.h, 300 - (6 + 53 + 14));

  EXPECT_EQ(Plot_Axis_Pixel(50.0, 0.0, 100.0, 10, 200), 110);
  EXPECT_EQ(Plot_Axis_Pixel(50.0, 5.0, 5.0, 10, 200), 10);

  char out[32];
  EXPECT_STREQ(Plot_Tick_Label(-0.0001, 2, out, sizeof out), "0.00");
  EXPECT_STREQ(Plot_Tick_Label(-1000.0, 0, out, sizeof out), "-1000");
  EXPECT_STREQ(Plot_Tick_Label(0.25, 1, out, sizeof out), "0.2");
}

TEST(PlotAxes, DrawersMarkTheAxesAndTicks) {
  Canvas* canvas = Canvas_Create(400, 300);
  ASSERT_NE(canvas, nullptr);
  const Canvas_Color white = Canvas_Rgb(255, 255, 255);
  Plot_Box box;
  box.rect = {0, 0, 400, 300};
  box.color = white;
  const Plot_Rect d = Plot_Data_Box(box.rect, 0x90);
  {
    Canvas_Bracket bracket(canvas);
    Plot_Window_Axes_X(canvas, box, 0x90, 8, "Pixel Intensity", "HU", "Nb of Pixels", "", 0.0, 100.0);
    Plot_Window_Axes_Y(canvas, box, 0x90, 8, "Pixel Intensity", "HU", "Nb of Pixels", "", 0.0, 1000.0);
    // Nothing drawn without a canvas, and no fault.
    Plot_Window_Axes_X(nullptr, box, 0x90, 8, nullptr, nullptr, nullptr, nullptr, 0.0, 1.0);
  }
  // Logical y grows upwards; device rows are counted from the top.
  const auto lit = [&](int x, int y) { return (Canvas_Get_Pixel(canvas, x, 299 - y) & 0xFFFFFF) != 0; };
  // The axis lines along the data box's bottom and left side.
  EXPECT_TRUE(lit(d.x + d.w / 2, d.y - 1));
  EXPECT_TRUE(lit(d.x - 1, d.y + d.h / 2));
  // A tick at 0 (x) hangs below the line at the box's left edge.
  EXPECT_TRUE(lit(d.x, d.y - 3));
  // Inside the data box nothing is drawn.
  EXPECT_FALSE(lit(d.x + d.w / 2, d.y + d.h / 2));
  Canvas_Destroy(canvas);
}

}  // namespace
