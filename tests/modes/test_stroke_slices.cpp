// The slice frames after an edit that changed the GPU volume's labels
// outside a whole pipeline run: a stroke of the sculpt mode in 2D or 3D (a
// grey-level stroke changes them through the threshold its refresh runs
// over the stroke's box), a projection stroke in 3D or 2D, and the undo of
// a stroke.
// Once the stroke's last refresh (or the undo's catch-up) has run, the
// label picture of every slice frame it crossed shows the labels the volume
// holds, and after a grey-level stroke (drawn on a frame of either
// direction, or undone) its grey rows show the volume's grey levels too.
// And the projection's marks, which a later 2D stroke's upload takes from
// the host label copy, outlive it. On the CPU device, with the modes'
// workers and the pipeline's own dispatch; the stages that make the work
// volume and the surface are taken out of the stage table, as nothing here
// reads them.
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "tests/modes/stroke_edits.h"

// The projection mode's panel is not built here: the 2D disc's word to it
// (rebuild its rows) has nowhere to go.
int project::Ctrl_Update(std::uint64_t) { return 1; }

namespace {

using namespace std::chrono_literals;
using modetest::Slices_At;
using modetest::Slices_N;
using modetest::Slices_Name;
using modetest::Stroke_Edits;

struct Stroke_Slices_Case {
  const char* name;
  void (Stroke_Edits::*before)();  // done before the frames are brought up to date; may be NULL
  void (Stroke_Edits::*step)();    // the edit the frames are to follow
  bool grey;                       // the step changes grey levels along every frame's slice too
};

void PrintTo(const Stroke_Slices_Case& c, std::ostream* out) { *out << c.name; }

class Stroke_Slices : public Stroke_Edits, public ::testing::WithParamInterface<Stroke_Slices_Case> {};

TEST_P(Stroke_Slices, TheSliceFramesItCrossedShowTheLabelsTheVolumeHolds) {
  const Stroke_Slices_Case& c = GetParam();
  if (c.before != nullptr) (this->*c.before)();
  // Every frame told, as a new volume tells them: they show the volume as
  // it is before the step.
  (void)Fct_Update(UPDATE_FRAMES, Broadcast_Target::None(), Broadcast_Target::All(), nullptr);
  const Pictures before = Held();
  const Greys grey_before = Grey_Held();
  ASSERT_EQ(Drawn(), before) << "the frames show the volume before the step";
  ASSERT_EQ(Grey_Drawn(), grey_before) << "the frames show the grey levels before the step";

  (this->*c.step)();
  const Pictures after = Held();
  const Greys grey_after = Grey_Held();
  const Pictures shown = Drawn();
  const Greys grey_shown = Grey_Drawn();
  for (int d = 0; d < 3; ++d) {
    ASSERT_GT(Differing(after[d], before[d]), 0) << "the step changes the labels along " << Slices_Name[d];
    EXPECT_EQ(Differing(shown[d], after[d]), 0) << Slices_Name[d] << " " << Slices_At[d] << " after " << c.name;
    if (!c.grey) continue;
    ASSERT_GT(Differing(grey_after[d], grey_before[d]), 0) << "the step changes the grey levels along "
                                                           << Slices_Name[d];
    EXPECT_EQ(Differing(grey_shown[d], grey_after[d]), 0)
        << "grey levels of " << Slices_Name[d] << " " << Slices_At[d] << " after " << c.name;
  }
}

// The projection marks a 2D stroke's paint merge takes from the host label
// copy along with its own bits: the copy must hold them, or the merge
// clears every mark of the volume.
TEST_F(Stroke_Edits, AProjectionStrokesMarksOutliveA2DStrokeAfterIt) {
  (void)Drawn();  // the host copies made, as the slice windows make them
  Project_3D();
  const std::vector<std::uint8_t> projected = Labels();
  int marks = 0;
  for (std::uint8_t t : projected) marks += (t & 0x08) != 0;
  ASSERT_GT(marks, 0);
  Fill_2D();
  const std::vector<std::uint8_t> filled = Labels();
  int kept = 0;
  for (std::size_t i = 0; i < filled.size(); ++i) kept += (projected[i] & filled[i] & 0x08) != 0;
  EXPECT_EQ(kept, marks);
}

// The grey-level twin: a grey stroke's undo gives the volume its grey
// levels back, and the slice frames' grey rows follow it.
TEST_F(Stroke_Edits, TheSliceFramesShowTheGreyLevelsAGreyStrokesUndoGivesBack) {
  const std::size_t n = std::size_t(Slices_N) * Slices_N * Slices_N;
  const std::vector<float> before = gputest::Gpu_World::Device_Read(w.car_gli, n);
  const struct {
    const char* name;
    void (Stroke_Edits::*stroke)();
  } strokes[] = {{"3D", &Stroke_Edits::Grey_3D}, {"2D", &Stroke_Edits::Grey_2D}};
  for (const auto& stroke : strokes) {
    SCOPED_TRACE(stroke.name);
    (this->*stroke.stroke)();
    ASSERT_NE(gputest::Gpu_World::Device_Read(w.car_gli, n), before);
    // The frames hold the stroke's grey levels, as its end tells them.
    (void)Fct_Update(UPDATE_FRAMES, Broadcast_Target::None(), Broadcast_Target::All(), nullptr);
    (void)Drawn();
    for (Vorlan_2D_Frame* f : frames)
      if (Shared_Load(&f->Work_GLI) == nullptr) (void)f->Work_GLI_Load();
    Undo();
    ASSERT_EQ(gputest::Gpu_World::Device_Read(w.car_gli, n), before);
    (void)Drawn();
    for (int d = 0; d < 3; ++d) {
      Vorlan_2D_Frame* f = frames[d];
      if (Shared_Load(&f->Work_GLI) == nullptr) (void)f->Work_GLI_Load();
      float** rows = Shared_Load(&f->Work_GLI);
      ASSERT_NE(rows, nullptr);
      int stale = 0;
      for (int y = 0; y < Slices_N; ++y)
        for (int x = 0; x < Slices_N; ++x) {
          const int s = Slices_At[d];
          const int v[3] = {d == 2 ? s : x, d == 1 ? s : y, d == 0 ? s : d == 1 ? y : x};
          stale += rows[y][x] != before[(std::size_t(v[2]) * Slices_N + v[1]) * Slices_N + v[0]];
        }
      EXPECT_EQ(stale, 0) << Slices_Name[d];
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Edits, Stroke_Slices,
    ::testing::Values(Stroke_Slices_Case{"Grey2D", nullptr, &Stroke_Edits::Grey_2D, true},
                      Stroke_Slices_Case{"Grey2DAcross", nullptr, &Stroke_Edits::Grey_2D_Across, true},
                      Stroke_Slices_Case{"Fill2D", nullptr, &Stroke_Edits::Fill_2D, false},
                      Stroke_Slices_Case{"Grey3D", nullptr, &Stroke_Edits::Grey_3D, true},
                      Stroke_Slices_Case{"Fill3D", nullptr, &Stroke_Edits::Fill_3D, false},
                      Stroke_Slices_Case{"Projection3D", nullptr, &Stroke_Edits::Project_3D, false},
                      Stroke_Slices_Case{"Projection2D", nullptr, &Stroke_Edits::Project_2D, false},
                      Stroke_Slices_Case{"Grey3DUndone", &Stroke_Edits::Grey_3D, &Stroke_Edits::Undo, true},
                      Stroke_Slices_Case{"Fill3DUndone", &Stroke_Edits::Fill_3D, &Stroke_Edits::Undo, false},
                      Stroke_Slices_Case{"Grey2DUndone", &Stroke_Edits::Grey_2D, &Stroke_Edits::Undo, true},
                      Stroke_Slices_Case{"Grey2DAcrossUndone", &Stroke_Edits::Grey_2D_Across, &Stroke_Edits::Undo,
                                         true}),
    [](const ::testing::TestParamInfo<Stroke_Slices_Case>& i) { return std::string(i.param.name); });

}  // namespace

