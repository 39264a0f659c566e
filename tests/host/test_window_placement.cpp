// The column of text, mode and tool windows, docked and floating, from the
// layer's fixed metrics (frame 4, caption 22, small caption 16, screen 1024).
#include <gtest/gtest.h>

#include "host/windows/window_placement.h"

namespace {

Win_Rect Window_Placement_R(int x, int y, int w, int h) { return Win_Rect{x, y, x + w, y + h}; }

void Window_Placement_Expect_Rect(const Win_Rect& got, const Win_Rect& want, const char* what) {
  EXPECT_EQ(got.left, want.left) << what;
  EXPECT_EQ(got.top, want.top) << what;
  EXPECT_EQ(got.Width(), want.Width()) << what;
  EXPECT_EQ(got.Height(), want.Height()) << what;
}

Placement_Input Base() {
  Placement_Input in;
  in.W = 350;
  in.T = 150;
  in.M = 26;
  in.main = Window_Placement_R(0, 0, 1150, 800);
  in.hm = 200;
  in.tools = {{1, 300}, {2, 100}};
  return in;
}

}  // namespace

TEST(Window_Placement, FixedMetrics) {
  Placement_Metrics m = Main_Placement_Metrics();
  EXPECT_EQ(m.fx, 8);
  EXPECT_EQ(m.fy, 8);
  EXPECT_EQ(m.cap, 22);
  EXPECT_EQ(m.b, 32);
  EXPECT_EQ(m.screen_h, 1024);
}

TEST(Window_Placement, DockedColumnStacksTextModeTools) {
  bool armed = true;
  // room = 800 - 150 - 26 - 16 - 22 - 200 = 386: the 300 tool fits, the 100 one no longer does.
  Placement_Result r = Main_Column_Rects(Base(), Main_Placement_Metrics(), &armed);
  EXPECT_EQ(r.ht, 300);
  Window_Placement_Expect_Rect(r.text, Window_Placement_R(792, 56, 350, 236), "text");
  Window_Placement_Expect_Rect(r.mode, Window_Placement_R(792, 292, 350, 200), "mode");
  Window_Placement_Expect_Rect(r.tool, Window_Placement_R(792, 492, 350, 300), "tool");
  EXPECT_FALSE(r.warn_top);
}

TEST(Window_Placement, DockedWithoutModuleOrToolsParksBothAtTheBottom) {
  Placement_Input in = Base();
  in.hm = 0;
  in.tools.clear();
  bool armed = true;
  Placement_Result r = Main_Column_Rects(in, Main_Placement_Metrics(), &armed);
  Window_Placement_Expect_Rect(r.text, Window_Placement_R(792, 56, 350, 736), "text takes the column");
  Window_Placement_Expect_Rect(r.mode, Window_Placement_R(792, 755, 350, 0), "mode parked");
  Window_Placement_Expect_Rect(r.tool, Window_Placement_R(792, 755, 350, 0), "tool parked");
}

// Without a mode panel (none open, or a module without one) the tools take
// the mode panel's room too: they go right below the text window and end at
// the main window's bottom, whatever their heights.
TEST(Window_Placement, DockedWithoutAModePanelTheToolsEndAtTheBottom) {
  for (int height : {45, 122, 300}) {
    SCOPED_TRACE(height);
    Placement_Input in = Base();
    in.hm = 0;
    in.tools = {{1, height}};
    bool armed = true;
    Placement_Result r = Main_Column_Rects(in, Main_Placement_Metrics(), &armed);
    EXPECT_EQ(r.ht, height);
    Window_Placement_Expect_Rect(r.mode, Window_Placement_R(792, 755, 350, 0), "mode parked");
    Window_Placement_Expect_Rect(r.tool, Window_Placement_R(792, 792 - height, 350, height), "tool");
    EXPECT_EQ(r.text.bottom, r.tool.top);
  }
}

TEST(Window_Placement, SwitchToFloatingStacksFromTheBottomNeverAboveT0) {
  Placement_Input in = Base();
  in.floating = true;
  bool armed = true;
  Placement_Result r = Main_Column_Rects(in, Main_Placement_Metrics(), &armed);
  EXPECT_EQ(r.ht, 400);  // the screen's room takes both tools
  Window_Placement_Expect_Rect(r.tool, Window_Placement_R(792, 355, 350, 432), "tool");
  Window_Placement_Expect_Rect(r.mode, Window_Placement_R(792, 121, 350, 232), "mode");
  // 800 - 8 - 56 - 432 - 232 - 14 = 58 is below T: T, and y is held at t0 = 56.
  Window_Placement_Expect_Rect(r.text, Window_Placement_R(792, 56, 350, 150), "text");
}

TEST(Window_Placement, AlreadyFloatingKeepsPositionsAndWidensOnly) {
  Placement_Input in = Base();
  in.floating = in.was_floating = true;
  in.text = Window_Placement_R(10, 20, 300, 100);
  in.mode = Window_Placement_R(500, 20, 400, 50);
  in.tool = Window_Placement_R(30, 600, 200, 10);
  bool armed = true;
  Placement_Result r = Main_Column_Rects(in, Main_Placement_Metrics(), &armed);
  Window_Placement_Expect_Rect(r.text, Window_Placement_R(10, 20, 350, 182), "text: at least T + b");
  Window_Placement_Expect_Rect(r.mode, Window_Placement_R(500, 20, 400, 232), "mode: hm + b, wider kept");
  Window_Placement_Expect_Rect(r.tool, Window_Placement_R(30, 600, 350, 432), "tool: ht + b");
}

TEST(Window_Placement, TopmostToolThatDoesNotFitWarnsOnceUntilItFitsAgain) {
  Placement_Input in = Base();
  in.tools = {{1, 5000}, {2, 100}};
  bool armed = true;
  Placement_Result first = Main_Column_Rects(in, Main_Placement_Metrics(), &armed);
  EXPECT_TRUE(first.warn_top);
  EXPECT_EQ(first.ht, 100);  // a tool that does not fit does not stop the scan
  EXPECT_FALSE(Main_Column_Rects(in, Main_Placement_Metrics(), &armed).warn_top);
  in.tools = {{1, 50}};
  EXPECT_FALSE(Main_Column_Rects(in, Main_Placement_Metrics(), &armed).warn_top);
  EXPECT_TRUE(armed);
  in.tools = {{1, 5000}};
  EXPECT_TRUE(Main_Column_Rects(in, Main_Placement_Metrics(), &armed).warn_top);
}
