// The headset sculpting mode by hand: the real program on its own X server
// with the demo series and the simulated headset. F9, bound in the user's
// configuration script (through a macro, since the mode's name has a blank),
// opens the mode; the 3D window then shows the desktop mirror with its
// status text; "v" steps the mirror to the left eye and then to the
// anaglyph, "n" widens it until red and cyan pixels appear, a fourth "v"
// turns the mirror off and a fifth brings the right eye back; the headset's
// frames are written by the simulator; leaving the mode gives the window its
// own drawing back. Screenshots and the headset frames are kept in the
// build folder (test-artefacts/vr_sculpt/).
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/plugins/end_to_end/demo_test.h"
#include "tests/plugins/end_to_end/vr_demo_test.h"
#include "tests/plugins/end_to_end/x11_session.h"

namespace {

using x11_session::Picture;

int Vr_X11_Count(const Picture& p, bool (*keep)(std::uint32_t)) {
  int n = 0;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) n += keep(p.At(x, y)) ? 1 : 0;
  return n;
}
bool Vr_X11_Red(std::uint32_t c) { return (c >> 16 & 0xFF) > 60 && (c >> 8 & 0xFF) == 0 && (c & 0xFF) == 0; }
bool Vr_X11_Cyan(std::uint32_t c) { return (c >> 16 & 0xFF) == 0 && (c >> 8 & 0xFF) > 60 && (c & 0xFF) > 60; }
// Lit pixels above the status line at the bottom (the eye's picture).
int Vr_X11_Lit(const Picture& p) {
  int n = 0;
  for (int y = 0; y < p.height - 30; ++y)
    for (int x = 0; x < p.width; ++x) n += (p.At(x, y) & 0xFFFFFF) != 0;
  return n;
}

class Vr_Sculpt_X11 : public vr_demo::Vr_Demo_Test {
 protected:
  void SetUp() override {
    Start_Vr_Demo("vr_sculpt", std::string("clock real\npace on\nrate 90\ncapture every 20\n") + vr_demo::Resting_Scene,
                  "vr_sculpt/headset/", "@vr = main: module \"Edit VR\"\nkey: \"F9\" map \"@vr\"\n");
  }
  bool Key_Until_Logged(const char* key, const std::string& text) {
    const std::size_t from = Text().size();
    Type_Over_3D(key);
    return x11_session::Wait_For([&] { return Logged(text, from); }, 60);
  }
};

TEST_F(Vr_Sculpt_X11, F9OpensTheMirrorItsKeysStepAndWidenItAndLeavingGivesTheWindowBack) {
  if (IsSkipped() || HasFatalFailure()) return;
  const Picture before = Seen("before", [](const Picture& p) { return !vr_demo::Mirror_Shown(p); });

  ASSERT_TRUE(Type_Until_Logged("F9", "--- Entering Edit VR Mode ---")) << Log();
  // The session's report comes after the entry line: it may reach the log
  // a moment later.
  EXPECT_TRUE(x11_session::Wait_For([&] { return Logged("VR Product      = Simulated headset (1.0)"); }, 60))
      << Log();
  // The right eye with "OK" in yellow: the headset shows the program.
  const Picture right = Seen("mirror_right", vr_demo::Mirror_Shown);
  EXPECT_GT(right.Count_Differences(before), 0);

  ASSERT_TRUE(Key_Until_Logged("v", "MIrror val = 2")) << Log();
  (void)Seen("mirror_left", vr_demo::Mirror_Shown);
  ASSERT_TRUE(Key_Until_Logged("v", "MIrror val = 3")) << Log();
  for (int i = 1; i <= 12; ++i)
    ASSERT_TRUE(Key_Until_Logged("n", "Anaglyph DIP = " + std::to_string(5 * i) + " pixels")) << Log();
  const Picture anaglyph = Seen("mirror_anaglyph", [](const Picture& p) {
    return vr_demo::Mirror_Shown(p) && Vr_X11_Count(p, Vr_X11_Red) > 20 && Vr_X11_Count(p, Vr_X11_Cyan) > 20;
  });
  EXPECT_GT(Vr_X11_Count(anaglyph, Vr_X11_Red), 20);
  // A fourth "v" turns the mirror off: black but for the status line; the
  // next one brings the right eye back.
  ASSERT_TRUE(Key_Until_Logged("v", "MIrror val = 0")) << Log();
  (void)Seen("mirror_off", [](const Picture& p) { return vr_demo::Mirror_Shown(p) && Vr_X11_Lit(p) == 0; });
  ASSERT_TRUE(Key_Until_Logged("v", "MIrror val = 1")) << Log();
  (void)Seen("mirror_right_again", [](const Picture& p) { return vr_demo::Mirror_Shown(p) && Vr_X11_Lit(p) > 0; });

  // The headset got frames of both eyes, written every 20th frame.
  EXPECT_TRUE(x11_session::Wait_For(
      [&] {
        for (const auto& e : std::filesystem::directory_iterator(frames_))
          if (e.path().extension() == ".png" && std::filesystem::file_size(e.path()) > 1000) return true;
        return false;
      },
      60))
      << Log();

  // Another mode: the headset session ends and the window draws itself.
  Line("main: module Threshold");
  const Picture after = Seen("after", [](const Picture& p) { return !vr_demo::Mirror_Shown(p); });
  EXPECT_EQ(after.width, before.width);
  EXPECT_TRUE(session_.Running()) << Log();
  EXPECT_FALSE(Logged("Deadlock")) << Log();
  // Every step, menu page and ray panel of the mode is built.
  EXPECT_FALSE(Logged("not built yet")) << Log();
}

}  // namespace
