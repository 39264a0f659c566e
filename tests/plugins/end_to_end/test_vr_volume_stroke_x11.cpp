// A stroke of the headset volume mode by hand: the real program on its own X
// server with the demo series and the simulated headset. The user's
// configuration script sets the brush to a sphere that fills ("Sculpt: mode
// F", label edit with bit 0x04) and binds F10 to "VR: edit 2" (all the
// tools); F9 opens "Volume VR", which switches editing off as it opens. The
// headset's script sweeps the right hand across the volume along the room's
// x axis again and again with the index trigger held. The label volume is
// saved as a user saves it ("write: tag") before the mode opens, after a
// sweep with editing off (nothing changed), and after the first whole sweep
// that follows F10; the last two files are compared voxel by voxel: every
// changed voxel took the fill's rule (edit bits cleared, 0x04 set, the other
// bits kept), the changed voxels lie in a tube of the brush's radius along
// the window's x axis (the view was restored, so the room's x is the
// volume's) that crosses the whole volume, every voxel of the tube's core
// holds the fill, and nothing outside the tube changed. A second scene
// strokes quickly, as a user flicks the controller: three steps of 0.15 m
// a frame each from outside the volume to its middle, the trigger let go
// in the frame after the hand arrived; the tube reaches the release place
// and stops there. The test waits on the simulator's capture frames and
// the program's reports, never on time. Screenshots and the headset's
// frames are kept in the build folder (test-artefacts/vr_volume/stroke/ and
// test-artefacts/vr_volume/stroke_release/).
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/plugins/end_to_end/demo_test.h"
#include "tests/plugins/end_to_end/label_bits.h"
#include "tests/plugins/end_to_end/vr_demo_test.h"
#include "tests/plugins/end_to_end/vr_label_test.h"
#include "tests/plugins/end_to_end/x11_session.h"
#include "tools/phantom/phantom.h"

namespace {

using x11_session::Picture;

// The strokes' frames. The headset's frame rate depends on the machine
// (a few frames a second on a loaded one, 90 on an idle one), so the scene
// strokes again and again: the strokes made while editing is off must
// change nothing, and the first whole stroke after F10 is the one looked
// at. Filling is idempotent, so strokes along the same path leave the
// labels of one. The brush is 0.2 in front of the hand; a hand at z = -0.8
// puts it at the height of the volume's middle. A stroke: the hand at
// `from`, the trigger down, `steps` moves of `step_frames` frames each to
// `to`, and the trigger up `release_after` frames after the last move.
constexpr long long Fill_Down = 5;
struct Fill_Stroke {
  const char* artefacts;
  double from, to;
  long long steps, step_frames, release_after;

  constexpr long long Up() const { return Fill_Down + steps * step_frames + release_after; }
};

// The sweep from x = -0.45 to 0.45 starts and ends outside the volume. The
// edit worker's passes find the hand wherever it is then and brush the way
// from their last place; under ThreadSanitizer a brush step takes several
// frames (it waits for the frame's drawing of the volume), so there the
// sweep's positions are held four times as long.
#if defined(__SANITIZE_THREAD__)
constexpr long long Fill_Period = 300, Fill_Step_Frames = 8;
#else
constexpr long long Fill_Period = 100, Fill_Step_Frames = 2;
#endif
constexpr long long Fill_First = 60, Fill_Sweeps = 300;
constexpr int Fill_Capture_Every = 20;
constexpr Fill_Stroke Fill_Sweep{"vr_volume/stroke", -0.45, 0.45, 30, Fill_Step_Frames, 5};
// The flick: from outside the volume to its middle in three frames, the
// release in the frame after the last move.
constexpr Fill_Stroke Fill_Flick{"vr_volume/stroke_release", -0.45, 0.0, 3, 1, 1};
static_assert(Fill_Sweep.Up() < Fill_Period && Fill_Flick.Up() < Fill_Period, "a stroke ends before the next begins");

// The first frame of the first stroke that starts after frame `frame`.
long long Fill_Sweep_After(long long frame) {
  if (frame < Fill_First) return Fill_First;
  return Fill_First + ((frame - Fill_First) / Fill_Period + 1) * Fill_Period;
}

std::string Fill_Scene(const Fill_Stroke& stroke) {
  std::ostringstream s;
  s << "clock real\npace on\nrate 90\ncapture every " << Fill_Capture_Every << "\n" << vr_demo::Resting_Scene;
  for (long long n = 0; n < Fill_Sweeps; ++n) {
    const long long at = Fill_First + n * Fill_Period;
    s << "frame " << at << "\nhand right " << stroke.from << " 0 -0.8 0 0 0 1 3\n";
    s << "frame " << at + Fill_Down << "\nindex right 1\n";
    for (long long i = 1; i <= stroke.steps; ++i)
      s << "frame " << at + Fill_Down + i * stroke.step_frames << "\nhand right "
        << stroke.from + (stroke.to - stroke.from) * double(i) / double(stroke.steps) << " 0 -0.8 0 0 0 1 3\n";
    s << "frame " << at + stroke.Up() << "\nindex right 0\n";
  }
  return s.str();
}

// The demo series of the stroke. Under ThreadSanitizer every step of the
// edit worker is many times slower: a brush step waits for the frame's
// drawing of the volume, and closing a stroke's undo record compares the
// whole label volume, which took over a hundred headset frames, so that
// the sweep picked as the stroke went by without a brush step. A series of
// an eighth of the voxels over the same field of view closes the record
// within a few frames and draws several frames a second.
constexpr phantom::Size Fill_Series() {
#if defined(__SANITIZE_THREAD__)
  return phantom::Size{64, 64, 48};
#else
  return phantom::Size{};
#endif
}

class Vr_Volume_Stroke_X11 : public vr_labels::Vr_Label_Test {
 protected:
  // The stroke the scene repeats.
  virtual const Fill_Stroke& Stroke() const { return Fill_Sweep; }

  void SetUp() override {
    capture_ = std::string(Stroke().artefacts) + "/headset/";
    Start_Vr_Demo(Stroke().artefacts, Fill_Scene(Stroke()), capture_.c_str(),
                  "@vrv = main: module \"Volume VR\"\nkey: \"F9\" map \"@vrv\"\n"
                  "key: \"F10\" map \"VR: edit 2\"\n"
                  "Sculpt: mode F\nSculpt: shape S\nVR: box 0\nVR: model none\n",
                  size_);
  }

  Picture Fill_Mirror(const char* name, const Picture* differs_from) {
    Picture p;
    EXPECT_TRUE(x11_session::Wait_For(
        [&] {
          p = session_.Grab(inner_);
          return p.width > 0 && vr_demo::Mirror_Shown(p) &&
                 (differs_from == nullptr || p.Count_Differences(*differs_from) > 0);
        },
        120))
        << name << "\n" << Log();
    EXPECT_TRUE(p.Save_Png(Artefacts() + name + ".png"));
    return p;
  }

  void Stroke_And_Check();

  const phantom::Size size_ = Fill_Series();
  std::string capture_;
};

// The quick stroke, released in the frame after the hand's last move.
class Vr_Volume_Flick_X11 : public Vr_Volume_Stroke_X11 {
 protected:
  const Fill_Stroke& Stroke() const override { return Fill_Flick; }
};

// Opens the mode, checks a stroke with editing off changes nothing, then
// that the first whole stroke after F10 fills the tube of the brush from
// the press place to the release place, as far as each lies in the volume.
void Vr_Volume_Stroke_X11::Stroke_And_Check() {
  const Fill_Stroke& s = Stroke();
  const std::vector<std::uint8_t> opened = Labels_Settled(size_);
  ASSERT_FALSE(opened.empty()) << Log();

  ASSERT_TRUE(Type_Until_Logged("F9", "--- Entering Volume VR Mode ---")) << Log();
  ASSERT_TRUE(x11_session::Wait_For([&] { return Logged("VR Product      = Simulated headset (1.0)"); }, 60))
      << Log();
  // The mode switched editing off as it opened.
  ASSERT_EQ(Echoed("editing", "$VR_EDIT"), std::vector<double>{0}) << Log();
  const std::vector<double> brush = Echoed("brush", "$CUDA_EDIT_MODE $CUDA_EDIT_SHAPE $CUDA_EDIT_RADIUS");
  ASSERT_EQ(brush.size(), 3u) << Log();
  EXPECT_EQ(int(brush[0]) & 0xFF, 2) << "fill: label edit with bit 0x04";
  EXPECT_EQ(int(brush[1]), 1) << "a sphere";

  // The window's own view turned back to the patient's axes: the room's x
  // is then the volume's x.
  vr_labels::Grid g{};
  ASSERT_NO_FATAL_FAILURE(Read_Grid(size_, brush[2], &g));

  // A whole sweep with editing off changes no label (nor does opening the
  // mode).
  const long long off_sweep = Fill_Sweep_After(vr_demo::Last_Capture(frames_) + Fill_Capture_Every);
  ASSERT_TRUE(x11_session::Wait_For(
      [&] { return vr_demo::Last_Capture(frames_) >= off_sweep + s.Up() + Fill_Capture_Every; }, 900))
      << Log();
  const std::vector<std::uint8_t> before = Labels_Settled(size_);
  ASSERT_EQ(before.size(), opened.size());
  EXPECT_TRUE(before == opened) << "strokes with editing off left the labels alone";
  const Picture mirror_before = Fill_Mirror("mirror_before", nullptr);

  // F10 switches all the tools on; the next whole stroke is the one looked at.
  ASSERT_TRUE(Type_Until_Logged("F10", "Script_Read_Line: VR: edit 2")) << Log();
  ASSERT_EQ(Echoed("editing_f10", "$VR_EDIT"), std::vector<double>{2}) << Log();
  const long long stroke = Fill_Sweep_After(vr_demo::Last_Capture(frames_) + Fill_Capture_Every);
  ASSERT_TRUE(x11_session::Wait_For(
      [&] { return vr_demo::Last_Capture(frames_) >= stroke + s.Up() + Fill_Capture_Every; }, 900))
      << Log();
  // Editing off again, so that the saves below see a settled volume.
  Line("VR: edit 0");
  const std::vector<std::uint8_t> after = Labels_Settled(size_);
  ASSERT_EQ(after.size(), before.size());
  (void)Fill_Mirror("mirror_after", &mirror_before);
  {
    // The headset frame of the stroke's middle, kept beside the mirror.
    const long long middle = (stroke + (Fill_Down + s.Up()) / 2) / Fill_Capture_Every * Fill_Capture_Every;
    char name[64];
    std::snprintf(name, sizeof name, "frame_%06lld.png", middle);
    std::error_code ec;
    std::filesystem::copy_file(frames_ + name, Artefacts() + "headset_stroke.png",
                               std::filesystem::copy_options::overwrite_existing, ec);
  }

  // The room-to-volume scale is the window's extent, which the restore set
  // to the full volume's diagonal; the brush's radius in the room is the
  // radius setting / 200 metres.
  const double half_x = 0.5 * g.car_res[0] * g.car_inc;
  const double extent = g.Extent(), radius = g.Radius_Mm();
  // Where the press and the release put the brush's centre along x, the
  // room's x = 0 at the volume's middle. The strokes start outside the
  // volume.
  const double middle_x = (0.5 * size_.nx / g.sampling + 1.0) * g.wrk_inc[0];
  const double press_x = middle_x + extent * s.from, release_x = middle_x + extent * s.to;
  ASSERT_GT(extent * -s.from, half_x + radius);

  // Every changed voxel took the fill's rule; where the changes lie.
  const int nx = size_.nx, ny = size_.ny, nz = size_.nz;
  long changed = 0, rule_broken = 0, not_editable = 0;
  double sum_y = 0.0, sum_z = 0.0, min_x = 1e30, max_x = -1e30;
  for (int k = 0; k < nz; ++k)
    for (int j = 0; j < ny; ++j)
      for (int i = 0; i < nx; ++i) {
        const std::size_t at = (std::size_t(k) * ny + j) * nx + i;
        if (after[at] == before[at]) continue;
        ++changed;
        rule_broken += after[at] != std::uint8_t((before[at] & 0xE3) | 0x04) ? 1 : 0;
        const vr_labels::Voxel v = vr_labels::Locate(g, {i, j, k});
        not_editable += v.editable ? 0 : 1;
        sum_y += v.centre[1];
        sum_z += v.centre[2];
        min_x = std::min(min_x, v.centre[0]);
        max_x = std::max(max_x, v.centre[0]);
      }
  ASSERT_GT(changed, 0) << "the stroke labelled voxels\n" << Log();
  EXPECT_EQ(rule_broken, 0) << "each changed voxel is its old byte with the edit bits cleared and 0x04 set";
  EXPECT_EQ(not_editable, 0) << "the work volume's border layer is never edited";
  const double line_y = sum_y / double(changed), line_z = sum_z / double(changed);

  // The tube: along x from the volume's first layer (inside the border
  // layer) to the release place's brush or the volume's last layer, as
  // wide as the brush, with a full core and nothing changed outside it.
  double first_x = 1e30, last_x = -1e30;
  for (int i = 0; i < nx; ++i) {
    const int ijk[3] = {i, g.roi_min[1] + g.sampling, g.roi_min[2] + g.sampling};
    const vr_labels::Voxel v = vr_labels::Locate(g, ijk);
    if (!v.editable) continue;
    first_x = std::min(first_x, v.centre[0]);
    last_x = std::max(last_x, v.centre[0]);
  }
  const double step = std::max({g.wrk_inc[0], g.wrk_inc[1], g.wrk_inc[2]});
  // A release inside the volume: the brush's sphere there ends the tube,
  // to within the voxels' spacing (and the view's centre, half a voxel).
  const bool ends_inside = release_x + radius < last_x;
  EXPECT_LE(min_x, first_x + 1e-3) << "the tube starts at the volume's first edited layer";
  if (ends_inside) {
    EXPECT_GE(max_x, release_x + radius - 2.0 * step) << "the tube reaches the release place";
    EXPECT_LE(max_x, release_x + radius + 2.0 * step) << "and stops there";
  } else {
    EXPECT_GE(max_x, last_x - 1e-3) << "and ends at its last";
  }
  const double core_end = std::min(last_x, release_x);
  const double core = 0.7 * radius, outer = radius + step;
  long outside = 0, core_voxels = 0, core_missed = 0;
  double widest = 0.0;
  for (int k = 0; k < nz; ++k)
    for (int j = 0; j < ny; ++j)
      for (int i = 0; i < nx; ++i) {
        const std::size_t at = (std::size_t(k) * ny + j) * nx + i;
        const vr_labels::Voxel v = vr_labels::Locate(g, {i, j, k});
        const double d = std::hypot(v.centre[1] - line_y, v.centre[2] - line_z);
        if (after[at] != before[at]) {
          widest = std::max(widest, d);
          outside += d > outer ? 1 : 0;
        }
        if (v.editable && d <= core && v.centre[0] >= press_x && v.centre[0] <= core_end) {
          ++core_voxels;
          core_missed += (after[at] & 0x1C) != 0x04 ? 1 : 0;
        }
      }
  // The tube's place against the volume's middle, in voxels (the brush
  // aims at the middle; the room puts it a little off).
  std::printf("stroke: %ld voxels changed, tube %.1f %.1f voxels off the middle in y and z, "
              "widest %.1f mm for a brush of %.1f mm, %ld core voxels, from x %.1f to %.1f mm for a "
              "release at %.1f mm\n",
              changed, (line_y - (0.5 * ny / g.sampling + 1.0) * g.wrk_inc[1]) / g.car_inc,
              (line_z - (0.5 * nz / g.sampling + 1.0) * g.wrk_inc[2]) / g.car_inc, widest, radius, core_voxels,
              min_x, max_x, release_x);
  EXPECT_EQ(outside, 0) << "nothing changed farther than the brush's radius from its path";
  EXPECT_GT(widest, 0.8 * radius) << "the tube is as wide as the brush";
  EXPECT_GT(core_voxels, 0);
  EXPECT_EQ(core_missed, 0) << "every voxel of the tube's core holds the fill";
  const auto solid = [](const std::vector<std::uint8_t>& labels) {
    return std::count_if(labels.begin(), labels.end(), segment_road::Solid);
  };
  EXPECT_GT(solid(after), solid(before)) << "the fill adds to the label count";

  EXPECT_TRUE(session_.Running()) << Log();
  EXPECT_FALSE(Logged("Deadlock")) << Log();
}

TEST_F(Vr_Volume_Stroke_X11, AFillStrokeInEditModeTwoLabelsTheVoxelsUnderItAndNoOthers) {
  if (IsSkipped() || HasFatalFailure()) return;
  Stroke_And_Check();
}

// A flick of the controller: the stroke reaches the place of the release
// that came in the frame after the hand's last move, and stops there.
TEST_F(Vr_Volume_Flick_X11, AQuickStrokeReleasedTheFrameAfterItsLastMoveReachesTheReleasePlace) {
  if (IsSkipped() || HasFatalFailure()) return;
  Stroke_And_Check();
}

}  // namespace
