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

#include "core/gpu_volume/cuda_db.h"
#include "core/gpu_volume/volume_2d.h"
#include "core/model/broadcast.h"
#include "core/model/flag_words.h"
#include "core/model/frame_2d.h"
#include "core/model/iterators.h"
#include "core/model/model_stage.h"
#include "core/model/shared_word.h"
#include "core/model/undo_pixel.h"
#include "core/model/undo_ring.h"
#include "core/model/window_record.h"
#include "gpu/dispatch/edit_brush.h"
#include "gpu/dispatch/update_dispatch.h"
#include "plugins/modes/mode_paint/edit_image_2D.h"
#include "plugins/modes/mode_paint/edit_thread.h"
#include "plugins/modes/mode_project/project_mode.h"
#include "plugins/modes/mode_project/project_thread.h"
#include "tests/modes/surface_world.h"

// The projection mode's panel is not built here: the 2D disc's word to it
// (rebuild its rows) has nowhere to go.
int project::Ctrl_Update(std::uint64_t) { return 1; }

namespace {

using namespace std::chrono_literals;

constexpr int Slices_N = 32;
// The slice of each direction the edits cross (X-Y at z, X-Z at y, Y-Z at
// x): the line of sight under the mouse runs down column (16, 14), the
// labelled half-space begins at z = 16, and the 2D discs go on X-Y 15.
constexpr int Slices_At[3] = {15, 14, 16};
constexpr const char* Slices_Name[3] = {"X-Y", "X-Z", "Y-Z"};
// Stages out of the table for these tests: the work volume, its masks and
// surface, and the surface's colours.
constexpr Cuda_Stage Slices_Left_Out[] = {Cuda_Stage::ROI, Cuda_Stage::Shell, Cuda_Stage::Preview};

// The volume, its three slice frames, the two brush modes' workers and the
// edits of the cases below.
class Stroke_Edits : public ::testing::Test, public modetest::Surface_World {
 public:
  Stroke_Edits() : Surface_World(Slices_N) {
    Gpu_Volume_Attach();
    Cuda_DB_Setup();  // the pixel undo's uploads, as the GPU module's start sets them
    for (float& o : w.car_org) o = 0.0f;  // GPU voxel g spans [g, g + 1), as the work voxels do
    // Grey levels the threshold agrees with: 100 in the labelled
    // half-space, 0 above it.
    const std::vector<std::uint8_t> tags = Labels();
    std::vector<float> grey(tags.size());
    for (std::size_t i = 0; i < tags.size(); ++i) grey[i] = (tags[i] & 0x01) != 0 ? 100.0f : 0.0f;
    gputest::Gpu_World::Device_Array(&w.car_gli, grey);
    const std::size_t m = std::size_t(Slices_N) + 2;
    gputest::Gpu_World::Device_Array(&w.wrk_gli, std::vector<float>(m * m * m, 0.0f));
    w.vars.Add("$CUDA_FLT_GLI", &flt_gli);
    w.vars.Add("$THRESHOLD_VALUE", &threshold);
    w.vars.Add("$THRESHOLD_FLIP", &flip);
    w.vars.Add("$FILTER_RADIUS", &filter_radius);
    w.vars.Add("$OPENGL_FLAG", &opengl_flag);
    for (int d = 0; d < 3; ++d) {
      auto* volume = new Vorlan_2D_Volume(w.parent, std::uint8_t(d));
      w.parent->Child_Add(volume);
      frames[d] = new Vorlan_2D_Frame(volume, nullptr, std::uint8_t(d), Slices_At[d], Slices_N, Slices_N, Slices_N);
      volume->Child_Add(frames[d]);
      frames[d]->Image = reinterpret_cast<Kest_Image*>(record_bytes);
    }
  }

  void SetUp() override {
    Iterator_Create();
    Model_Stage_Install();
    Cuda_Dispatch_Attach();
    for (int i = 0; i < 3; ++i) {
      left_out[i] = Cuda_Stage_Get(Slices_Left_Out[i]);
      (void)Cuda_Stage_Set(Slices_Left_Out[i], {left_out[i].name, nullptr, nullptr, nullptr});
    }
    // The filter's own buffer, as a series' load leaves it: one it did not
    // make would turn its next partial run into a whole one.
    ASSERT_EQ(Fct_Cuda_Dispatch(CUDA_UPDATE_FILTER), 1);
    ASSERT_NE(flt_gli, nullptr);
    // The host copies are made when the frames first read them.
    w.flag = CUDA_FLAG_HOST_GLI | CUDA_FLAG_HOST_TAG;
    project::Size_Set(3.0f);
    ASSERT_EQ(sculpt::Workers_Start(), 3);
    ASSERT_EQ(project::Workers_Start(), 3);
  }
  void TearDown() override {
    (void)project::Workers_Stop();
    sculpt::Workers_Stop();
    (void)Fct_Cuda_Dispatch(CUDA_UPDATE_FREE | CUDA_UPDATE_FILTER);
    for (int i = 0; i < 3; ++i) (void)Cuda_Stage_Set(Slices_Left_Out[i], left_out[i]);
    Cuda_Dispatch_Detach();
    for (Vorlan_2D_Frame* f : frames) f->Image = nullptr;
    (void)Undo_Reset();
    Undo_Pixel_Car_2_Loc = nullptr;
    Undo_Pixel_Loc_2_Car = nullptr;
    Undo_Pixel_Grey_Write = nullptr;
    Broadcast_Stage_Set(Broadcast_Stage{});
    Broadcast_Reset();
    Iterator_Cleanup();
  }

  using Pictures = std::vector<std::vector<std::uint8_t>>;

  using Greys = std::vector<std::vector<float>>;

  std::vector<std::uint8_t> Labels() const {
    return gputest::Gpu_World::Device_Read(w.car_tag, std::size_t(Slices_N) * Slices_N * Slices_N);
  }
  std::vector<float> Grey() const {
    return gputest::Gpu_World::Device_Read(w.car_gli, std::size_t(Slices_N) * Slices_N * Slices_N);
  }

  // The volume's voxels along each frame's slice, as the frame lays them
  // out.
  template <typename T>
  static std::vector<std::vector<T>> Along_Slices(const std::vector<T>& volume) {
    std::vector<std::vector<T>> out(3, std::vector<T>(std::size_t(Slices_N) * Slices_N));
    for (int d = 0; d < 3; ++d)
      for (int y = 0; y < Slices_N; ++y)
        for (int x = 0; x < Slices_N; ++x) {
          const int s = Slices_At[d];
          const int v[3] = {d == 2 ? s : x, d == 1 ? s : y, d == 0 ? s : d == 1 ? y : x};
          out[d][std::size_t(y) * Slices_N + x] = volume[(std::size_t(v[2]) * Slices_N + v[1]) * Slices_N + v[0]];
        }
    return out;
  }
  // What each frame is to show: the GPU volume's labels along its slice,
  // and its grey levels.
  Pictures Held() const { return Along_Slices(Labels()); }
  Greys Grey_Held() const { return Along_Slices(Grey()); }

  // The GUI thread's update pass (the frames' words the broadcasts left),
  // then each frame's labels drawn as the database view draws them: the
  // label rows and their picture are made again only where dropped. The
  // pictures, a label byte a pixel.
  Pictures Drawn() {
    for (Vorlan_2D_Frame* f : frames) (void)f->Update_A(UPDATE_FRAMES);
    for (const Vorlan_Window* win : {static_cast<Vorlan_Window*>(nullptr), Window_Code(WINDOW_CODE_NONE)})
      w.parent->Update_A_Set_Off(FLAG_MODE_SELF | FLAG_MODE_SUBTREE, win, UPDATE_ALL);
    Pictures out;
    for (Vorlan_2D_Frame* f : frames) {
      if (Shared_Load(&f->Work_TAG) == nullptr) (void)f->Work_TAG_Load();
      if (f->Disp_TAG == nullptr) (void)Fct_Callback_Update_TAG_Disp(f);
      f->Region_Update_Clear();
      const std::size_t n = std::size_t(f->Res_X) * f->Res_Y;
      out.push_back(f->Disp_TAG != nullptr ? std::vector<std::uint8_t>(f->Disp_TAG, f->Disp_TAG + n)
                                           : std::vector<std::uint8_t>());
    }
    return out;
  }

  // Each frame's grey rows as the drawing after Drawn() reads them: the
  // rows it kept, or read again where an update dropped them.
  Greys Grey_Drawn() {
    Greys out;
    for (Vorlan_2D_Frame* f : frames) {
      if (Shared_Load(&f->Work_GLI) == nullptr) (void)f->Work_GLI_Load();
      float** rows = Shared_Load(&f->Work_GLI);
      std::vector<float> shown;
      for (int y = 0; rows != nullptr && y < f->Res_Y; ++y) shown.insert(shown.end(), rows[y], rows[y] + f->Res_X);
      out.push_back(shown);
    }
    return out;
  }

  template <typename T>
  static int Differing(const std::vector<T>& a, const std::vector<T>& b) {
    if (a.size() != b.size()) return -1;
    int n = 0;
    for (std::size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
    return n;
  }

  // A disc of the sculpt mode's 2D brush on the frame of direction `d`
  // (X-Y, or X-Z), over the voxel (16, 14, 15) every frame crosses, pressed
  // and released: the press makes the host copies and starts the undo
  // record.
  void Disc_Stroke(std::uint16_t brush, int d) {
    mode = brush;
    (void)Cuda_Car_2_Loc(0);
    ASSERT_EQ(brush == EDIT_MODE_FILL ? Undo_Pixel_Start_TAG() : Undo_Pixel_Start_GLI(), 1);
    sculpt::Disc_2D(true, frames[d], 16, d == 0 ? 14 : 15);
    EXPECT_EQ(sculpt::Release_2D(), 1);
    ASSERT_TRUE(sculpt::Workers().Wait_Idle(60s));
  }
  void Grey_2D() { Disc_Stroke(EDIT_MODE_GREY_UP, 0); }
  void Grey_2D_Across() { Disc_Stroke(EDIT_MODE_GREY_UP, 1); }
  void Fill_2D() { Disc_Stroke(EDIT_MODE_FILL, 0); }

  // A click of the sculpt mode in the 3D window: press, release.
  void Sculpt_Stroke(std::uint16_t brush) {
    mode = brush;
    ASSERT_EQ(sculpt::Click_3D(&window, 0x12), 1);
    ASSERT_TRUE(sculpt::Workers().Wait_Idle(60s));
    ASSERT_EQ(sculpt::Click_3D(&window, 0), 1);
    ASSERT_TRUE(sculpt::Workers().Wait_Idle(60s));
  }
  void Grey_3D() { Sculpt_Stroke(EDIT_MODE_GREY_UP); }
  void Fill_3D() { Sculpt_Stroke(EDIT_MODE_FILL); }

  void Project_3D() {
    ASSERT_EQ(project::Click_3D(&window, 0x12), 1);
    ASSERT_TRUE(project::Workers().Wait_Idle(60s));
    ASSERT_EQ(project::Click_3D(&window, 0), 1);
    ASSERT_TRUE(project::Workers().Wait_Idle(60s));
  }

  // Two discs of the projection mode's 2D brush on the X-Y frame, then the
  // release.
  void Project_2D() {
    (void)Cuda_Car_2_Loc(0);
    ASSERT_GT(project::Disc_2D(frames[0], 16, 14, true), 0);
    ASSERT_GT(project::Disc_2D(frames[0], 17, 14, true), 0);
    project::Stroke_End_2D();
  }

  // Ctrl+Z as the Undo menu does it: the undo, then the pipeline's catch-up.
  void Undo() {
    const int changed = Undo_Undo_Command();
    ASSERT_TRUE(changed == 1 || changed == 2) << changed;
    const Undo_Gpu_Dispatch_Fct catch_up = Undo_Gpu_Dispatch_Get();
    ASSERT_NE(catch_up, nullptr);
    (void)catch_up(changed == 1 ? DISPATCH_UNDO_LABELS : DISPATCH_UNDO_GREY);
  }

  Vorlan_2D_Frame* frames[3] = {};
  alignas(8) char record_bytes[8] = {};  // the frames' record: only its presence is read
  float* flt_gli = nullptr;
  float threshold = 3.0f;  // a grey stroke's first step lifts a voxel of 0 over it
  std::uint8_t flip = 0;
  float filter_radius = 0.0f;
  std::uint32_t opengl_flag = 1;  // label pictures of one byte a pixel
  Cuda_Stage_Entry left_out[3] = {};
};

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

