// Undo and redo of brush strokes on a small series, headless, through the
// plug-ins and the GPU pipeline on the CPU device: after an undo the labels,
// their host copies (GPU volume and work volume), the surface and its colour
// codes are those before the stroke, for strokes at the volume's corners and
// faces and across most of its slices; several strokes undo in order and
// redo forward again; a stroke of several steps leaving its first box undoes
// in one step. The undo copies and redraws only the stroke's box, so
// these states are what tells a box too small.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "core/model/data_buffer.h"
#include "tests/plugins/end_to_end/segment_road.h"
#include "tests/testkit/temp_dir.h"

namespace {

using segment_road::Road;

// Everything an undo must give back. The grey levels as raw bytes, so that
// a comparison is bit for bit.
struct Segment_Undo_State {
  std::vector<std::uint8_t> labels, host_labels, work, host_work, colours;
  std::vector<std::uint8_t> grey, host_grey, work_grey, host_work_grey;
  std::vector<segment_road::Triangle> surface;
  bool host_labels_due = false;  // CUDA_FLAG_HOST_TAG: the host label copy is to be made again
};

class Segment_Undo : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!road_.Install(&why)) GTEST_SKIP() << why;
    ASSERT_NE(DICOM_Module_Setup(nullptr, DICOMLIB_TABLES_BUILD_DIR), nullptr);
    ASSERT_EQ(phantom::Write_Series(nullptr, series_, size_), 1);
    ASSERT_EQ(road_.Start(), 1) << segment_road::Log_Tail();
    ASSERT_TRUE(road_.Open(series_, &why)) << why << "\n" << segment_road::Log_Tail();
  }

  // The labels of `threshold` (stored units) and their whole surface.
  void Label(int threshold) {
    ASSERT_EQ(road_.Threshold(threshold), 1);
    (void)Fct_Cuda_Dispatch(segment_road::Full_Surface | CUDA_UPDATE_COLOR);
  }

  // A host copy of the group (labels on the group's parent while shared).
  std::vector<std::uint8_t> Host(std::uint32_t id) {
    Vorlan_2D* node = road_.Group();
    const std::uint32_t* flag = road_.Var<std::uint32_t>(var_names::CUDA_FLAG);
    if (node != nullptr && flag != nullptr && (*flag & CUDA_FLAG_SHARE_TAG) != 0) node = node->Parent_Get_Pt();
    Vorlan_Buffer* buffer = node != nullptr ? node->User_Get(id) : nullptr;
    if (buffer == nullptr || buffer->Data_Get() == nullptr) return {};
    const auto* data = static_cast<const std::uint8_t*>(buffer->Data_Get());
    return std::vector<std::uint8_t>(data, data + buffer->Size_Get());
  }

  template <class T>
  std::vector<T> Device(const char* pointer, std::size_t count) {
    T** p = road_.Var<T*>(pointer);
    std::vector<T> out(count);
    if (p == nullptr || *p == nullptr || count == 0) return {};
    if (cudaMemcpy(out.data(), *p, count * sizeof(T), cudaMemcpyDeviceToHost) != cudaSuccess) return {};
    return out;
  }

  // A stroke, then the pointer moving off: the brush's marks (0x80) go and
  // the colours follow, as the sculpt mode does. 1 when the stroke saved an
  // undo entry.
  int Stroke(const std::array<int, 3>& at, float radius) {
    const int saved = road_.Stroke(road_.Hit_At(at[0], at[1], at[2]), radius);
    (void)Cuda_Edit_Mark_Del();
    (void)Fct_Cuda_Dispatch(DISPATCH_EDIT_COLOURS);
    return saved;
  }

  // The labels without the brush's mark (0x80): the mark is the brush's
  // display state, cleared on the device alone (the host copies keep it
  // until their next copy), and an undo entry carries it with the labels it
  // changed, so a redo shows it again where the stroke ran.
  static std::vector<std::uint8_t> Unmarked(std::vector<std::uint8_t> v) {
    for (std::uint8_t& t : v) t &= 0x7F;
    return v;
  }

  Segment_Undo_State State() {
    Segment_Undo_State s;
    s.labels = road_.Labels();
    s.host_labels = Host(USER_CUDA_CAR_TAG);
    s.host_labels.resize(std::min(s.host_labels.size(), s.labels.size()));
    std::uint16_t** wres = road_.Var<std::uint16_t*>(var_names::CUDA_WRK_RES);
    const std::size_t work = wres != nullptr && *wres != nullptr ? std::size_t((*wres)[0]) * (*wres)[1] * (*wres)[2] : 0;
    s.work = Device<std::uint8_t>(var_names::CUDA_WRK_TAG, work);
    // The work copies are made when asked for: the first state asks and
    // makes them; later, the strokes' and undos' box copies keep them
    // current, so nothing is due at the ask.
    (void)Cuda_Wrk_2_Loc_Due();
    s.host_work = Host(USER_CUDA_WRK_TAG);
    s.host_work.resize(std::min(s.host_work.size(), work));
    s.surface = road_.Triangles();
    s.colours = Device<std::uint8_t>(var_names::CUDA_POLY_COL, road_.Triangle_Count());
    for (auto* v : {&s.labels, &s.host_labels, &s.work, &s.host_work}) *v = Unmarked(std::move(*v));
    s.grey = Device<std::uint8_t>(var_names::CUDA_CAR_GLI, s.labels.size() * 4);
    s.host_grey = Host_Of(road_.Group(), USER_CUDA_CAR_GLI);
    s.host_grey.resize(std::min(s.host_grey.size(), s.grey.size()));
    s.work_grey = Device<std::uint8_t>(var_names::CUDA_WRK_GLI, work * 4);
    s.host_work_grey = Host_Of(road_.Group(), USER_CUDA_WRK_GLI);
    s.host_work_grey.resize(std::min(s.host_work_grey.size(), s.work_grey.size()));
    const std::uint32_t* flag = road_.Var<std::uint32_t>(var_names::CUDA_FLAG);
    s.host_labels_due = flag != nullptr && (*flag & CUDA_FLAG_HOST_TAG) != 0;
    return s;
  }

  static std::vector<std::uint8_t> Host_Of(Vorlan_2D* node, std::uint32_t id) {
    Vorlan_Buffer* buffer = node != nullptr ? node->User_Get(id) : nullptr;
    if (buffer == nullptr || buffer->Data_Get() == nullptr) return {};
    const auto* data = static_cast<const std::uint8_t*>(buffer->Data_Get());
    return std::vector<std::uint8_t>(data, data + buffer->Size_Get());
  }

  // The voxel of slice `z` nearest its centre whose grey level is well
  // inside the volume's range (neither air nor bone): {-1, -1, -1} if none.
  std::array<int, 3> Soft_Tissue(int z) {
    const std::array<int, 3> r = road_.Car_Res();
    const std::vector<float> grey = Device<float>(var_names::CUDA_CAR_GLI, road_.Car_Count());
    const float* lo = road_.Var<float>(var_names::CUDA_WRK_MIN);
    const float* hi = road_.Var<float>(var_names::CUDA_WRK_MAX);
    std::array<int, 3> best{-1, -1, -1};
    if (grey.empty() || lo == nullptr || hi == nullptr) return best;
    const float low = *lo + 0.4f * (*hi - *lo), high = *lo + 0.6f * (*hi - *lo);
    int best_d = 1 << 30;
    for (int y = 0; y < r[1]; ++y)
      for (int x = 0; x < r[0]; ++x) {
        const float g = grey[(std::size_t(z) * r[1] + y) * r[0] + x];
        const int d = (x - r[0] / 2) * (x - r[0] / 2) + (y - r[1] / 2) * (y - r[1] / 2);
        if (g > low && g < high && d < best_d) best = {x, y, z}, best_d = d;
      }
    return best;
  }

  // The grey levels, both copies of each volume, after an undo or redo.
  void Expect_Grey(const Segment_Undo_State& expected, const Segment_Undo_State& now, const std::string& what) {
    EXPECT_TRUE(now.grey == expected.grey) << what << ": grey levels";
    EXPECT_TRUE(now.host_grey == now.grey) << what << ": host copy of the grey levels";
    EXPECT_TRUE(now.work_grey == expected.work_grey) << what << ": work grey levels";
    EXPECT_TRUE(now.host_work_grey == now.work_grey) << what << ": host copy of the work grey levels";
  }

  // What the box catch-up left, against a whole pass of the same `word`
  // over the same labels and grey levels run after it.
  void Expect_As_Whole(Dispatch_Word word, const std::string& what) {
    const Segment_Undo_State boxed = State();
    (void)Fct_Cuda_Dispatch(word);
    const Segment_Undo_State whole = State();
    EXPECT_TRUE(boxed.labels == whole.labels) << what << ": labels against a whole pass";
    EXPECT_TRUE(boxed.work == whole.work) << what << ": work labels against a whole pass";
    EXPECT_TRUE(boxed.host_work == whole.host_work) << what << ": host work labels against a whole pass";
    EXPECT_TRUE(boxed.surface == whole.surface) << what << ": surface against a whole pass";
    // A whole build may list the triangles in another order: the codes as a set.
    std::vector<std::uint8_t> a = boxed.colours, b = whole.colours;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    EXPECT_TRUE(a == b) << what << ": colour codes against a whole pass";
    Expect_Grey(boxed, whole, what + " (whole pass)");
  }

  // The state after an undo or redo: the host copies as the device, the
  // colour codes as a whole colour pass gives them, and all as `expected`.
  // A grey-level catch-up thresholds again and leaves the host label copy
  // due (`labels_may_be_due`), as a whole pass does.
  void Expect_State(const Segment_Undo_State& expected, const std::string& what, bool labels_may_be_due = false) {
    const Segment_Undo_State now = State();
    EXPECT_TRUE(now.labels == expected.labels) << what << ": labels";
    EXPECT_TRUE(now.host_labels == now.labels || (labels_may_be_due && now.host_labels_due))
        << what << ": host copy of the labels";
    Expect_Grey(expected, now, what);
    EXPECT_TRUE(now.work == expected.work) << what << ": work labels";
    EXPECT_TRUE(now.host_work == now.work) << what << ": host copy of the work labels";
    EXPECT_TRUE(now.surface == expected.surface) << what << ": surface";
    (void)Fct_Cuda_Dispatch(DISPATCH_EDIT_COLOURS);
    EXPECT_TRUE(now.colours == Device<std::uint8_t>(var_names::CUDA_POLY_COL, road_.Triangle_Count()))
        << what << ": colour codes";
  }

  testkit::Temp_Dir dir_;
  const phantom::Size size_{48, 48, 30};
  const std::string series_ = dir_.dir() + "small";
  Road road_{VORLAN_PLUGIN_BIN, dir_.dir()};
};

// Every voxel labelled (the lowest threshold) or the body only (above air).
constexpr int Segment_Undo_All = 0;
constexpr int Segment_Undo_Body = phantom::Hu_Offset - 300;
// Bone only, so that a raised stroke through soft tissue makes new surface.
constexpr int Segment_Undo_High = phantom::Bone_Threshold_Stored;

TEST_F(Segment_Undo, UndoGivesBackLabelsCopiesAndSurfaceAtEdgesAndAcrossSlices) {
  const std::array<int, 3> r = road_.Car_Res();
  ASSERT_EQ(r, (std::array<int, 3>{size_.nx, size_.ny, size_.nz}));
  struct Case {
    const char* name;
    int threshold;
    std::array<int, 3> at;
    float radius;
  };
  const Case cases[] = {
      {"corner at the origin", Segment_Undo_All, {0, 0, 0}, 3.5f},
      {"far corner", Segment_Undo_All, {r[0] - 1, r[1] - 1, r[2] - 1}, 3.5f},
      {"face y = 0, middle", Segment_Undo_All, {r[0] / 2, 0, r[2] / 2}, 4.5f},
      {"edge x = max, z = 0", Segment_Undo_All, {r[0] - 1, r[1] / 2, 0}, 2.5f},
      {"body, across most slices", Segment_Undo_Body, {r[0] / 2, r[1] / 2, r[2] / 2}, float(r[2] / 2 - 1)},
      {"body, first slice", Segment_Undo_Body, {r[0] / 2, r[1] / 2, 0}, 5.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(Label(c.threshold));
    const Segment_Undo_State before = State();
    ASSERT_FALSE(before.surface.empty());
    ASSERT_EQ(Stroke(c.at, c.radius), 1) << "the stroke changed nothing";
    const Segment_Undo_State sculpted = State();
    ASSERT_FALSE(sculpted.labels == before.labels);
    ASSERT_EQ(road_.Line("undo: undo"), 1);
    Expect_State(before, "undo");
    ASSERT_EQ(road_.Line("undo: redo"), 1);
    Expect_State(sculpted, "redo");
    ASSERT_EQ(road_.Line("undo: undo"), 1);
    Expect_State(before, "undo after redo");
  }
}

TEST_F(Segment_Undo, SeveralStrokesUndoInOrderAndRedoForward) {
  const std::array<int, 3> r = road_.Car_Res();
  ASSERT_NO_FATAL_FAILURE(Label(Segment_Undo_Body));
  // Overlapping strokes: each undo must give back its own voxels only.
  const std::array<int, 3> at[] = {
      {r[0] / 2, r[1] / 2, r[2] / 2}, {r[0] / 2 + 3, r[1] / 2, r[2] / 2 + 2}, {r[0] / 2, r[1] / 2 - 2, 2}};
  std::vector<Segment_Undo_State> states{State()};
  for (const auto& p : at) {
    ASSERT_EQ(Stroke(p, 4.5f), 1);
    states.push_back(State());
  }
  for (int i = int(std::size(at)); i > 0; --i) {
    ASSERT_EQ(road_.Line("undo: undo"), 1);
    Expect_State(states[i - 1], "undo to state " + std::to_string(i - 1));
  }
  for (int i = 1; i <= int(std::size(at)); ++i) {
    ASSERT_EQ(road_.Line("undo: redo"), 1);
    Expect_State(states[i], "redo to state " + std::to_string(i));
  }
}

// One stroke of several steps that leaves the box (and the snapshot's
// pages) of its first step: the brush goes from one corner of the body to
// the other across the slices. The undo gives all of it back in one step.
TEST_F(Segment_Undo, AStrokeLeavingItsFirstBoxUndoesWhole) {
  const std::array<int, 3> r = road_.Car_Res();
  ASSERT_NO_FATAL_FAILURE(Label(Segment_Undo_Body));
  const Segment_Undo_State before = State();
  constexpr int Steps = 6;
  for (int s = 0; s < Steps; ++s) {
    const Edit_Hit hit = road_.Hit_At(r[0] / 4 + s * r[0] / (2 * Steps), r[1] / 2, 2 + s * (r[2] - 4) / (Steps - 1));
    if (s == 0) {
      road_.Brush(hit, 3.5f);
    } else {
      road_.Move(hit);
    }
    road_.Refresh();
  }
  ASSERT_EQ(road_.Release(), 1) << "the stroke changed nothing";
  (void)Cuda_Edit_Mark_Del();
  (void)Fct_Cuda_Dispatch(DISPATCH_EDIT_COLOURS);
  const Segment_Undo_State sculpted = State();
  // Both ends of the stroke were sculpted, far apart in the volume.
  std::array<int, 2> slices = {r[2], -1};
  for (std::size_t i = 0; i < before.labels.size(); ++i)
    if (before.labels[i] != sculpted.labels[i]) {
      const int z = int(i / (std::size_t(r[0]) * r[1]));
      slices = {std::min(slices[0], z), std::max(slices[1], z)};
    }
  ASSERT_LE(slices[0], 4);
  ASSERT_GE(slices[1], r[2] - 5);
  ASSERT_EQ(road_.Line("undo: undo"), 1);
  Expect_State(before, "undo");
  ASSERT_EQ(road_.Line("undo: redo"), 1);
  Expect_State(sculpted, "redo");
}

// The 2D brush in an axial slice window: a disc of one slice, undone and
// redone, at the volume's corners, edges, first and last slice. Its pixel
// records point into the GPU volume's host copy, so the undo uploads and
// redoes their box only; a whole pass after it must change nothing.
TEST_F(Segment_Undo, Undo2DStrokeGivesBackLabelsCopiesAndSurfaceAtEdgesAndEndSlices) {
  const std::array<int, 3> r = road_.Car_Res();
  struct Case {
    const char* name;
    int threshold;
    std::array<int, 3> at;
    float radius;
  };
  const Case cases[] = {
      {"corner at the origin", Segment_Undo_All, {0, 0, 0}, 3.5f},
      {"far corner", Segment_Undo_All, {r[0] - 1, r[1] - 1, r[2] - 1}, 3.5f},
      {"edge y = 0, middle slice", Segment_Undo_All, {r[0] / 2, 0, r[2] / 2}, 4.5f},
      {"edge x = max, first slice", Segment_Undo_All, {r[0] - 1, r[1] / 2, 0}, 2.5f},
      {"body, first slice", Segment_Undo_Body, {r[0] / 2, r[1] / 2, 0}, 6.5f},
      {"body, last slice", Segment_Undo_Body, {r[0] / 2, r[1] / 2, r[2] - 1}, 6.5f},
      {"body, whole slice", Segment_Undo_Body, {r[0] / 2, r[1] / 2, r[2] / 2}, float(r[0])},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(Label(c.threshold));
    const Segment_Undo_State before = State();
    ASSERT_EQ(road_.Stroke_2D(c.at, c.radius), 1) << "the stroke changed nothing";
    const Segment_Undo_State painted = State();
    ASSERT_FALSE(painted.labels == before.labels);
    ASSERT_FALSE(painted.surface == before.surface);
    ASSERT_EQ(road_.Line("undo: undo"), 1);
    Expect_State(before, "undo");
    Expect_As_Whole(DISPATCH_UNDO_LABELS, "undo");
    ASSERT_EQ(road_.Line("undo: redo"), 1);
    Expect_State(painted, "redo");
    Expect_As_Whole(DISPATCH_UNDO_LABELS, "redo");
    ASSERT_EQ(road_.Line("undo: undo"), 1);
    Expect_State(before, "undo after redo");
  }
}

TEST_F(Segment_Undo, Overlapping2DStrokesUndoInOrderAndRedoForward) {
  const std::array<int, 3> r = road_.Car_Res();
  ASSERT_NO_FATAL_FAILURE(Label(Segment_Undo_Body));
  // The second stroke overlaps the first in its slice; the third mixes a 3D
  // stroke in between, whose undo takes the voxel path.
  const std::array<int, 3> at[] = {{r[0] / 2, r[1] / 2, r[2] / 2}, {r[0] / 2 + 3, r[1] / 2 + 1, r[2] / 2},
                                   {r[0] / 2, r[1] / 2 - 2, r[2] / 2 + 1}, {r[0] / 2 - 2, r[1] / 2, r[2] / 2}};
  std::vector<Segment_Undo_State> states{State()};
  for (std::size_t i = 0; i < std::size(at); ++i) {
    ASSERT_EQ(i == 2 ? Stroke(at[i], 3.5f) : road_.Stroke_2D(at[i], 5.5f), 1) << i;
    states.push_back(State());
  }
  for (int i = int(std::size(at)); i > 0; --i) {
    ASSERT_EQ(road_.Line("undo: undo"), 1);
    Expect_State(states[i - 1], "undo to state " + std::to_string(i - 1));
  }
  for (int i = 1; i <= int(std::size(at)); ++i) {
    ASSERT_EQ(road_.Line("undo: redo"), 1);
    Expect_State(states[i], "redo to state " + std::to_string(i));
  }
}

// Grey-level strokes, of the 3D brush (voxel records) and of the 2D brush
// (pixel records), raising the body above the threshold: the undo gives the
// grey levels back in both copies of both volumes, and the catch-up's
// filter, threshold, clip, surface and colours over the box leave what a
// whole pass leaves.
TEST_F(Segment_Undo, UndoGreyStrokeGivesBackGreyLevelsLabelsAndSurface) {
  const std::array<int, 3> r = road_.Car_Res();
  ASSERT_NO_FATAL_FAILURE(Label(Segment_Undo_High));
  const std::array<int, 3> soft = Soft_Tissue(r[2] / 2), soft_last = Soft_Tissue(r[2] - 1);
  ASSERT_GE(soft[0], 0) << "no soft tissue in the middle slice";
  ASSERT_GE(soft_last[0], 0) << "no soft tissue in the last slice";
  struct Case {
    const char* name;
    bool two_d;
    std::array<int, 3> at;
    float radius;
    bool moves;  // the raised grey levels pass the threshold
  };
  const Case cases[] = {
      {"3D, soft tissue", false, soft, 4.5f, true},
      {"3D, corner at the origin (air)", false, {0, 0, 0}, 3.5f, false},
      {"2D, soft tissue", true, soft, 5.5f, true},
      {"2D, last slice", true, soft_last, 4.5f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(Label(Segment_Undo_High));
    const Segment_Undo_State before = State();
    const int saved = c.two_d ? road_.Stroke_2D(c.at, c.radius, true, 3000.0f)
                              : road_.Stroke_Grey(road_.Hit_At(c.at[0], c.at[1], c.at[2]), c.radius, 40);
    ASSERT_EQ(saved, 1) << "the stroke changed nothing";
    // The pointer leaving: the brush's marks go, the colours follow.
    (void)Cuda_Edit_Mark_Del();
    (void)Fct_Cuda_Dispatch(DISPATCH_EDIT_COLOURS);
    const Segment_Undo_State raised = State();
    ASSERT_FALSE(raised.grey == before.grey);
    if (c.moves) {
      ASSERT_FALSE(raised.surface == before.surface) << "the stroke moved no surface";
    }
    ASSERT_EQ(road_.Line("undo: undo"), 1);
    Expect_State(before, "undo", true);
    Expect_As_Whole(DISPATCH_UNDO_GREY, "undo");
    ASSERT_EQ(road_.Line("undo: redo"), 1);
    Expect_State(raised, "redo", true);
    ASSERT_EQ(road_.Line("undo: undo"), 1);
    Expect_State(before, "undo after redo", true);
  }
}

}  // namespace
