// The configuration window's "Light" tab by hand: the real program on its
// own X server with the demo series and the simulated headset. F9 opens
// "Edit VR", its panel's "Config" the window; a click on the "Light" tab
// shows the Light page on the tab's bluish colour with its rows. Screenshots
// are kept in the build folder (test-artefacts/vr_light/).
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

#include "tests/plugins/end_to_end/demo_test.h"
#include "tests/plugins/end_to_end/vr_demo_test.h"
#include "tests/plugins/end_to_end/x11_session.h"

namespace {

using x11_session::Picture;

// Pixels of the Light tab's colour (150, 150, 170), shaded: blue above red.
int Vr_Light_Bluish(const Picture& p) {
  int n = 0;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const std::uint32_t c = p.At(x, y);
      const int r = int(c >> 16 & 0xFF), g = int(c >> 8 & 0xFF), b = int(c & 0xFF);
      n += b > r + 12 && b > g + 12 ? 1 : 0;
    }
  return n;
}

class Vr_Light_X11 : public vr_demo::Vr_Demo_Test {
 protected:
  void SetUp() override {
    Start_Vr_Demo("vr_light", std::string("clock real\npace on\nrate 90\n") + vr_demo::Resting_Scene, nullptr,
                  "@vr = main: module \"Edit VR\"\nkey: \"F9\" map \"@vr\"\n"
               "echo: metrics $INTERFACE_SPACE_DIM $INTERFACE_BUTTON_DIM_SML $INTERFACE_TITLE_DIM_BIG\n");
  }
};

TEST_F(Vr_Light_X11, TheLightTabShowsTheLightPage) {
  if (IsSkipped() || HasFatalFailure()) return;
  int space = 0, button = 0, title = 0;
  const std::string log = x11_session::Read_Text(Log_Path());
  const std::size_t at = log.find("REPORT:  metrics ");
  ASSERT_NE(at, std::string::npos) << Log();
  ASSERT_EQ(std::sscanf(log.c_str() + at, "REPORT:  metrics %d %d %d", &space, &button, &title), 3) << Log();
  const std::map<Window, Picture> before = Every_Window();

  ASSERT_TRUE(Type_Until_Logged("F9", "--- Entering Edit VR Mode ---")) << Log();
  const Window panel = Changed_Panel(before, 700, 260, vr_demo::Panel_Greenish);
  ASSERT_NE(panel, Window{0}) << Log();
  int px = 0, py = 0, pw = 0, ph = 0;
  ASSERT_TRUE(session_.Geometry(panel, &px, &py, &pw, &ph));
  session_.Click(px + pw * 3 / 4, py + ph - 1 - (space + button / 2));
  const Window config = session_.Find("VR Config Window", 60);
  ASSERT_NE(config, Window{0}) << Log();
  Picture vr_tab;
  ASSERT_TRUE(session_.Wait_Stable(config, [](const Picture& p) { return p.Count_Other_Than(0x000000) > 1000; }, 60,
                                   &vr_tab))
      << Log();
  EXPECT_TRUE(vr_tab.Save_Png(Artefacts() + "vr_tab.png"));

  // The strip lies one title height below the window's top, its second
  // tab in its right half.
  int cx = 0, cy = 0, cw = 0, chh = 0;
  ASSERT_TRUE(session_.Geometry(config, &cx, &cy, &cw, &chh));
  const int t = title > 0 ? title : 22;
  session_.Click(cx + space + (cw - 2 * space) * 7 / 10, cy + t + t / 2);
  Picture light_tab;
  ASSERT_TRUE(session_.Wait_Stable(
      config, [&](const Picture& p) { return Vr_Light_Bluish(p) > Vr_Light_Bluish(vr_tab) + 5000; }, 60, &light_tab))
      << "the Light tab did not show; bluish pixels " << Vr_Light_Bluish(session_.Grab(config)) << "\n"
      << Log();
  EXPECT_TRUE(light_tab.Save_Png(Artefacts() + "light_tab.png"));
  EXPECT_TRUE(session_.Running()) << Log();
}

}  // namespace
