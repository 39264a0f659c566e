// The projection mode by hand, on the real program with the demo series in
// its 3D window: "main: module Projection" opens the mode (the 3D window
// turns to a parallel view), a left drag across the body's surface marks
// the voxels between the viewer and the surface, and the labels saved
// afterwards carry the projection mark (0x08) where they had none, every
// other bit as before. Screenshots are kept in the build folder
// (test-artefacts/projection/).
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/plugins/end_to_end/demo_test.h"
#include "tests/plugins/end_to_end/x11_session.h"
#include "tools/phantom/phantom.h"

namespace {

using x11_session::Picture;

class Projection_X11 : public x11_session::Demo_Test {
 protected:
  void SetUp() override {
    Start_Demo("projection", "");
    if (IsSkipped() || HasFatalFailure()) return;
    main_ = Top_Level(frame_);
    ASSERT_NE(main_, Window{0});
  }
  std::vector<std::uint8_t> Save() {
    const std::size_t before = Log_Count("saved: 3 files");
    Line("write: tag");
    return Saved_Labels(before, std::size_t(size_.nx) * size_.ny * size_.nz);
  }

  const phantom::Size size_{};
  Window main_ = 0;
};

TEST_F(Projection_X11, AStrokeInThe3DWindowMarksTheLabelsBetweenViewerAndSurface) {
  (void)Shown(inner_, "1_body", [](const Picture& p) { return Surface_Pixels(p) > 2000; }, 0.8);
  const std::vector<std::uint8_t> before = Save();
  ASSERT_FALSE(before.empty());
  int marked_before = 0;
  for (std::uint8_t t : before) marked_before += (t & 0x08) != 0;
  EXPECT_EQ(marked_before, 0);

  Line("main: module Projection");
  ASSERT_TRUE(x11_session::Wait_For([&] { return Log_Count("--- Entering Projection Mode ---") > 0; }, 60)) << Log();
  const Picture opened = Shown(inner_, "2_mode_open", [](const Picture& p) { return Surface_Pixels(p) > 2000; }, 0.8);
  (void)Shown(main_, "2_main_mode_open", [](const Picture& p) { return p.width > 0; });

  // A left drag across the middle of the 3D window, where the body is.
  int x = 0, y = 0, w = 0, h = 0;
  ASSERT_TRUE(session_.Geometry(inner_, &x, &y, &w, &h));
  session_.Move(x + w / 2 - 1, y + h / 2);
  session_.Move(x + w / 2, y + h / 2);
  session_.Button(1, true);
  for (int i = 1; i <= 6; ++i) session_.Move(x + w / 2 + i * w / 40, y + h / 2);
  session_.Button(1, false);
  const Picture stroked =
      Shown(inner_, "3_after_stroke", [&](const Picture& p) { return p.Count_Differences(opened) > 0; }, 0.8);
  (void)Shown(main_, "3_main_after_stroke", [](const Picture& p) { return p.width > 0; });
  EXPECT_GT(stroked.Count_Differences(opened), 0);

  const std::vector<std::uint8_t> after = Save();
  ASSERT_EQ(after.size(), before.size());
  int marked = 0, other = 0;
  for (std::size_t i = 0; i < after.size(); ++i) {
    marked += (after[i] & 0x08) != 0;
    other += (after[i] & 0xF7) != (before[i] & 0xF7);
  }
  EXPECT_GT(marked, 100) << Log();
  EXPECT_EQ(other, 0);
  EXPECT_TRUE(session_.Running()) << Log();
  EXPECT_EQ(Log_Count("Deadlock"), 0u) << Log();
}

}  // namespace
