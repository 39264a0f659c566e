// The GPU volume of Surface_World with its three slice frames (one per
// direction, through the voxels the edits cross), the sculpt and projection
// modes' workers, the pipeline's own dispatch on the CPU device (the stages
// that make the work volume and the surface taken out of the stage table,
// as nothing here reads them), the pixel undo's uploads and the voxel undo's
// appliers; and the edits a user makes there: the sculpt mode's 2D and 3D
// strokes, the projection mode's 3D and 2D strokes, the label module's
// change and delete on a slice frame, the undo with its catch-up. For the
// tests of what such edits leave behind.
//
// Whoever includes this defines project::Ctrl_Update once in the program
// (the projection panel is not built here).
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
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
#include "plugins/system/system_label/label_frames.h"
#include "tests/modes/surface_world.h"

namespace modetest {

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
// edits.
class Stroke_Edits : public ::testing::Test, public Surface_World {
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
    w.vars.Add("$WINDOW_CUR", &current_window);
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
    ASSERT_TRUE(sculpt::Workers().Wait_Idle(std::chrono::seconds(60)));
  }
  void Grey_2D() { Disc_Stroke(EDIT_MODE_GREY_UP, 0); }
  void Grey_2D_Across() { Disc_Stroke(EDIT_MODE_GREY_UP, 1); }
  void Fill_2D() { Disc_Stroke(EDIT_MODE_FILL, 0); }

  // A click of the sculpt mode in the 3D window: press, release.
  void Sculpt_Stroke(std::uint16_t brush) {
    mode = brush;
    ASSERT_EQ(sculpt::Click_3D(&window, 0x12), 1);
    ASSERT_TRUE(sculpt::Workers().Wait_Idle(std::chrono::seconds(60)));
    ASSERT_EQ(sculpt::Click_3D(&window, 0), 1);
    ASSERT_TRUE(sculpt::Workers().Wait_Idle(std::chrono::seconds(60)));
  }
  void Grey_3D() { Sculpt_Stroke(EDIT_MODE_GREY_UP); }
  void Fill_3D() { Sculpt_Stroke(EDIT_MODE_FILL); }

  void Project_3D() {
    ASSERT_EQ(project::Click_3D(&window, 0x12), 1);
    ASSERT_TRUE(project::Workers().Wait_Idle(std::chrono::seconds(60)));
    ASSERT_EQ(project::Click_3D(&window, 0), 1);
    ASSERT_TRUE(project::Workers().Wait_Idle(std::chrono::seconds(60)));
  }

  // Two discs of the projection mode's 2D brush on the X-Y frame, then the
  // release.
  void Project_2D() {
    (void)Cuda_Car_2_Loc(0);
    ASSERT_GT(project::Disc_2D(frames[0], 16, 14, true), 0);
    ASSERT_GT(project::Disc_2D(frames[0], 17, 14, true), 0);
    project::Stroke_End_2D();
  }

  // A label line typed with window 1 current ("Tag: <label> change
  // <value>", "Tag: <label> delete" for 0), its frame of direction `d`
  // selected there, as a slice window selects its middle frame.
  void Label_Line(int d, std::uint16_t label, std::uint8_t value) {
    w.parent->Flag_Set_Off(FLAG_MODE_SELF | FLAG_MODE_SUBTREE, &window, FLAG_SELECTED);
    frames[d]->Flag_Set_On(FLAG_MODE_SELF | FLAG_MODE_PARENTS, &window, FLAG_SELECTED);
    label_frames::Replace(&label, 1, value, "Tag: change (%s)");
  }
  // The fill disc of Fill_2D (label 4 on X-Y 15 around (16, 14)) deleted
  // by a label line on that frame.
  void Fill_Deleted_By_Line() { Label_Line(0, 4, 0); }

  // Ctrl+Z (Ctrl+Y) as the Undo menu does it: the undo (redo), then the
  // pipeline's catch-up.
  void Undo() { Catch_Up(Undo_Undo_Command()); }
  void Redo() { Catch_Up(Undo_Redo_Command()); }
  void Catch_Up(int changed) {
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
  Vorlan_Window* current_window = &window;
  Cuda_Stage_Entry left_out[3] = {};
};

}  // namespace modetest
