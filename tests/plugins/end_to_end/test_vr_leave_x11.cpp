// A headset session the runtime ends, by hand: the real program on its own
// X server with the demo series and the simulated headset, whose scene has
// the runtime end the session (as when its user quits from the runtime's
// own menu) three seconds into the headset sculpting mode. The mode leaves
// the headset by itself: one warning in the console, the 3D window draws
// itself again, the headset gets no frame after the end, and F9 opens a new
// session whose surface is shaded as in the first. Screenshots and the
// headset's frames are kept in the build folder (test-artefacts/vr_leave/).
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <string>

#include "tests/plugins/end_to_end/demo_test.h"
#include "tests/plugins/end_to_end/vr_demo_test.h"
#include "tests/plugins/end_to_end/x11_session.h"

namespace {

using x11_session::Picture;

constexpr long long Leave_Quit_Frame = 270;
constexpr char Leave_Entered[] = "--- Entering Edit VR Mode ---";
constexpr char Leave_Said[] = "runtime ended the session: leaving VR";

class Vr_Leave_X11 : public vr_demo::Vr_Demo_Test {
 protected:
  void SetUp() override {
    Start_Vr_Demo("vr_leave",
                  std::string("clock real\npace on\nrate 90\ncapture every 10\n") + vr_demo::Resting_Scene +
                      "frame " + std::to_string(Leave_Quit_Frame) + "\nquit 1\n",
                  "vr_leave/headset/", "@vr = main: module \"Edit VR\"\nkey: \"F9\" map \"@vr\"\n");
  }
};

TEST_F(Vr_Leave_X11, TheRuntimeEndingTheSessionLeavesTheHeadsetAndF9OpensItAgain) {
  if (IsSkipped() || HasFatalFailure()) return;
  const Picture before = Seen("before", [](const Picture& p) { return !vr_demo::Mirror_Shown(p); });

  ASSERT_TRUE(Type_Until_Logged("F9", Leave_Entered)) << Log();
  const Picture first = Seen("mirror", vr_demo::Mirror_Shown);

  // The runtime ends the session: the mode says so once and leaves.
  ASSERT_TRUE(x11_session::Wait_For([&] { return Logged(Leave_Said); }, 120)) << Log();
  const Picture after = Seen("left", [](const Picture& p) { return !vr_demo::Mirror_Shown(p); });
  EXPECT_EQ(after.width, before.width);
  EXPECT_EQ(Log_Count(Leave_Said), 1u) << Log();
  EXPECT_LE(vr_demo::Last_Capture(frames_), Leave_Quit_Frame) << "no frame reached the headset after the end";
  EXPECT_TRUE(session_.Running()) << Log();

  // Chosen again, the mode opens a new session.
  ASSERT_TRUE(x11_session::Wait_For(
      [&] {
        if (Log_Count(Leave_Entered) >= 2) return true;
        Type_Over_3D("F9");
        return x11_session::Wait_For([&] { return Log_Count(Leave_Entered) >= 2; }, 5);
      },
      60))
      << Log();
  const Picture again = Seen("mirror_again", vr_demo::Mirror_Shown);
  // The surface in the middle is shaded alike in both sessions: the first
  // one's colours are not those of the desktop.
  EXPECT_EQ(again.At(again.width / 2, again.height / 2), first.At(first.width / 2, first.height / 2));
  EXPECT_FALSE(Logged("Deadlock")) << Log();
}

}  // namespace
