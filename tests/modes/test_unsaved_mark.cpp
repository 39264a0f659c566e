// The unsaved mark after every road that writes the GPU volume's labels or
// grey levels: the 2D strokes of the sculpt and projection modes (through
// the host copies, on frames of any direction), the label module's change
// and delete on a slice frame, the 3D strokes, the undo and redo of each,
// the steps over the whole volume a user applies, and the rotate mode's
// turn. After each the mark names what changed, as the write
// module reads it for the quit and close questions and the autosave; the
// save's take of it leaves nothing marked, and nothing marks it again once
// the modes' workers are done. The roads that make the volume from what is
// saved or from the images (the load's upload of host copies, the filter
// and the threshold) and a stroke that wrote nothing new leave it clear.
// And what a label line leaves on the device: the bits a 2D writer owns
// as the line asked, the stages' bits as they were, and the undo of it.
// On the world of stroke_edits.h.
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "core/gpu_volume/unsaved_mark.h"
#include "gpu/dispatch/edit_cleanup.h"
#include "gpu/dispatch/edit_project.h"
#include "gpu/dispatch/edit_rotate.h"
#include "support/utilcore/matrix4x4.h"
#include "tests/modes/stroke_edits.h"

namespace {

using namespace std::chrono_literals;

class Unsaved_Edits : public modetest::Stroke_Edits {
 public:
  Cuda_Flag_Word Marked() const { return Cuda_Flag_Word(Shared_Load(&w.flag)) & CUDA_FLAG_UNSAVED; }
  // What the write module's save does to the mark once the set is whole.
  void Save() { (void)Cuda_Unsaved_Take(); }
  void Idle() {
    ASSERT_TRUE(sculpt::Workers().Wait_Idle(60s));
    ASSERT_TRUE(project::Workers().Wait_Idle(60s));
  }

  void Fill_2D_Undone() {
    Fill_2D();
    Undo();
  }
  void Fill_2D_Deleted_By_Line() {
    Fill_2D();
    Fill_Deleted_By_Line();
  }
  void Grey_3D_Undone() {
    Grey_3D();
    Undo();
  }
  // The disc of Fill_2D once more: every voxel holds the fill mark already.
  void Fill_2D_Again() {
    mode = EDIT_MODE_FILL;
    (void)Cuda_Car_2_Loc(0);
    (void)Undo_Pixel_Start_TAG();
    sculpt::Disc_2D(true, frames[0], 16, 14);
    (void)sculpt::Release_2D();
  }
  void Projection_Clear() { ASSERT_EQ(Projection_Cuda_Reset(), 1); }
  void Holes_Reset() { ASSERT_EQ(Holes_Cuda_Reset(), 1); }
  void Optimize_Reset() { ASSERT_EQ(Optimize_Cuda_Reset(), 1); }
  void Holes_Apply() { ASSERT_EQ(Fct_Cuda_Dispatch(CUDA_UPDATE_FULL | CUDA_UPDATE_HOLES), 1); }
  void Optimize_Apply() { ASSERT_EQ(Fct_Cuda_Dispatch(CUDA_UPDATE_FULL | CUDA_UPDATE_OPTIMIZE), 1); }
  void Quarter_Turn() {
    Matrix_4x4 m;
    (void)m.rot_z(1.5707963f, COMBINE_POST);
    float turn[16], back[16];
    (void)m.to_float(turn);
    (void)(!m).to_float(back);
    ASSERT_EQ(Rotate_Cuda_Resample(turn, back, Rotate_Budget::Total_Cube_Root), 1);
  }
  // The load stage's road of host copies: grey levels and labels uploaded whole.
  void Load_Host_Copies() {
    (void)Cuda_Car_2_Loc(0);
    ASSERT_EQ(Cuda_Loc_2_Car(0x30), 0x30);
  }
  void Filter_And_Threshold() { ASSERT_EQ(Fct_Cuda_Dispatch(CUDA_UPDATE_FILTER | CUDA_UPDATE_THRESHOLD), 1); }
};

struct Unsaved_Case {
  const char* name;
  void (Unsaved_Edits::*before)();  // an edit saved before the step; may be NULL
  void (Unsaved_Edits::*step)();
  Cuda_Flag_Word marked;  // what the step leaves marked
};

void PrintTo(const Unsaved_Case& c, std::ostream* out) { *out << c.name; }

class Unsaved_Mark : public Unsaved_Edits, public ::testing::WithParamInterface<Unsaved_Case> {};

TEST_P(Unsaved_Mark, TheStepMarksWhatItChangedAndASaveClearsIt) {
  const Unsaved_Case& c = GetParam();
  if (c.before != nullptr) (this->*c.before)();
  ASSERT_NO_FATAL_FAILURE(Idle());
  Save();
  ASSERT_EQ(Marked(), Cuda_Flag_Word{});
  (this->*c.step)();
  ASSERT_NO_FATAL_FAILURE(Idle());
  EXPECT_EQ(Marked().bits, c.marked.bits) << c.name;
  Save();
  ASSERT_NO_FATAL_FAILURE(Idle());
  EXPECT_EQ(Marked().bits, 0u) << "marked again after the save: " << c.name;
}

constexpr Cuda_Flag_Word Labels = CUDA_FLAG_UNSAVED_TAG, Grey = CUDA_FLAG_UNSAVED_GLI, None{};
using E = Unsaved_Edits;

INSTANTIATE_TEST_SUITE_P(
    Roads, Unsaved_Mark,
    ::testing::Values(Unsaved_Case{"Fill2D", nullptr, &E::Fill_2D, Labels},
                      Unsaved_Case{"Grey2D", nullptr, &E::Grey_2D, Grey},
                      Unsaved_Case{"Grey2DAcross", nullptr, &E::Grey_2D_Across, Grey},
                      Unsaved_Case{"Projection2D", nullptr, &E::Project_2D, Labels},
                      Unsaved_Case{"LabelLine2D", &E::Fill_2D, &E::Fill_Deleted_By_Line, Labels},
                      Unsaved_Case{"LabelLine2DUndone", &E::Fill_2D_Deleted_By_Line, &E::Undo, Labels},
                      Unsaved_Case{"Fill3D", nullptr, &E::Fill_3D, Labels},
                      Unsaved_Case{"Grey3D", nullptr, &E::Grey_3D, Grey},
                      Unsaved_Case{"Projection3D", nullptr, &E::Project_3D, Labels},
                      Unsaved_Case{"Fill2DUndone", &E::Fill_2D, &E::Undo, Labels},
                      Unsaved_Case{"Fill2DRedone", &E::Fill_2D_Undone, &E::Redo, Labels},
                      Unsaved_Case{"Grey2DUndone", &E::Grey_2D, &E::Undo, Grey},
                      Unsaved_Case{"Fill3DUndone", &E::Fill_3D, &E::Undo, Labels},
                      Unsaved_Case{"Grey3DUndone", &E::Grey_3D, &E::Undo, Grey},
                      Unsaved_Case{"Grey3DRedone", &E::Grey_3D_Undone, &E::Redo, Grey},
                      Unsaved_Case{"ProjectionCleared", &E::Project_3D, &E::Projection_Clear, Labels},
                      Unsaved_Case{"HolesReset", nullptr, &E::Holes_Reset, Labels},
                      Unsaved_Case{"HolesApplied", nullptr, &E::Holes_Apply, Labels},
                      Unsaved_Case{"OptimizeReset", nullptr, &E::Optimize_Reset, Labels},
                      Unsaved_Case{"OptimizeApplied", nullptr, &E::Optimize_Apply, Labels},
                      Unsaved_Case{"Rotated", nullptr, &E::Quarter_Turn, Labels | Grey},
                      Unsaved_Case{"Fill2DOverItself", &E::Fill_2D, &E::Fill_2D_Again, None},
                      Unsaved_Case{"LoadOfHostCopies", nullptr, &E::Load_Host_Copies, None},
                      Unsaved_Case{"FilterAndThreshold", nullptr, &E::Filter_And_Threshold, None}),
    [](const ::testing::TestParamInfo<Unsaved_Case>& i) { return std::string(i.param.name); });

// A label line on a slice frame after Fill_2D (label 4 on X-Y 15 around
// (16, 14), label 1 from z = 16 on).
struct Line_Case {
  const char* name;
  int direction;  // the frame selected in the current window
  std::uint16_t label;
  std::uint8_t value;  // 0: "delete"
  bool changes;        // a voxel of the frame takes a new byte
};

void PrintTo(const Line_Case& c, std::ostream* out) { *out << c.name; }

class Label_Lines : public Unsaved_Edits, public ::testing::WithParamInterface<Line_Case> {
 public:
  // Pixels of the slice frames' label pictures that differ from the labels
  // the device holds along them.
  int Stale() {
    const Pictures shown = Drawn(), held = Held();
    int n = 0;
    for (int d = 0; d < 3; ++d) n += Differing(shown[d], held[d]);
    return n;
  }
  // The volume `labels` after the line: along the frame's slice, every
  // voxel of the label takes the line's fill, project and delete bits and
  // keeps the others.
  static std::vector<std::uint8_t> After_Line(const Line_Case& c, std::vector<std::uint8_t> labels) {
    const int n = modetest::Slices_N, s = modetest::Slices_At[c.direction];
    for (int b = 0; b < n; ++b)
      for (int a = 0; a < n; ++a) {
        const int d = c.direction;
        const int v[3] = {d == 2 ? s : a, d == 1 ? s : b, d == 0 ? s : d == 1 ? b : a};
        std::uint8_t& t = labels[(std::size_t(v[2]) * n + v[1]) * n + v[0]];
        if (t == c.label) t = std::uint8_t((t & 0xE3) | (c.value & 0x1C));
      }
    return labels;
  }
};

TEST_P(Label_Lines, TheDeviceHoldsTheLineMarkedAndItsUndoTakesItBack) {
  const Line_Case& c = GetParam();
  Fill_2D();
  ASSERT_NO_FATAL_FAILURE(Idle());
  Save();
  (void)Fct_Update(UPDATE_FRAMES, Broadcast_Target::None(), Broadcast_Target::All(), nullptr);
  (void)Drawn();
  const std::vector<std::uint8_t> before = Labels();
  const int commands = Undo_Undo_Enable();

  Label_Line(c.direction, c.label, c.value);
  const std::vector<std::uint8_t> want = After_Line(c, before);
  ASSERT_EQ(Differing(want, before) > 0, c.changes) << "the case's own premise";
  EXPECT_EQ(Differing(Labels(), want), 0) << "voxels the device holds otherwise than the line asked";
  EXPECT_EQ(Marked().bits, (c.changes ? CUDA_FLAG_UNSAVED_TAG : Cuda_Flag_Word{}).bits);
  EXPECT_EQ(Stale(), 0) << "pixels of the slice frames that do not show what the device holds";
  ASSERT_EQ(Undo_Undo_Enable(), commands + (c.changes ? 1 : 0));
  if (!c.changes) return;

  Undo();
  EXPECT_EQ(Differing(Labels(), before), 0) << "voxels the undo left on the device";
  EXPECT_EQ(Stale(), 0) << "after the undo";
}

INSTANTIATE_TEST_SUITE_P(
    Lines, Label_Lines,
    ::testing::Values(Line_Case{"DeleteTheFill", 0, 4, 0, true},
                      Line_Case{"ChangeTheFillAcross", 2, 4, 0x10, true},
                      Line_Case{"ChangeTheThresholdToAFill", 1, 1, 0x04, true},
                      Line_Case{"DeleteTheThreshold", 1, 1, 0, false},
                      Line_Case{"ChangeToTheStagesBits", 2, 1, 0xE3, false}),
    [](const ::testing::TestParamInfo<Line_Case>& i) { return std::string(i.param.name); });

}  // namespace
