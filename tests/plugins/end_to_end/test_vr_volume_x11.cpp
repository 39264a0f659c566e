// The headset volume mode by hand: the real program on its own X server
// with the demo series and the simulated headset. F9, bound in the user's
// configuration script (through a macro, since the mode's name has a blank),
// chooses the mode as the Modes menu does; the 3D window then shows the
// desktop mirror, and once the voxel list of the demo volume is built the
// voxels appear in it (the room box and the hands are switched off, so
// what is lit in the middle of the mirror is the volume). Leaving the mode
// gives the window its own drawing back. Screenshots and the headset frames
// are kept in the build folder (test-artefacts/vr_volume/).
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <string>

#include "tests/plugins/end_to_end/demo_test.h"
#include "tests/plugins/end_to_end/vr_demo_test.h"
#include "tests/plugins/end_to_end/x11_session.h"

namespace {

using x11_session::Picture;

// Lit pixels in the middle of the picture (away from the status texts).
int Vr_Volume_X11_Lit(const Picture& p) {
  int n = 0;
  for (int y = p.height / 5; y < p.height * 4 / 5; ++y)
    for (int x = p.width / 5; x < p.width * 4 / 5; ++x) {
      const std::uint32_t c = p.At(x, y);
      n += ((c >> 16 & 0xFF) > 30 || (c >> 8 & 0xFF) > 30 || (c & 0xFF) > 30) ? 1 : 0;
    }
  return n;
}

class Vr_Volume_X11 : public vr_demo::Vr_Demo_Test {
 protected:
  void SetUp() override {
    Start_Vr_Demo("vr_volume", std::string("clock real\npace on\nrate 90\ncapture every 20\n") + vr_demo::Resting_Scene,
                  "vr_volume/headset/",
                  "@vrv = main: module \"Volume VR\"\nkey: \"F9\" map \"@vrv\"\nVR: box 0\nVR: model none\n");
  }
  template <class Ready>
  Picture Vr_Volume_Seen(const char* name, Ready ready, double seconds = 120) {
    Picture p;
    const bool seen = x11_session::Wait_For(
        [&] {
          p = session_.Grab(inner_);
          return p.width > 0 && ready(p);
        },
        seconds);
    EXPECT_TRUE(p.Save_Png(Artefacts() + name + ".png"));
    EXPECT_TRUE(seen) << name << "\n" << Log();
    return p;
  }
};

TEST_F(Vr_Volume_X11, TheModeShowsTheDemoVolumeInTheMirror) {
  if (IsSkipped() || HasFatalFailure()) return;
  const Picture before = Vr_Volume_Seen("before", [](const Picture& p) { return !vr_demo::Mirror_Shown(p); });

  ASSERT_TRUE(Type_Until_Logged("F9", "--- Entering Volume VR Mode ---")) << Log();
  EXPECT_TRUE(x11_session::Wait_For([&] { return Logged("VR Product      = Simulated headset (1.0)"); }, 60))
      << Log();
  const Picture mirror = Vr_Volume_Seen("mirror", vr_demo::Mirror_Shown);
  EXPECT_GT(mirror.Count_Differences(before), 0);
  // Every step of the mode is built: nothing is named as missing.
  EXPECT_FALSE(Logged("not built yet")) << Log();
  const Picture voxels = Vr_Volume_Seen("mirror_voxels", [](const Picture& p) {
    return vr_demo::Mirror_Shown(p) && Vr_Volume_X11_Lit(p) > 400;
  });
  EXPECT_GT(Vr_Volume_X11_Lit(voxels), 400);

  Line("main: module Threshold");
  const Picture after = Vr_Volume_Seen("after", [](const Picture& p) { return !vr_demo::Mirror_Shown(p); });
  EXPECT_EQ(after.width, before.width);
  EXPECT_TRUE(session_.Running()) << Log();
  EXPECT_FALSE(Logged("Deadlock")) << Log();
}

}  // namespace
