// The cleanup mode on a headless panel beside the GPU, pointer and window
// modules, its pipeline words recorded: opening sets the selection-colour
// bit and asks for the surfaces, closing clears it and forgets the pick;
// picks in a 3D window (left adds once, right removes, a miss, a closed
// mode, Control or a 2D window pass the click on); deleting with nothing
// picked warns and changes nothing, with a pick it deletes, rebuilds and
// searches again; the colouring button and the selection colour.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/model/undo_ring.h"
#include "core/view/vorlan_window.h"
#include "gpu/dispatch/update_dispatch.h"
#include "platform/device/device_runtime.h"
#include "platform/window/win_platform.h"
#include "tests/plugins/modes/mode_world.h"
#include "tests/plugins/panel_harness.h"
#include "widgets/popup.h"
#include "widgets/popup_internal.h"

namespace {

constexpr int Width = 350;
using plugin_test::Press_Left;
constexpr int Press_Right = 0x42;
// The work volume has this many voxels along each edge, so in the 100-pixel window one column is
// 100 / 4 = 25 pixels wide.
constexpr int N = 4;

// The pop-ups the driver window's timer closed, by caption.
std::vector<std::string>& Warned() {
  // The list is static because the window procedure has no fixture to reach. It outlives a test,
  // so SetUp empties it for the next one.
  static std::vector<std::string> captions;
  return captions;
}

// A pop-up holds up the click that raised it, so the test cannot close it itself. This timer runs
// in the meantime, notes the pop-up's text and closes it, which lets the click return.
Win_Result Driver_Proc(Win_Handle w, unsigned m, Win_WParam wp, Win_LParam lp) {
  if (m == WM_TIMER) {
    if (Win_Handle dlg = PopUp_Window()) {
      // The text is taken before the close is posted, while the dialog is still there to be read.
      // An entry reads "title / caption", as in "WARNING! / No surface selected".
      if (const popup_internal::Dialog* d = popup_internal::Shown_Dialog())
        Warned().push_back(d->title + " / " + d->caption);
      (void)Win_Post_Message(dlg, WM_CLOSE, 0, 0);
    }
    return 0;
  }
  return Win_Default_Proc(w, m, wp, lp);
}

class Cleanup_Mode : public modetest::Mode_World {
 protected:
  void SetUp() override {
    Mode_World::SetUp();
    plugin_test::Headless_Main({"PANEL TEST MAIN", "MODE"});
    // An ASSERT that fails inside a helper leaves only that helper, so the failure has to be
    // looked for here before going on.
    if (HasFatalFailure()) return;
    Win_Class cls;
    cls.name = "POPUP DRIVER";
    cls.proc = Driver_Proc;
    ASSERT_EQ(Win_Register_Class(cls), 1);
    driver_ = Win_Create_Window("POPUP DRIVER", "driver", WS_OVERLAPPEDWINDOW, 0, 0, 0, 10, 10, nullptr, 0, nullptr);
    ASSERT_NE(driver_, nullptr);
    ASSERT_NE(Win_Set_Timer(driver_, 1, 10), 0u);
    Warned().clear();
    // These must be added before Start_Modes, which starts the host with whatever has been added
    // by then. It also installs the recorder, so the words that opening the panel sends below are
    // caught.
    for (const char* m : {"system_ui", "system_pointer", "system_viewport"}) Add(Category_System, m);
    Start_Modes({"mode_tidy"});
    if (HasFatalFailure()) return;
    tidy_ = Mode("Cleanup");
    ASSERT_NE(tidy_, nullptr);
    Group(1.0f, 0.0f, 0.0f, 255.0f);
    flag_ = Var<std::uint32_t>("$CUDA_FLAG");
    sel_nb_ = Var<std::uint32_t>("$CUDA_CLEANUP_SEL_NB");
    sel_list_ = Var<std::uint32_t*>("$CUDA_CLEANUP_SEL_LIST");
    srf_nb_ = Var<std::uint32_t>("$CUDA_CLEANUP_SRF_NB");
    ASSERT_NE(flag_, nullptr);
    ASSERT_NE(sel_nb_, nullptr);
    ASSERT_NE(sel_list_, nullptr);
    ASSERT_NE(srf_nb_, nullptr);
    *flag_ = 0x1;
    // The flag word holds 0x1 before the mode opens, so a test can tell that opening adds its bit
    // and closing removes that bit alone.
    panel_ = plugin_test::Open_Panel(tidy_, "MODE", Width, 300, &height_);
    ASSERT_NE(panel_, nullptr);
    s_ = int(*Var<std::uint16_t>("$INTERFACE_SPACE_DIM"));
    b_big_ = int(*Var<std::uint16_t>("$INTERFACE_BUTTON_DIM_BIG"));
    v_mid_ = int(*Var<std::uint16_t>("$INTERFACE_VAL_DIM_MID"));
  }
  // The mode is closed first, while its module and the variables bound to it still exist. The
  // surface array is freed here because the base class frees only the three arrays it names, and
  // the window table must not keep a pointer to this fixture's own window.
  void TearDown() override {
    if (tidy_ != nullptr) (void)tidy_->Ctrl_Close();
    if (srf_work_ != nullptr && *srf_work_ != nullptr) (void)cudaFree(*srf_work_);
    if (srf_work_ != nullptr) *srf_work_ = nullptr;
    if (Vorlan_Window** list = Var<Vorlan_Window*>("$WINDOW_PT")) list[0] = nullptr;
    Mode_World::TearDown();
    plugin_test::Headless_End();
  }

  int Click(int x, int y, int flags = Press_Left) { return plugin_test::Panel_Click(tidy_, panel_, height_, x, y, flags); }
  // Click heights follow the panel's layout: a one-pixel edge, a space, the big button, a space,
  // then the switch row. With a space of 4, a big button of 24 and a middle value height of 20,
  // this gives 1 + 4 + 12 = 17 and Switch_Y gives 1 + 8 + 24 + 10 = 43.
  int Delete_Y() const { return 1 + s_ + b_big_ / 2; }
  int Switch_Y() const { return 1 + 2 * s_ + b_big_ + v_mid_ / 2; }
  // Replaces the mode's list and its count together. The old list is released with free, so the
  // new one has to come from malloc.
  void Pick_List(std::vector<std::uint32_t> ids) {
    std::free(*sel_list_);
    *sel_list_ = static_cast<std::uint32_t*>(std::malloc(ids.size() * 4));
    for (std::size_t i = 0; i < ids.size(); ++i) (*sel_list_)[i] = ids[i];
    *sel_nb_ = std::uint32_t(ids.size());
  }
  // A null list reads as empty whatever the count says.
  std::vector<std::uint32_t> Picked() const {
    return *sel_list_ == nullptr ? std::vector<std::uint32_t>{}
                                 : std::vector<std::uint32_t>(*sel_list_, *sel_list_ + *sel_nb_);
  }

  // A 4^3 work volume over [-1, 1]^3 seen along +z by window 0 (identity
  // matrices, 100 × 100 pixels), surface `id` at the top of column x.
  void Surfaces_In_View(std::initializer_list<std::uint32_t> ids_by_column) {
    // Call this once per test: the device array goes straight into the module's variable, and
    // TearDown frees only the one found there.
    std::uint16_t* res = *Var<std::uint16_t*>("$CUDA_WRK_RES");
    float* org = *Var<float*>("$CUDA_WRK_ORG");
    float* inc = *Var<float*>("$CUDA_WRK_INC");
    // Four voxels of 0.5 starting at -1 end at 1, which fills the range on each axis.
    for (int k = 0; k < 3; ++k) res[k] = N, org[k] = -1.0f, inc[k] = 0.5f;
    std::vector<std::uint32_t> ids(N * N * N, 0);
    int x = 0;
    // The ids go to row y = 1 of slice z = 2, from index (2 * 4 + 1) * 4 = 36 on. {5, 0, 9, 5}
    // fills 36 to 39, and a fifth id would spill into row y = 2.
    for (std::uint32_t id : ids_by_column) ids[(std::size_t(2) * N + 1) * N + x++] = id;
    srf_work_ = Var<std::uint32_t*>("$CUDA_CLEANUP_SRF_WORK");
    ASSERT_EQ(cudaMalloc(reinterpret_cast<void**>(srf_work_), ids.size() * 4), cudaSuccess);
    ASSERT_EQ(cudaMemcpy(*srf_work_, ids.data(), ids.size() * 4, cudaMemcpyHostToDevice), cudaSuccess);
    window_.Class_A_Set(WINDOW_MODE_3D);
    window_.Image_W = 100;
    window_.Image_H = 100;
    Var<Vorlan_Window*>("$WINDOW_PT")[0] = &window_;
    *Var<std::int32_t>("$WINDOW_NB") = 1;
  }
  int Ima_Click(int column, int flags, Vorlan_Window* window) {
    Point_2D* mouse = Var<Point_2D>("$MOUSE_WND");
    // Aims at the centre of the column in row y = 1, where the ids lie: column 0 gives x = 12.5,
    // column 3 gives 87.5, and y is 37.5. The position goes both into the shared mouse variable
    // and, cut to whole pixels, into the call.
    mouse->x = (float(column) + 0.5f) * 100.0f / N;
    mouse->y = 1.5f * 100.0f / N;
    return tidy_->Ima_Click(panel_, window, flags, int(mouse->x), int(mouse->y));
  }

  Module_Functions* tidy_ = nullptr;
  Win_Handle panel_ = nullptr, driver_ = nullptr;
  int height_ = 0, s_ = 0, b_big_ = 0, v_mid_ = 0;
  std::uint32_t* flag_ = nullptr;
  std::uint32_t* sel_nb_ = nullptr;
  std::uint32_t** sel_list_ = nullptr;
  std::uint32_t* srf_nb_ = nullptr;
  std::uint32_t** srf_work_ = nullptr;
  Vorlan_Window window_;
};

TEST_F(Cleanup_Mode, OpenSearchesAndCloseForgets) {
  EXPECT_EQ(height_, v_mid_ + 2 * s_ + int(*Var<std::uint16_t>("$INTERFACE_TITLE_DIM_BIG")) + b_big_ + 2);
  EXPECT_EQ(*flag_, 0x1u | CUDA_FLAG_SELECT_COLOR);
  EXPECT_EQ(Codes(), (std::vector<std::uint32_t>{0x41002000}));
  // Gives the mode a pick to forget, so the empty list after closing is the work of Ctrl_Close.
  Pick_List({4, 2});
  Clear();
  EXPECT_EQ(tidy_->Ctrl_Close(), 1);
  EXPECT_EQ(*flag_, 0x1u);
  EXPECT_EQ(Codes(), (std::vector<std::uint32_t>{0x01010000}));
  EXPECT_EQ(*sel_nb_, 0u);
  EXPECT_EQ(*sel_list_, nullptr);
  EXPECT_EQ(tidy_->Ctrl_Query(), 0);
}

TEST_F(Cleanup_Mode, PicksInA3DWindow) {
  // Columns 0 and 3 show the same surface 5, column 1 shows none and column 2 shows 9.
  Surfaces_In_View({5, 0, 9, 5});
  struct Step {
    int column, flags;
    int result;
    std::vector<std::uint32_t> picked;
    const char* why;
  };
  // The steps build on each other: each starts from the list the one before it left, so their
  // order matters. Dropping 5 from {5, 9} leaves {9}, and a second drop of 5 still returns 1,
  // since the click hit a surface.
  const Step steps[] = {
      {0, Press_Left, 1, {5}, "left picks"},
      {3, Press_Left, 1, {5}, "the same surface again keeps one entry"},
      {2, Press_Left, 1, {5, 9}, "in picking order"},
      {1, Press_Left, 0, {5, 9}, "nothing under the cursor passes the click on"},
      {2, 0, 0, {5, 9}, "a release"},
      {0, Press_Right, 1, {9}, "right drops, the later ids move down"},
      {0, Press_Right, 1, {9}, "dropping what is not picked changes nothing"},
      {2, Press_Right, 1, {}, "the last drop empties the list"},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(Ima_Click(s.column, s.flags, &window_), s.result) << s.why;
    EXPECT_EQ(Picked(), s.picked) << s.why;
  }
  // Dropping the last pick must leave a null pointer, not merely a count of zero.
  EXPECT_EQ(*sel_list_, nullptr);
  // The refused clicks start from an empty list and aim at column 0, which was picked above, so a
  // pick made by mistake would show.
  window_.Class_A_Set(2);
  EXPECT_EQ(Ima_Click(0, Press_Left, &window_), 0) << "a 2D window";
  window_.Class_A_Set(WINDOW_MODE_3D);
  EXPECT_EQ(Ima_Click(0, Press_Left, nullptr), 0) << "no window";
  EXPECT_TRUE(Picked().empty());
  (void)tidy_->Ctrl_Close();
  EXPECT_EQ(Ima_Click(0, Press_Left, &window_), 0) << "closed";
}

TEST_F(Cleanup_Mode, DeleteWithNothingPickedWarns) {
  // Drops the word recorded when the panel opened, so an empty record below means that the delete
  // click sent nothing.
  Clear();
  // The undo state is compared before and after, as a refused delete must not leave an undo step.
  const int before = Undo_Undo_Enable();
  EXPECT_EQ(Click(Width / 2, Delete_Y()), 1);
  EXPECT_EQ(Warned(), (std::vector<std::string>{"WARNING! / No surface selected"}));
  EXPECT_TRUE(Codes().empty());
  EXPECT_EQ(Undo_Undo_Enable(), before);
}

TEST_F(Cleanup_Mode, DeleteKeepsThePickedAndSearchesAgain) {
  Pick_List({3});
  *srf_nb_ = 7;
  Clear();
  EXPECT_EQ(Click(Width / 2, Delete_Y()), 1);
  EXPECT_TRUE(Warned().empty());
  // The order counts as well as the words. The last is the same search that opening the mode
  // sends, and it has to follow the two that change the volume.
  EXPECT_EQ(Codes(), (std::vector<std::uint32_t>{0x01008000, 0x01010140, 0x41002000}));
  EXPECT_EQ(*sel_nb_, 0u);
  EXPECT_EQ(*sel_list_, nullptr);
}

TEST_F(Cleanup_Mode, ColouringSwitchAndSelectionColour) {
  std::uint32_t* colour = Var<std::uint32_t>("$CUDA_SELECT_COLOR");
  ASSERT_NE(colour, nullptr);
  const std::uint32_t before = *colour;
  EXPECT_EQ(Click(1 + s_ + v_mid_, Switch_Y()), 1) << "the colouring button";
  // The middle of the hue editor, between its left edge after the buttons and the panel's right
  // margin. With a space of 4 and a middle value height of 20 that is (69 + 345) / 2 = 207.
  const int hue_x = (1 + 2 * s_ + 3 * v_mid_ + Width - 1 - s_) / 2;
  EXPECT_EQ(Click(hue_x, Switch_Y()), 1) << "the hue editor";
  // The top byte of the colour must stay zero after the edit.
  EXPECT_EQ(*colour & 0xFF000000u, 0u);
  EXPECT_NE(*colour, before);
}

}  // namespace
