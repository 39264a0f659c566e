// The enlarged histogram window over a synthetic two-peak histogram, driven
// by synthetic input through the headless window layer: the curve in the
// data box with its axes, zoom by a dragged rectangle (none for a drag of 9
// pixels), the wheel that keeps the grey value under the cursor and never
// zooms out past the full view, "Reset Zoom", the fitted peaks and the TAG
// bands shown once their selects are on, and Escape closing the window.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "panels/toolbox/histo_blow.h"
#include "panels/toolbox/tool_histo.h"
#include "platform/window/win_keys.h"
#include "tests/widgets/tools_fixture.h"

namespace {

constexpr std::uint32_t Histo_Blow_Yellow = Tools_Rgb(255, 255, 0);
constexpr std::uint32_t Histo_Blow_Green = Tools_Rgb(0, 255, 0);
constexpr int Bins = 200;

class Histo_Window : public wtest::Widget_Test {
 protected:
  void SetUp() override {
    Widget_Test::SetUp();
    // Two Gaussian peaks, at grey values 60 and 140, over 200 bins of 1.
    auto h = std::make_unique<Histo_Merged>();
    h->total.resize(Bins);
    for (int k = 0; k < Bins; ++k)
      h->total[std::size_t(k)] = std::uint32_t(1000.0 * std::exp(-0.5 * std::pow((k - 60) / 8.0, 2)) +
                                                600.0 * std::exp(-0.5 * std::pow((k - 140) / 8.0, 2)));
    h->head.bin_nb = Bins;
    h->head.start = 0.0f;
    h->head.bin_width = 1.0f;
    h->head.peak = 1000;
    h->head.main = h->total.data();
    panel.histogram = std::move(h);
    Boxs area;
    Panel_Area(area);
    ASSERT_EQ(panel.Resize(area, Histo_Metrics{}), 1);
  }
  void TearDown() override {
    Histo_Blow_Close();
    Widget_Test::TearDown();
  }

  Win_Handle Open() {
    const Win_Handle blow = Histo_Blow_Open(&panel);
    Pump();
    Win_Rect r;
    EXPECT_EQ(Win_Get_Client_Rect(blow, &r), 1);
    client_h = r.Height();
    blow_canvas = Win_Canvas(blow);
    return blow;
  }
  // Input at logical points of the enlarged window (y up).
  void Drag(Win_Handle w, int ax, int ay, int bx, int by) {
    Win_Synth_Mouse_Move(w, ax, client_h - 1 - ay);
    Win_Synth_Mouse_Button(w, Win_Button::Left, true, ax, client_h - 1 - ay);
    Win_Synth_Mouse_Move(w, bx, client_h - 1 - by);
    Win_Synth_Mouse_Button(w, Win_Button::Left, false, bx, client_h - 1 - by);
    Pump();
  }
  void Wheel(Win_Handle w, int x, int y, int delta) {
    Win_Synth_Mouse_Move(w, x, client_h - 1 - y);
    Win_Synth_Wheel(w, delta);
    Pump();
  }
  int Count_In_Data(std::uint32_t colour) const {
    const Histo_Box d = Histo_Blow_Data_Box();
    int n = 0;
    for (int y = d.y + 1; y < d.y + d.h; ++y)
      for (int x = d.x + 1; x < d.x + d.w; ++x)
        n += Canvas_Get_Pixel(blow_canvas, x, client_h - 1 - y) == colour ? 1 : 0;
    return n;
  }
  // The grey value at pixel x of the data box in the view now.
  static double Grey_At(int x) {
    const Histo_Range r = Histo_Blow_Ranges();
    const Histo_Box d = Histo_Blow_Data_Box();
    return r.x0 + (r.x1 - r.x0) * double(x - d.x) / double(d.w);
  }

  Tool_Histo panel;
  int client_h = 0;
  Canvas* blow_canvas = nullptr;
};

TEST_F(Histo_Window, PlotsTheCurveAndZoomsToADraggedRectangle) {
  const Win_Handle blow = Open();
  ASSERT_NE(blow, nullptr);
  ASSERT_NE(blow_canvas, nullptr);
  EXPECT_EQ(Histo_Blow_Panel(), &panel);
  const Histo_Box d = Histo_Blow_Data_Box();
  ASSERT_GT(d.w, 100);
  ASSERT_GT(d.h, 50);
  EXPECT_GT(Count_In_Data(Histo_Blow_Yellow), 100);
  const Histo_Range full = Histo_Blow_Ranges();
  EXPECT_DOUBLE_EQ(full.x0, -0.05 * 199.0);
  EXPECT_DOUBLE_EQ(full.y1, 1100.0);

  Drag(blow, d.x + 20, d.y + 20, d.x + 29, d.y + 60);  // 9 pixels wide: no zoom
  EXPECT_EQ(Histo_Blow_View().zoomed, 0);
  Drag(blow, d.x + d.w / 4, d.y + 10, d.x + d.w / 2, d.y + d.h / 2);
  EXPECT_EQ(Histo_Blow_View().zoomed, 1);
  const Histo_Range zoomed = Histo_Blow_Ranges();
  EXPECT_GT(zoomed.x0, full.x0 + 20.0);
  EXPECT_LT(zoomed.x1, full.x1 - 60.0);
  EXPECT_LT(zoomed.y1, full.y1 * 0.6);
  EXPECT_GT(Count_In_Data(Histo_Blow_Yellow), 20);  // the zoomed curve is drawn

  // "Reset Zoom" goes back to the full view.
  const Win_Handle w = blow;
  Win_Synth_Mouse_Move(w, 40, client_h - 1 - 15);
  Win_Synth_Mouse_Button(w, Win_Button::Left, true, 40, client_h - 1 - 15);
  Win_Synth_Mouse_Button(w, Win_Button::Left, false, 40, client_h - 1 - 15);
  Pump();
  EXPECT_EQ(Histo_Blow_View().zoomed, 0);
  EXPECT_DOUBLE_EQ(Histo_Blow_Ranges().x1, full.x1);
}

TEST_F(Histo_Window, WheelKeepsTheValueUnderTheCursorAndNeverPassesTheFullView) {
  const Win_Handle blow = Open();
  ASSERT_NE(blow, nullptr);
  const Histo_Box d = Histo_Blow_Data_Box();
  const double full_scale = Histo_Blow_View().x_scale;
  const int x = d.x + d.w / 3, y = d.y + d.h / 2;
  const double under = Grey_At(x);
  Wheel(blow, x, y, -120);  // one step back: 10 % in
  EXPECT_EQ(Histo_Blow_View().zoomed, 1);
  EXPECT_NEAR(Histo_Blow_View().x_scale, 0.9 * full_scale, 1e-9);
  EXPECT_NEAR(Grey_At(x), under, Histo_Blow_View().x_scale);
  Wheel(blow, x, y, -20 * 120);  // a burst: the scale stays above 0
  EXPECT_GT(Histo_Blow_View().x_scale, 0.0);
  EXPECT_GT(Histo_Blow_View().y_scale, 0.0);
  for (int i = 0; i < 40; ++i) Wheel(blow, x, y, 120);
  EXPECT_NEAR(Histo_Blow_View().x_scale, full_scale, 1e-9);  // capped at the full view
}

TEST_F(Histo_Window, FittedPeaksShowOnceTheSelectIsOnAndEscapeCloses) {
  ASSERT_EQ(panel.Fit(), 1);
  ASSERT_EQ(panel.fit.peak_nb, 2);
  const Win_Handle blow = Open();
  ASSERT_NE(blow, nullptr);
  int peaks = -1;
  Histo_Blow_Selects(&peaks, nullptr, nullptr);
  EXPECT_EQ(peaks, 0);
  EXPECT_EQ(Count_In_Data(Histo_Blow_Green), 0);
  // The peak select lies in the row over the buttons: the wheel there steps it.
  const Histo_Metrics m;
  Wheel(blow, 200, 2 * m.space + m.button_big + 1 + (m.button_big + m.space) / 2, -120);
  Histo_Blow_Selects(&peaks, nullptr, nullptr);
  EXPECT_NE(peaks, 0);
  EXPECT_GT(Count_In_Data(Histo_Blow_Green), 50);

  ASSERT_EQ(Win_Post_Message(blow, WM_CHAR, VK_ESCAPE, 0), 1);
  Pump();
  EXPECT_EQ(Histo_Blow_Window(), nullptr);
  EXPECT_EQ(panel.blow.Value, 0);
  // A new window starts with the zoom off.
  ASSERT_NE(Open(), nullptr);
  EXPECT_EQ(Histo_Blow_View().zoomed, 0);
}

TEST_F(Histo_Window, TagBandsFillOnceTheirSelectIsOn) {
  ASSERT_EQ(panel.Set(1, 7, 40.0, 80.0), 1);  // no label tables: the band is white
  const Win_Handle blow = Open();
  ASSERT_NE(blow, nullptr);
  const Histo_Box d = Histo_Blow_Data_Box();
  const Histo_Range r = Histo_Blow_Ranges();
  auto column = [&](double grey) { return d.x + int((grey - r.x0) / (r.x1 - r.x0) * d.w); };
  auto white_in = [&](double a, double b) {
    int n = 0;
    for (int y = d.y + 2; y < d.y + d.h - 1; ++y)
      for (int x = column(a); x <= column(b); ++x)
        n += Canvas_Get_Pixel(blow_canvas, x, client_h - 1 - y) == Tools_Color_White ? 1 : 0;
    return n;
  };
  EXPECT_EQ(white_in(45.0, 75.0), 0);
  const Histo_Metrics m;
  Wheel(blow, 200, 1 + 2 * m.space + m.button_big + (m.button_big + m.space) / 2, -120);
  int tags = 0;
  Histo_Blow_Selects(nullptr, &tags, nullptr);
  EXPECT_EQ(tags, 1);
  EXPECT_GT(white_in(45.0, 75.0), 200);    // the area under the curve and the stipple
  EXPECT_EQ(white_in(100.0, 120.0), 0);    // nothing beyond the band
}

}  // namespace
