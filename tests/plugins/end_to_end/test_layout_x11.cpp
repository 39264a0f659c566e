// The window layout tool by hand: the real program on its own X server with
// the demo series, the tool opened by the line "main: tool" typed into the
// console. A click on the first picture gives the whole image area to
// window 1; a click on the fourth splits the area in four, window 1 taking
// the lower right quarter and windows 2 to 4 the others. Screenshots of the
// program and the panel are kept in the build folder (test-artefacts/layout/).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "tests/plugins/end_to_end/demo_test.h"
#include "tests/plugins/end_to_end/x11_session.h"

namespace {

using x11_session::Picture;

struct Box {
  int x = 0, y = 0, w = 0, h = 0;
};

// The layout pictures are drawn in the tool's magenta pair: strong red and
// blue, little green.
bool Magenta(std::uint32_t v) {
  const int r = int(v >> 16) & 0xFF, g = int(v >> 8) & 0xFF, b = int(v) & 0xFF;
  return r > 60 && b > 60 && g < r / 2 && g < b / 2;
}

class Layout_X11 : public x11_session::Demo_Test {
 protected:
  void SetUp() override {
    Start_Demo("layout", "");
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_NE(x11_session::Console_Focused(session_), Window{0}) << Log();
    session_.Type("main: tool \"Windows\"", true);
    const Window tools = session_.Find("Vorlan-5 Tool Controls", 30);
    ASSERT_NE(tools, Window{0}) << Log();
    // The panel shown in the tool window with the four pictures in it.
    ASSERT_TRUE(x11_session::Wait_For(
        [&] {
          for (Window panel : session_.Children(tools)) {
            if (!session_.Viewable(panel)) continue;
            const Picture p = session_.Grab(panel);
            int n = 0;
            for (std::uint32_t v : p.pixels) n += Magenta(v);
            if (n > 40) {
              panel_ = panel;
              return true;
            }
          }
          return false;
        },
        60))
        << Log();
  }

  Box Geometry(Window w) {
    Box b;
    EXPECT_TRUE(session_.Geometry(w, &b.x, &b.y, &b.w, &b.h));
    return b;
  }

  // The screen position of picture e (0 to 3): the span of the magenta
  // pixels cut in four along its longer side.
  void Click_Picture(int e) {
    const Picture p = session_.Grab(panel_);
    int x0 = p.width, x1 = -1, y0 = p.height, y1 = -1;
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x)
        if (Magenta(p.At(x, y))) x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    ASSERT_GE(x1, x0);
    const Box panel = Geometry(panel_);
    const bool across = x1 - x0 >= y1 - y0;
    const int x = across ? x0 + (x1 - x0) * (2 * e + 1) / 8 : (x0 + x1) / 2;
    const int y = across ? (y0 + y1) / 2 : y0 + (y1 - y0) * (2 * e + 1) / 8;
    session_.Click(panel.x + x, panel.y + y);
  }

  // Window n's frame ("Window n"), once it exists.
  Window Frame(int n) { return session_.Find("Window " + std::to_string(n), 30); }

  Window panel_ = 0;
};

TEST_F(Layout_X11, FourWindowPictureSplitsTheImageAreaInQuarters) {
  const Window top = Top_Level(frame_);
  Shown(panel_, "panel", [](const Picture& p) { return p.width > 0; });
  Window others[3] = {Frame(2), Frame(3), Frame(4)};
  for (Window w : others) ASSERT_NE(w, Window{0}) << Log();
  auto one_window = [&] {
    for (Window w : others)
      if (session_.Viewable(w)) return false;
    return true;
  };

  // One window: window 1 holds the whole image area, the others are hidden.
  Click_Picture(0);
  ASSERT_TRUE(x11_session::Wait_For(one_window, 60)) << Log();
  const Box whole = Geometry(frame_);
  ASSERT_GT(whole.w, 100);
  ASSERT_GT(whole.h, 100);
  Shown(top, "one_window", [](const Picture& p) { return p.width > 0; });

  // Four windows: each a quarter, window 1 the lower right one.
  Click_Picture(3);
  Box quarter;
  ASSERT_TRUE(x11_session::Wait_For(
      [&] {
        quarter = Geometry(frame_);
        return std::abs(2 * quarter.w - whole.w) <= 8 && std::abs(2 * quarter.h - whole.h) <= 8;
      },
      60))
      << "window 1 " << quarter.w << "x" << quarter.h << " of " << whole.w << "x" << whole.h << "\n" << Log();
  EXPECT_GE(quarter.x, whole.x + whole.w / 2 - 8) << "window 1 lies right of the vertical split";
  EXPECT_GE(quarter.y, whole.y + whole.h / 2 - 8) << "and below the horizontal one";
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(x11_session::Wait_For([&] { return session_.Viewable(others[i]); }, 30)) << i + 2;
    const Box b = Geometry(others[i]);
    EXPECT_LE(std::abs(2 * b.w - whole.w), 8) << i + 2;
    EXPECT_LE(std::abs(2 * b.h - whole.h), 8) << i + 2;
    // Windows 2 and 4 on the left, 3 and 4 on top.
    EXPECT_EQ(b.x < whole.x + whole.w / 2, i != 1) << i + 2;
    EXPECT_EQ(b.y < whole.y + whole.h / 2, i != 0) << i + 2;
  }
  Shown(top, "four_windows", [](const Picture& p) { return p.width > 0; });

  // And back to one.
  Click_Picture(0);
  ASSERT_TRUE(x11_session::Wait_For(one_window, 60)) << Log();
  const Box again = Geometry(frame_);
  EXPECT_EQ(again.w, whole.w);
  EXPECT_EQ(again.h, whole.h);
  Shown(top, "one_window_again", [](const Picture& p) { return p.width > 0; });
}

}  // namespace
