// The slice windows at start, by hand: the real program on its own X server
// in the four-window layout `make run` uses, started on the demo series a
// few times. Once the program says that window 1 drew the surface of the
// labels ("Read clock: window 1 surface drawn"), windows 2 to 4 show the GPU
// volume's middle slices with the labels drawn over them, at every start.
// The pipeline fills the slice windows before it thresholds; a start on a
// loaded machine drew them in between now and then. The "held" starts run
// with a plug-in of the test's own installed beside the real ones, which
// has the GUI thread draw the windows before the threshold stage runs: that
// order every time. Screenshots and each start's output are kept in the
// build folder (test-artefacts/start_labels/).
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <filesystem>
#include <string>

#include "tests/plugins/end_to_end/demo_home.h"
#include "tests/plugins/end_to_end/demo_test.h"
#include "tests/plugins/end_to_end/x11_session.h"

namespace {

using x11_session::Picture;

constexpr char Start_Labels_Layout[] = "window: split 395 372\n";
constexpr char Surface_Drawn[] = "Read clock: window 1 surface drawn";
constexpr char Held_Report[] = "Threshold after draw: the windows were drawn first";
constexpr char Held_Plugin[] = "threshold_after_draw.so";

class Start_Labels_X11 : public x11_session::Demo_Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(Demo_Setup("start_labels", Start_Labels_Layout));
    if (IsSkipped()) return;
    ASSERT_NO_FATAL_FAILURE(Held_Tree());
  }

  // An install tree of the program's own folder with the holding plug-in
  // added to its System plug-ins.
  void Held_Tree() {
    held_ = x11_session::Install_Tree_With(dir_.dir() + "held/", Held_Plugin);
  }

  // The drawing window of "Window `n`".
  Window Inner(int n) {
    const Window frame = session_.Find("Window " + std::to_string(n), 60);
    Window inner = 0;
    if (frame != 0) (void)x11_session::Wait_For([&] { return (inner = session_.First_Child(frame)) != 0; }, 60);
    return inner;
  }

  std::string held_;
};

TEST_F(Start_Labels_X11, SliceWindowsShowTheLabelsOnceTheSurfaceIsDrawn) {
  if (IsSkipped() || HasFatalFailure()) return;
  struct Start {
    const char* name;
    bool held;  // the threshold waits until the windows have drawn
  } const starts[] = {{"plain", false}, {"held", true}, {"plain_again", false}, {"held_again", true}};
  for (const Start& start : starts) {
    SCOPED_TRACE(start.name);
    const std::string name = start.name;
    // The tree's folder is linked whole, so its name does not matter;
    // a bare name takes the setting away.
    env_ = {start.held ? "VORLAN_HOME=" + held_ : std::string("VORLAN_HOME")};
    ASSERT_NO_FATAL_FAILURE(Start_Program());
    ASSERT_TRUE(x11_session::Wait_For([&] { return Logged(Surface_Drawn); }, 300)) << Log();
    EXPECT_EQ(Logged(Held_Report), start.held) << Log();
    for (int n = 2; n <= 4; ++n) {
      const Window inner = Inner(n);
      ASSERT_NE(inner, Window{0}) << Log();
      const std::string shot = name + "_window_" + std::to_string(n);
      const Picture p =
          Shown(inner, shot.c_str(), [](const Picture& q) { return q.Count_Other_Than(0) > 200; }, 1.0);
      EXPECT_GT(Label_Pixels(p), 100) << "window " << n << " shows no labels";
    }
    (void)Shown(Top_Level(frame_), (name + "_main").c_str(), [](const Picture& q) { return q.width > 0; });
    session_.Stop();
    x11_session::Keep_Log(Log_Path(), Artefacts() + name + "_");
  }
}

}  // namespace
