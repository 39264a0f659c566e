// The Cleanup page of the headset menu and its rules: the selection list
// (a surface toggled twice is as before; the last one removed frees the
// list; a failed allocation keeps it), when the delete buttons act, the
// controller ray carried into the grid of surface numbers, the delete's
// undo entry, and the page on a headless GL window over a small volume on
// the CPU device: surfaces picked in the room, a delete on the page's
// worker while the page's list changes, clicks consumed while it runs.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "core/gpu_volume/cuda_vars.h"
#include "core/gpu_volume/undo_voxel.h"
#include "core/model/pipeline_words.h"
#include "core/model/undo_ring.h"
#include "core/view/vorlan_window.h"
#include "gpu/access/access_hold.h"
#include "gpu/dispatch/dispatch_stand_in.h"
#include "tests/core/gpu_volume/gpu_world.h"
#include "tests/core/opengl/ogl_fixture.h"
#include "vr/modes/common/vr_page_worker.h"
#include "vr/modes/common/vr_menu.h"
#include "vr/modes/common/vr_ray.h"
#include "vr/modes/common/vr_scene.h"
#include "vr/modes/sculpt/sculpt_clean_rules.h"
#include "vr/modes/sculpt/sculpt_pages.h"
#include "vr/modes/sculpt/sculpt_state.h"

namespace {

std::vector<std::uint32_t> Clean_Listed(const sculpt_clean::Selection& s) {
  return s.list == nullptr ? std::vector<std::uint32_t>{} : std::vector<std::uint32_t>(s.list, s.list + s.nb);
}

// A resize that fails from the n-th call on (counting from 1).
std::atomic<int> clean_resize_calls{0};
int clean_resize_fail_from = 1000;
void* Clean_Resize_Failing(void* block, std::size_t bytes) {
  if (++clean_resize_calls >= clean_resize_fail_from) return nullptr;
  return std::realloc(block, bytes);
}

TEST(Vr_Clean_Rules, ToggleKeepsTheListConsistent) {
  sculpt_clean::Selection s;
  for (std::uint32_t id : {4u, 9u, 2u}) ASSERT_EQ(sculpt_clean::Toggle(&s, id), 1);
  EXPECT_EQ(Clean_Listed(s), (std::vector<std::uint32_t>{4, 9, 2}));
  // Twice the same surface: as before.
  ASSERT_EQ(sculpt_clean::Toggle(&s, 7), 1);
  ASSERT_EQ(sculpt_clean::Toggle(&s, 7), 1);
  EXPECT_EQ(Clean_Listed(s), (std::vector<std::uint32_t>{4, 9, 2}));
  // A removal moves the later entries down.
  ASSERT_EQ(sculpt_clean::Toggle(&s, 4), 1);
  EXPECT_EQ(Clean_Listed(s), (std::vector<std::uint32_t>{9, 2}));

  // A growth that fails: reported, 0, the list as it was.
  clean_resize_calls = 0;
  clean_resize_fail_from = 1;
  EXPECT_EQ(sculpt_clean::Toggle(&s, 5, Clean_Resize_Failing), 0);
  EXPECT_EQ(Clean_Listed(s), (std::vector<std::uint32_t>{9, 2}));
  // A shrink that fails keeps the larger block with the entry gone.
  EXPECT_EQ(sculpt_clean::Toggle(&s, 9, Clean_Resize_Failing), 1);
  EXPECT_EQ(Clean_Listed(s), (std::vector<std::uint32_t>{2}));

  // The last one removed: the list is freed.
  ASSERT_EQ(sculpt_clean::Toggle(&s, 2), 1);
  EXPECT_EQ(s.list, nullptr);
  EXPECT_EQ(s.nb, 0u);
  sculpt_clean::Clear(&s);
}

TEST(Vr_Clean_Rules, WhenTheDeleteButtonsAct) {
  struct Case {
    std::uint32_t selected, surfaces;
    bool enabled, selected_acts;
  };
  const Case cases[] = {
      {0, 5, false, true},   // none selected: "Delete Selected" is the pipeline's to refuse
      {2, 5, true, true},
      {5, 5, false, false},  // all selected: neither acts
      {0, 0, false, false},  // nothing found
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sculpt_clean::Delete_Enabled(c.selected, c.surfaces), c.enabled) << c.selected << "/" << c.surfaces;
    EXPECT_EQ(sculpt_clean::Delete_Unselected_Acts(c.selected, c.surfaces), c.enabled) << c.selected;
    EXPECT_EQ(sculpt_clean::Delete_Selected_Acts(c.selected, c.surfaces), c.selected_acts) << c.selected;
  }
}

TEST(Vr_Clean_Rules, RayInTheGridOfNumbers) {
  Matrix_4x4 scene;
  scene.init();
  (void)scene.translate(10.0, 0.0, 0.0, COMBINE_REPLACE);
  const float org[3] = {-1.0f, -1.0f, -1.0f}, inc[3] = {0.5f, 0.5f, 2.0f};
  Point_3D o, d;
  // Room x 10 is volume x 0: half a voxel from the origin's corner, at
  // 1.5 voxels of the grid, whose voxel i spans the nodes i to i + 1.
  ASSERT_TRUE(sculpt_clean::Ray_In_Grid(scene, org, inc, Vector_4(10.0f, 0.0f, -5.0f), Vector_4(10.0f, 0.0f, 5.0f),
                                        &o, &d));
  EXPECT_FLOAT_EQ(o.x, 1.5f);
  EXPECT_FLOAT_EQ(o.y, 1.5f);
  EXPECT_FLOAT_EQ(o.z, -2.5f);
  EXPECT_FLOAT_EQ(d.x, 0.0f);
  EXPECT_FLOAT_EQ(d.z, 5.0f);
  const float flat[3] = {0.5f, 0.0f, 2.0f};
  EXPECT_FALSE(sculpt_clean::Ray_In_Grid(scene, org, flat, Vector_4(0.0f, 0.0f, 0.0f), Vector_4(1.0f, 0.0f, 0.0f), &o,
                                         &d));
}

// What the pipeline is asked on any thread, and what a delete does.
struct Clean_Pipeline {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::uint32_t> words;
  std::vector<std::uint32_t> deleted_from;  // the list the delete read
  bool hold_delete = false;                 // the delete waits for release
  bool delete_waiting = false;
  bool undo_running = false;                // a snapshot ran during the delete
  std::function<void()> on_delete;
};
Clean_Pipeline* clean_pipeline = nullptr;

int Clean_Dispatch(Dispatch_Word word) {
  Clean_Pipeline& p = *clean_pipeline;
  {
    std::lock_guard<std::mutex> lock(p.mutex);
    p.words.push_back(word.bits);
  }
  if (word.bits != CUDA_UPDATE_CLEANUP_DEL.bits) return 1;
  std::unique_lock<std::mutex> lock(p.mutex);
  p.undo_running = Undo_Voxel_Running_TAG() != 0;
  p.delete_waiting = true;
  p.changed.notify_all();
  p.changed.wait(lock, [&p] { return !p.hold_delete; });
  p.delete_waiting = false;
  {
    // As the deletion stage reads the selection.
    const Access_Cuda_Hold hold("Clean_Dispatch");
    std::uint32_t** list = cuda_vars::cleanup_sel_list.Get();
    std::uint32_t* nb = cuda_vars::cleanup_sel_nb.Get();
    p.deleted_from.assign(*list, *list + *nb);
  }
  if (p.on_delete) p.on_delete();
  return 1;
}

// The page's variables, a 4³ GPU volume whose work grid of surface numbers
// lies 1 × 1 × 1 in the room from (0, 0, -3), the scene matrix the identity,
// the menu open on this page alone beside the left hand at the origin, the
// right hand pointing down -z.
class Vr_Clean_Page : public ::testing::Test {
 protected:
  void SetUp() override {
    ogltest::Fresh_Gl_Run();
    vr_scene::Hand_Shown[0] = vr_scene::Hand_Shown[1] = true;  // both controllers tracked
    gl_vars_.Register(w_.vars);
    clean_pipeline = &pipeline_;
    for (const auto& [name, slot] : std::initializer_list<std::pair<const char*, void*>>{
             {"$CUDA_SELECT_COLOR", &select_colour_},
             {"$CUDA_CLEANUP_SEL_NB", &sel_nb_},
             {"$CUDA_CLEANUP_SEL_LIST", &sel_list_},
             {"$CUDA_CLEANUP_SRF_NB", &srf_nb_},
             {"$CUDA_CLEANUP_SEL_MODE", &sel_mode_},
             {"$CUDA_CLEANUP_SRF_WORK", &srf_},
             {"$WINDOW_PT", windows_},
             {"$WINDOW_NB", &window_nb_},
             {"$VR_MENU_FLAG", &menu_flag_},
             {"$VR_HANDEDNESS", &handedness_},
             {"$VR_BOX", &box_},
             {"$VR_EDIT", &edit_}})
      w_.vars.Add(name, slot);
    windows_[0] = &window_;
    w_.Use_Group();
    w_.Car_Volume(4, 4, 4, {}, std::vector<std::uint8_t>(64, 1));
    w_.Wrk_Volume(4, 4, 4, {}, {});
    for (int k = 0; k < 3; ++k) w_.wrk_org[k] = 0.0f, w_.wrk_inc[k] = 0.25f;
    w_.wrk_org[2] = -3.0f;
    handle_ = ogltest::Current_Window(layer_, 64, 64);
    ASSERT_NE(handle_, nullptr);
    window_.Draw_Handle = handle_;
    sculpt::Pending_Dispatch = 0;
    sculpt::S.scene_matrix.init();
    previous_ = Cuda_Dispatch_Stand_In(&Clean_Dispatch);
    VR_Menu_Use(&table_);
    VR_Ray_Use(nullptr);
    VR_Ray_Reset();
    vr_scene::Hand_Matrix_Left.init();
  }
  void TearDown() override {
    VR_Page_Workers_Join();
    (void)Cuda_Dispatch_Stand_In(previous_);
    clean_pipeline = nullptr;
    std::free(sel_list_);
    if (srf_ != nullptr) (void)cudaFree(srf_);
    if (handle_ != nullptr) (void)OpenGL_Context_Off(handle_, 1);
  }
  // Surface numbers: 3 at work voxel (1, 1, 2), 7 at (1, 1, 1), 5 at (2, 2, 1).
  void Clean_Numbers() {
    std::vector<std::uint32_t> ids(64, 0);
    ids[(2 * 4 + 1) * 4 + 1] = 3;
    ids[(1 * 4 + 1) * 4 + 1] = 7;
    ids[(1 * 4 + 2) * 4 + 2] = 5;
    gputest::Gpu_World::Device_Array(&srf_, ids);
    srf_nb_ = 3;
  }
  // One frame with the right hand at (x, y): the ray, then the menu drawn.
  void Clean_Frame(float x, float y, int click) {
    (void)vr_scene::Hand_Matrix_Right.translate(x, y, 0.0, COMBINE_REPLACE);
    (void)VR_Ray_Pick(&window_, menu_flag_, click, click != 0 ? 1.0f : 0.0f, 0.0f);
    (void)VR_Menu_Draw();
  }
  // A press on the page at the middle of a widget's box.
  static int Clean_Press(int x, int y, int w, int h) {
    return VR_Page_Clean().hit(float(x) + float(w) / 2.0f, float(y) + float(h) / 2.0f,
                               VR_Page_Flag_Click | VR_Page_Flag_On_Frame, 1.0f, 0.0f);
  }
  std::vector<std::uint32_t> Published() const {
    return sel_list_ == nullptr ? std::vector<std::uint32_t>{} : std::vector<std::uint32_t>(sel_list_, sel_list_ + sel_nb_);
  }
  int Clean_Count(std::uint32_t word) {
    std::lock_guard<std::mutex> lock(pipeline_.mutex);
    int n = 0;
    for (std::uint32_t x : pipeline_.words) n += x == word ? 1 : 0;
    return n;
  }
  void Clean_Wait_For_Delete() {
    std::unique_lock<std::mutex> lock(pipeline_.mutex);
    pipeline_.changed.wait(lock, [this] { return pipeline_.delete_waiting; });
  }
  void Clean_Release_Delete() {
    std::lock_guard<std::mutex> lock(pipeline_.mutex);
    pipeline_.hold_delete = false;
    pipeline_.changed.notify_all();
  }

  gputest::Gpu_World w_;
  ogltest::Variables gl_vars_;
  ogltest::Layer layer_{"headless"};
  Win_Handle handle_ = nullptr;
  Vorlan_Window window_;
  Vorlan_Window* windows_[10] = {};
  std::int32_t window_nb_ = 1;
  std::uint32_t select_colour_ = 0x00FF00u, sel_nb_ = 0, srf_nb_ = 0;
  std::uint32_t* sel_list_ = nullptr;
  std::uint32_t* srf_ = nullptr;
  std::uint8_t sel_mode_ = 9;
  std::uint16_t menu_flag_ = 0x11;  // one page, open
  std::uint8_t handedness_ = 0, box_ = 0, edit_ = 0;
  const VR_Page_Source sources_[1] = {{"Clean", VR_Page_Clean}};
  const VR_Page_Table table_ = VR_Page_Table_Make(sources_, 1);
  Clean_Pipeline pipeline_;
  Cuda_Dispatch_Fct previous_ = nullptr;
};

// The ray through work column (1, 1) meets 3 first (from above, down -z);
// column (2, 2) meets 5; column (0, 0) nothing.
constexpr float Clean_Column_1 = 0.125f + 1.5f * 0.25f;
constexpr float Clean_Column_2 = 0.125f + 2.5f * 0.25f;

TEST_F(Vr_Clean_Page, SurfacesPickedInTheRoomToggleTheList) {
  const VR_Page& page = VR_Page_Clean();
  ASSERT_STREQ(page.name(), "Clean");
  EXPECT_EQ(page.height(), 263);
  EXPECT_FLOAT_EQ(page.ray_distance(0, 0.0f, 0.0f), 2.0f);
  ASSERT_EQ(VR_Menu_Layout(&window_), 1);
  Clean_Numbers();
  sel_list_ = static_cast<std::uint32_t*>(std::malloc(4));  // left by the desktop mode
  sel_list_[0] = 1;
  sel_nb_ = 1;
  Clean_Frame(5.0f, 5.0f, 0);  // entering: the list emptied, the surfaces released
  EXPECT_EQ(sel_list_, nullptr);
  EXPECT_EQ(sel_nb_, 0u);
  EXPECT_NE(w_.flag & CUDA_FLAG_SELECT_COLOR.bits, 0u);
  EXPECT_EQ(Clean_Count(0x8012000u), 1);

  // A click in the room: surface 3 selected, its colour asked for.
  Clean_Frame(Clean_Column_1, Clean_Column_1, 1);
  Clean_Frame(Clean_Column_1, Clean_Column_1, 0);
  EXPECT_EQ(Published(), (std::vector<std::uint32_t>{3}));
  EXPECT_EQ(sculpt::Pending_Dispatch, 0x2004000u);
  Clean_Frame(Clean_Column_2, Clean_Column_2, 1);
  Clean_Frame(Clean_Column_2, Clean_Column_2, 0);
  EXPECT_EQ(Published(), (std::vector<std::uint32_t>{3, 5}));
  // A click that meets no surface changes nothing and asks for nothing.
  sculpt::Pending_Dispatch = 0;
  Clean_Frame(0.05f, 0.05f, 1);
  Clean_Frame(0.05f, 0.05f, 0);
  EXPECT_EQ(Published(), (std::vector<std::uint32_t>{3, 5}));
  EXPECT_EQ(sculpt::Pending_Dispatch, 0u);
  // 3 again: unselected; then 5: the list freed.
  for (float at : {Clean_Column_1, Clean_Column_2}) {
    Clean_Frame(at, at, 1);
    Clean_Frame(at, at, 0);
  }
  EXPECT_EQ(sel_list_, nullptr);
  EXPECT_EQ(sel_nb_, 0u);

  // Leaving: the surfaces released, the selection colours off.
  ASSERT_EQ(page.leave(1), 1);
  EXPECT_EQ(w_.flag & CUDA_FLAG_SELECT_COLOR.bits, 0u);
  EXPECT_EQ(Clean_Count(0x8002000u), 1);
  EXPECT_EQ(Clean_Count(CUDA_UPDATE_COLOR.bits), 1);
}

TEST_F(Vr_Clean_Page, NoneSelectedAndInitiate) {
  const VR_Page& page = VR_Page_Clean();
  ASSERT_EQ(page.layout(&window_, 580), 1);
  ASSERT_EQ(page.enter(1), 1);
  srf_nb_ = 2;
  ASSERT_EQ(page.draw(), 1);
  // The delete buttons are 270 wide at x 27 and 302, y 108; "Initiate
  // Cleanup" 546 wide at 27, 226. None selected: "Delete Un-selected"
  // does not act.
  EXPECT_EQ(Clean_Press(302, 108, 270, 30), 1);
  VR_Page_Workers_Join();
  EXPECT_EQ(Clean_Count(CUDA_UPDATE_CLEANUP_DEL.bits), 0);
  // "Initiate Cleanup": the search asked of the refresh worker.
  EXPECT_EQ(Clean_Press(27, 226, 546, 30), 0);
  EXPECT_EQ(sculpt::Pending_Dispatch, 0x2006000u);
  ASSERT_EQ(page.leave(1), 1);
}

// The page's list holds every surface: drawn disabled, and neither press
// starts a delete.
TEST_F(Vr_Clean_Page, AllSelectedNeitherDeleteActs) {
  ASSERT_EQ(VR_Menu_Layout(&window_), 1);
  Clean_Numbers();
  srf_nb_ = 2;
  Clean_Frame(5.0f, 5.0f, 0);
  for (float at : {Clean_Column_1, Clean_Column_2}) {
    Clean_Frame(at, at, 1);
    Clean_Frame(at, at, 0);
  }
  ASSERT_EQ(sel_nb_, 2u);
  const VR_Page& page = VR_Page_Clean();
  ASSERT_EQ(page.draw(), 1);
  EXPECT_EQ(Clean_Press(27, 108, 270, 30), 1);
  EXPECT_EQ(Clean_Press(302, 108, 270, 30), 1);
  VR_Page_Workers_Join();
  EXPECT_EQ(Clean_Count(CUDA_UPDATE_CLEANUP_DEL.bits), 0);
  // One more surface found: both act; "Delete Selected" deletes 3 and 5.
  srf_nb_ = 3;
  EXPECT_EQ(Clean_Press(27, 108, 270, 30), 0);
  VR_Page_Workers_Join();
  EXPECT_EQ(Clean_Count(CUDA_UPDATE_CLEANUP_DEL.bits), 1);
  EXPECT_EQ(sel_mode_, 1);
  EXPECT_EQ(pipeline_.deleted_from, (std::vector<std::uint32_t>{3, 5}));
  EXPECT_EQ(Clean_Count(0x8002000u), 1) << "the surface numbers freed after the delete";
  EXPECT_EQ(sculpt::Pending_Dispatch & 0x2010140u, 0x2010140u) << "the surface rebuilt by the refresh worker";
}

// While a delete runs: clicks in the room are consumed without a pick, a
// second delete is refused, and the page's list may be emptied; the delete
// still reads the list it started with, and the page's list reaches the
// pipeline once the delete has ended, with the search asked for meanwhile.
TEST_F(Vr_Clean_Page, TheListChangesWhileADeleteRuns) {
  ASSERT_EQ(VR_Menu_Layout(&window_), 1);
  Clean_Numbers();
  Clean_Frame(5.0f, 5.0f, 0);
  Clean_Frame(Clean_Column_1, Clean_Column_1, 1);
  Clean_Frame(Clean_Column_1, Clean_Column_1, 0);
  ASSERT_EQ(Published(), (std::vector<std::uint32_t>{3}));
  pipeline_.hold_delete = true;
  ASSERT_EQ(Clean_Press(302, 108, 270, 30), 1);  // "Delete Un-selected": started
  Clean_Wait_For_Delete();
  EXPECT_EQ(sel_mode_, 0);

  sculpt::Pending_Dispatch = 0;
  const VR_Page& page = VR_Page_Clean();
  EXPECT_EQ(page.scene_action(VR_Page_Flag_Click, 1.0f, 0.0f), 1) << "consumed";
  Clean_Frame(Clean_Column_2, Clean_Column_2, 1);
  Clean_Frame(Clean_Column_2, Clean_Column_2, 0);
  EXPECT_EQ(sculpt::Pending_Dispatch, 0u) << "no pick, no colouring";
  EXPECT_EQ(Clean_Press(302, 108, 270, 30), 1) << "a second delete is refused";
  EXPECT_EQ(Clean_Press(27, 226, 546, 30), 0);  // "Initiate Cleanup" empties the page's list
  EXPECT_EQ(sculpt::Pending_Dispatch, 0u) << "the search waits for the delete";
  for (int i = 0; i < 50; ++i) ASSERT_EQ(page.draw(), 1);

  Clean_Release_Delete();
  VR_Page_Workers_Join();
  EXPECT_EQ(pipeline_.deleted_from, (std::vector<std::uint32_t>{3}));
  EXPECT_EQ(Clean_Count(CUDA_UPDATE_CLEANUP_DEL.bits), 1);
  sculpt::Pending_Dispatch = 0;
  ASSERT_EQ(page.draw(), 1);
  EXPECT_EQ(sel_list_, nullptr);
  EXPECT_EQ(sel_nb_, 0u);
  EXPECT_EQ(sculpt::Pending_Dispatch, 0x2006000u);
}

// The pipeline's copy is replaced whole; a copy that cannot be made leaves
// the one it had, consistent with its count.
TEST_F(Vr_Clean_Page, PublishReplacesTheCopyOrKeepsIt) {
  sculpt_clean::Selection s;
  ASSERT_EQ(sculpt_clean::Toggle(&s, 1), 1);
  ASSERT_EQ(sculpt_clean::Toggle(&s, 2), 1);
  ASSERT_EQ(sculpt_clean::Publish(s, "test"), 1);
  EXPECT_EQ(Published(), (std::vector<std::uint32_t>{1, 2}));
  EXPECT_NE(sel_list_, s.list) << "a copy, not the page's list";
  ASSERT_EQ(sculpt_clean::Toggle(&s, 3), 1);
  clean_resize_calls = 0;
  clean_resize_fail_from = 1;
  EXPECT_EQ(sculpt_clean::Publish(s, "test", Clean_Resize_Failing), 0);
  EXPECT_EQ(Published(), (std::vector<std::uint32_t>{1, 2}));
  sculpt_clean::Clear(&s);
  ASSERT_EQ(sculpt_clean::Publish(s, "test"), 1);
  EXPECT_EQ(sel_list_, nullptr);
  EXPECT_EQ(sel_nb_, 0u);
}

// The delete's undo entry: one for a delete that changed voxels, none for
// one that changed nothing, no snapshot with undo off, and a payload the
// ring refuses is the delete's to free.
TEST_F(Vr_Clean_Page, DeleteRecordsOneUndoEntryForAChange) {
  const auto undo_count = [] { return Undo_Undo_Enable(); };
  std::uint8_t* tags = w_.car_tag;
  pipeline_.on_delete = [tags] {
    const std::uint8_t deleted = 0x11;
    (void)cudaMemcpy(tags + 5, &deleted, 1, cudaMemcpyHostToDevice);
  };
  EXPECT_EQ(sculpt_clean::Delete_With_Undo(), 1);
  EXPECT_TRUE(pipeline_.undo_running);
  ASSERT_EQ(undo_count(), 1);
  EXPECT_EQ(std::string(Undo_String_Command(0)).rfind("Cleanup: Delete \x01(", 0), 0u) << Undo_String_Command(0);

  pipeline_.on_delete = nullptr;
  EXPECT_EQ(sculpt_clean::Delete_With_Undo(), 0) << "nothing changed";
  EXPECT_EQ(undo_count(), 1);

  w_.undo_nb = 0;
  (void)Undo_Resize();
  pipeline_.on_delete = [tags] {
    const std::uint8_t deleted = 0x10;
    (void)cudaMemcpy(tags + 6, &deleted, 1, cudaMemcpyHostToDevice);
  };
  EXPECT_EQ(sculpt_clean::Delete_With_Undo(), 0);
  EXPECT_FALSE(pipeline_.undo_running) << "no snapshot with undo off";

  // Undo switched off while the delete runs: the ring refuses the payload.
  w_.undo_nb = 20;
  (void)Undo_Resize();
  pipeline_.on_delete = [this, tags] {
    const std::uint8_t deleted = 0x10;
    (void)cudaMemcpy(tags + 7, &deleted, 1, cudaMemcpyHostToDevice);
    w_.undo_nb = 0;
  };
  EXPECT_EQ(sculpt_clean::Delete_With_Undo(), 0);
  EXPECT_TRUE(pipeline_.undo_running);
  EXPECT_EQ(Undo_Voxel_Running_TAG(), 0);
}

}  // namespace
