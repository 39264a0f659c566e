// The slice frame database: three slice volumes below the 2D root, one GPU
// frame per slice with its name, the middle slices in windows 3, 2 and 1,
// the volumes made once, fewer windows or no current-frame list, the
// dispatcher leaving them alone while a headset mode is open, and a slice
// window drawn while a run still writes the labels reading them again.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/gpu_volume/cuda_db.h"
#include "core/gpu_volume/volume_2d.h"
#include "core/model/broadcast.h"
#include "core/model/class_ids.h"
#include "core/model/flag_words.h"
#include "core/model/frame_2d.h"
#include "core/model/model_stage.h"
#include "core/view/vorlan_window.h"
#include "gpu/dispatch/update_dispatch.h"
#include "gpu/dispatch/update_load.h"
#include "platform/window/win_messages.h"
#include "platform/window/win_platform.h"
#include "platform/window/win_queue.h"
#include "tests/gpu/dispatch/work_world.h"

namespace {

using gputest::Gpu_World;

class Slice_DB : public ::testing::Test, protected pipetest::Work_World {
 protected:
  Slice_DB() {
    Gpu_Volume_Attach();
    w.root = root;
    for (int i = 0; i < 4; ++i) {
      owned.push_back(std::make_unique<Vorlan_Window>());
      Vorlan_Window* win = owned.back().get();
      win->Class_B_Set(std::uint16_t(i));
      win->Class_A_Set(WINDOW_MODE_ALL);
      win->State = 1;
      windows[i] = win;
    }
    w.vars.Add("$WINDOW_NB", &window_nb);
    w.vars.Add("$FRAME_CUR", &frame_cur_pt);
    w.vars.Add("$FLAG_UPDATE", &flag_update);
    w.vars.Add("$FLAG_REDRAW", &flag_redraw);
    Frames(4, 3, 2);
    w.group = group;
  }
  // The tree goes before the windows it was shown in, and the world's
  // model forgets it: the file's end would walk it.
  ~Slice_DB() override {
    if (w.root == root) w.root = nullptr;
    delete root;
    root = nullptr;
  }
  void Size(std::uint16_t x, std::uint16_t y, std::uint16_t z) { w.car_res[0] = x, w.car_res[1] = y, w.car_res[2] = z; }
  std::vector<Vorlan_2D_Volume*> Volumes() const {
    std::vector<Vorlan_2D_Volume*> out;
    for (int i = 0; i < root->Child_Get_Nb(); ++i)
      if (root->Child_At(i)->Class_A_Get() == CLASS_2D_VOLUME) out.push_back(static_cast<Vorlan_2D_Volume*>(root->Child_At(i)));
    return out;
  }

  // Every volume present, so a dispatch runs only its word's stages.
  void All_Volumes() {
    w.Car_Volume(4, 3, 2, gputest::Ramp(24), std::vector<std::uint8_t>(24, 0));
    w.Wrk_Volume(6, 5, 4, gputest::Ramp(120), std::vector<std::uint8_t>(120, 0));
    Gpu_World::Device_Array(&flt_gli, gputest::Ramp(24));
  }

  std::vector<std::unique_ptr<Vorlan_Window>> owned;
  std::int32_t window_nb = 4;
  Vorlan_2D* frame_cur[10] = {};
  Vorlan_2D** frame_cur_pt = frame_cur;
  std::uint64_t flag_update = 0;
  std::uint64_t flag_redraw = 0;
};

TEST_F(Slice_DB, FramesPerDirectionAndMiddleSlices) {
  Size(200, 180, 150);
  (void)Stage_Run(Cuda_Stage::DB, CUDA_UPDATE_DB);
  const std::vector<Vorlan_2D_Volume*> v = Volumes();
  ASSERT_EQ(v.size(), 3u);
  EXPECT_EQ(flag_update & 0x400, 0x400u);
  struct Row {
    int count;
    const char* first;
    const char* middle;
    int window;
  };
  const Row rows[3] = {{150, "X-Y 000", "X-Y 075", 3}, {180, "X-Z 000", "X-Z 090", 2}, {200, "Y-Z 000", "Y-Z 100", 1}};
  for (int d = 0; d < 3; ++d) {
    EXPECT_EQ(v[d]->Direction, d);
    EXPECT_EQ(v[d]->Child_Get_Nb(), rows[d].count) << d;
    EXPECT_STREQ(v[d]->Child_At(0)->Name_Get(), rows[d].first);
    auto* f = static_cast<Vorlan_2D_Frame*>(v[d]->Child_At(0));
    EXPECT_EQ(f->Cuda_Frame, 1);
    EXPECT_EQ(f->File, file);
    const int n = rows[d].window;
    EXPECT_EQ(dir[n], v[d]);
    ASSERT_NE(frame_cur[n], nullptr);
    EXPECT_STREQ(frame_cur[n]->Name_Get(), rows[d].middle);
    EXPECT_EQ(frame_cur[n]->Parent_Get_Pt(), v[d]);
    EXPECT_NE(frame_cur[n]->Flag_Get_Bit(FLAG_MODE_SELF, windows[n], FLAG_SELECTED), 0u);
    EXPECT_EQ(windows[n]->Class_A_Get(), WINDOW_MODE_ONE);
  }
  EXPECT_EQ(frame_cur[0], nullptr);
  EXPECT_EQ(windows[0]->Class_A_Get(), WINDOW_MODE_ALL);

  // A later run replaces the frames and adds no volume.
  flag_update = 0;
  Size(10, 8, 6);
  (void)Stage_Run(Cuda_Stage::DB, CUDA_UPDATE_DB);
  EXPECT_EQ(Volumes(), v);
  EXPECT_EQ(flag_update & 0x400, 0u);
  EXPECT_EQ(flag_update & (UPDATE_DATA_GLI | UPDATE_DATA_TAG), UPDATE_DATA_GLI | UPDATE_DATA_TAG);
  EXPECT_EQ(v[0]->Child_Get_Nb(), 6);
  EXPECT_STREQ(frame_cur[1]->Name_Get(), "Y-Z 005");
}

// "Select None" leaves no current-frame list, and only windows 0 and 1 are
// open: the list and the missing windows are left alone.
TEST_F(Slice_DB, NoCurrentFrameListAndFewerWindows) {
  frame_cur_pt = nullptr;
  window_nb = 2;
  windows[2] = windows[3] = nullptr;
  Size(5, 4, 3);
  (void)Stage_Run(Cuda_Stage::DB, CUDA_UPDATE_DB);
  const std::vector<Vorlan_2D_Volume*> v = Volumes();
  ASSERT_EQ(v.size(), 3u);
  EXPECT_EQ(dir[3], v[0]);
  EXPECT_EQ(dir[1], v[2]);
  for (Vorlan_2D* f : frame_cur) EXPECT_EQ(f, nullptr);
  // Without a list no frame can be current there: window 1 keeps showing the tree.
  EXPECT_EQ(windows[1]->Class_A_Get(), WINDOW_MODE_ALL);
  EXPECT_NE(v[2]->Child_At(2)->Flag_Get_Bit(FLAG_MODE_SELF, windows[1], FLAG_SELECTED), 0u);
}

TEST_F(Slice_DB, DispatchSkipsItWhileAHeadsetModeIsOpen) {
  All_Volumes();
  w.flag = CUDA_FLAG_VR;
  EXPECT_EQ(Fct_Cuda_Dispatch(CUDA_UPDATE_DB), 1);
  EXPECT_TRUE(Volumes().empty());
  w.flag = 0;
  EXPECT_EQ(Fct_Cuda_Dispatch(CUDA_UPDATE_DB), 1);
  ASSERT_EQ(Volumes().size(), 3u);
  EXPECT_EQ(Volumes()[0]->Child_Get_Nb(), 2);
}

// A run on a worker that may not wait for the GUI thread (a mode's
// refresh) never changes the tree, which the GUI thread walks unlocked as it
// draws: it asks for a pass, and the GUI thread's settle makes the frames,
// for the volume that run had, and switches the windows there.
TEST_F(Slice_DB, AWorkerRunLeavesTheFramesToTheGuiThread) {
  ASSERT_EQ(Win_Init("headless"), 1);
  All_Volumes();
  std::thread worker([] { (void)Fct_Cuda_Dispatch(CUDA_UPDATE_DB); });
  worker.join();
  EXPECT_TRUE(Volumes().empty());
  EXPECT_EQ(Win_Gui_Calls_Waiting(), 0u);
  EXPECT_EQ(flag_update & UPDATE_TREE_2D, UPDATE_TREE_2D);
  std::thread([] { Cuda_Update_DB_Settle(); }).join();  // only the GUI thread makes them
  EXPECT_TRUE(Volumes().empty());
  Size(7, 7, 7);  // a later run's size, not read by the settle
  Cuda_Update_DB_Settle();
  ASSERT_EQ(Volumes().size(), 3u);
  EXPECT_EQ(Volumes()[0]->Child_Get_Nb(), 2);
  EXPECT_EQ(Volumes()[1]->Child_Get_Nb(), 3);
  EXPECT_EQ(Volumes()[2]->Child_Get_Nb(), 4);
  for (int n = 1; n <= 3; ++n) EXPECT_EQ(windows[n]->Class_A_Get(), WINDOW_MODE_ONE) << n;
  // Settled once: a later pass changes nothing.
  const Vorlan_2D* first = Volumes()[0]->Child_At(0);
  Cuda_Update_DB_Settle();
  EXPECT_EQ(Volumes()[0]->Child_At(0), first);
  // Frames a later run makes on the GUI thread replace what a worker left
  // before it: the pass after them brings back no older size.
  Size(4, 3, 2);
  std::thread([] { (void)Fct_Cuda_Dispatch(CUDA_UPDATE_DB); }).join();
  Size(5, 5, 5);
  (void)Stage_Run(Cuda_Stage::DB, CUDA_UPDATE_DB);
  Cuda_Update_DB_Settle();
  EXPECT_EQ(Volumes()[0]->Child_Get_Nb(), 5);
  Win_Shutdown();
}

// The slice frame stage runs before the stages that write the labels; a
// slice window drawn in between (here by a stand-in of the view centring,
// the one stage between them) reads the labels as they were. The run then
// tells its frames: the next pass drops their label rows, the window draws
// them again, and they show the labels the run wrote.
struct Drawn_Slice {
  Vorlan_2D** current = nullptr;  // the current frame per window
  Vorlan_2D* root = nullptr;
  Vorlan_Window* window = nullptr;  // window 3
  std::vector<std::uint16_t> row;  // the first label row it drew
} drawn_slice;

// The update pass and the draw of window 3's slice as the GUI thread runs
// them: the frame's pending words, then its label rows, and the window's
// redraw words taken off the tree.
std::uint16_t** Pass_And_Draw(Vorlan_2D_Frame* f) {
  (void)f->Update_A(UPDATE_FRAMES);
  const Vorlan_Window* const words[] = {nullptr, Window_Code(WINDOW_CODE_NONE)};
  for (const Vorlan_Window* w : words) drawn_slice.root->Update_A_Set_Off(0x30, w, UPDATE_ALL);
  std::uint16_t** rows = f->Work_TAG_Get();
  drawn_slice.root->Redraw_Set_Off(0x30, drawn_slice.window, REDRAW_2D_WINDOWS);
  return rows;
}

float Center_Drawing_Window_3(Dispatch_Word*) {
  auto* f = static_cast<Vorlan_2D_Frame*>(drawn_slice.current[3]);
  std::uint16_t** rows = f != nullptr ? Pass_And_Draw(f) : nullptr;
  if (rows != nullptr) drawn_slice.row.assign(rows[0], rows[0] + f->Res_X);
  return 0.0f;
}

// The model's second stage of the broadcasts for one test: the frames' own
// words are what the run is to change.
struct Model_Stage_Held {
  Model_Stage_Held() { Model_Stage_Install(); }
  ~Model_Stage_Held() {
    Broadcast_Stage_Set(Broadcast_Stage{});
    Broadcast_Reset();
  }
};

TEST_F(Slice_DB, ASliceDrawnBeforeTheThresholdShowsItsLabelsAfterTheRun) {
  const Model_Stage_Held stage;
  All_Volumes();
  threshold = 15.0f;
  // The reslice left the host copy of the labels due, for this group.
  w.flag = CUDA_FLAG_HOST_TAG;
  Cuda_Host_Owner_Set(group);
  drawn_slice = Drawn_Slice{frame_cur, root, windows[3], {}};
  const Cuda_Stage_Entry center =
      Cuda_Stage_Set(Cuda_Stage::Center, {"Cuda_Geom_Center", Center_Drawing_Window_3, nullptr, nullptr});
  EXPECT_EQ(Fct_Cuda_Dispatch(CUDA_UPDATE_DB | CUDA_UPDATE_CENTER | CUDA_UPDATE_THRESHOLD), 1);
  (void)Cuda_Stage_Set(Cuda_Stage::Center, center);
  ASSERT_EQ(drawn_slice.row, std::vector<std::uint16_t>(4, 0)) << "the slice is drawn before the threshold";

  // Window 3 shows the X-Y slice z = 1 of the 4 x 3 x 2 volume: voxels 12 to 23.
  auto* f = static_cast<Vorlan_2D_Frame*>(frame_cur[3]);
  ASSERT_NE(f, nullptr);
  const std::vector<std::uint8_t> labels = Car_Tags(24);
  ASSERT_NE(labels[23], 0) << "the threshold labels the slice";
  EXPECT_NE(f->Redraw_Get_Bit(FLAG_MODE_SELF, windows[3], REDRAW_FRAME_IMAGES), 0u) << "window 3 draws again";
  std::uint16_t** rows = Pass_And_Draw(f);
  ASSERT_NE(rows, nullptr);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(rows[y][x] & 0xFF, labels[12 + 4 * y + x]) << x << "," << y;
  drawn_slice = Drawn_Slice{};
}

}  // namespace
