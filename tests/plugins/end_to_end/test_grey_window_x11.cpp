// Window and level by hand, as the README gives them: the real program on
// its own X server with a small demo series in the four-window layout `make
// run` uses, window 4 showing a slice of the GPU volume. The lines
// "Color: black" and "Color: white" (the grey values, in the series' units,
// drawn black and white) change that slice's picture, and the "2D Color
// Scheme" panel, open meanwhile, shows them: its keys step the sliders from
// the values the lines gave. Screenshots are kept in the build folder
// (test-artefacts/grey_window/).
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/plugins/end_to_end/demo_test.h"
#include "tests/plugins/end_to_end/x11_session.h"

namespace {

using x11_session::Picture;

class Grey_Window_X11 : public x11_session::Demo_Test {
 protected:
  // Two numbers the line "echo: <tag> <a> <b>" printed; false when they never came.
  bool Echoed(const std::string& tag, const std::string& a, const std::string& b, float* x, float* y) {
    const std::size_t from = Text().size();
    Line("echo: " + tag + " " + a + " " + b);
    const std::string head = "REPORT:  " + tag + " ";
    return x11_session::Wait_For(
        [&] {
          const std::string log = Text();
          const std::size_t at = log.find(head, from);
          return at != std::string::npos && std::sscanf(log.c_str() + at + head.size(), "%f %f", x, y) == 2;
        },
        60);
  }
  Window Focus() { return session_.Focus(); }
  // A key pressed and released with the pointer at (x, y) of the screen,
  // once `window` under it has the keyboard.
  void Key_At(Window window, int x, int y, const char* key) {
    session_.Move(x, y);
    ASSERT_TRUE(x11_session::Wait_For([&] { return Focus() == window; }, 60)) << Log();
    session_.Key(key, true);
    session_.Key(key, false);
  }
};

TEST_F(Grey_Window_X11, BlackAndWhiteLinesChangeTheSliceAndThePanelStepsOnFromThem) {
  Start_Demo("grey_window", "window: split 395 372\n", phantom::Size{64, 64, 16});
  if (IsSkipped() || HasFatalFailure()) return;
  ASSERT_TRUE(x11_session::Wait_Volume_Built(Log_Path())) << Log();
  const Window frame_4 = session_.Find("Window 4", 10);
  ASSERT_NE(frame_4, Window{0});
  Window slice = 0;
  ASSERT_TRUE(x11_session::Wait_For([&] { return (slice = session_.First_Child(frame_4)) != 0; }, 60));

  Line("Color: grey");
  Line("window: 4 mode one");
  const auto grey = [](const Picture& p) { return p.Count_Other_Than(0x000000) > 500; };
  const Picture before = Shown(slice, "slice_before", grey, 1.0);
  std::vector<Window> known;
  const Window panel = x11_session::Open_Tool_Panel(session_, "2D Color Scheme", known);
  ASSERT_NE(panel, Window{0}) << Log();
  // The list's first item, "Grey", shows as the current one: the scheme
  // chosen while the panel was closed. It looks otherwise once "Over" is.
  const auto grey_item = [](const Picture& p) {
    Picture item;
    item.width = p.width / 5 - 4;
    item.height = 24;
    for (int y = 2; y < 2 + item.height; ++y)
      for (int x = 4; x < 4 + item.width; ++x) item.pixels.push_back(p.At(x, y));
    return item;
  };
  const Picture opened = Shown(panel, "panel_opened", [](const Picture&) { return true; }, 1.0);
  Line("Color: over");
  const Picture over = Shown(panel, "panel_over", [&](const Picture& p) { return !(p == opened); }, 1.0);
  EXPECT_FALSE(grey_item(over) == grey_item(opened)) << "the list showed another scheme than grey";
  Line("Color: grey");
  (void)Shown(slice, "slice_grey_again", [&](const Picture& p) { return p == before; }, 1.0);

  // A soft-tissue window in Hounsfield units: 40 ± 200.
  Line("Color: black -160");
  Line("Color: white 240");
  const Picture after = Shown(
      slice, "slice_after", [&](const Picture& p) { return grey(p) && p.Count_Differences(before) > 500; }, 1.0);
  EXPECT_GT(after.Count_Differences(before), 500);
  (void)session_.Grab(panel).Save_Png(Artefacts() + "panel.png");

  // The panel's sliders from its bottom edge up: "White", then "Black",
  // each a slider's height and a spacing apart, a spacing above the frame.
  float space = 0.0f, slider = 0.0f;
  ASSERT_TRUE(Echoed("sliders", "$INTERFACE_SPACE_DIM", "$INTERFACE_VAL_DIM_BIG", &space, &slider)) << Log();
  int px = 0, py = 0, pw = 0, ph = 0;
  ASSERT_TRUE(session_.Geometry(panel, &px, &py, &pw, &ph));
  const int bottom = py + ph - 2;
  const int white_y = bottom - int(space + slider / 2), black_y = bottom - int(2 * space + 1.5f * slider);
  ASSERT_NO_FATAL_FAILURE(Key_At(panel, px + pw / 2, black_y, "Home"));  // +10
  ASSERT_NO_FATAL_FAILURE(Key_At(panel, px + pw / 2, white_y, "Prior"));  // +1
  session_.Key("Prior", true);
  session_.Key("Prior", false);
  session_.Key("Next", true);  // -1
  session_.Key("Next", false);
  float black = 0.0f, white = 0.0f;
  // The keys are taken before the pointer's move back to the console.
  EXPECT_TRUE(Echoed("window", "$COLOR_VAL_MIN", "$COLOR_VAL_MAX", &black, &white)) << Log();
  EXPECT_EQ(black, -150.0f);
  EXPECT_EQ(white, 241.0f);
  (void)Shown(slice, "slice_keys", [&](const Picture& p) { return grey(p) && !(p == after); }, 1.0);
}

}  // namespace
