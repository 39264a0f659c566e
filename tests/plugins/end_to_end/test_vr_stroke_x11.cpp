// A headset stroke by hand: the real program on its own X server with the
// demo series and the simulated headset, whose script holds the right index
// trigger while the right hand sweeps through the middle of the volume. The
// labels are read back from the saved label volume ("write: tag") before
// the mode opens, after the stroke and after Ctrl+Z: the stroke removes
// labels, one undo takes all of them back (the stroke is one entry), a redo
// removes them again. The simulator's capture files say which frame the
// headset has reached, so the test waits on frames, never on time.
// Screenshots of the mirror before and after the stroke, and of the
// headset, are kept in the build folder (test-artefacts/vr_stroke/).
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/plugins/end_to_end/demo_test.h"
#include "tests/plugins/end_to_end/vr_demo_test.h"
#include "tests/plugins/end_to_end/vr_label_test.h"
#include "tests/plugins/end_to_end/label_bits.h"
#include "tests/plugins/end_to_end/x11_session.h"
#include "tools/phantom/phantom.h"

namespace {

using x11_session::Picture;

// The stroke's frames. The brush is 0.2 in front of the hand and the room
// shows the volume's middle one metre ahead of the eyes (a hand at z = -0.8
// puts the brush there); the sweep goes from x = -0.45 to 0.45 across it,
// well past the demo body's surface on both sides.
constexpr long long Stroke_Aim = 540, Stroke_Down = 560, Stroke_Steps = 30, Stroke_Step_Frames = 6;
constexpr long long Stroke_Up = Stroke_Down + Stroke_Steps * Stroke_Step_Frames + 10;
constexpr int Stroke_Capture_Every = 30;

std::string Stroke_Scene() {
  std::ostringstream s;
  s << "clock real\npace on\nrate 90\ncapture every " << Stroke_Capture_Every << "\n"
    << vr_demo::Resting_Scene;
  s << "frame " << Stroke_Aim << "\nhand right -0.45 0 -0.8 0 0 0 1 3\n";
  s << "frame " << Stroke_Down << "\nindex right 1\n";
  for (long long i = 1; i <= Stroke_Steps; ++i)
    s << "frame " << Stroke_Down + i * Stroke_Step_Frames << "\nhand right " << -0.45 + 0.9 * double(i) / Stroke_Steps
      << " 0 -0.8 0 0 0 1 3\n";
  s << "frame " << Stroke_Up << "\nindex right 0\n";
  s << "frame " << Stroke_Up + 10 << "\nhand right 0.15 -0.35 -0.35 0 0 0 1 3\n";
  return s.str();
}

class Vr_Stroke_X11 : public vr_labels::Vr_Label_Test {
 protected:
  void SetUp() override {
    Start_Vr_Demo("vr_stroke", Stroke_Scene(), "vr_stroke/headset/", "@vr = main: module \"Edit VR\"\nkey: \"F9\" map \"@vr\"\n");
  }

  // The solid voxels of the label volume the program saves now.
  long Solid_Saved() {
    const std::size_t before = Log_Count("saved: 3 files");
    Line("write: tag");
    const std::vector<std::uint8_t> labels = Saved_Labels(before, std::size_t(size_.nx) * size_.ny * size_.nz);
    if (labels.empty()) return -1;
    return long(std::count_if(labels.begin(), labels.end(), segment_road::Solid));
  }
  // The count once two saves in a row agree: the refresh after an edit or
  // an undo has reached the volume.
  long Solid_Settled() {
    const std::vector<std::uint8_t> labels = Labels_Settled(size_);
    return long(std::count_if(labels.begin(), labels.end(), segment_road::Solid));
  }
  // The mirror in the 3D window once `ready` holds, saved as `name`.png.
  template <class Ready>
  Picture Mirror(const char* name, Ready ready) {
    Picture p;
    EXPECT_TRUE(x11_session::Wait_For(
        [&] {
          p = session_.Grab(inner_);
          return p.width > 0 && vr_demo::Mirror_Shown(p) && ready(p);
        },
        120))
        << name << "\n" << Log();
    EXPECT_TRUE(p.Save_Png(Artefacts() + name + ".png"));
    return p;
  }
  // Ctrl+Z (or Ctrl+Y) over the 3D window until the console shows `line`
  // once more than before.
  bool Control_Key_Until(const char* key, const std::string& line) {
    const std::size_t seen = Log_Count(line);
    int x = 0, y = 0, w = 0, h = 0;
    if (!session_.Geometry(inner_, &x, &y, &w, &h)) return false;
    return x11_session::Wait_For(
        [&] {
          if (Log_Count(line) > seen) return true;
          session_.Move(x + w / 2, y + h / 2);
          session_.Key("Control_L", true);
          session_.Key(key, true);
          session_.Key(key, false);
          session_.Key("Control_L", false);
          return x11_session::Wait_For([&] { return Log_Count(line) > seen; }, 5);
        },
        60);
  }

  const phantom::Size size_{};};

TEST_F(Vr_Stroke_X11, TheRightTriggerThroughTheSurfaceRemovesLabelsAndCtrlZGivesThemBack) {
  if (IsSkipped() || HasFatalFailure()) return;
  const long before = Solid_Saved();
  ASSERT_GT(before, 0) << "the demo series opens labelled\n" << Log();

  ASSERT_TRUE(Type_Until_Logged("F9", "--- Entering Edit VR Mode ---")) << Log();
  const Picture mirror_before = Mirror("mirror_before", [](const Picture&) { return true; });
  // Taken before the hand came to the volume.
  ASSERT_LT(vr_demo::Last_Capture(frames_), Stroke_Aim - Stroke_Capture_Every)
      << "the headset ran past the stroke's start before the first picture";

  // The headset's frames went on past the stroke's end.
  const long long past = Stroke_Up + 2 * Stroke_Capture_Every;
  ASSERT_TRUE(x11_session::Wait_For([&] { return vr_demo::Last_Capture(frames_) >= past; }, 600)) << Log();
  const long stroked = Solid_Settled();
  EXPECT_LT(stroked, before) << "the stroke removed labels";
  EXPECT_GT(stroked, 0);
  std::printf("solid labels: %ld before the stroke, %ld after it\n", before, stroked);
  (void)Mirror("mirror_after", [&](const Picture& p) { return p.Count_Differences(mirror_before) > 0; });
  {
    // The headset frame of the stroke's middle, kept beside the mirror.
    const long long middle = (Stroke_Down + Stroke_Up) / 2 / Stroke_Capture_Every * Stroke_Capture_Every;
    char name[64];
    std::snprintf(name, sizeof name, "frame_%06lld.png", middle);
    std::error_code ec;
    std::filesystem::copy_file(frames_ + name, Artefacts() + "headset_stroke.png",
                               std::filesystem::copy_options::overwrite_existing, ec);
  }

  // One Ctrl+Z gives every removed label back: the stroke is one entry.
  ASSERT_TRUE(Control_Key_Until("z", "Script_Read_Line: undo: undo")) << Log();
  EXPECT_EQ(Solid_Settled(), before) << Log();
  (void)Mirror("mirror_undone", [](const Picture&) { return true; });
  // And the redo takes them all again.
  Line("undo: redo");
  EXPECT_EQ(Solid_Settled(), stroked) << Log();

  EXPECT_TRUE(session_.Running()) << Log();
  EXPECT_FALSE(Logged("Deadlock")) << Log();
}

}  // namespace
