// The file list mode on a headless panel beside the GPU and interface
// modules, two opened 2D files in the model: opening reports its entering
// line and runs the new-data step, a page switch runs it again, "Close
// Selected" with nothing selected closes nothing, "Close Unselected" marks
// every slice and "Update DB" then closes both files; when that closes the
// GPU volume's series while its work is unsaved, the write module asks
// first, and "Cancel" closes nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/gpu_volume/unsaved_mark.h"
#include "core/model/database_store.h"
#include "core/model/file_2d.h"
#include "core/model/frame_2d.h"
#include "core/model/model_ui.h"
#include "core/model/module_tables.h"
#include "tests/core/model/model_world.h"
#include "tests/plugins/modes/mode_world.h"
#include "tests/plugins/panel_harness.h"
#include "tests/testkit/answering_ui.h"

namespace {

constexpr int Filelist_Mode_Width = 350;
using plugin_test::Press_Left;
constexpr std::uint32_t New_Data_Code = 0x410101CD;

class File_List : public modetest::Mode_World {
 protected:
  void SetUp() override {
    Mode_World::SetUp();
    plugin_test::Headless_Main({"PANEL TEST MAIN", "MODE"});
    if (HasFatalFailure()) return;
    Add(Category_System, "system_ui");
    Add(Category_System, "system_store");
    Add(Category_System, "system_viewport");  // $WINDOW_CUR, which the write module reads
    Add(Category_Mode_2D, "mode_filelist");
    Start_Modes({});
    if (HasFatalFailure()) return;
    for (int i = 0; i < Module_Vorlan_Nb[Category_Mode_2D]; ++i)
      if (std::strcmp(Module_Vorlan_Pt[Category_Mode_2D][i]->Register(0), "DB File Management") == 0)
        mode_ = Module_Vorlan_Pt[Category_Mode_2D][i];
    ASSERT_NE(mode_, nullptr);
    Database_2D_Store& store = Model_2D_Store();
    auto* a = new Vorlan_2D_File("/data/a.dcm", coretest::Make_List({coretest::Make_Record(4, 4), coretest::Make_Record(4, 4)}));
    auto* b = new Vorlan_2D_File("/data/b.dcm", coretest::Make_List({coretest::Make_Record(4, 4)}));
    ASSERT_EQ(store.File_Insert(a, "test"), 1);
    ASSERT_EQ(store.File_Insert(b, "test"), 1);
    // The tab strip is a title band high; the interface module starts it at 0.
    *Var<std::uint16_t>("$INTERFACE_TITLE_DIM_BIG") = 22;
    panel_ = plugin_test::Open_Panel(mode_, "MODE", Filelist_Mode_Width, 300, &height_);
    ASSERT_NE(panel_, nullptr);
    s_ = Metric("$INTERFACE_SPACE_DIM");
    b_big_ = Metric("$INTERFACE_BUTTON_DIM_BIG");
    b_sml_ = Metric("$INTERFACE_BUTTON_DIM_SML");
    t_big_ = Metric("$INTERFACE_TITLE_DIM_BIG");
  }
  void TearDown() override {
    if (Vorlan_2D** g = Var<Vorlan_2D*>("$CUDA_GROUP")) *g = nullptr;
    delete volume_group_;
    Model_Ui_Install(nullptr);
    if (mode_ != nullptr) (void)mode_->Ctrl_Close();
    Model_2D_Store().Files_Free();
    Mode_World::TearDown();
    plugin_test::Headless_End();
  }
  int Metric(const char* name) { return int(*Var<std::uint16_t>(name)); }
  // The GPU volume's series: a group of the first record of `file`, its
  // volume holding unsaved labels; questions answered from `answers`.
  void Unsaved_Volume_Of(Vorlan_2D_File* file, std::initializer_list<int> answers) {
    volume_group_ = new Vorlan_2D();
    ASSERT_EQ(Class_Frame_Insert(volume_group_, file, 0, 0, 0), 1);
    *Var<Vorlan_2D*>("$CUDA_GROUP") = volume_group_;
    Cuda_Unsaved_Raise(CUDA_FLAG_UNSAVED_TAG);
    ui_.answers = answers;
    Model_Ui_Install(&ui_);
  }
  bool Closed(const Vorlan_2D_File* file, int record) {
    return file->Record_State != nullptr && (file->Record_State[record] & RECORD_CLOSED) != 0;
  }
  int Click(int x, int y) { return plugin_test::Panel_Click(mode_, panel_, height_, x, y); }
  // The page's close buttons (`right`: "Close Unselected"), "Update DB" and
  // tab `t` of the strip.
  int Close_Button(bool right) {
    const int x = 3 * s_ + 1, w = Filelist_Mode_Width - 2 - 6 * s_;
    return Click(right ? x + w * 3 / 4 : x + w / 4, 3 * s_ + 1 + b_big_ + b_sml_ / 2);
  }
  int Update_DB() { return Click(Filelist_Mode_Width / 2, s_ + 1 + b_big_ / 2); }
  int Tab(int t) { return Click(s_ + 1 + (Filelist_Mode_Width - 2 - 2 * s_) * (2 * t + 1) / 4, height_ - 1 - 2 * t_big_ + t_big_ / 2); }

  Module_Functions* mode_ = nullptr;
  Vorlan_2D* volume_group_ = nullptr;
  testkit::Answering_Ui ui_;
  Win_Handle panel_ = nullptr;
  int height_ = 0, s_ = 0, b_big_ = 0, b_sml_ = 0, t_big_ = 0;
};

TEST_F(File_List, OpenAndPageSwitchRunTheNewDataStep) {
  EXPECT_EQ(height_, 20 * b_sml_ + 2 * s_ + 2 * t_big_ + 2);
  EXPECT_TRUE(Said(Level_Report, "--- Entering DB File Management Mode ---"));
  EXPECT_EQ(Codes(), (std::vector<std::uint32_t>{New_Data_Code}));
  Clear();
  EXPECT_EQ(Tab(1), 1);
  EXPECT_EQ(Codes(), (std::vector<std::uint32_t>{New_Data_Code}));
  EXPECT_EQ(Tab(0), 1);
}

TEST_F(File_List, MarksAppliedByUpdateDB) {
  EXPECT_EQ(Close_Button(false), 1) << "Close Selected";
  EXPECT_EQ(Update_DB(), 1);
  EXPECT_EQ(Model_2D_Store().file_nb, 2u) << "nothing was selected";
  EXPECT_EQ(Close_Button(true), 1) << "Close Unselected";
  EXPECT_EQ(Update_DB(), 1);
  EXPECT_EQ(Model_2D_Store().file_nb, 0u) << "every slice closed closes both files";
}

TEST_F(File_List, ClosingTheVolumesSeriesAsksFirstAndCancelClosesNothing) {
  Vorlan_2D_File* a = Model_2D_Store().file_pt[0];
  ASSERT_NO_FATAL_FAILURE(Unsaved_Volume_Of(a, {2, 1}));  // "Cancel", then "Close"
  EXPECT_EQ(Close_Button(true), 1) << "Close Unselected";
  EXPECT_EQ(Update_DB(), 1);
  ASSERT_EQ(ui_.asked.size(), 1u);
  EXPECT_EQ(ui_.asked[0].Brief(), "Data not saved. / Save and Close");
  EXPECT_EQ(Model_2D_Store().file_nb, 2u) << "closed after \"Cancel\"";
  EXPECT_FALSE(Closed(a, 0));
  EXPECT_FALSE(Closed(a, 1));
  EXPECT_EQ(Update_DB(), 1);
  EXPECT_EQ(ui_.asked.size(), 2u);
  EXPECT_EQ(Model_2D_Store().file_nb, 0u) << "\"Close\" closes them";
}

TEST_F(File_List, ClosingOtherFilesAsksNothing) {
  Vorlan_2D_File other("/data/c.dcm", coretest::Make_List({coretest::Make_Record(4, 4)}));
  ASSERT_NO_FATAL_FAILURE(Unsaved_Volume_Of(&other, {}));
  EXPECT_EQ(Close_Button(true), 1) << "Close Unselected";
  EXPECT_EQ(Update_DB(), 1);
  EXPECT_TRUE(ui_.asked.empty());
  EXPECT_EQ(Model_2D_Store().file_nb, 0u);
  if (Vorlan_2D** g = Var<Vorlan_2D*>("$CUDA_GROUP")) *g = nullptr;
  delete volume_group_;  // before the file its frame reads
  volume_group_ = nullptr;
}

}  // namespace
