// The enlarged histogram's view maths: full ranges, the zoomed ranges, a
// dragged rectangle, the wheel at the cursor and touch gestures.
#include <gtest/gtest.h>

#include <cstdint>

#include "panels/toolbox/histo_zoom.h"
#include "tests/testkit/capture_sink.h"

namespace {

// A data box of 500 × 200 over a histogram of 101 bins of 1 from 0 with a
// highest count of 1000: x −5..105 (0.22 per pixel), y −100..1100 (6).
class HistoZoom : public ::testing::Test {
 protected:
  void SetUp() override {
    view = Histo_View{};
    full = Histo_Full_Range(0.0f, 1.0f, 101, 1000.0);
    Histo_View_Ranges(&view, data, full);
  }
  // A view at half the full scales with its origins inside.
  void Half() {
    view.zoomed = 1;
    view.x_scale = 0.11;
    view.y_scale = 3.0;
    view.x_origin = 20.0;
    view.y_origin = 100.0;
  }
  testkit::Capture_Sink sink;
  const Histo_Box data{100, 50, 500, 200};
  Histo_Range full;
  Histo_View view;
};

TEST_F(HistoZoom, FullRangesAndTheUnzoomedView) {
  EXPECT_DOUBLE_EQ(full.x0, -5.0);
  EXPECT_DOUBLE_EQ(full.x1, 105.0);
  EXPECT_DOUBLE_EQ(full.y0, -100.0);
  EXPECT_DOUBLE_EQ(full.y1, 1100.0);
  EXPECT_DOUBLE_EQ(view.x_scale, 0.22);
  EXPECT_DOUBLE_EQ(view.y_scale, 6.0);
  EXPECT_DOUBLE_EQ(view.full_x_scale, 0.22);
  EXPECT_DOUBLE_EQ(view.x_origin, -5.0);
  // A single bin keeps a range of no width.
  const Histo_Range one = Histo_Full_Range(7.0f, 1.0f, 1, 5.0);
  EXPECT_DOUBLE_EQ(one.x0, one.x1);
  // A data box of no size gives finite scales.
  Histo_View empty;
  Histo_View_Ranges(&empty, Histo_Box{0, 0, 0, 0}, full);
  EXPECT_DOUBLE_EQ(empty.x_scale, 110.0);
}

TEST_F(HistoZoom, DraggedRectangle) {
  struct Case {
    int ax, ay, bx, by;
    int zoomed;
    double x_origin, y_origin, x_scale, y_scale;
  } cases[] = {
      {150, 60, 400, 160, 1, 6.0, -40.0, 0.11, 3.0},
      {400, 160, 150, 60, 1, 6.0, -40.0, 0.11, 3.0},    // any corner order
      {150, 60, 159, 200, 0, -5.0, -100.0, 0.22, 6.0},  // 9 pixels wide: no zoom
      {150, 60, 400, 69, 0, -5.0, -100.0, 0.22, 6.0},
      {0, 0, 900, 500, 1, -5.0, -100.0, 0.22, 6.0},     // beyond the box: cut to it
  };
  for (const Case& c : cases) {
    SetUp();
    EXPECT_EQ(Histo_Zoom_Rect(&view, data, c.ax, c.ay, c.bx, c.by), c.zoomed) << c.ax << "," << c.bx;
    EXPECT_EQ(view.zoomed, c.zoomed);
    EXPECT_DOUBLE_EQ(view.x_origin, c.x_origin) << c.ax << "," << c.bx;
    EXPECT_DOUBLE_EQ(view.y_origin, c.y_origin);
    EXPECT_DOUBLE_EQ(view.x_scale, c.x_scale);
    EXPECT_DOUBLE_EQ(view.y_scale, c.y_scale);
  }
  SetUp();
  const std::int8_t tracing = Flag_Trace;
  Flag_Trace = 1;  // the zoom's trace line reaches the sink only while tracing
  Histo_Zoom_Rect(&view, data, 150, 60, 400, 160);
  Flag_Trace = tracing;
  const Histo_Range r = Histo_View_Ranges(&view, data, full);
  EXPECT_DOUBLE_EQ(r.x0, 6.0);
  EXPECT_DOUBLE_EQ(r.x1, 61.0);
  EXPECT_DOUBLE_EQ(r.y0, -40.0);
  EXPECT_DOUBLE_EQ(r.y1, 560.0);
  EXPECT_TRUE(sink.contains(Level_Trace, "org: 6.00/-40.00  scale: 0.11/3.00"));
}

// Every wheel burst keeps the value under the cursor in place and a scale
// above 0; steps of -9 and below stop at a tenth of the scale.
TEST_F(HistoZoom, WheelKeepsTheValueUnderTheCursor) {
  struct Case {
    int steps;
    double factor;
  } cases[] = {{1, 1.1}, {-1, 0.9}, {-5, 0.5}, {-9, 0.1}, {-10, 0.1}, {-11, 0.1}, {-40, 0.1}};
  const int x = 350, y = 150;  // u = 250, v = 100
  for (const Case& c : cases) {
    Half();
    const double x_value = view.x_origin + 250 * view.x_scale, y_value = view.y_origin + 100 * view.y_scale;
    EXPECT_EQ(Histo_Zoom_Wheel(&view, data, c.steps, x, y), 1);
    EXPECT_NEAR(view.x_scale, 0.11 * c.factor, 1e-12) << c.steps;
    EXPECT_NEAR(view.y_scale, 3.0 * c.factor, 1e-12) << c.steps;
    EXPECT_GT(view.x_scale, 0.0) << c.steps;
    EXPECT_NEAR(view.x_origin + 250 * view.x_scale, x_value, 1e-9) << c.steps;
    EXPECT_NEAR(view.y_origin + 100 * view.y_scale, y_value, 1e-9) << c.steps;
  }
}

TEST_F(HistoZoom, WheelNeverZoomsOutPastTheFullView) {
  for (int i = 0; i < 30; ++i) Histo_Zoom_Wheel(&view, data, 3, 120, 60);
  EXPECT_DOUBLE_EQ(view.x_scale, view.full_x_scale);
  EXPECT_DOUBLE_EQ(view.y_scale, view.full_y_scale);
  const Histo_Range r = Histo_View_Ranges(&view, data, full);
  EXPECT_DOUBLE_EQ(r.x0, full.x0);
  EXPECT_DOUBLE_EQ(r.x1, full.x1);
  // Zoomed in at the right edge, then out: the origin stays inside the full view.
  Half();
  view.x_origin = 44.0;
  Histo_Zoom_Wheel(&view, data, 5, 600, 50);
  EXPECT_LE(view.x_origin + 500 * view.x_scale, full.x1 + 1e-9);
  EXPECT_GE(view.x_origin, full.x0);
}

TEST_F(HistoZoom, TouchGestures) {
  struct Case {
    double dx, dy, sx, sy;
    int taken;
    double x_origin, y_origin, x_scale, y_scale;
  } cases[] = {
      {10.0, 0.0, 0.08, 1.0, 0, 20.0, 100.0, 0.11, 3.0},  // scale factors out of range
      {10.0, 0.0, 1.0, 1.2, 0, 20.0, 100.0, 0.11, 3.0},
      {10.0, 5.0, 1.0, 1.0, 1, 18.9, 115.0, 0.11, 3.0},   // a pan
      {0.0, 0.0, 0.5, 1.1, 1, 20.0, 100.0, 0.22, 3.0 / 1.1},  // spread: capped at the full view
      {-1000.0, 0.0, 1.0, 1.0, 1, 105.0 - 500 * 0.11, 100.0, 0.11, 3.0},  // panned past the end
  };
  for (const Case& c : cases) {
    Half();
    EXPECT_EQ(Histo_Zoom_Touch(&view, data, c.dx, c.dy, c.sx, c.sy), c.taken) << c.dx << " " << c.sx;
    EXPECT_NEAR(view.x_origin, c.x_origin, 1e-9) << c.dx << " " << c.sx;
    EXPECT_NEAR(view.y_origin, c.y_origin, 1e-9);
    EXPECT_NEAR(view.x_scale, c.x_scale, 1e-12);
    EXPECT_NEAR(view.y_scale, c.y_scale, 1e-12);
  }
}

}  // namespace
