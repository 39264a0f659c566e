// The headset volume mode's measuring table and camera by hand: the real
// program on its own X server with the demo series and the simulated
// headset, whose script opens the menu, turns to the "Measure" page, points
// the right controller down at the distance tool of the table's palette and
// pulls the trigger (a new distance follows the hand), carries it before the
// volume and lets go, then grabs its right arrow head and draws that end
// into the volume. It turns to the "Camera" page, takes the camera from the
// table, points it at the volume and fires twice. The test looks for the
// placed distance's colour in the mirror, and for two numbered JPEG
// pictures in the camera folder: the size the page chose, the demo volume
// and the distance in them. Every aim comes from the mode's own arithmetic
// (vr_table_aim.h). It waits on the simulator's capture frames, the
// program's reports and the picture files, never on time. Screenshots and
// the headset frames are kept in the build folder
// (test-artefacts/vr_volume_pages/).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/plugins/end_to_end/demo_test.h"
#include "tests/plugins/end_to_end/jpeg_probe.h"
#include "tests/plugins/end_to_end/vr_demo_test.h"
#include "tests/plugins/end_to_end/vr_table_aim.h"
#include "tests/plugins/end_to_end/x11_session.h"
#include "tests/testkit/temp_dir.h"

namespace {

using x11_session::Picture;
using vr_table_aim::Pose;

constexpr int Pages_Capture_Every = 10;
// The menu's six tabs; "Measure" and "Camera" are the fifth and sixth.
constexpr int Pages_Tabs = 6, Pages_Measure_Tab = 4, Pages_Camera_Tab = 5;
// The page the menu opens on ("VR") is 548 high. The tabs' height above
// the hand does not depend on it, but the aim is made for the page shown.
constexpr int Pages_Vr_Page_H = 548;
constexpr int Pages_Measure_Page_H = 88;  // no measure placed yet
// The palette was made with the camera on (the mode starts with it on).
constexpr bool Pages_Camera_On = true;
constexpr int Pages_Distance = 0;
// The hand 0.3 m above the table's items, pointing down.
constexpr double Pages_Above = 0.3;

// The frames of the scene.
constexpr long long Pages_Open = 300, Pages_Tab_Measure = Pages_Open + 30;
constexpr long long Pages_Take = Pages_Tab_Measure + 80, Pages_Carry = Pages_Take + 40, Pages_Place = Pages_Carry + 20;
constexpr long long Pages_Grab = Pages_Place + 40, Pages_Draw_End = Pages_Grab + 30, Pages_Let_End = Pages_Draw_End + 20;
constexpr long long Pages_Tab_Camera = Pages_Let_End + 50, Pages_Camera_Take = Pages_Tab_Camera + 70;
constexpr long long Pages_Shot_Aim = Pages_Camera_Take + 60, Pages_Shot_1 = Pages_Shot_Aim + 20;
constexpr long long Pages_Shot_2 = Pages_Shot_1 + 60;

// The left hand, and the menu with it, out to the left: the tools placed
// before the user stay clear of the panel.
const Pose Pages_Left{-0.9, -0.35, -0.35, 0, 0, 0, 1};
// Where the distance is let go: carried 0.3 m ahead of the hand, it lies
// across the front of the volume (the volume fills the metre ahead of the
// head at eye height).
const Pose Pages_Carry_Hand{0.05, -0.05, -0.15, 0, 0, 0, 1};
// The distance's right end is 0.12 m right of its middle, its arrow head
// the last 0.02 of that; the hand grabs it from 0.3 m in front, then draws
// it 0.1 m further right and 0.1 m deeper.
const Pose Pages_Grab_Hand{0.05 + 0.11, -0.05, -0.15, 0, 0, 0, 1};
const Pose Pages_Drawn_Hand{0.05 + 0.21, -0.05, -0.25, 0, 0, 0, 1};
// The camera held above the menu and the tools, looking at the volume.
const Pose Pages_Shot_Hand{0.0, 0.1, 0.0, 0, 0, 0, 1};
const Pose Pages_Right_Rest{0.15, -0.35, -0.35, 0, 0, 0, 1};

// A pull of the right trigger at `frame` held for `hold` frames (0: kept).
void Pages_Pull(std::ostringstream& s, long long frame, long long hold) {
  s << "frame " << frame << "\nindex right 1\n";
  if (hold > 0) s << "frame " << frame + hold << "\nindex right 0\n";
}

void Pages_Hand(std::ostringstream& s, long long frame, const Pose& p) {
  s << "frame " << frame << "\n" << vr_table_aim::Hand_Line("right", p);
}

std::string Pages_Scene() {
  std::ostringstream s;
  s << "clock real\npace on\nrate 90\ncapture every " << Pages_Capture_Every << "\n"
    << "frame 0\nhead 0 0 0 0 0 0 1\n"
    << vr_table_aim::Hand_Line("left", Pages_Left) << vr_table_aim::Hand_Line("right", Pages_Right_Rest)
    << "connected 3\nmounted 1\nvisible 1\n";
  // The menu button opens the menu on its first page.
  s << "frame " << Pages_Open << "\nbuttons 0x100000\n";
  s << "frame " << Pages_Open + 5 << "\nbuttons 0\n";
  Pages_Hand(s, Pages_Tab_Measure,
             vr_table_aim::Tab_Press(Pages_Left, Pages_Vr_Page_H, Pages_Tabs, Pages_Measure_Tab));
  Pages_Pull(s, Pages_Tab_Measure + 10, 10);
  Pages_Hand(s, Pages_Tab_Measure + 40, Pages_Right_Rest);
  // A new distance from the palette, carried and let go.
  Pages_Hand(s, Pages_Take, vr_table_aim::Palette_Aim(Pages_Distance, Pages_Camera_On, Pages_Above));
  Pages_Pull(s, Pages_Take + 10, 0);
  Pages_Hand(s, Pages_Carry, Pages_Carry_Hand);
  s << "frame " << Pages_Place << "\nindex right 0\n";
  // Its right end drawn into the volume.
  Pages_Hand(s, Pages_Grab, Pages_Grab_Hand);
  Pages_Pull(s, Pages_Grab + 10, 0);
  Pages_Hand(s, Pages_Draw_End, Pages_Drawn_Hand);
  s << "frame " << Pages_Let_End << "\nindex right 0\n";
  Pages_Hand(s, Pages_Let_End + 10, Pages_Right_Rest);
  // The Camera page (the Measure page above it is one row higher now).
  Pages_Hand(s, Pages_Tab_Camera,
             vr_table_aim::Tab_Press(Pages_Left, Pages_Measure_Page_H + 30, Pages_Tabs, Pages_Camera_Tab));
  Pages_Pull(s, Pages_Tab_Camera + 10, 10);
  Pages_Hand(s, Pages_Tab_Camera + 40, Pages_Right_Rest);
  // The camera taken from the table, then two pictures.
  Pages_Hand(s, Pages_Camera_Take, vr_table_aim::Camera_Aim(Pages_Above));
  Pages_Pull(s, Pages_Camera_Take + 10, 10);
  Pages_Hand(s, Pages_Shot_Aim, Pages_Shot_Hand);
  Pages_Pull(s, Pages_Shot_1, 10);
  Pages_Pull(s, Pages_Shot_2, 10);
  return s.str();
}

// The placed measures' colours (0xA0A050, 0xB0B050 held, 0x10D0D0 under
// the ray; red in the low byte) are teal: green and blue alike, well above
// red. The volume is grey, the palette green, the ray red or yellow.
bool Pages_Teal(int r, int g, int b) { return g > r + 40 && b > r + 40 && (g > b ? g - b : b - g) < 40; }

// The teal pixels of the mirror, and the rightmost column holding one
// (-1 for none).
struct Pages_Teal_Seen {
  int pixels = 0, right = -1;
};
Pages_Teal_Seen Pages_Teal_Of(const Picture& p) {
  Pages_Teal_Seen seen;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const std::uint32_t c = p.At(x, y);
      if (!Pages_Teal(int(c >> 16 & 0xFF), int(c >> 8 & 0xFF), int(c & 0xFF))) continue;
      ++seen.pixels;
      if (x > seen.right) seen.right = x;
    }
  return seen;
}
int Pages_Teal_Pixels(const Picture& p) { return Pages_Teal_Of(p).pixels; }

// Lit pixels in the middle of the mirror (away from the status texts).
int Pages_Lit_Middle(const Picture& p) {
  int n = 0;
  for (int y = p.height / 5; y < p.height * 4 / 5; ++y)
    for (int x = p.width / 5; x < p.width * 4 / 5; ++x) {
      const std::uint32_t c = p.At(x, y);
      n += ((c >> 16 & 0xFF) > 30 || (c >> 8 & 0xFF) > 30 || (c & 0xFF) > 30) ? 1 : 0;
    }
  return n;
}

// In a picture: the demo volume's voxels in their label's lit, reddish
// colour (the room box the camera also shows is grey) and the placed
// distance's teal.
struct Pages_Shot_Counts {
  int volume = 0, teal = 0;
};

class Vr_Volume_Pages_X11 : public vr_demo::Vr_Demo_Test {
 protected:
  void SetUp() override {
    camera_dir_ = pictures_.dir();
    Start_Vr_Demo("vr_volume_pages", Pages_Scene(), "vr_volume_pages/headset/",
                  "@vrv = main: module \"Volume VR\"\nkey: \"F9\" map \"@vrv\"\nVR: box 0\nVR: model none\n"
                  "VR: camera path \"" + camera_dir_ + "\"\n");
  }
  // The mirror once the headset has drawn frame `frame`, saved as
  // `name`.png, with the headset's own picture of that frame beside it.
  Picture Pages_Mirror_After(long long frame, const char* name) {
    EXPECT_TRUE(x11_session::Wait_For([&] { return vr_demo::Last_Capture(frames_) >= frame; }, 600))
        << name << Log();
    Picture p;
    EXPECT_TRUE(x11_session::Wait_For(
        [&] {
          p = session_.Grab(inner_);
          return p.width > 0 && vr_demo::Mirror_Shown(p);
        },
        120))
        << name << "\n" << Log();
    EXPECT_TRUE(p.Save_Png(Artefacts() + name + ".png"));
    char file[64];
    std::snprintf(file, sizeof file, "frame_%06lld.png", frame / Pages_Capture_Every * Pages_Capture_Every);
    std::error_code ec;
    std::filesystem::copy_file(frames_ + file, Artefacts() + "headset_" + name + ".png",
                               std::filesystem::copy_options::overwrite_existing, ec);
    return p;
  }
  static Pages_Shot_Counts Pages_Count(const jpeg_probe::Picture& p) {
    Pages_Shot_Counts c;
    for (std::size_t i = 0; i + 2 < p.rgb.size(); i += 3) {
      const int r = p.rgb[i], g = p.rgb[i + 1], b = p.rgb[i + 2];
      c.volume += Surface_Colour(std::uint32_t(r << 16 | g << 8 | b)) ? 1 : 0;
      c.teal += Pages_Teal(r, g, b) ? 1 : 0;
    }
    return c;
  }
  std::string Picture_Path(int n) const {
    char name[32];
    std::snprintf(name, sizeof name, "VR_Camera_%03d.jpg", n);
    return camera_dir_ + name;
  }
  // The picture `n` once it stands under its name (it is written aside
  // and renamed, so a name that exists is a whole file).
  jpeg_probe::Picture Pages_Picture(int n) {
    const std::string path = Picture_Path(n);
    EXPECT_TRUE(x11_session::Wait_For([&] { return std::filesystem::exists(path); }, 600)) << path << "\n" << Log();
    jpeg_probe::Picture p;
    std::string why;
    EXPECT_TRUE(jpeg_probe::Read(path, &p, &why)) << path << ": " << why;
    std::error_code ec;
    std::filesystem::copy_file(path, Artefacts() + std::filesystem::path(path).filename().string(),
                               std::filesystem::copy_options::overwrite_existing, ec);
    return p;
  }

  testkit::Temp_Dir pictures_;
  std::string camera_dir_;
};

// The aims themselves, before any program runs: each ray meets its target
// nearer than the table behind it.
TEST(Vr_Volume_Pages_Aim, EachAimMeetsItsTargetBeforeTheTable) {
  const vr_table_aim::Ray_Meets tool =
      vr_table_aim::Meets(vr_table_aim::Palette_Aim(Pages_Distance, Pages_Camera_On, Pages_Above), Pages_Distance,
                          Pages_Camera_On);
  EXPECT_LT(tool.gap, 0.001);
  EXPECT_GT(tool.tool, 0.0);
  EXPECT_LT(tool.tool, tool.table);
  EXPECT_GT(tool.camera, tool.table) << "the camera is not on the way to the palette";

  const vr_table_aim::Ray_Meets camera =
      vr_table_aim::Meets(vr_table_aim::Camera_Aim(Pages_Above), Pages_Distance, Pages_Camera_On);
  EXPECT_GT(camera.camera, 0.0);
  EXPECT_LT(camera.camera, camera.table);
  EXPECT_LT(camera.table, 549755813888.0);
}

TEST_F(Vr_Volume_Pages_X11, ADistanceFromThePaletteAndTwoPicturesFromTheCamera) {
  if (IsSkipped() || HasFatalFailure()) return;
  ASSERT_TRUE(Type_Until_Logged("F9", "--- Entering Volume VR Mode ---")) << Log();
  (void)Pages_Mirror_After(0, "1_mirror");
  // The voxels of the demo volume lit in the middle of the mirror: built
  // before the session reaches for the palette, so that the pictures show it.
  Picture before;
  ASSERT_TRUE(x11_session::Wait_For(
      [&] {
        before = session_.Grab(inner_);
        return before.width > 0 && vr_demo::Mirror_Shown(before) && Pages_Lit_Middle(before) > 400;
      },
      120))
      << Log();
  EXPECT_TRUE(before.Save_Png(Artefacts() + "1_mirror_voxels.png"));
  ASSERT_LT(vr_demo::Last_Capture(frames_), Pages_Take - Pages_Capture_Every)
      << "the headset ran past the palette before the volume was built";
  EXPECT_EQ(Pages_Teal_Pixels(before), 0) << "nothing placed yet";

  const Picture measure_page = Pages_Mirror_After(Pages_Take, "2_measure_page");
  const Picture carried = Pages_Mirror_After(Pages_Place - 5, "3_distance_carried");
  EXPECT_GT(Pages_Teal_Pixels(carried), 50) << "the new distance follows the hand before the volume";
  const Picture placed = Pages_Mirror_After(Pages_Grab - 5, "4_distance_placed");
  EXPECT_GT(Pages_Teal_Pixels(placed), 50) << "the distance stays where it was let go";
  const Picture drawn = Pages_Mirror_After(Pages_Tab_Camera - 5, "5_distance_drawn");
  EXPECT_GT(Pages_Teal_Pixels(drawn), 50);
  // The right end drawn 0.1 m further right (and deeper): some 40 pixels
  // of the mirror at that distance.
  EXPECT_GT(Pages_Teal_Of(drawn).right, Pages_Teal_Of(placed).right + 20) << "its right end moved right";
  (void)measure_page;

  (void)Pages_Mirror_After(Pages_Camera_Take, "6_camera_page");

  const jpeg_probe::Picture first = Pages_Picture(0);
  EXPECT_EQ(first.width, 1536);
  EXPECT_EQ(first.height, 1024);
  EXPECT_EQ(first.components, 3) << "written as RGB, no alpha";
  const Pages_Shot_Counts counts = Pages_Count(first);
  EXPECT_GT(counts.volume, 1536 * 1024 / 50) << "the demo volume is in the picture";
  EXPECT_GT(counts.teal, 50) << "the placed distance is in the picture (the camera shows the tools)";

  const jpeg_probe::Picture second = Pages_Picture(1);
  EXPECT_EQ(second.width, 1536);
  EXPECT_EQ(second.height, 1024);
  EXPECT_FALSE(std::filesystem::exists(Picture_Path(2))) << "one picture a pull";
  (void)Pages_Mirror_After(Pages_Shot_2 + 20, "7_after_pictures");

  EXPECT_FALSE(Logged("no more free slots")) << Log();
  EXPECT_FALSE(Logged("Problems with camera frame buffer")) << Log();
  EXPECT_TRUE(session_.Running()) << Log();
  EXPECT_FALSE(Logged("Deadlock")) << Log();
}

}  // namespace
