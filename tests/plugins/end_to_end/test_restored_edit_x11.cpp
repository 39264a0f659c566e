// The sculpt mode a saved data set brings back, by hand, on the real program
// in the four-window layout `make run` uses: the bones thresholded, the mode
// "Edit" open when the set is saved; a new run reads the set ("Go ahead" on
// its question), which opens the mode again while its script runs, before
// the set's surface is built. A left drag over the surface in the 3D window
// then removes labels as it does in a mode chosen by hand: the surface's
// triangle count ("echo: ... $CUDA_POLY_NB") changes. Screenshots of the 3D
// window before and after the stroke are kept in the build folder
// (test-artefacts/restored_edit/).
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cstdio>
#include <string>

#include "tests/plugins/end_to_end/demo_test.h"
#include "tests/plugins/end_to_end/x11_session.h"
#include "tools/phantom/phantom.h"

namespace {

using x11_session::Picture;

class Restored_Edit_X11 : public x11_session::Demo_Test {
 protected:
  void SetUp() override { Start_Demo("restored_edit", "window: split 395 372\n"); }

  // The surface's triangle count, through the echo line; -1 when it never came.
  long Triangles() {
    const std::size_t from = Text().size();
    Line("echo: triangles $CUDA_POLY_NB");
    long n = -1;
    (void)x11_session::Wait_For(
        [&] {
          const std::string log = Text();
          const std::size_t at = log.find("REPORT:  triangles ", from);
          return at != std::string::npos && std::sscanf(log.c_str() + at, "REPORT:  triangles %ld", &n) == 1;
        },
        60);
    return n;
  }
};

TEST_F(Restored_Edit_X11, TheSculptModeASavedSetOpensRemovesWhatALeftDragCovers) {
  if (IsSkipped() || HasFatalFailure()) return;
  (void)Shown(inner_, "0_body", [](const Picture& p) { return Surface_Pixels(p) > 2000; }, 0.8);
  Line("main: module Threshold");
  Line("Filter: value 0");
  Line("Threshold: value " + std::to_string(phantom::Bone_Threshold_Stored));
  (void)Shown(inner_, "1_bones", [](const Picture& p) { return Surface_Pixels(p) > 200; }, 0.8);
  Line("main: module Edit");
  ASSERT_NO_FATAL_FAILURE(Save_Set());

  ASSERT_NO_FATAL_FAILURE(Reload_Saved_Set("2_question"));
  ASSERT_GT(Log_Count("--- Entering Edit Mode ---"), 0u) << "the set's script opened the mode\n" << Log();
  const Picture reloaded = Shown(inner_, "3_reloaded", [](const Picture& p) { return Surface_Pixels(p) > 200; }, 0.8);
  const long triangles = Triangles();
  ASSERT_GT(triangles, 1000) << Log();

  // A left drag over the surface, as a user makes it.
  int x = 0, y = 0, w = 0, h = 0;
  ASSERT_TRUE(session_.Geometry(inner_, &x, &y, &w, &h));
  int sx = 0, sy = 0;
  ASSERT_TRUE(Surface_Point(reloaded, x, y, &sx, &sy));
  session_.Move(sx - 1, sy);
  session_.Move(sx, sy);
  session_.Button(1, true);
  for (int i = 1; i <= 6; ++i) session_.Move(sx + i, sy + i % 2);
  session_.Button(1, false);
  (void)Shown(inner_, "4_stroke", [](const Picture& p) { return p.width > 0; }, 0.8);

  // The stroke's surface comes once the pipeline has rebuilt it.
  long after = triangles;
  EXPECT_TRUE(x11_session::Wait_For([&] { return (after = Triangles()) != triangles && after > 0; }, 60))
      << "triangles stay " << triangles << "\n" << Log();
  (void)Shown(inner_, "5_sculpted", [](const Picture& p) { return p.width > 0; }, 0.8);
  EXPECT_TRUE(session_.Running()) << Log();
}

}  // namespace
