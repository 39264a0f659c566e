// A saved data set read back by hand, on the real program in the four-window
// layout `make run` uses: the 3D view turned and the threshold mode open when
// the set is saved ("write: tag") come back with it when a new run reads the
// set ("Go ahead" on its question), and the reload warns of nothing in the
// script the save wrote itself. Screenshots of the 3D window as saved and as
// reloaded, and of the question, are kept in the build folder
// (test-artefacts/saved_view/).
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/plugins/end_to_end/demo_test.h"
#include "tests/plugins/end_to_end/x11_session.h"
#include "tools/phantom/phantom.h"

namespace {

using x11_session::Picture;

class Saved_View_X11 : public x11_session::Demo_Test {
 protected:
  void SetUp() override { Start_Demo("saved_view", "window: split 395 372\n"); }
};

TEST_F(Saved_View_X11, ASavedSetBringsBackItsViewAndWarnsOfNothing) {
  if (IsSkipped() || HasFatalFailure()) return;
  const Picture body = Shown(inner_, "0_body", [](const Picture& p) { return Surface_Pixels(p) > 2000; }, 0.8);
  const std::vector<double> start = View();

  Line("main: module Threshold");
  Line("Filter: value 0");
  Line("Threshold: value " + std::to_string(phantom::Bone_Threshold_Stored));
  Line("Transform: 1 rot 30 40 0");
  const std::vector<double> turned = View();
  ASSERT_EQ(turned.size(), 16u);
  ASSERT_EQ(start.size(), 16u);
  double moved = 0;
  for (int i = 0; i < 16; ++i) moved += std::fabs(turned[i] - start[i]);
  ASSERT_GT(moved, 0.5) << "the view turned";
  const Picture saved = Shown(
      inner_, "1_saved", [&](const Picture& p) { return Surface_Pixels(p) > 200 && p.Count_Differences(body) > 1000; },
      0.8);

  const std::size_t before = Log_Count("saved: 3 files");
  Line("write: tag");
  ASSERT_TRUE(x11_session::Wait_For([&] { return Log_Count("saved: 3 files") > before; }, 120)) << Log();

  // A new run, "Go ahead" on its question.
  session_.Stop();
  x11_session::Keep_Log(Log_Path(), Artefacts() + "first_run_");
  ASSERT_NO_FATAL_FAILURE(Start_Program());
  const Window question = session_.Find("Saved GLI and TAG files", 120);
  ASSERT_NE(question, Window{0}) << Log();
  ASSERT_TRUE(x11_session::Wait_For([&] { return session_.Viewable(question); }, 30));
  (void)Shown(question, "2_question", [](const Picture& p) { return p.width > 0; });
  int qx = 0, qy = 0, qw = 0, qh = 0;
  ASSERT_TRUE(session_.Geometry(question, &qx, &qy, &qw, &qh));
  // Two buttons side by side along the bottom, 6 pixels in: "Go ahead" first.
  session_.Click(qx + 6 + (qw - 15) / 4, qy + qh - 1 - (6 + 13));
  ASSERT_TRUE(x11_session::Wait_For([&] { return Log_Count("Loaded from saved files") > 0; }, 120)) << Log();
  ASSERT_TRUE(x11_session::Wait_Series_Read(Log_Path(), phantom::Size{}.nz)) << Log();
  ASSERT_TRUE(x11_session::Wait_Volume_Built(Log_Path())) << Log();
  const Picture reloaded = Shown(inner_, "3_reloaded", [](const Picture& p) { return Surface_Pixels(p) > 200; }, 0.8);

  EXPECT_EQ(Log_Count(x11_session::State_Script_Refused), 0u) << Log();
  const std::vector<double> view = View();
  ASSERT_EQ(view.size(), 16u);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(view[i], turned[i], 0.011) << "entry " << i;
  // The same bones from the same side: the pictures agree but for a few
  // pixels of the overlays.
  EXPECT_LT(reloaded.Count_Differences(saved), reloaded.width * reloaded.height / 50);
}

}  // namespace
