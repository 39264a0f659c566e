// The load stage: a group read from memory through the dispatcher and
// resliced, the group remembered, and the names of a saved data set.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <new>
#include <thread>
#include <vector>

#include "core/geometry/database_3d.h"
#include "core/gpu_volume/volume_2d.h"
#include "core/model/broadcast.h"
#include "core/model/flag_words.h"
#include "core/model/model_stage.h"
#include "gpu/dispatch/draw_geom.h"
#include "gpu/dispatch/update_dispatch.h"
#include "gpu/dispatch/update_load.h"
#include "gpu/dispatch/update_load_voxels.h"
#include "gpu/dispatch/update_stages.h"
#include "platform/window/win_platform.h"
#include "tests/core/geometry/store_3d_world.h"
#include "tests/gpu/dispatch/pipeline_world.h"
#include "tests/testkit/capture_sink.h"
#include "tests/testkit/temp_dir.h"

namespace {

using gputest::Gpu_World;

class Load : public ::testing::Test, protected pipetest::Pipeline_World {
 protected:
  Load() {
    // Only whether a window list exists matters here.
    windows[0] = reinterpret_cast<Vorlan_Window*>(&wrk_min);
    w.root = root;  // the group lives in the model's tree, as the program's do
    Gpu_Volume_Attach();  // the slice frames the stages make below the root
  }
  // The stages' device arrays go, and with no group current the load stage
  // remembers none.
  ~Load() override {
    w.group = nullptr;
    (void)Fct_Cuda_Dispatch(CUDA_UPDATE_FREE_ALL);
  }
  // A load run with the stage's traces on, for a capturing sink.
  static void Traced_Load() {
    Flag_Trace = 11;
    (void)Fct_Cuda_Dispatch(CUDA_UPDATE_LOAD);
    Flag_Trace = 0;
  }
  // Frees the group and makes a new one in the same storage, in the same
  // place of the tree, as an allocator handing the freed block straight
  // back would; it gets `slices` frames of the record.
  void Replace_Group_In_Place(int slices) {
    ASSERT_EQ(root->Child_Remove(group), group);
    group->~Vorlan_2D();
    new (group) Vorlan_2D();
    ASSERT_EQ(root->Child_Add(group), 1);
    for (int k = 0; k < slices; ++k) ASSERT_EQ(Class_Frame_Insert(group, file, 0, 0, k), 1);
  }
};

TEST_F(Load, GroupFromMemoryIsLoadedResliceAndRemembered) {
  Frames(4, 3, 2);  // 16-bit voxels 0 .. 23
  w.group = group;
  testkit::Capture_Sink sink;
  Flag_Trace = 11;
  EXPECT_EQ(Fct_Cuda_Dispatch(CUDA_UPDATE_LOAD), 1);
  Flag_Trace = 0;
  EXPECT_TRUE(sink.contains(11, "in Cuda_Update_Load()"));
  EXPECT_TRUE(sink.contains(11, "Cuda_Update_Load: Reading from CPU memory"));
  // Read from memory, the reslice follows in the same run.
  ASSERT_EQ(std::vector<int>(w.car_res, w.car_res + 3), (std::vector<int>{4, 3, 2}));
  const std::vector<float> grey = Gpu_World::Device_Read(w.car_gli, 24);
  for (int i = 0; i < 24; ++i) EXPECT_EQ(grey[i], float(i)) << i;
  EXPECT_EQ(org_data, nullptr);
  // A narrow grey range is widened to 255.
  EXPECT_EQ(wrk_max - wrk_min, 255.0f);
  // The loading flag stays for the surface stages to clear.
  EXPECT_NE(w.flag & CUDA_FLAG_LOADING, 0u);

  sink.clear();
  Flag_Trace = 11;
  (void)Fct_Cuda_Dispatch(CUDA_UPDATE_LOAD);
  Flag_Trace = 0;
  EXPECT_FALSE(sink.contains(11, "New group!"));
}

TEST_F(Load, NewGroupAtTheAddressOfAFreedOneIsLoaded) {
  Frames(4, 3, 2);
  w.group = group;
  (void)Fct_Cuda_Dispatch(CUDA_UPDATE_LOAD);
  ASSERT_EQ(w.car_res[2], 2);
  Replace_Group_In_Place(1);
  ASSERT_EQ(w.group, group);  // the same address, current all along
  testkit::Capture_Sink sink;
  Flag_Trace = 11;
  (void)Fct_Cuda_Dispatch(CUDA_UPDATE_LOAD);
  Flag_Trace = 0;
  EXPECT_TRUE(sink.contains(11, "Cuda_Update_Load: New group!"));
  EXPECT_EQ(std::vector<int>(w.car_res, w.car_res + 3), (std::vector<int>{4, 3, 1}));
}

// A rebuild of the 2D tree makes every node again: a group made of the very
// frames of the group loaded (the same file, records, slices and offsets)
// takes the device volume over as it stands, its labels and strokes with it,
// and its host copies are made again from the device when first asked for.
// A group whose frames moved (an offset) or changed is loaded as any other.
TEST_F(Load, AGroupMadeAgainOfTheSameFramesKeepsTheVolume) {
  const struct Case {
    const char* why;
    float shift;
    int slices;
    bool kept;
  } cases[] = {{"made again of the same frames", 0.0f, 2, true},
               {"a record moved by an offset", 2.5f, 2, false},
               {"a frame fewer", 0.0f, 1, false}};
  Frames(4, 3, 2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    w.group = group;
    file->Record_Shift[0] = 0.0f;
    (void)Fct_Cuda_Dispatch(CUDA_UPDATE_LOAD);
    ASSERT_EQ(w.car_res[2], 2);
    // A stroke on the device, which no frame holds.
    std::vector<std::uint8_t> stroke = Gpu_World::Device_Read(w.car_tag, 24);
    stroke[5] = 7;
    Gpu_World::Device_Array(&w.car_tag, stroke);
    w.flag &= ~std::uint32_t(CUDA_FLAG_HOST_GLI | CUDA_FLAG_HOST_TAG);
    Replace_Group_In_Place(c.slices);
    file->Record_Shift[0] = c.shift;
    testkit::Capture_Sink sink;
    Flag_Trace = 11;
    (void)Fct_Cuda_Dispatch(CUDA_UPDATE_LOAD);
    Flag_Trace = 0;
    EXPECT_EQ(sink.contains(11, "Cuda_Update_Load: New group!"), !c.kept);
    EXPECT_EQ(Gpu_World::Device_Read(w.car_tag, 24)[5] == 7, c.kept) << "the stroke";
    if (!c.kept) continue;
    EXPECT_EQ(std::vector<int>(w.car_res, w.car_res + 3), (std::vector<int>{4, 3, 2}));
    EXPECT_EQ(w.flag & (CUDA_FLAG_HOST_GLI | CUDA_FLAG_HOST_TAG), CUDA_FLAG_HOST_GLI | CUDA_FLAG_HOST_TAG)
        << "the host copies went with the old node: due again";
    // Taken over: a later run loads nothing.
    sink.clear();
    Flag_Trace = 11;
    (void)Fct_Cuda_Dispatch(CUDA_UPDATE_LOAD);
    Flag_Trace = 0;
    EXPECT_FALSE(sink.contains(11, "Cuda_Update_Load: New group!"));
    EXPECT_FALSE(sink.contains(11, "the volume stays"));
  }
}

// Stage runs noted by the test (the filter's entry stands in for it).
int filter_runs = 0;
float Filter_Noted(Dispatch_Word* word) {
  ++filter_runs;
  return Cuda_Update_Filter(word);
}

// With the filtered grey levels, which the filter stage keeps once made.
class Load_Filtered : public Load {
 protected:
  Load_Filtered() { w.vars.Add("$CUDA_FLT_GLI", &flt_gli); }
  ~Load_Filtered() override {
    w.group = nullptr;
    (void)Fct_Cuda_Dispatch(CUDA_UPDATE_FREE_ALL);
  }
  float* flt_gli = nullptr;
};

// The series shown again after another: its host copies give the device its
// volume back (both its volumes, so no threshold or clip runs), its labels as
// it left them, every stage's bits included, whatever the other series held
// at that size; the slice frames are made again of its size and file, and
// the filtered grey levels of the other series (read by the next threshold)
// are made again from its own.
TEST_F(Load_Filtered, ASeriesShownAgainGetsItsLabelsWholeItsSliceFramesAndItsFilteredGreyBack) {
  const struct Case {
    const char* why;
    int x, y, z;  // the other series
  } cases[] = {{"the other series of another size", 5, 4, 3}, {"the other series of the same size", 4, 3, 2}};
  Frames(4, 3, 2);
  const Cuda_Stage_Entry filter = Cuda_Stage_Set(Cuda_Stage::Filter, {"Cuda_Update_Filter", Filter_Noted, nullptr,
                                                                       Cuda_Free_Filter});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    w.group = group;
    (void)Fct_Cuda_Dispatch(CUDA_UPDATE_LOAD);
    ASSERT_EQ(std::vector<int>(w.car_res, w.car_res + 3), (std::vector<int>{4, 3, 2}));
    // Its labels: the threshold's, a hole's, strokes, the optimizer's.
    std::vector<std::uint8_t> labels(24);
    for (std::size_t i = 0; i < labels.size(); ++i)
      labels[i] = std::uint8_t(i % 3 == 0 ? 0x01 : i % 3 == 1 ? 0x06 : 0x21);
    Gpu_World::Device_Array(&w.car_tag, labels);
    w.flag |= CUDA_FLAG_HOST_TAG;

    auto* other = new Vorlan_2D();
    ASSERT_EQ(root->Child_Add(other), 1);
    auto* other_file =
        new Vorlan_2D_File("/data/other.dcm", coretest::Make_List({coretest::Make_Record(c.x, c.y, c.z)}));
    for (int k = 0; k < c.z; ++k) ASSERT_EQ(Class_Frame_Insert(other, other_file, 0, 0, k), 1);
    w.group = other;
    (void)Fct_Cuda_Dispatch(CUDA_UPDATE_LOAD);
    ASSERT_EQ(std::vector<int>(w.car_res, w.car_res + 3), (std::vector<int>{c.x, c.y, c.z}));
    // The other series' labels: bits a merge would keep.
    Gpu_World::Device_Array(&w.car_tag, std::vector<std::uint8_t>(std::size_t(c.x) * c.y * c.z, 0x33));

    w.group = group;
    filter_runs = 0;
    testkit::Capture_Sink sink;
    Traced_Load();
    ASSERT_TRUE(sink.contains(11, "Cuda_Update_Load: Already have the Wrk dataset"));
    EXPECT_EQ(std::vector<int>(w.car_res, w.car_res + 3), (std::vector<int>{4, 3, 2}));
    EXPECT_EQ(Gpu_World::Device_Read(w.car_tag, 24), labels);
    EXPECT_EQ(filter_runs, 1) << "the filtered grey levels are the other series'";
    int volumes = 0;
    for (int i = 0; i < root->Child_Get_Nb(); ++i) {
      Vorlan_2D* v = root->Child_At(i);
      if (v->Class_A_Get() != CLASS_2D_VOLUME) continue;
      ++volumes;
      // Direction 0 slices along z, 1 along y, 2 along x.
      const int axis = 2 - static_cast<Vorlan_2D_Volume*>(v)->Direction;
      ASSERT_EQ(v->Child_Get_Nb(), int(w.car_res[axis])) << "slice frames along axis " << axis;
      EXPECT_EQ(static_cast<Vorlan_2D_Frame*>(v->Child_At(0))->File, file) << "the slice frames show the other series";
    }
    EXPECT_EQ(volumes, 3);
    // The other series goes: the device keeps the first.
    delete other_file;
    ASSERT_EQ(root->Child_Remove(other), other);
    delete other;
  }
  (void)Cuda_Stage_Set(Cuda_Stage::Filter, filter);
}

// The question about saved files, answered by the test: while it is open,
// a dispatch from another thread and one from a handler of the dialog's own
// loop both run to their end (neither would if the asking run kept the
// dispatch mutex: the first would wait for ever, the second would lock a
// mutex its own thread holds).
int asked = 0;
int others_done = 0;
int Answer_Fresh_While_Others_Dispatch(const char* title, const char*, const char* text, const char* const* choices,
                                       short, short) {
  ++asked;
  EXPECT_STREQ(title, "Saved GLI and TAG files");
  EXPECT_NE(std::strstr(text, ".scp"), nullptr);  // the question names the script
  EXPECT_STREQ(choices[1], "No, I'll start fresh");
  std::thread other([] { others_done += Fct_Cuda_Dispatch(CUDA_UPDATE_RESLICE); });
  other.join();
  others_done += Fct_Cuda_Dispatch(CUDA_UPDATE_RESLICE);
  return 1;
}

class Load_Question : public Load {
 protected:
  Load_Question() {
    EXPECT_EQ(Win_Init("headless"), 1);  // this thread is the GUI thread
    Cuda_Load_Ask = Answer_Fresh_While_Others_Dispatch;
    asked = others_done = 0;
  }
  ~Load_Question() override {
    Cuda_Load_Ask = nullptr;
    Win_Shutdown();
  }
  // A group of frames whose input name has a saved data set beside it.
  void Group_With_Saved_Files() {
    Kest_Image* r = Frames(4, 3, 2);
    const std::string base = dir.dir() + "vol";
    r->input = strdup(base.c_str());
    for (const char* ext : {".scp", ".gli", ".tag"}) dir.write(std::string("vol") + ext, "x");
    w.group = group;
  }
  testkit::Temp_Dir dir;
};

TEST_F(Load_Question, OtherDispatchesRunWhileTheQuestionIsOpen) {
  Group_With_Saved_Files();
  EXPECT_EQ(Fct_Cuda_Dispatch(CUDA_UPDATE_LOAD), 1);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(others_done, 2);
  // Answered "start fresh": read from memory and resliced once the run
  // took the mutex back.
  ASSERT_EQ(std::vector<int>(w.car_res, w.car_res + 3), (std::vector<int>{4, 3, 2}));
  EXPECT_EQ(Gpu_World::Device_Read(w.car_gli, 24)[23], 23.0f);
  EXPECT_EQ(w.flag & CUDA_FLAG_DISPATCH, 0u);
  // The answer sticks to the parent: without host copies the group is read
  // from memory again, with no second question.
  w.group = nullptr;
  (void)Fct_Cuda_Dispatch(Dispatch_Word());
  for (std::uint32_t slot : {USER_CUDA_CAR_RES, USER_CUDA_CAR_ORG, USER_CUDA_CAR_TAG, USER_CUDA_CAR_GLI})
    (void)group->User_Delete(slot);
  w.group = group;
  testkit::Capture_Sink sink;
  Flag_Trace = 11;
  (void)Fct_Cuda_Dispatch(CUDA_UPDATE_LOAD);
  Flag_Trace = 0;
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(sink.contains(11, "Cuda_Update_Load: Reading from CPU memory"));
}

TEST_F(Load_Question, AWorkerNeverAsksAndReadsFromMemory) {
  Group_With_Saved_Files();
  testkit::Capture_Sink sink;
  Flag_Trace = 11;
  std::thread worker([] { (void)Fct_Cuda_Dispatch(CUDA_UPDATE_LOAD); });
  worker.join();
  Flag_Trace = 0;
  EXPECT_EQ(asked, 0);
  EXPECT_TRUE(sink.contains(11, "saved files found, the question waits for the GUI thread"));
  EXPECT_EQ(w.car_res[0], 4);
}

// A signal closes the question: that is nobody's answer. The frames are
// read from memory for now, and nothing sticks to the parent (where a
// person's "No, I'll start fresh" would), so the set stays offered.
int Closed_By_A_Signal(const char*, const char*, const char*, const char* const*, short, short) {
  ++asked;
  Win_End_Unattended(0);
  return -1;
}

TEST_F(Load_Question, AQuestionASignalClosedIsNobodysAnswer) {
  // The answers' bits in the parent's flag word: load, start fresh.
  constexpr std::uint64_t Answers = 0x4000000 | 0x8000000;
  Group_With_Saved_Files();
  Vorlan_2D* parent = group->Parent_Get_Pt();
  Cuda_Load_Ask = Closed_By_A_Signal;
  (void)Fct_Cuda_Dispatch(CUDA_UPDATE_LOAD);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(w.car_res[0], 4);
  EXPECT_EQ(parent->Flag_Get_Bit(0x10, Window_Code(8), Answers), 0u);
}

// A handler of the question's own loop leaves no group current, or frees
// the group and makes a new current one at the same address.
Vorlan_2D** hook_group_slot = nullptr;
std::function<void()> hook_replace;
int Answer_After_The_Group_Went(const char*, const char*, const char*, const char* const*, short, short) {
  ++asked;
  *hook_group_slot = nullptr;
  return 0;
}
int Answer_After_The_Group_Was_Replaced(const char*, const char*, const char*, const char* const*, short, short) {
  ++asked;
  hook_replace();
  return 0;
}

class Load_Question_Outlived : public Load_Question, public ::testing::WithParamInterface<Cuda_Load_Ask_Fct> {};

TEST_P(Load_Question_Outlived, GroupChangedWhileOpenLoadsNothingAndAsksAgainLater) {
  Group_With_Saved_Files();
  hook_group_slot = &w.group;
  hook_replace = [this] { Replace_Group_In_Place(2); };
  Cuda_Load_Ask = GetParam();
  testkit::Capture_Sink sink;
  Flag_Trace = 11;
  (void)Fct_Cuda_Dispatch(CUDA_UPDATE_LOAD);
  Flag_Trace = 0;
  EXPECT_TRUE(sink.contains(11, "Cuda_Update_Load: the group changed while the question was open"));
  EXPECT_EQ(org_data, nullptr);
  EXPECT_EQ(w.car_res[0], 0);
  // Nothing was stored on the parent, which may have gone with the group.
  w.group = group;
  Cuda_Load_Ask = Answer_Fresh_While_Others_Dispatch;
  (void)Fct_Cuda_Dispatch(CUDA_UPDATE_LOAD);
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(w.car_res[0], 4);
}

INSTANTIATE_TEST_SUITE_P(Handlers, Load_Question_Outlived,
                         ::testing::Values(Answer_After_The_Group_Went, Answer_After_The_Group_Was_Replaced));

// The 3D database of the label surfaces and the label colours, for the GPU
// surface's geometry.
class Cuda_Geom : public Load {
 protected:
  Cuda_Geom() {
    w.vars.Add("$TAG_CUR", &tag_cur);
    w.vars.Add("$TAG_DIFFUSE", &diffuse_pt);
    w.vars.Add("$CUDA_GEOM", &cuda_geom);
  }
  ~Cuda_Geom() override {
    Database_3D_Free();
    Model_3D_Store().Tags_Free();
  }
  Kest_Image* Named_Group() {
    Kest_Image* r = Frames(4, 3, 2);
    r->name = strdup("CT_001");
    w.group = group;
    return r;
  }

  // The 3D database's storage, the model's store.
  geomtest::Store_3D_World scene{w.vars};
  // The surfaces made from labels, in the model's store.
  std::uint32_t& tag_nb = Model_3D_Store().tag_nb;
  Vorlan_3D_File**& tag_pt = Model_3D_Store().tag_pt;
  std::uint16_t tag_cur = 4;
  std::uint32_t diffuse[256] = {};
  std::uint32_t* diffuse_pt = diffuse;
  Vorlan_3D_Geom* cuda_geom = nullptr;
};

TEST_F(Cuda_Geom, LoadMakesTheGpuSurfaceGeometryOnce) {
  Kest_Image* r = Named_Group();
  diffuse[4] = 0x5FA5D4;
  testkit::Capture_Sink sink;
  Flag_Trace = 11;
  (void)Fct_Cuda_Dispatch(CUDA_UPDATE_LOAD);
  Flag_Trace = 0;
  EXPECT_TRUE(sink.contains(11, "in Load_Cuda_Geom()"));
  ASSERT_EQ(tag_nb, 1u);
  Vorlan_3D_File* file = tag_pt[0];
  ASSERT_NE(file, nullptr);
  EXPECT_STREQ(file->Path, "Module Cuda\\CT_001");
  EXPECT_EQ(file->Object_Nb, 1);
  EXPECT_EQ(file->Meshes, nullptr);
  EXPECT_EQ(file->TAG, 1);
  EXPECT_EQ(file->Link_2D, group);
  EXPECT_EQ(file->Source_Record, r);
  // The tree was rebuilt with the file's one geometry, which became the GPU
  // surface in the current label's colour.
  ASSERT_NE(cuda_geom, nullptr);
  EXPECT_EQ(cuda_geom->File, file);
  EXPECT_EQ(cuda_geom->Mesh, nullptr);
  EXPECT_EQ(cuda_geom->TAG_Get(), 5);
  EXPECT_EQ(cuda_geom->Colour, 0x5FA5D4u);
  // The GPU surface drawer draws it.
  EXPECT_EQ(cuda_geom->Draw_Geom[0], &Class_Geom_Draw_Cuda);
  EXPECT_FALSE(sink.contains(11, "Class_Geom_Draw_Cuda: not available in this build"));

  // A later call keeps the file and ties it again.
  tag_cur = 0;
  EXPECT_EQ(Load_Cuda_Geom(group), 1);
  EXPECT_EQ(tag_nb, 1u);
  EXPECT_EQ(tag_pt[0], file);
  EXPECT_EQ(cuda_geom->TAG_Get(), 1);
}

// The geometry's colour is its label's in the label tables: the label
// pictures of the frames, drawn with the table's colour before it, are
// made again (windows 2 to 4 drew the volume's labels in the table's old
// colour when they drew before the geometry was made).
TEST_F(Cuda_Geom, TheGeometrysColourReachesEveryFramesLabelPicture) {
  Named_Group();
  diffuse[4] = 0x5FA5D4;
  Model_Stage_Install();  // broadcasts reach the tree's objects
  struct Unstage {
    ~Unstage() {
      Broadcast_Stage_Set(Broadcast_Stage{});
      Broadcast_Reset();
    }
  } unstage;
  Vorlan_Window* const none = Window_Code(WINDOW_CODE_NONE);
  root->Update_A_Set_Off(FLAG_MODE_SELF | FLAG_MODE_SUBTREE, none, UPDATE_ALL);
  ASSERT_EQ(group->Child_At(0)->Update_A_Get_Bit(FLAG_MODE_SELF, none, UPDATE_DISPLAY_TAG), 0u);
  ASSERT_EQ(Load_Cuda_Geom(group), 1);
  for (int i = 0; i < group->Child_Get_Nb(); ++i)
    EXPECT_NE(group->Child_At(i)->Update_A_Get_Bit(FLAG_MODE_SELF, none, UPDATE_DISPLAY_TAG), 0u) << "frame " << i;
}

TEST_F(Cuda_Geom, LoadOnAWorkerLeavesTheGeometryToTheGuiThread) {
  ASSERT_EQ(Win_Init("headless"), 1);
  Named_Group();
  std::thread worker([] { (void)Fct_Cuda_Dispatch(CUDA_UPDATE_LOAD); });
  worker.join();
  EXPECT_EQ(w.car_res[0], 4);  // loaded
  EXPECT_EQ(tag_nb, 0u);        // but the 3D tree was not touched
  // The next GUI-thread run with the load bit ties it, the group unchanged.
  (void)Fct_Cuda_Dispatch(CUDA_UPDATE_LOAD);
  EXPECT_EQ(tag_nb, 1u);
  EXPECT_NE(cuda_geom, nullptr);
  Win_Shutdown();
}

// The geometry a worker's load left to the GUI thread follows the group
// when the tree is rebuilt before the GUI thread makes it (a saved set's
// script that sets the tree's levels runs inside the load): the group made
// again of the same frames takes the volume over, and the surface with it.
TEST_F(Cuda_Geom, AGroupMadeAgainBeforeTheGuiThreadMadeTheGeometryGetsIt) {
  ASSERT_EQ(Win_Init("headless"), 1);
  Named_Group();
  std::thread worker([] { (void)Fct_Cuda_Dispatch(CUDA_UPDATE_LOAD); });
  worker.join();
  ASSERT_EQ(tag_nb, 0u);
  Vorlan_2D* gone = root->Child_Remove(group);
  ASSERT_EQ(gone, group);
  group = new Vorlan_2D();
  ASSERT_EQ(root->Child_Add(group), 1);
  for (int k = 0; k < 2; ++k) ASSERT_EQ(Class_Frame_Insert(group, file, 0, 0, k), 1);
  w.group = group;
  testkit::Capture_Sink sink;
  Traced_Load();
  ASSERT_TRUE(sink.contains(11, "the volume stays"));
  EXPECT_EQ(tag_nb, 1u) << "the GPU surface's file was never made";
  EXPECT_NE(cuda_geom, nullptr) << "the GPU surface is not drawn";
  if (tag_nb == 1u) {
    EXPECT_EQ(tag_pt[0]->Link_2D, group);
  }
  delete gone;
  Win_Shutdown();
}

TEST_F(Load, GeometryNeedsTheThreeDDatabase) {
  Frames(2, 2, 1);
  testkit::Capture_Sink sink;
  EXPECT_EQ(Load_Cuda_Geom(group), 0);
}

// The frame's values as the load stage stores them, read pixel by pixel.
std::vector<std::int16_t> Read_Per_Pixel(Vorlan_2D_Frame* f, std::uint32_t w, std::uint32_t h) {
  std::vector<std::int16_t> out(std::size_t{w} * h, 0);
  for (std::uint32_t y = 0; y < h && y < f->Res_Y; ++y)
    for (std::uint32_t x = 0; x < w && x < f->Res_X; ++x) {
      Vector_4 p(float(x), float(y), float(f->Slice), float(f->Pos_T));
      const float v = Class_Frame_GLI_Get(f, f->Image, &p);
      out[y * w + x] = std::int16_t(std::isfinite(v) ? std::fmax(-32768.0f, std::fmin(32767.0f, std::trunc(v))) : 0);
    }
  return out;
}

float Own_Read(Vorlan_2D*, Kest_Image*, Vector_4* p) { return 1000.5f + p->x * 10.0f - p->y * 70000.0f; }

// Values at the ends of the 16-bit range, fractions either side of 0, and
// what is not a finite number, one a pixel of a 4 x 3 frame.
float Edge_Read(Vorlan_2D*, Kest_Image*, Vector_4* p) {
  static const float values[12] = {32766.9f, 32767.0f, 32767.5f, 40000.0f, -32767.5f, -32768.0f,
                                   -32768.5f, -0.7f, 0.7f, std::nanf(""), INFINITY, -INFINITY};
  const int i = int(p->x) + 4 * int(p->y);
  return i >= 0 && i < 12 ? values[i] : 0.0f;
}

// Whichever way a frame's values are taken (its grey cache, whole record
// rows, or the read pixel by pixel where a level moves the point or reads
// its own way), they are the per-pixel read's, cut or padded with zeros to
// the first frame's size.
TEST_F(Load, AFramesVoxelsAreThoseOfItsReadPixelByPixel) {
  struct Case {
    const char* why;
    std::uint32_t w, h;
    void (*change)(Vorlan_2D* group, Vorlan_2D_Frame* f);
  };
  const Case cases[] = {
      {"whole rows", 4, 3, [](Vorlan_2D*, Vorlan_2D_Frame*) {}},
      {"a narrower first frame cuts, a taller one pads", 3, 5, [](Vorlan_2D*, Vorlan_2D_Frame*) {}},
      {"a wider first frame pads", 6, 3, [](Vorlan_2D*, Vorlan_2D_Frame*) {}},
      {"the grey cache", 4, 3, [](Vorlan_2D*, Vorlan_2D_Frame* f) { ASSERT_NE(f->Work_GLI_Load(), nullptr); }},
      {"a level that shifts the point",
       4, 3,
       [](Vorlan_2D* group, Vorlan_2D_Frame*) {
         Matrix_4x4 m;
         (void)m.translate(1.0, 0.0, 0.0, 1);
         ASSERT_EQ(group->Matrix_Org_Set(&m), 1);
       }},
      {"a level with a read of its own, out of the 16-bit range", 4, 3,
       [](Vorlan_2D* group, Vorlan_2D_Frame*) { group->GLI_Get_Fct = Own_Read; }},
      {"a level with a read of its own, at the range's ends and past numbers", 4, 3,
       [](Vorlan_2D* group, Vorlan_2D_Frame*) { group->GLI_Get_Fct = Edge_Read; }},
  };
  Frames(4, 3, 2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Replace_Group_In_Place(2);
    auto* f = static_cast<Vorlan_2D_Frame*>(group->Child_At(1));
    ASSERT_NE(f, nullptr);
    c.change(group, f);
    // The block is not cleared first: the pixels the frame lacks are
    // written as 0 all the same.
    std::vector<std::int16_t> got(std::size_t{c.w} * c.h, std::int16_t(0x5A5A));
    std::vector<float> scratch;
    Load_Frame_Voxels(f, c.w, c.h, got.data(), &scratch);
    EXPECT_EQ(got, Read_Per_Pixel(f, c.w, c.h));
  }
}

TEST(SavedSet, OneNamingRuleForScriptAndVolumes) {
  Kest_Image* r = coretest::Make_Record(2, 2);
  r->input = strdup("/data/CT/series");
  r->g1.series_num = 7;
  r->g1.acquisition_num = 2;
  Saved_Set_Names one, two;
  ASSERT_TRUE(Saved_Set_Names_Of(r, 1, &one));
  EXPECT_EQ(one.script, "/data/CT/series.scp");
  EXPECT_EQ(one.gli, "/data/CT/series.gli");
  EXPECT_EQ(one.tag, "/data/CT/series.tag");
  ASSERT_TRUE(Saved_Set_Names_Of(r, 2, &two));
  EXPECT_EQ(two.base, "/data/CT/series.007.002");
  // The script follows the volumes, as the writer names it.
  EXPECT_EQ(two.script, "/data/CT/series.007.002.scp");
  EXPECT_EQ(two.gli, "/data/CT/series.007.002.gli");
  EXPECT_EQ(two.tag, "/data/CT/series.007.002.tag");
  Kest_Image_Header_Free(nullptr, r);
  Saved_Set_Names none;
  EXPECT_FALSE(Saved_Set_Names_Of(nullptr, 1, &none));
}

}  // namespace
