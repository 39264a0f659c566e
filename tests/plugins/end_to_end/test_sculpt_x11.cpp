// The sculpt mode by hand: the real program on its own X server with the
// demo series read and F9 bound to the mode in the user's configuration
// script. F9 over the 3D window opens the mode and shows its panel; the
// mode's own key binding (Shift+R, "Sculpt: radius inc 1.0") changes the
// brush size the panel shows; a click on "Grey +" moves the lit mode light
// to it; a left drag in the 3D window runs a stroke that the program takes
// without a lock timing out. Screenshots are kept in the build folder
// (test-artefacts/sculpt/).
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <map>
#include <string>

#include "tests/plugins/end_to_end/demo_test.h"
#include "tests/plugins/end_to_end/x11_session.h"

namespace {

using x11_session::Picture;

constexpr std::uint32_t Sculpt_X11_Yellow = 0xFFFF00;  // a lit state light

// The rows and columns of the panel's lit lights.
struct Lights {
  int top_y = -1;  // the highest lit light: the mode buttons' row
  int top_x = -1;
};

Lights Lit(const Picture& p) {
  Lights l;
  for (int y = 0; y < p.height && l.top_y < 0; ++y)
    for (int x = 0; x < p.width; ++x)
      if (p.At(x, y) == Sculpt_X11_Yellow) {
        l.top_y = y, l.top_x = x;
        break;
      }
  return l;
}

class Sculpt_X11 : public x11_session::Demo_Test {
 protected:
  void SetUp() override {
    Start_Demo("sculpt", "key: \"F9\" map \"Main: module Edit\"\n");
    if (IsSkipped() || HasFatalFailure()) return;
    main_ = Top_Level(frame_);
    ASSERT_NE(main_, Window{0});
  }

  Window main_ = 0;
};

TEST_F(Sculpt_X11, F9OpensTheModeItsKeysAndPanelChangeTheBrushAndADragRunsAStroke) {
  const Picture before = Shown(main_, "before", [](const Picture& p) { return p.width > 0; });
  // What every window shows before the mode opens (the mode window is a
  // top-level window of its own).
  const std::map<Window, Picture> shown_before = Every_Window();

  // F9 (pressed again while the pointer's window has not got the keyboard yet).
  ASSERT_TRUE(Type_Until_Logged("F9", "--- Entering Edit Mode ---")) << Log();
  // The panel: a window of panel size that now shows lit lights it did not show before.
  const Window panel = Changed_Panel(shown_before, 600, 300, [](const Picture& p) { return Lit(p).top_y >= 0; });
  ASSERT_NE(panel, Window{0}) << Log();
  const Picture opened = Shown(panel, "panel_opened", [](const Picture& p) { return Lit(p).top_y >= 0; });
  const Lights first = Lit(opened);
  ASSERT_GE(first.top_y, 0) << "a mode button is lit";
  (void)Shown(main_, "mode_opened", [](const Picture& p) { return p.width > 0; });

  // The mode's own key binding: the radius grows by one, and the size shown with it.
  const std::size_t log_size = x11_session::Read_Text(Log_Path()).size();
  Type_Over_3D("r", true);
  EXPECT_TRUE(x11_session::Wait_For([&] { return Logged("Sculpt: radius inc 1.0", log_size); }, 60)) << Log();
  const Picture sized = Shown(panel, "panel_radius", [&](const Picture& p) { return !(p == opened); });
  EXPECT_GT(sized.Count_Differences(opened), 0);

  // "Grey +", the last of the four mode buttons: its light is lit alone.
  int px = 0, py = 0, pw = 0, ph = 0;
  ASSERT_TRUE(session_.Geometry(panel, &px, &py, &pw, &ph));
  session_.Click(px + pw * 7 / 8, py + first.top_y);
  const Picture grey_up = Shown(panel, "panel_grey_up", [&](const Picture& p) {
    const Lights l = Lit(p);
    return l.top_y >= 0 && l.top_x > pw * 3 / 4;
  });
  EXPECT_GT(Lit(grey_up).top_x, pw * 3 / 4);

  // A left drag across the 3D window and the release.
  int x = 0, y = 0, w = 0, h = 0;
  ASSERT_TRUE(session_.Geometry(inner_, &x, &y, &w, &h));
  const Picture view_before = Shown(inner_, "stroke_before", [](const Picture& p) { return p.width > 0; });
  session_.Move(x + w / 2, y + h / 2);
  session_.Button(1, true);
  for (int i = 1; i <= 8; ++i) session_.Move(x + w / 2 + i * w / 32, y + h / 2);
  session_.Button(1, false);
  const Picture view_after = Shown(inner_, "stroke_after", [](const Picture& p) { return p.width > 0; });
  EXPECT_EQ(view_after.width, view_before.width);
  EXPECT_TRUE(session_.Running()) << Log();
  EXPECT_FALSE(Logged("Deadlock")) << Log();
  EXPECT_EQ(before.width, Shown(main_, "after", [](const Picture& p) { return p.width > 0; }).width);
}

}  // namespace
