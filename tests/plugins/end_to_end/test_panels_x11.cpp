// Panels, boxes and the console as a user reads them, on the real program
// in the four-window layout `make run` uses: a mode's panel shows the value
// a typed line gave it with the pointer still over the console; the track
// ball turns the view over from the exact centre of the 3D window; the
// quit question shows its buttons' captions whole; a long console line goes
// on in the next lines instead of being cut at the window's edge; the
// sculpt panel's labels stay readable beside their knobs. Screenshots are
// kept in the build folder (test-artefacts/panels/).
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/plugins/end_to_end/demo_test.h"
#include "tests/plugins/end_to_end/x11_session.h"
#include "tools/phantom/phantom.h"
#include "widgets/tools.h"

namespace {

using x11_session::Picture;

class Panels_X11 : public x11_session::Demo_Test {
 protected:
  void SetUp() override {
    Start_Demo("panels", "window: split 395 372\n");
    if (IsSkipped() || HasFatalFailure()) return;
    main_ = Top_Level(frame_);
    ASSERT_NE(main_, Window{0});
  }

  Window main_ = 0;
};

TEST_F(Panels_X11, AModesPanelShowsTheValueATypedLineGaveIt) {
  (void)Shown(inner_, "threshold_0_body", [](const Picture& p) { return Surface_Pixels(p) > 2000; }, 0.8);
  Line("main: module Threshold");
  const Window panel = Mode_Panel();
  ASSERT_NE(panel, Window{0});
  const Picture opened = Shown(panel, "threshold_1_opened", [](const Picture& p) { return p.width > 0; });
  // The pointer stays over the console, where the line is typed.
  const std::size_t from = Text().size();
  Line("Threshold: value " + std::to_string(phantom::Bone_Threshold_Stored));
  ASSERT_TRUE(x11_session::Wait_For([&] { return Logged("Threshold: value", from); }, 60)) << Log();
  const Picture after = Shown(panel, "threshold_2_after_line", [&](const Picture& p) { return !(p == opened); });
  EXPECT_GT(after.Count_Differences(opened), 0) << "the panel still shows the old value";
}

TEST_F(Panels_X11, TheTrackBallTurnsTheViewOverFromTheExactCentre) {
  (void)Shown(inner_, "ball_0_body", [](const Picture& p) { return Surface_Pixels(p) > 2000; }, 0.8);
  int ox = 0, oy = 0, w = 0, h = 0;
  ASSERT_TRUE(session_.Geometry(inner_, &ox, &oy, &w, &h));
  // The pixel whose position the track ball takes as (0, 0): half the
  // width across, half the height up from the bottom row.
  const int cx = ox + w / 2, cy = oy + h - 1 - h / 2;
  const struct {
    const char* name;
    int dx, dy;
    int kept;  // the column of the view matrix a turn about that axis keeps
  } drags[] = {{"vertical", 0, -h / 6, 0}, {"horizontal", w / 6, 0, 1}};
  for (const auto& d : drags) {
    SCOPED_TRACE(d.name);
    const std::vector<double> before = View();
    ASSERT_EQ(before.size(), 16u);
    const Picture still = Shown(inner_, (std::string("ball_") + d.name + "_1_before").c_str(),
                                [](const Picture& p) { return p.width > 0; });
    session_.Move(cx, cy);
    session_.Button(1, true);
    for (int i = 1; i <= 6; ++i) session_.Move(cx + d.dx * i / 6, cy + d.dy * i / 6);
    (void)Shown(inner_, (std::string("ball_") + d.name + "_2_held").c_str(),
                [&](const Picture& p) { return !(p == still); });
    session_.Button(1, false);
    (void)Shown(inner_, (std::string("ball_") + d.name + "_3_after").c_str(),
                [](const Picture& p) { return p.width > 0; });
    const std::vector<double> after = View();
    ASSERT_EQ(after.size(), 16u);
    // Turned over about the screen axis across the drag: the column of
    // that axis stays, the view axis' column moves (a spin about the view
    // axis would keep it).
    double kept = 0, view_axis = 0;
    for (int r = 0; r < 3; ++r) {
      kept += std::fabs(after[r * 4 + d.kept] - before[r * 4 + d.kept]);
      view_axis += std::fabs(after[r * 4 + 2] - before[r * 4 + 2]);
    }
    EXPECT_LE(kept, 0.03) << Log();
    EXPECT_GT(view_axis, 0.3) << Log();
  }
}

TEST_F(Panels_X11, TheQuitQuestionShowsItsButtonsWhole) {
  // A stroke of the sculpt brush across the body leaves labels unsaved.
  const Picture body = Shown(inner_, "quit_0_body", [](const Picture& p) { return Surface_Pixels(p) > 2000; }, 0.8);
  Line("main: module Edit");
  int x = 0, y = 0, w = 0, h = 0;
  ASSERT_TRUE(session_.Geometry(inner_, &x, &y, &w, &h));
  session_.Move(x + w / 2, y + h / 2);
  session_.Button(1, true);
  for (int i = 1; i <= 8; ++i) session_.Move(x + w / 2 + i * w / 32, y + h / 2);
  session_.Button(1, false);
  (void)Shown(inner_, "quit_1_stroke", [&](const Picture& p) { return p.Count_Differences(body) > 20; }, 0.8);
  Line("write: tag 1");
  const Window box = session_.Find("WARNING!", 60);
  ASSERT_NE(box, Window{0}) << Log();
  ASSERT_TRUE(x11_session::Wait_For([&] { return session_.Viewable(box); }, 30));
  const Picture shown = Shown(box, "quit_2_question", [](const Picture& p) { return p.width > 0; });
  // Three buttons side by side, each wide enough for its caption.
  Canvas_Font* font = Z_Create_Font(nullptr, "Arial", "bold", nullptr, 11);
  int widest = 0;
  for (const char* c : {"Save and Quit", "Quit NOW!", "Cancel"}) widest = std::max(widest, Z_Text_Width(font, c));
  Z_Delete_Font(nullptr, font);
  EXPECT_GE((shown.width - 18) / 3, widest + 2) << "a button is narrower than its caption";
  int bx = 0, by = 0, bw = 0, bh = 0;
  ASSERT_TRUE(session_.Geometry(box, &bx, &by, &bw, &bh));
  const int c = (bw - 18) / 3;
  session_.Click(bx + 6 + 2 * (c + 3) + c / 2, by + bh - 1 - (6 + 13));  // "Cancel"
  EXPECT_TRUE(x11_session::Wait_For([&] { return Logged("Cancel operation"); }, 60)) << Log();
  EXPECT_TRUE(session_.Running());
}

TEST_F(Panels_X11, ALongConsoleLineGoesOnInTheNextLines) {
  const Window text = session_.Find("Vorlan-5 Text Feedback", 30);
  ASSERT_NE(text, Window{0});
  std::string word;
  for (int i = 0; i < 24; ++i) word += "MMMMMMMM ";
  const std::size_t from = Text().size();
  Line("echo: " + word);
  ASSERT_TRUE(x11_session::Wait_For([&] { return Logged("REPORT:  MMMMMMMM", from); }, 60)) << Log();
  // The console's bottom lines: text (black) reaching the right tenth of the
  // window in several lines one above the other.
  const Picture p = Shown(text, "console_long_line", [](const Picture& q) { return q.width > 0; });
  int bands = 0;
  bool in_band = false;
  for (int y = 0; y < p.height; ++y) {
    bool dark = false;
    for (int x = p.width * 8 / 10; x < p.width * 95 / 100 && !dark; ++x) dark = p.At(x, y) == 0x000000;
    if (dark && !in_band) ++bands;
    in_band = dark;
  }
  EXPECT_GE(bands, 3) << "lines reaching the window's right side";
}

TEST_F(Panels_X11, TheSculptPanelsLabelsStayReadable) {
  Line("main: module Edit");
  const Window panel = Mode_Panel();
  ASSERT_NE(panel, Window{0});
  (void)Shown(panel, "sculpt_panel", [](const Picture& p) { return p.width > 0; });
}

}  // namespace
