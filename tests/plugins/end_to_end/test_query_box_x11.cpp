// A modal box stays on top, by hand, on the real program without a window
// manager: while the question about a saved data set waits for its answer,
// a click on the console, on the main window's menu bar and on an image
// window leaves the box above every other window of the program, and "Go
// ahead" in it is still reached. Screenshots of the screen after the clicks
// are kept in the build folder (test-artefacts/query_box/).
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/plugins/end_to_end/demo_test.h"
#include "tests/plugins/end_to_end/x11_session.h"

namespace {

using x11_session::Picture;

class Query_Box_X11 : public x11_session::Demo_Test {
 protected:
  void SetUp() override { Start_Demo("query_box", "window: split 395 372\n"); }

  // The viewable top-level windows stacked over `box` (none while it is on top).
  std::vector<Window> Over(Window box) {
    const std::vector<Window> order = session_.Stacking();
    const auto at = std::find(order.begin(), order.end(), box);
    std::vector<Window> over;
    if (at == order.end()) return {DefaultRootWindow(session_.display())};
    for (auto w = at + 1; w != order.end(); ++w)
      if (session_.Viewable(*w)) over.push_back(*w);
    return over;
  }
};

TEST_F(Query_Box_X11, TheSavedSetQuestionStaysOnTopWhateverIsClicked) {
  if (IsSkipped() || HasFatalFailure()) return;
  ASSERT_NO_FATAL_FAILURE(Save_Set());

  const Window question = Restart_To_Saved_Set_Question("0_question");
  ASSERT_NE(question, Window{0});
  EXPECT_TRUE(Over(question).empty());
  const Window main = Top_Level(frame_);
  const Window console = session_.Find("Vorlan-5 Text Feedback", 30);
  const Window slice_frame = session_.Find("Window 4", 30);
  ASSERT_NE(main, Window{0});
  ASSERT_NE(console, Window{0});
  ASSERT_NE(slice_frame, Window{0});
  int bx = 0, by = 0, bw = 0, bh = 0, cx = 0, cy = 0, cw = 0, ch = 0, sx = 0, sy = 0, sw = 0, sh = 0;
  ASSERT_NE(x11_session::Menu_Bar(session_, main, &bx, &by, &bw, &bh), Window{0});
  ASSERT_TRUE(session_.Geometry(console, &cx, &cy, &cw, &ch));
  ASSERT_TRUE(session_.Geometry(slice_frame, &sx, &sy, &sw, &sh));
  // Another window of the program beside the box (the console), the main
  // window itself (the empty end of its menu bar) and one of its image
  // windows. The screen holding still says the program has done what the
  // click asked for.
  const struct {
    const char* what;
    const char* shot;
    int x, y;
  } clicks[] = {{"the console", "1_console", cx + cw / 2, cy + ch / 2},
                {"the main window", "2_main_window", bx + bw - 4, by + bh / 2},
                {"an image window", "3_image_window", sx + sw / 2, sy + sh / 2}};
  for (const auto& c : clicks) {
    session_.Click(c.x, c.y);
    (void)Shown(DefaultRootWindow(session_.display()), c.shot, [](const Picture& p) { return p.width > 0; });
    EXPECT_TRUE(Over(question).empty()) << "after a click on " << c.what;
  }
  ASSERT_TRUE(Over(question).empty());

  // The box is still the one that answers.
  ASSERT_NO_FATAL_FAILURE(Load_Saved_Set(question));
}

}  // namespace
