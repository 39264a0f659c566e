// The 3D shading tool by hand: the real program on its own X server with the
// demo series in the four-window layout (window 1 the 3D view). The tool's
// panel, opened by a "main: tool" line typed into the console, lists the
// surface the 3D window shows; picking it and then "Off" in the shading list
// takes the surface out of the 3D window, and "Smooth" brings it back.
// Screenshots of the window and the panel are kept in the build folder
// (test-artefacts/surfshade/).
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/plugins/end_to_end/demo_test.h"
#include "tests/plugins/end_to_end/x11_session.h"

namespace {

using x11_session::Picture;

class Surfshade_X11 : public x11_session::Demo_Test {
 protected:
  void SetUp() override {
    Start_Demo("surfshade",
               "window: split 395 372\n"
               "echo: shading $INTERFACE_SPACE_DIM $INTERFACE_BORDER_DIM $INTERFACE_VAL_DIM_SML "
               "$INTERFACE_BUTTON_DIM_SML\n");
    if (IsSkipped() || HasFatalFailure()) return;
    const std::string log = x11_session::Read_Text(Log_Path());
    const std::size_t at = log.find("REPORT:  shading ");
    ASSERT_NE(at, std::string::npos) << Log();
    ASSERT_EQ(std::sscanf(log.c_str() + at, "REPORT:  shading %d %d %d %d", &s_, &b_, &val_, &button_), 4);
  }

  // The centre of item `i` of the panel's list `k` (0 geometries, 1
  // shading), counted in the window from its top, for a list of `count`
  // items: the lists stretch their items over their height.
  void Item_Centre(Window panel, int k, int i, int count, int* x, int* y) {
    int ox = 0, oy = 0, width = 0, height = 0;
    ASSERT_TRUE(session_.Geometry(panel, &ox, &oy, &width, &height));
    const int list_w = (width - 2 - 3 * s_) / 2;
    const int list_h = 2 * b_ + 4 * button_ + 16;
    const int list_bottom = 1 + 2 * s_ + 2 * b_ + 3 * val_ + 8;
    const int pitch = (list_h - 2 * b_ - 4) / count;
    const int centre_up = list_bottom + list_h - b_ - 2 - i * pitch - (pitch - 1) / 2;
    *x = ox + 1 + s_ + k * (list_w + s_) + list_w / 2;
    *y = oy + height - 1 - centre_up;
  }
  void Click_Item(Window panel, int k, int i, int count) {
    int x = 0, y = 0;
    Item_Centre(panel, k, i, count, &x, &y);
    session_.Click(x, y);
  }

  std::vector<Window> panels_;
  int s_ = 0, b_ = 0, val_ = 0, button_ = 0;
};

TEST_F(Surfshade_X11, ShadingOffTakesTheSurfaceOutOfTheThreeDWindowAndSmoothBringsItBack) {
  if (IsSkipped() || HasFatalFailure()) return;
  const Picture body = Shown(inner_, "before", [](const Picture& p) { return Surface_Pixels(p) > 2000; }, 0.8);

  const Window panel = x11_session::Open_Tool_Panel(session_, "3D Shading", panels_);
  ASSERT_NE(panel, Window{0}) << Log();
  const Picture opened = Shown(panel, "panel_opened", [](const Picture& p) { return p.Count_Other_Than(0) > 0; });

  Click_Item(panel, 0, 0, 1);
  const Picture picked =
      Shown(panel, "panel_picked", [&](const Picture& p) { return p.Count_Differences(opened) > 0; });
  Click_Item(panel, 1, 0, 4);
  const Picture off = Shown(inner_, "off", [](const Picture& p) { return Surface_Pixels(p) < 50; }, 0.8);
  EXPECT_LT(Surface_Pixels(off), Surface_Pixels(body));
  (void)Shown(panel, "panel_off", [&](const Picture& p) { return p.Count_Differences(picked) > 0; });

  Click_Item(panel, 1, 3, 4);
  const Picture smooth = Shown(inner_, "smooth", [](const Picture& p) { return Surface_Pixels(p) > 2000; }, 0.8);
  EXPECT_GT(smooth.Count_Differences(off), 1000);
}

}  // namespace
