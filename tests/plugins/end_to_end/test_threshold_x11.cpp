// The threshold mode by hand: the real program on its own X server with the
// demo series in the four-window layout `make run` uses (window 1 the 3D
// view). The series opens with the surface of the default threshold, the
// whole body; the mode's lines typed into the console ("Filter: value 0",
// then "Threshold: value 1424", 400 HU) leave the surface of the skeleton
// alone, which covers less of the 3D window; a threshold above every grey
// level leaves no surface. Screenshots are kept in the build folder
// (test-artefacts/threshold/).
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <string>

#include "tests/plugins/end_to_end/demo_test.h"
#include "tests/plugins/end_to_end/x11_session.h"

namespace {

using x11_session::Picture;

class Threshold_X11 : public x11_session::Demo_Test {
 protected:
  void SetUp() override {
    Start_Demo("threshold", "window: split 395 372\n");
    if (IsSkipped() || HasFatalFailure()) return;
  }

};

TEST_F(Threshold_X11, ThresholdLinesChangeTheSurfaceOfTheThreeDWindow) {
  if (IsSkipped() || HasFatalFailure()) return;
  // The body's surface, drawn once the pipeline has run on the new series.
  const Picture body = Shown(inner_, "body", [](const Picture& p) { return Surface_Pixels(p) > 2000; }, 0.8);
  const int body_pixels = Surface_Pixels(body);

  Line("main: module Threshold");
  Line("Filter: value 0");
  Line("Threshold: value 1424");
  const Picture bones = Shown(
      inner_, "bones",
      [&](const Picture& p) { return Surface_Pixels(p) > 200 && Surface_Pixels(p) < body_pixels * 9 / 10; }, 0.8);
  EXPECT_TRUE(Logged("Threshold: value 1424")) << Log();
  EXPECT_GT(bones.Count_Differences(body), 1000);

  Line("Threshold: value 60000");
  const Picture none = Shown(inner_, "none", [](const Picture& p) { return Surface_Pixels(p) < 50; }, 0.8);
  EXPECT_LT(Surface_Pixels(none), Surface_Pixels(bones));
}

}  // namespace
