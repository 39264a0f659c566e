// The 2D overlays by hand: the real program on its own X server with the
// demo series in window 1, written with slices of 384 x 384 so that one
// slice shown alone (a click and the space key) is wide enough for the
// overlay's smallest font. Shift+F6 writes the name group in yellow over it,
// then "g" draws the pixel grid in blue (the start-up script lowers the
// grid's minimum zoom to 1, the zoom the slice is shown at) and "g" again
// takes it away. The tools' panels, opened by "main: tool" lines typed into
// the console, do the same with their buttons: the overlay's "Name" button
// writes the name group, the grid's switch draws the grid, and the gamma's
// test picture shows the band of a new gamma. Screenshots of each step are
// kept in the build folder (test-artefacts/overlay/).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/plugins/end_to_end/demo_home.h"
#include "tests/plugins/end_to_end/x11_session.h"
#include "tests/testkit/temp_dir.h"
#include "tests/testkit/xvfb.h"
#include "tools/phantom/phantom.h"

namespace {

using x11_session::Picture;

constexpr std::uint32_t Blue = 0x0000FF, Overlay_Grid_X11_Yellow = 0xFFFF00;
// An unlit state light of a panel button, and the gamma band at 2.2.
constexpr std::uint32_t Light_Grey = 0xAAAAAA, Band_22 = 0xBABABA;
constexpr phantom::Size Overlay_Grid_X11_Series{384, 384, 24};

int Overlay_Grid_X11_Count(const Picture& p, std::uint32_t colour) {
  int n = 0;
  for (std::uint32_t v : p.pixels) n += v == colour;
  return n;
}

class Overlay_X11 : public ::testing::Test {
 protected:
  void SetUp() override {
    if (xvfb_.display().empty() || !session_.Open())
      GTEST_SKIP() << (xvfb_.display().empty() ? xvfb_.why() : session_.why());
    std::filesystem::create_directories(Artefacts());
    const std::string home = x11_session::Demo_Home(dir_.dir(), "window: 1 mode all\nGrid: min 1\n", Overlay_Grid_X11_Series);
    ASSERT_FALSE(home.empty());
    ASSERT_TRUE(session_.Start(std::string(VORLAN_PLUGIN_BIN) + "vorlan_main", {"-t", "1"}, {home}, Log_Path()))
        << session_.why();
    const Window frame = session_.Find("Window 1", 60);
    ASSERT_NE(frame, Window{0}) << Log();
    ASSERT_TRUE(x11_session::Wait_For([&] { return (inner_ = session_.First_Child(frame)) != 0; }, 60)) << Log();
    ASSERT_TRUE(x11_session::Wait_Series_Read(Log_Path(), Overlay_Grid_X11_Series.nz)) << Log();
    ASSERT_TRUE(x11_session::Wait_Volume_Built(Log_Path())) << Log();
    ASSERT_TRUE(session_.Wait_Stable(
        inner_, [](const Picture& p) { return p.Count_Other_Than(0x000000) > p.width * p.height / 8; }, 90,
        &opened_, 1.5))
        << Log();
  }

  void TearDown() override {
    session_.Stop();
    x11_session::Keep_Log(Log_Path(), Artefacts());
  }

  static std::string Artefacts() { return std::string(VORLAN_TEST_ARTEFACTS) + "overlay/"; }
  std::string Log_Path() const { return dir_.dir() + "program.log"; }
  std::string Log() const { return x11_session::Log_Tail(Log_Path()); }

  // The inner window once `ready` holds for two equal grabs, saved as `name`.
  template <class Ready>
  Picture Shown(const char* name, Ready ready) {
    Picture p;
    EXPECT_TRUE(session_.Wait_Stable(inner_, ready, 60, &p, 0.6)) << name << "\n" << Log();
    EXPECT_TRUE(p.Save_Png(Artefacts() + name + ".png"));
    return p;
  }
  Window Open_Tool(const std::string& name) { return x11_session::Open_Tool_Panel(session_, name, panels_); }
  // The panel once `ready` holds for two equal grabs, saved as `name`.
  template <class Ready>
  Picture Panel_Shown(Window panel, const char* name, Ready ready) {
    Picture p;
    EXPECT_TRUE(session_.Wait_Stable(panel, ready, 60, &p, 0.6)) << name << "\n" << Log();
    EXPECT_TRUE(p.Save_Png(Artefacts() + name + ".png"));
    return p;
  }
  // The left ends of the unlit state lights of a panel left of `right`,
  // left to right, on the lowest row that has any, and that row.
  static std::vector<int> Lights(const Picture& p, int* row, int right = 1 << 30) {
    std::vector<int> xs;
    for (int y = p.height - 1; y >= 0 && xs.empty(); --y) {
      for (int x = 0; x < std::min(p.width, right); ++x)
        if (p.At(x, y) == Light_Grey && (x == 0 || p.At(x - 1, y) != Light_Grey)) xs.push_back(x);
      *row = y;
    }
    return xs;
  }
  void Click_In(Window w, int x, int y) {
    int ox = 0, oy = 0, width = 0, height = 0;
    ASSERT_TRUE(session_.Geometry(w, &ox, &oy, &width, &height));
    session_.Click(ox + x, oy + y);
  }

  void Press(const char* key) {
    session_.Key(key, true);
    session_.Key(key, false);
  }

  testkit::Xvfb_Server xvfb_{"1280x1024x24"};
  testkit::Temp_Dir dir_;
  x11_session::Session session_;
  Window inner_ = 0;
  Picture opened_;
  std::vector<Window> panels_;
};

TEST_F(Overlay_X11, NameGroupKeyAndGridKeyDrawOverTheSlice) {
  int ox = 0, oy = 0, w = 0, h = 0;
  ASSERT_TRUE(session_.Geometry(inner_, &ox, &oy, &w, &h));
  session_.Click(ox + w / 2, oy + h / 2);
  Press("space");
  const Picture before = Shown("before", [&](const Picture& p) {
    return !(p == opened_) && Overlay_Grid_X11_Count(p, Blue) == 0 && Overlay_Grid_X11_Count(p, Overlay_Grid_X11_Yellow) == 0 && p.Count_Other_Than(0) > 0;
  });
  session_.Key("Shift_L", true);
  Press("F6");
  session_.Key("Shift_L", false);
  const Picture text = Shown("name", [](const Picture& p) { return Overlay_Grid_X11_Count(p, Overlay_Grid_X11_Yellow) > 20; });
  EXPECT_EQ(Overlay_Grid_X11_Count(text, Blue), 0);
  Press("g");
  const Picture grid = Shown("grid", [](const Picture& p) { return Overlay_Grid_X11_Count(p, Blue) > 200; });
  EXPECT_GT(grid.Count_Differences(text), 0);
  Press("g");
  const Picture after = Shown("after", [](const Picture& p) { return Overlay_Grid_X11_Count(p, Blue) == 0 && Overlay_Grid_X11_Count(p, Overlay_Grid_X11_Yellow) > 20; });
  EXPECT_EQ(after.width, before.width);
  EXPECT_EQ(Overlay_Grid_X11_Count(before, Overlay_Grid_X11_Yellow), 0);
}

// The panels: the overlay's "Name" button, the grid's switch and the
// gamma's test picture, each panel kept before and after.
TEST_F(Overlay_X11, ToolPanelsSwitchTheOverlaysAndShowTheGamma) {
  int ox = 0, oy = 0, w = 0, h = 0;
  ASSERT_TRUE(session_.Geometry(inner_, &ox, &oy, &w, &h));
  session_.Click(ox + w / 2, oy + h / 2);
  Press("space");
  (void)Shown("panels_before", [&](const Picture& p) {
    return !(p == opened_) && Overlay_Grid_X11_Count(p, Overlay_Grid_X11_Yellow) == 0 && p.Count_Other_Than(0) > 0;
  });

  const Window overlay = Open_Tool("2D Overlay");
  ASSERT_NE(overlay, Window{0}) << Log();
  int row = 0;
  const Picture groups = Panel_Shown(overlay, "panel_overlay", [&](const Picture& p) { return Lights(p, &row).size() == 4; });
  const std::vector<int> lights = Lights(groups, &row);
  ASSERT_EQ(lights.size(), 4u);
  Click_In(overlay, lights[1] + 20, row);
  (void)Panel_Shown(overlay, "panel_overlay_name", [](const Picture& p) { return Overlay_Grid_X11_Count(p, Overlay_Grid_X11_Yellow) > 4; });
  const Picture named = Shown("panel_name", [](const Picture& p) { return Overlay_Grid_X11_Count(p, Overlay_Grid_X11_Yellow) > 20; });
  EXPECT_EQ(Overlay_Grid_X11_Count(named, Blue), 0);

  const Window grid = Open_Tool("2D Pixel Grid");
  ASSERT_NE(grid, Window{0}) << Log();
  // The switch's light, left of the colour editor (grey too while it is off).
  const Picture off =
      Panel_Shown(grid, "panel_grid", [&](const Picture& p) { return Lights(p, &row, 40).size() == 1; });
  const std::vector<int> grid_light = Lights(off, &row, 40);
  ASSERT_EQ(grid_light.size(), 1u);
  Click_In(grid, grid_light[0] + 10, row);
  (void)Panel_Shown(grid, "panel_grid_on", [](const Picture& p) { return Overlay_Grid_X11_Count(p, Overlay_Grid_X11_Yellow) > 4; });
  const Picture gridded = Shown("panel_grid_image", [](const Picture& p) { return Overlay_Grid_X11_Count(p, Blue) > 200; });
  EXPECT_GT(gridded.Count_Differences(named), 0);

  const Window gamma = Open_Tool("2D Gamma");
  ASSERT_NE(gamma, Window{0}) << Log();
  const Picture plain = Panel_Shown(gamma, "panel_gamma", [](const Picture& p) { return p.Count_Other_Than(0) > 0; });
  EXPECT_EQ(Overlay_Grid_X11_Count(plain, Band_22), 0);
  ASSERT_NE(x11_session::Console_Focused(session_), Window{0}) << Log();
  session_.Type("Gamma: set 2.2", true);
  const Picture bright = Panel_Shown(gamma, "panel_gamma_2.2", [](const Picture& p) { return Overlay_Grid_X11_Count(p, Band_22) > 100; });
  EXPECT_GT(bright.Count_Differences(plain), 100);
}

}  // namespace
