// The headset menu by hand: the real program on its own X server with the
// demo series and the simulated headset, whose script presses the left
// menu button, points the right controller's ray at the "Light" tab and
// pulls the trigger, then takes light 1's marker with the ray and drags it
// sideways over the unit sphere. The mirror in the 3D window shows the
// right eye: it changes as the menu opens and again as the light moves.
// Then the desktop panel's "Config" opens the configuration window. The
// simulator's capture files say which frame the headset has reached, so the
// test waits on frames, never on time. Screenshots are kept in the build
// folder (test-artefacts/vr_menu/).
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "tests/plugins/end_to_end/demo_test.h"
#include "tests/plugins/end_to_end/vr_demo_test.h"
#include "tests/plugins/end_to_end/x11_session.h"

namespace {

using x11_session::Picture;

// Where things are, in the simulator's coordinates (the room's, one metre
// lower): the menu hangs 5 cm right of the left hand and 10 cm ahead of it,
// a panel unit a millimetre, its tabs 425 units above the hand whatever the
// page; a light's marker stands at its direction from the room's origin,
// which is (0, 0, -1) here. Each hand points down -z.
constexpr double Menu_Hand_X = -0.8, Menu_Hand_Y = -0.35, Menu_Hand_Z = -0.35;
// The "Light" tab, the third of nine in the 580 units of the frame
// (a gap of 7 units before each, 56 wide): its middle is at 161.
constexpr double Menu_Tab_X = Menu_Hand_X + 0.05 + 0.161, Menu_Tab_Y = Menu_Hand_Y + 0.425;
constexpr double Menu_Panel_Z = Menu_Hand_Z - 0.1;

constexpr long long Menu_Open = 400, Menu_Tab = Menu_Open + 30, Menu_Grab = Menu_Tab + 60;
constexpr long long Menu_Drag_Steps = 12, Menu_Step_Frames = 5;
constexpr long long Menu_Let_Go = Menu_Grab + 20 + Menu_Drag_Steps * Menu_Step_Frames + 10;
constexpr int Menu_Capture_Every = 10;

std::string Menu_Scene() {
  std::ostringstream s;
  s << "clock real\npace on\nrate 90\ncapture every " << Menu_Capture_Every << "\n"
    << "frame 0\nhead 0 0 0 0 0 0 1\n"
    << "hand left " << Menu_Hand_X << ' ' << Menu_Hand_Y << ' ' << Menu_Hand_Z << " 0 0 0 1 3\n"
    << "hand right 0.15 -0.35 -0.35 0 0 0 1 3\nconnected 3\nmounted 1\nvisible 1\n";
  // The left menu button, pressed and let go: the menu opens.
  s << "frame " << Menu_Open << "\nbuttons 0x100000\n";
  s << "frame " << Menu_Open + 5 << "\nbuttons 0\n";
  // The ray half a metre in front of the tab, then a pull of the trigger.
  s << "frame " << Menu_Tab << "\nhand right " << Menu_Tab_X << ' ' << Menu_Tab_Y << ' ' << Menu_Panel_Z + 0.5
    << " 0 0 0 1 3\n";
  s << "frame " << Menu_Tab + 10 << "\nindex right 1\n";
  s << "frame " << Menu_Tab + 20 << "\nindex right 0\n";
  // Light 1's marker at (0, 0, 1) in the room: the ray from 0.4 behind it.
  s << "frame " << Menu_Grab << "\nhand right 0 0 0.4 0 0 0 1 3\n";
  s << "frame " << Menu_Grab + 10 << "\nindex right 1\n";
  for (long long i = 1; i <= Menu_Drag_Steps; ++i)
    s << "frame " << Menu_Grab + 20 + i * Menu_Step_Frames << "\nhand right " << 0.05 * double(i)
      << " 0 0.4 0 0 0 1 3\n";
  s << "frame " << Menu_Let_Go << "\nindex right 0\n";
  return s.str();
}

// Pixels that differ between two mirrors above the status line (the
// frame-rate counter in the bottom rows never holds still).
int Menu_Mirror_Changed(const Picture& a, const Picture& b) {
  if (a.width != b.width || a.height != b.height) return -1;
  int n = 0;
  for (int y = 0; y + 24 < a.height; ++y)
    for (int x = 0; x < a.width; ++x) n += a.At(x, y) != b.At(x, y) ? 1 : 0;
  return n;
}

class Vr_Menu_X11 : public vr_demo::Vr_Demo_Test {
 protected:
  void SetUp() override {
    Start_Vr_Demo("vr_menu", Menu_Scene(), "vr_menu/headset/",
                  "@vr = main: module \"Edit VR\"\nkey: \"F9\" map \"@vr\"\n"
               "light: 1 on\nlight: 1 dir 0 0 1\n"
               "echo: metrics $INTERFACE_SPACE_DIM $INTERFACE_BUTTON_DIM_SML\n");
  }
  // The mirror once the headset has drawn frame `frame`, saved as
  // `name`.png.
  Picture Mirror_After(long long frame, const char* name) {
    EXPECT_TRUE(x11_session::Wait_For([&] { return vr_demo::Last_Capture(frames_) >= frame; }, 600)) << name << Log();
    Picture p;
    EXPECT_TRUE(x11_session::Wait_For(
        [&] {
          p = session_.Grab(inner_);
          return p.width > 0 && vr_demo::Mirror_Shown(p);
        },
        120))
        << name << "\n" << Log();
    EXPECT_TRUE(p.Save_Png(Artefacts() + name + ".png"));
    return p;
  }
  // The headset's own picture of `frame`, kept as `name`.png.
  void Keep_Headset(long long frame, const char* name) {
    char file[64];
    std::snprintf(file, sizeof file, "frame_%06lld.png", frame / Menu_Capture_Every * Menu_Capture_Every);
    std::error_code ec;
    std::filesystem::copy_file(frames_ + file, Artefacts() + name + ".png",
                               std::filesystem::copy_options::overwrite_existing, ec);
  }
};

TEST_F(Vr_Menu_X11, ARayOpensTheLightTabAndDragsALightAndConfigOpensTheWindow) {
  if (IsSkipped() || HasFatalFailure()) return;
  int space = 0, button = 0;
  const std::string log = x11_session::Read_Text(Log_Path());
  const std::size_t at = log.find("REPORT:  metrics ");
  ASSERT_NE(at, std::string::npos) << Log();
  ASSERT_EQ(std::sscanf(log.c_str() + at, "REPORT:  metrics %d %d", &space, &button), 2) << Log();
  const std::map<Window, Picture> windows_before = Every_Window();

  ASSERT_TRUE(Type_Until_Logged("F9", "--- Entering Edit VR Mode ---")) << Log();
  const Picture closed = Mirror_After(0, "1_menu_closed");
  ASSERT_LT(vr_demo::Last_Capture(frames_), Menu_Open - Menu_Capture_Every)
      << "the headset ran past the menu's opening before the first picture";

  // The menu open on its first page, the ray on the Light tab.
  const Picture open = Mirror_After(Menu_Tab + 5, "2_menu_open");
  Keep_Headset(Menu_Tab + 5, "2_headset_menu_open");
  EXPECT_GT(Menu_Mirror_Changed(open, closed), 1000) << "the menu shows in the mirror";

  // The Light page, its marker under the ray and taken.
  const Picture light = Mirror_After(Menu_Grab + 15, "3_light_page");
  Keep_Headset(Menu_Grab + 15, "3_headset_light_page");
  EXPECT_GT(Menu_Mirror_Changed(light, open), 1000) << "another page";

  // Dragged and let go: the light stands elsewhere, and the surface and
  // the page show it.
  const Picture dragged = Mirror_After(Menu_Let_Go + 2 * Menu_Capture_Every, "4_light_dragged");
  Keep_Headset(Menu_Let_Go + 2 * Menu_Capture_Every, "4_headset_light_dragged");
  EXPECT_GT(Menu_Mirror_Changed(dragged, light), 1000) << "the light moved";

  // The desktop panel's "Config": the right half of its lowest row.
  const Window panel = Changed_Panel(windows_before, 700, 260, vr_demo::Panel_Greenish);
  ASSERT_NE(panel, Window{0}) << Log();
  int px = 0, py = 0, pw = 0, ph = 0;
  ASSERT_TRUE(session_.Geometry(panel, &px, &py, &pw, &ph));
  (void)session_.Grab(panel).Save_Png(Artefacts() + "5_panel.png");
  session_.Click(px + pw * 3 / 4, py + ph - 1 - (space + button / 2));
  const Window config = session_.Find("VR Config Window", 60);
  ASSERT_NE(config, Window{0}) << Log();
  Picture shown;
  EXPECT_TRUE(session_.Wait_Stable(config, [](const Picture& p) { return p.Count_Other_Than(0x000000) > 1000; }, 60,
                                   &shown))
      << Log();
  EXPECT_TRUE(shown.Save_Png(Artefacts() + "6_config_window.png"));
  (void)session_.Grab(DefaultRootWindow(session_.display())).Save_Png(Artefacts() + "7_screen.png");

  EXPECT_TRUE(session_.Running()) << Log();
  EXPECT_FALSE(Logged("Deadlock")) << Log();
}

}  // namespace
