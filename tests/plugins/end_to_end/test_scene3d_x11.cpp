// The 3D scene tools by hand: the real program on its own X server with the
// demo series, window 1 the 3D view. A "Background:" line typed into the
// console turns the top-left corner of the 3D window's background red; the
// volume rendering tool, opened from the console, shows in its panel the
// ray-cast picture of that view: the red corner of the same background
// gradient and the white frame of the export size. In the light tool's
// panel, "Off" for light 1 leaves the demo surface in the ambient light
// alone and "On" lights it again. Screenshots are kept in the build folder
// (test-artefacts/scene3d/).
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/plugins/end_to_end/demo_test.h"
#include "tests/plugins/end_to_end/x11_session.h"

namespace {

using x11_session::Picture;

int Red(std::uint32_t v) { return int(v >> 16) & 0xFF; }
int Green(std::uint32_t v) { return int(v >> 8) & 0xFF; }
int Scene3d_X11_Blue(std::uint32_t v) { return int(v) & 0xFF; }
bool Strong_Red(std::uint32_t v) { return Red(v) > 200 && Green(v) < 60 && Scene3d_X11_Blue(v) < 80; }
bool White(std::uint32_t v) { return (v & 0xFFFFFF) == 0xFFFFFF; }

int Scene3d_X11_Count(const Picture& p, bool (*test)(std::uint32_t)) {
  return int(std::count_if(p.pixels.begin(), p.pixels.end(), test));
}

class Scene3D_X11 : public x11_session::Demo_Test {
 protected:
  void SetUp() override {
    Start_Demo("scene3d",
               "window: split 395 372\n"
               "echo: metrics $INTERFACE_SPACE_DIM $INTERFACE_BORDER_DIM $INTERFACE_VAL_DIM_SML "
               "$INTERFACE_BUTTON_DIM_SML $INTERFACE_LIST_DIM_SML\n");
    if (IsSkipped() || HasFatalFailure()) return;
    const std::string log = x11_session::Read_Text(Log_Path());
    const std::size_t at = log.find("REPORT:  metrics ");
    ASSERT_NE(at, std::string::npos) << Log();
    ASSERT_EQ(std::sscanf(log.c_str() + at, "REPORT:  metrics %d %d %d %d %d", &s_, &b_, &val_, &button_, &list_), 5);
  }
  // A click at (x, y) of the panel counted from its bottom left, as the
  // panel lays its widgets out.
  void Click_Panel(Window panel, int x, int y) {
    int ox = 0, oy = 0, width = 0, height = 0;
    ASSERT_TRUE(session_.Geometry(panel, &ox, &oy, &width, &height));
    session_.Click(ox + x, oy + height - 1 - y);
  }
  // The part of window `w` on the screen, read from the screen: the tool
  // window opens low, and a tall panel reaches past the screen's bottom,
  // where the window itself cannot be read back.
  Picture On_Screen(Window w) {
    int x = 0, y = 0, width = 0, height = 0;
    Picture out;
    if (!session_.Geometry(w, &x, &y, &width, &height)) return out;
    const Picture screen = session_.Grab(DefaultRootWindow(session_.display()));
    const int x0 = std::max(x, 0), y0 = std::max(y, 0);
    const int x1 = std::min(x + width, screen.width), y1 = std::min(y + height, screen.height);
    if (x1 <= x0 || y1 <= y0) return out;
    out.width = x1 - x0;
    out.height = y1 - y0;
    for (int r = y0; r < y1; ++r)
      for (int c = x0; c < x1; ++c) out.pixels.push_back(screen.At(c, r));
    return out;
  }
  std::vector<Window> panels_;
  int s_ = 0, b_ = 0, val_ = 0, button_ = 0, list_ = 0;
};

// How brightly the lit label surface shows: the summed red of its pixels.
long Surface_Light(const Picture& p) {
  long sum = 0;
  for (std::uint32_t c : p.pixels)
    if (Red(c) > Green(c) + 16 && Red(c) > Scene3d_X11_Blue(c) + 16 && Green(c) >= 24) sum += Red(c);
  return sum;
}

TEST_F(Scene3D_X11, BackgroundLineAndVolumeRenderingPreview) {
  if (IsSkipped() || HasFatalFailure()) return;
  // The default background: blue at the top, darker blue at the bottom.
  const Picture before = Shown(inner_, "before", [](const Picture& p) {
    return p.width > 20 && Scene3d_X11_Blue(p.At(2, 2)) > 120 && Red(p.At(2, 2)) < 40 && p.Count_Other_Than(p.At(2, 2)) > 2000;
  });
  EXPECT_GT(Scene3d_X11_Blue(before.At(2, 2)), Scene3d_X11_Blue(before.At(2, before.height - 3)));

  Line("Background: top left 255 0 0");
  const Picture red = Shown(inner_, "background", [](const Picture& p) { return p.width > 20 && Strong_Red(p.At(2, 2)); });
  EXPECT_FALSE(Strong_Red(red.At(red.width - 3, 2))) << "the top-right corner keeps its colour";
  EXPECT_GT(red.Count_Differences(before), 1000);

  const Window panel = x11_session::Open_Tool_Panel(session_, "Volume Rendering", panels_);
  ASSERT_NE(panel, Window{0}) << Log();
  // The preview: the background's red corner and the white export frame
  // around the body the rays found.
  Picture preview;
  EXPECT_TRUE(x11_session::Wait_For(
      [&] {
        preview = On_Screen(panel);
        return preview.width > 50 && Scene3d_X11_Count(preview, Strong_Red) > 100 && Scene3d_X11_Count(preview, White) > 200;
      },
      90))
      << Log();
  EXPECT_TRUE(preview.Save_Png(Artefacts() + "volume_rendering.png"));
  (void)Shown(inner_, "after", [](const Picture& p) { return p.width > 20; });
}

TEST_F(Scene3D_X11, LightPanelSwitchesTheSurfacesLight) {
  if (IsSkipped() || HasFatalFailure()) return;
  const Picture lit = Shown(inner_, "light_before", [](const Picture& p) { return Surface_Pixels(p) > 2000; }, 0.8);
  const long lit_light = Surface_Light(lit);

  const Window panel = x11_session::Open_Tool_Panel(session_, "3D Light", panels_);
  ASSERT_NE(panel, Window{0}) << Log();
  int ox = 0, oy = 0, width = 0, height = 0;
  ASSERT_TRUE(session_.Geometry(panel, &ox, &oy, &width, &height));
  const Picture opened = Shown(panel, "light_panel", [](const Picture& p) { return p.Count_Other_Than(0) > 0; });
  // The panel from the bottom: the colour editor, the valuators, the
  // buttons "On" and "Off" (left of the preview), then the row of lights.
  const int left_w = width - 2 - 3 * s_ - int(width / 3.5);
  const int buttons_y = 1 + s_ + 3 * val_ + 2 * b_ + 8 + s_ + 3 * val_ + 4 + s_;
  const int list_y = buttons_y + button_ + s_ + list_ / 2;
  const int row_w = width - 2 - 2 * s_, item = (row_w - 2 * b_ - 4) / 5;
  // Light 1, the second of five entries.
  Click_Panel(panel, 1 + s_ + (row_w - 5 * item) / 2 + item + item / 2, list_y);
  const Picture picked = Shown(panel, "light_picked", [&](const Picture& p) { return p.Count_Differences(opened) > 0; });
  // "Off": only the ambient light is left on the surface.
  Click_Panel(panel, 1 + s_ + left_w / 2 + 1 + left_w / 4, buttons_y + button_ / 2);
  const Picture dark = Shown(
      inner_, "light_off", [&](const Picture& p) { return p.width > 20 && Surface_Light(p) * 4 < lit_light; }, 0.8);
  EXPECT_LT(Surface_Pixels(dark), Surface_Pixels(lit));
  (void)Shown(panel, "light_panel_off", [&](const Picture& p) { return p.Count_Differences(picked) > 0; });
  // "On" lights it again.
  Click_Panel(panel, 1 + s_ + left_w / 4, buttons_y + button_ / 2);
  const Picture again = Shown(
      inner_, "light_on", [&](const Picture& p) { return Surface_Light(p) * 10 > lit_light * 9; }, 0.8);
  EXPECT_GT(again.Count_Differences(dark), 1000);
}

}  // namespace
