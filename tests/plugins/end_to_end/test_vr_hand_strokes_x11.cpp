// Strokes a hand draws in the headset, by hand in the real program on its
// own X server with the demo series and the simulated headset, in both
// headset modes: a flick along the room's x, at once (the press in the
// frame after its release) a V of three frames down and three up, and a
// stroke whose hand goes untracked for twenty frames with the trigger held
// and comes back elsewhere. The brush fills (a sphere of radius setting 8)
// and the view is restored, so the room's axes are the volume's. The
// scene repeats; editing is switched on ("VR: edit 2") in a pause between
// two repetitions and off in a later pause, so whole repetitions are
// edited (the fill is the same once or twice), whatever frame rate the
// machine gives and wherever the edit worker's passes fall among the
// frames, while the program's own pipeline rebuilds the surfaces between
// them. The labels saved before and after are compared voxel by voxel:
// every voxel whose work voxel's centre lies within the brush, less two
// work voxels, of the hand's places read with the trigger held holds the
// fill, and none farther than the brush and two work voxels from them
// changed (no chord across the V, no line across the gap, nothing past a
// release); three undo commands a repetition take the labels back byte
// for byte. The test waits on the simulator's capture frames and the
// program's reports, never on time. Screenshots and the headset's frames
// are kept in the build folder (test-artefacts/vr_hand/<mode>/).
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/plugins/end_to_end/label_bits.h"
#include "tests/plugins/end_to_end/vr_demo_test.h"
#include "tests/plugins/end_to_end/vr_label_test.h"
#include "tests/plugins/end_to_end/x11_session.h"
#include "tools/phantom/phantom.h"

namespace {

// A place of the right hand in the room (z at -0.8: the volume's middle).
struct Hand {
  double x, y;
};
constexpr double Hand_Z = -0.8;

// The frames of one repetition of the scene, from its first frame: where
// the hand is, whether the trigger is held and the hand tracked.
struct Scene_Frame {
  long long at;
  Hand hand;
  bool held, tracked;
};

// The strokes: a flick, a V pressed in the frame after the flick's
// release, and a stroke across a gap of twenty untracked frames. Each path
// is the hand's places read with the trigger held, a gap breaking the
// last stroke in two.
constexpr Hand F1{-0.22, 0.17}, F2{0.22, 0.17};
constexpr Hand P{-0.2, -0.03}, Q{0.0, -0.22}, R{0.2, -0.03};
constexpr Hand L1{-0.24, 0.07}, L2{-0.1, 0.07}, L3{0.1, 0.07}, L4{0.24, 0.07};
constexpr int Strokes = 3;
constexpr long long Period = 300, Strokes_End = 60, First = 60, Repetitions = 40;
constexpr int Capture_Every = 20;

Hand Between(Hand a, Hand b, double t) { return {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)}; }

std::vector<Scene_Frame> Repetition() {
  std::vector<Scene_Frame> f;
  long long at = 0;
  f.push_back({at++, F1, false, true});
  f.push_back({at++, F1, true, true});
  f.push_back({at++, F2, true, true});
  f.push_back({at++, F2, false, true});  // the release, the hand still at F2
  // The V's press in the very next frame.
  for (int i = 0; i <= 3; ++i) f.push_back({at++, Between(P, Q, i / 3.0), true, true});
  for (int i = 1; i <= 3; ++i) f.push_back({at++, Between(Q, R, i / 3.0), true, true});
  f.push_back({at++, R, false, true});
  at += 10;
  f.push_back({at++, L1, false, true});
  f.push_back({at++, L1, true, true});
  f.push_back({at++, L2, true, true});
  for (int i = 1; i <= 20; ++i) f.push_back({at++, Between(L2, L3, i / 21.0), true, false});
  f.push_back({at++, L3, true, true});
  f.push_back({at++, L4, true, true});
  f.push_back({at++, L4, false, true});
  return f;
}

// The hand's places read with the trigger held, a path broken where the
// trigger came up or the hand went untracked.
std::vector<std::vector<Hand>> Paths() {
  std::vector<std::vector<Hand>> paths;
  bool open = false;
  for (const Scene_Frame& f : Repetition()) {
    if (!f.held || !f.tracked) {
      open = false;
      continue;
    }
    if (!open) paths.emplace_back();
    open = true;
    paths.back().push_back(f.hand);
  }
  return paths;
}

std::string Scene() {
  std::ostringstream s;
  s << "clock real\npace on\nrate 90\ncapture every " << Capture_Every << "\n" << vr_demo::Resting_Scene;
  for (long long n = 0; n < Repetitions; ++n)
    for (const Scene_Frame& f : Repetition()) {
      s << "frame " << First + n * Period + f.at << "\nhand right " << f.hand.x << ' ' << f.hand.y << ' ' << Hand_Z
        << " 0 0 0 1 " << (f.tracked ? 3 : 0) << "\nindex right " << (f.held ? 1 : 0) << "\n";
    }
  return s.str();
}

static_assert(Period - Strokes_End >= 200, "a pause of a few seconds between two repetitions at 90 frames a second");

// The distance of `p` from the segment a-b.
double To_Segment(const double* p, const double* a, const double* b) {
  double ab2 = 0.0, t = 0.0;
  for (int c = 0; c < 3; ++c) {
    ab2 += (b[c] - a[c]) * (b[c] - a[c]);
    t += (p[c] - a[c]) * (b[c] - a[c]);
  }
  t = ab2 > 0.0 ? std::clamp(t / ab2, 0.0, 1.0) : 0.0;
  double d2 = 0.0;
  for (int c = 0; c < 3; ++c) d2 += std::pow(p[c] - (a[c] + t * (b[c] - a[c])), 2.0);
  return std::sqrt(d2);
}

struct Mode_Case {
  const char* artefacts;
  const char* module;   // the mode's name
  const char* entered;  // its entry report
};

void PrintTo(const Mode_Case& c, std::ostream* os) { *os << c.module; }

class Vr_Hand_Strokes_X11 : public vr_labels::Vr_Label_Test, public testing::WithParamInterface<Mode_Case> {
 protected:
  void SetUp() override {
    const Mode_Case& c = GetParam();
    Start_Vr_Demo(c.artefacts, Scene(), (std::string(c.artefacts) + "/headset/").c_str(),
                  std::string("@vrh = main: module \"") + c.module + "\"\nkey: \"F9\" map \"@vrh\"\n" +
                      "Sculpt: mode F\nSculpt: shape S\nSculpt: radius set 8\nVR: box 0\nVR: model none\n");
  }

  // The first frame of a pause of the scene, not before `not_before`,
  // once the headset is in the first half of it: the repetition before it
  // is whole, and a line typed now has the other half to be read in.
  long long Pause_From(long long not_before) {
    long long pause = 0;
    EXPECT_TRUE(x11_session::Wait_For(
        [&] {
          const long long now = vr_demo::Last_Capture(frames_);
          if (now < First) return false;
          pause = First + (now - First) / Period * Period + Strokes_End;
          return pause >= not_before && now >= pause && now <= pause + (Period - Strokes_End) / 2;
        },
        900))
        << Log();
    return pause;
  }
  // `line` typed in a pause of the scene not before `not_before` and
  // reported while that pause lasts; the pause's first frame in *pause.
  bool In_Pause(const std::string& line, long long not_before, long long* pause) {
    *pause = Pause_From(not_before);
    const std::size_t seen = Log_Count("Script_Read_Line: " + line);
    Line(line);
    if (!x11_session::Wait_For([&] { return Log_Count("Script_Read_Line: " + line) > seen; }, 60)) return false;
    return vr_demo::Last_Capture(frames_) + Capture_Every < *pause - Strokes_End + Period;
  }

  const phantom::Size size_{};
};

TEST_P(Vr_Hand_Strokes_X11, EveryFrameReadHeldIsBrushedAndNothingElseAndCtrlZTakesThemBack) {
  if (IsSkipped() || HasFatalFailure()) return;
  const Mode_Case& c = GetParam();
  ASSERT_TRUE(Type_Until_Logged("F9", c.entered)) << Log();
  ASSERT_TRUE(x11_session::Wait_For([&] { return Logged("VR Product      = Simulated headset (1.0)"); }, 60))
      << Log();
  ASSERT_NO_FATAL_FAILURE(Line("VR: edit 0"));
  const std::vector<double> brush = Echoed("brush", "$CUDA_EDIT_MODE $CUDA_EDIT_SHAPE $CUDA_EDIT_RADIUS");
  ASSERT_EQ(brush.size(), 3u) << Log();
  ASSERT_EQ(int(brush[0]) & 0xFF, 2) << "fill: label edit with bit 0x04";
  ASSERT_EQ(int(brush[1]), 1) << "a sphere";
  vr_labels::Grid g{};
  ASSERT_NO_FATAL_FAILURE(Read_Grid(size_, brush[2], &g));
  const std::vector<std::uint8_t> before = Labels_Settled(size_);
  ASSERT_FALSE(before.empty()) << Log();

  // Editing on for whole repetitions (the same strokes again: the fill is
  // the same once or twice), at least one.
  long long on = 0, off = 0;
  ASSERT_TRUE(In_Pause("VR: edit 2", 0, &on)) << "editing came on in a pause\n" << Log();
  ASSERT_TRUE(In_Pause("VR: edit 0", on + Period, &off)) << "and went off in a later one\n" << Log();
  const long long repetitions = (off - on) / Period;
  ASSERT_GE(repetitions, 1);
  const std::vector<std::uint8_t> after = Labels_Settled(size_);
  ASSERT_EQ(after.size(), before.size());
  (void)Seen("mirror_after", [](const x11_session::Picture& p) { return vr_demo::Mirror_Shown(p); });

  // The paths in the volume's millimetres.
  std::vector<std::vector<std::vector<double>>> paths;
  for (const std::vector<Hand>& path : Paths()) {
    paths.emplace_back();
    for (const Hand& h : path) {
      std::vector<double> p(3);
      g.Brush_At(h.x, h.y, Hand_Z, p.data());
      paths.back().push_back(p);
    }
  }
  const double radius = g.Radius_Mm(), slack = 2.0 * std::max({g.wrk_inc[0], g.wrk_inc[1], g.wrk_inc[2]});
  const int nx = size_.nx, ny = size_.ny, nz = size_.nz;
  long changed = 0, rule_broken = 0, off_path = 0, core = 0, core_missed = 0;
  for (int k = 0; k < nz; ++k)
    for (int j = 0; j < ny; ++j)
      for (int i = 0; i < nx; ++i) {
        const std::size_t at = (std::size_t(k) * ny + j) * nx + i;
        const vr_labels::Voxel v = vr_labels::Locate(g, {i, j, k});
        double d = 1e30;
        for (const auto& path : paths)
          for (std::size_t s = 0; s < path.size(); ++s)
            d = std::min(d, To_Segment(v.centre, path[s].data(), path[s == 0 ? 0 : s - 1].data()));
        if (after[at] != before[at]) {
          ++changed;
          rule_broken += after[at] != std::uint8_t((before[at] & 0xE3) | 0x04) ? 1 : 0;
          off_path += d > radius + slack ? 1 : 0;
        }
        if (v.editable && d <= radius - slack) {
          ++core;
          core_missed += (after[at] & 0x1C) != 0x04 ? 1 : 0;
        }
      }
  std::printf("%s: %ld voxels changed, %ld of them off the paths; %ld of %ld core voxels without the fill\n",
              c.module, changed, off_path, core_missed, core);
  EXPECT_GT(changed, 0) << Log();
  EXPECT_EQ(rule_broken, 0) << "each changed voxel is its old byte with the edit bits cleared and 0x04 set";
  EXPECT_EQ(off_path, 0) << "nothing changed farther than the brush from the hand's places read held";
  EXPECT_GT(core, 0);
  EXPECT_EQ(core_missed, 0) << "every voxel along the hand's places holds the fill";

  // One undo command a stroke: Ctrl+Z's line three times a repetition
  // takes the labels back to what they were.
  for (long long s = 0; s < Strokes * repetitions; ++s) ASSERT_NO_FATAL_FAILURE(Line("undo: undo"));
  const std::vector<std::uint8_t> undone = Labels_Settled(size_);
  EXPECT_TRUE(undone == before) << "three undo commands a repetition gave every label back";

  EXPECT_TRUE(session_.Running()) << Log();
  EXPECT_FALSE(Logged("Deadlock")) << Log();
}

INSTANTIATE_TEST_SUITE_P(Modes, Vr_Hand_Strokes_X11,
                         testing::Values(Mode_Case{"vr_hand/edit_vr", "Edit VR", "--- Entering Edit VR Mode ---"},
                                         Mode_Case{"vr_hand/volume_vr", "Volume VR",
                                                   "--- Entering Volume VR Mode ---"}),
                         [](const testing::TestParamInfo<Mode_Case>& info) {
                           return std::string(info.param.module[0] == 'E' ? "Edit_VR" : "Volume_VR");
                         });

}  // namespace
