// The headset's rotation page by hand: the real program on its own X server
// with the demo series and the simulated headset, whose script opens the
// menu, points the right controller's ray at the "Rot." tab, then presses
// "Reset", "+90 Y" of the patient row and "Apply transformation". The
// program turns the 128 x 128 x 96 volume about y into 96 x 128 x 128 (read
// back through a console echo of $CUDA_CAR_RES; a turn about z would leave
// the size as it was), and the mirror shows the surface turned. The test
// waits on the simulator's capture frames and the program's reports, never
// on time. Screenshots are kept in the build folder
// (test-artefacts/vr_pages/).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>

#include "tests/plugins/end_to_end/demo_test.h"
#include "tests/plugins/end_to_end/vr_demo_test.h"
#include "tests/plugins/end_to_end/x11_session.h"

namespace {

using x11_session::Picture;

// The menu hangs 5 cm right of the left hand and 10 cm ahead of it, a
// panel unit a millimetre; a page of height H has its panel point (u, v) at
// the hand + (u + 50, v + 400 - H) mm. The rotation page is 443 high; its
// tab, the sixth of nine (7 units before each, 56 wide), is centred at 350
// and lies 425 mm above the hand. Each hand points down -z.
constexpr double Rot_Hand_X = -0.8, Rot_Hand_Y = -0.35, Rot_Hand_Z = -0.35;
constexpr double Rot_Panel_Z = Rot_Hand_Z - 0.1;
constexpr int Rot_Page_H = 443;

// A panel point of the rotation page in the room.
double Rot_Room_X(double u) { return Rot_Hand_X + (u + 50.0) / 1000.0; }
double Rot_Room_Y(double v) { return Rot_Hand_Y + (v + 400.0 - Rot_Page_H) / 1000.0; }

constexpr long long Rot_Open = 400, Rot_Tab = Rot_Open + 30, Rot_Reset = Rot_Tab + 60;
constexpr long long Rot_Turn = Rot_Reset + 40, Rot_Apply = Rot_Turn + 40;
constexpr int Rot_Capture_Every = 10;

// The right hand half a metre in front of the room point (x, y), and a pull
// of its trigger 10 frames later.
void Rot_Press(std::ostringstream& s, long long frame, double x, double y) {
  s << "frame " << frame << "\nhand right " << x << ' ' << y << ' ' << Rot_Panel_Z + 0.5 << " 0 0 0 1 3\n";
  s << "frame " << frame + 10 << "\nindex right 1\n";
  s << "frame " << frame + 20 << "\nindex right 0\n";
}

std::string Rot_Scene() {
  std::ostringstream s;
  s << "clock real\npace on\nrate 90\ncapture every " << Rot_Capture_Every << "\n"
    << "frame 0\nhead 0 0 0 0 0 0 1\n"
    << "hand left " << Rot_Hand_X << ' ' << Rot_Hand_Y << ' ' << Rot_Hand_Z << " 0 0 0 1 3\n"
    << "hand right 0.15 -0.35 -0.35 0 0 0 1 3\nconnected 3\nmounted 1\nvisible 1\n";
  s << "frame " << Rot_Open << "\nbuttons 0x100000\n";
  s << "frame " << Rot_Open + 5 << "\nbuttons 0\n";
  Rot_Press(s, Rot_Tab, Rot_Hand_X + 0.05 + 0.350, Rot_Hand_Y + 0.425);
  // "Reset" (483, 246, 87 x 65): the placement and the window's view
  // rotation become the identity, so the turn is exactly the quarter.
  Rot_Press(s, Rot_Reset, Rot_Room_X(483 + 43.5), Rot_Room_Y(246 + 32.5));
  // "+90 Y" of the patient row (299, 246, 87 x 30).
  Rot_Press(s, Rot_Turn, Rot_Room_X(299 + 43.5), Rot_Room_Y(246 + 15));
  // "Apply transformation" (7, 108, 566 x 30).
  Rot_Press(s, Rot_Apply, Rot_Room_X(7 + 283), Rot_Room_Y(108 + 15));
  // The ray off the panel afterwards.
  s << "frame " << Rot_Apply + 30 << "\nhand right 0.15 -0.35 -0.35 0 0 0 1 3\n";
  return s.str();
}

class Vr_Rot_X11 : public vr_demo::Vr_Demo_Test {
 protected:
  void SetUp() override {
    Start_Vr_Demo("vr_pages", Rot_Scene(), "vr_pages/headset/",
                  "@vr = main: module \"Edit VR\"\nkey: \"F9\" map \"@vr\"\n");
  }
  // The mirror once the headset has drawn frame `frame`, saved as
  // `name`.png.
  Picture Mirror_After(long long frame, const char* name) {
    EXPECT_TRUE(x11_session::Wait_For([&] { return vr_demo::Last_Capture(frames_) >= frame; }, 600)) << name << Log();
    Picture p;
    EXPECT_TRUE(x11_session::Wait_For(
        [&] {
          p = session_.Grab(inner_);
          return p.width > 0 && vr_demo::Mirror_Shown(p);
        },
        120))
        << name << "\n" << Log();
    EXPECT_TRUE(p.Save_Png(Artefacts() + name + ".png"));
    return p;
  }
  // The headset's own picture of `frame`, kept as `name`.png.
  void Keep_Headset(long long frame, const char* name) {
    char file[64];
    std::snprintf(file, sizeof file, "frame_%06lld.png", frame / Rot_Capture_Every * Rot_Capture_Every);
    std::error_code ec;
    std::filesystem::copy_file(frames_ + file, Artefacts() + name + ".png",
                               std::filesystem::copy_options::overwrite_existing, ec);
  }
  // Pixels that differ between two mirrors above the status line.
  static int Rot_Mirror_Changed(const Picture& a, const Picture& b) {
    if (a.width != b.width || a.height != b.height) return -1;
    int n = 0;
    for (int y = 0; y + 24 < a.height; ++y)
      for (int x = 0; x < a.width; ++x) n += a.At(x, y) != b.At(x, y) ? 1 : 0;
    return n;
  }
  // The volume's size as the console echoes it.
  std::string Rot_Size_Echoed(const char* tag) { return Echoed_Line(tag, "$CUDA_CAR_RES"); }
};

TEST_F(Vr_Rot_X11, PlusNinetyYAndApplyTurnTheDemoVolume) {
  if (IsSkipped() || HasFatalFailure()) return;
  EXPECT_EQ(Rot_Size_Echoed("before"), "128 128 96") << Log();
  ASSERT_TRUE(Type_Until_Logged("F9", "--- Entering Edit VR Mode ---")) << Log();
  const Picture closed = Mirror_After(0, "1_mirror");
  ASSERT_LT(vr_demo::Last_Capture(frames_), Rot_Open - Rot_Capture_Every)
      << "the headset ran past the menu's opening before the first picture";

  const Picture page = Mirror_After(Rot_Reset + 5, "2_rotation_page");
  Keep_Headset(Rot_Reset + 5, "2_headset_rotation_page");
  EXPECT_GT(Rot_Mirror_Changed(page, closed), 1000) << "the menu shows in the mirror";

  const Picture turned_placement = Mirror_After(Rot_Apply + 5, "3_plus_90_y");
  Keep_Headset(Rot_Apply + 5, "3_headset_plus_90_y");

  // The resampling reports both sizes; the refresh that follows redraws
  // the surface in the new grid.
  EXPECT_TRUE(x11_session::Wait_For([&] { return Logged("Rotation: to"); }, 120)) << Log();
  EXPECT_TRUE(Logged("Rotation: from")) << Log();
  EXPECT_EQ(Rot_Size_Echoed("after"), "96 128 128") << Log();
  const Picture applied = Mirror_After(Rot_Apply + 120, "4_applied");
  Keep_Headset(Rot_Apply + 120, "4_headset_applied");
  EXPECT_GT(Rot_Mirror_Changed(applied, closed), 1000) << "the turned surface";
  (void)turned_placement;

  EXPECT_TRUE(session_.Running()) << Log();
  EXPECT_FALSE(Logged("Deadlock")) << Log();
}

}  // namespace
