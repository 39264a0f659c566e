// The unsaved mark after every road that writes the GPU volume's labels or
// grey levels: the 2D strokes of the sculpt and projection modes (through
// the host copies, on frames of any direction), the 3D strokes, the undo
// and redo of each, the steps over the whole volume a user applies, and the
// rotate mode's turn. After each the mark names what changed, as the write
// module reads it for the quit and close questions and the autosave; the
// save's take of it leaves nothing marked, and nothing marks it again once
// the modes' workers are done. The roads that make the volume from what is
// saved or from the images (the load's upload of host copies, the filter
// and the threshold) and a stroke that wrote nothing new leave it clear.
// On the world of stroke_edits.h.
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>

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

}  // namespace
