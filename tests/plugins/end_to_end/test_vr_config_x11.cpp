// The headset modes' configuration window by hand: the real program on its
// own X server with the demo series and the simulated headset. F9 opens
// "Edit VR"; the "Config" button of its panel opens "VR Config Window" on
// top, with its title, tabs and the VR tab's rows; a click on the "Light"
// tab changes the page; a second "Config" keeps the one window; choosing
// another mode closes it. Screenshots are kept in
// the build folder (test-artefacts/vr_config/).
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/plugins/end_to_end/demo_test.h"
#include "tests/plugins/end_to_end/vr_demo_test.h"
#include "tests/plugins/end_to_end/x11_session.h"

namespace {

using x11_session::Picture;

constexpr char Vr_Config_Caption[] = "VR Config Window";

class Vr_Config_X11 : public vr_demo::Vr_Demo_Test {
 protected:
  void SetUp() override {
    Start_Vr_Demo("vr_config", std::string("clock real\npace on\nrate 90\n") + vr_demo::Resting_Scene, nullptr,
                  "@vr = main: module \"Edit VR\"\nkey: \"F9\" map \"@vr\"\n"
               "echo: metrics $INTERFACE_SPACE_DIM $INTERFACE_BUTTON_DIM_SML\n");
  }
  int Windows_Named(const char* name) {
    int n = 0;
    for (Window w : session_.Stacking()) {
      char* text = nullptr;
      if (XFetchName(session_.display(), w, &text) != 0 && text != nullptr) {
        n += std::string(text) == name ? 1 : 0;
        XFree(text);
      }
    }
    return n;
  }
  bool Listed(Window w) {
    const std::vector<Window> top = session_.Stacking();
    return std::find(top.begin(), top.end(), w) != top.end();
  }
};

TEST_F(Vr_Config_X11, ConfigOpensTheWindowOnTopAndAnotherModeClosesIt) {
  if (IsSkipped() || HasFatalFailure()) return;
  int space = 0, button = 0;
  const std::string log = x11_session::Read_Text(Log_Path());
  const std::size_t at = log.find("REPORT:  metrics ");
  ASSERT_NE(at, std::string::npos) << Log();
  ASSERT_EQ(std::sscanf(log.c_str() + at, "REPORT:  metrics %d %d", &space, &button), 2) << Log();
  const std::map<Window, Picture> before = Every_Window();

  ASSERT_TRUE(Type_Until_Logged("F9", "--- Entering Edit VR Mode ---")) << Log();
  // The mode's panel: a window of panel size, green-titled, that shows
  // something new now the session runs.
  const Window panel = Changed_Panel(before, 700, 260, vr_demo::Panel_Greenish);
  ASSERT_NE(panel, Window{0}) << Log();
  int px = 0, py = 0, pw = 0, ph = 0;
  ASSERT_TRUE(session_.Geometry(panel, &px, &py, &pw, &ph));
  (void)session_.Grab(panel).Save_Png(Artefacts() + "panel.png");

  // "Config" is the right half of the panel's lowest row, a space above
  // the bottom edge.
  const int cx = px + pw * 3 / 4, cy = py + ph - 1 - (space + button / 2);
  session_.Click(cx, cy);
  const Window config = session_.Find(Vr_Config_Caption, 60);
  ASSERT_NE(config, Window{0}) << Log();
  Picture shown;
  ASSERT_TRUE(session_.Wait_Stable(config, [](const Picture& p) { return p.Count_Other_Than(0x000000) > 1000; },
                                   60, &shown))
      << Log();
  EXPECT_TRUE(shown.Save_Png(Artefacts() + "config_window.png"));
  (void)session_.Grab(DefaultRootWindow(session_.display())).Save_Png(Artefacts() + "opened.png");
  const std::vector<Window> top = session_.Stacking();
  ASSERT_FALSE(top.empty());
  EXPECT_EQ(top.back(), config);

  // The "Light" tab, the right one of the two at the top (the strip lies
  // one title height below the window's top edge).
  int wx = 0, wy = 0, ww = 0, wh = 0;
  ASSERT_TRUE(session_.Geometry(config, &wx, &wy, &ww, &wh));
  session_.Click(wx + ww * 7 / 10, wy + 33);
  Picture light;
  ASSERT_TRUE(session_.Wait_Stable(config, [&](const Picture& p) { return p.Count_Differences(shown) > 1000; }, 60,
                                   &light))
      << Log();
  EXPECT_TRUE(light.Save_Png(Artefacts() + "config_light.png"));

  // A second "Config": still one window.
  session_.Click(cx, cy);
  x11_session::Sleep(1.0);
  EXPECT_EQ(Windows_Named(Vr_Config_Caption), 1);
  EXPECT_TRUE(Listed(config));

  // Another mode ends the session, and the window with it.
  Line("main: module Threshold");
  ASSERT_TRUE(x11_session::Wait_For([&] { return !Listed(config); }, 60)) << Log();
  (void)session_.Grab(DefaultRootWindow(session_.display())).Save_Png(Artefacts() + "closed.png");
  EXPECT_TRUE(session_.Running()) << Log();
}

}  // namespace
