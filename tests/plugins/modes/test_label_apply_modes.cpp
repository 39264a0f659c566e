// The optimize and hole-filling modes on headless panels beside the GPU,
// interface and history modules, their pipeline words recorded: the panel
// heights, the settings each button and selector writes, the step keys at
// the selectors' ends, and the apply as one undo step. Applied switched
// off, the marks of an earlier run are cleared on the device before the
// stage, and the undo step brings them back: the snapshot starts before the
// reset. With undo off the marks go and no command is saved.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/gpu_volume/cuda_db.h"
#include "core/model/database_store.h"
#include "core/model/pipeline_words.h"
#include "core/model/undo_ring.h"
#include "platform/device/device_runtime.h"
#include "tests/plugins/modes/mode_world.h"
#include "tests/plugins/panel_harness.h"

namespace {

constexpr int Label_Apply_Modes_Width = 350;
using plugin_test::Press_Left;
constexpr int Key_Right = 0x827, Key_Left = 0x825;

struct Twin {
  const char* module;
  const char* name;
  std::uint32_t code;
  std::uint8_t mark;
  const char* undo_text;
};
const Twin Optimize{"mode_refine", "Optimize Media", 0x42010160, 0x20, "Optimization: \x01("};
const Twin Holes{"mode_fillgaps", "Hole Filling", 0x42010150, 0x02, "Hole filling: \x01("};

class Label_Apply : public modetest::Mode_World {
 protected:
  void Open(const Twin& twin) {
    plugin_test::Headless_Main({"PANEL TEST MAIN", "MODE"});
    if (HasFatalFailure()) return;
    for (const char* m : {"system_ui", "system_history"}) Add(Category_System, m);
    Start_Modes({twin.module});
    if (HasFatalFailure()) return;
    mode_ = Mode(twin.name);
    ASSERT_NE(mode_, nullptr);
    panel_ = plugin_test::Open_Panel(mode_, "MODE", Label_Apply_Modes_Width, 300, &height_);
    ASSERT_NE(panel_, nullptr);
    s_ = Metric("$INTERFACE_SPACE_DIM");
    u_ = Metric("$INTERFACE_BUTTON_DIM_BIG");
    Clear();
  }
  void TearDown() override {
    if (mode_ != nullptr) (void)mode_->Ctrl_Close();
    std::uint8_t** tag = Var<std::uint8_t*>("$CUDA_CAR_TAG");
    if (tag != nullptr && *tag != nullptr) {
      (void)cudaFree(*tag);
      *tag = nullptr;
    }
    (void)Undo_Reset();
    Mode_World::TearDown();
    plugin_test::Headless_End();
  }
  int Metric(const char* name) { return int(*Var<std::uint16_t>(name)); }
  int Click(int x, int y) { return plugin_test::Panel_Click(mode_, panel_, height_, x, y); }
  int Key(int x, int y, int key) {
    plugin_test::Panel_Cursor(panel_, height_, x, y);
    return mode_->Ctrl_Key(panel_, key, x, y);
  }
  // A GPU label volume of 2 × 2 × 2 voxels carrying every bit pattern
  // 0x27 × i, some with the stage's mark.
  std::vector<std::uint8_t> Volume() {
    std::vector<std::uint8_t> tags(8);
    for (int i = 0; i < 8; ++i) tags[std::size_t(i)] = std::uint8_t(0x27 * i);
    std::uint16_t* res = *Var<std::uint16_t*>("$CUDA_CAR_RES");
    res[0] = res[1] = res[2] = 2;
    std::uint8_t** tag = Var<std::uint8_t*>("$CUDA_CAR_TAG");
    EXPECT_EQ(cudaMalloc(reinterpret_cast<void**>(tag), 8), cudaSuccess);
    EXPECT_EQ(cudaMemcpy(*tag, tags.data(), 8, cudaMemcpyHostToDevice), cudaSuccess);
    return tags;
  }
  std::vector<std::uint8_t> Tags() {
    std::vector<std::uint8_t> out(8);
    EXPECT_EQ(cudaMemcpy(out.data(), *Var<std::uint8_t*>("$CUDA_CAR_TAG"), 8, cudaMemcpyDeviceToHost), cudaSuccess);
    return out;
  }
  static std::vector<std::uint8_t> Without(std::vector<std::uint8_t> tags, std::uint8_t mark) {
    for (std::uint8_t& t : tags) t = std::uint8_t(t & ~mark);
    return tags;
  }

  // Applied switched off: the marks go, the stage runs, and one undo step
  // brings the marks back; with undo off no command is kept.
  void Apply_Off_Is_One_Undo_Step(const Twin& twin) {
    const std::vector<std::uint8_t> tags = Volume();
    ASSERT_NE(Without(tags, twin.mark), tags) << "some voxels carry the mark";
    EXPECT_EQ(Click(Label_Apply_Modes_Width / 2, 1 + s_ + u_ / 2), 1);
    EXPECT_EQ(Codes(), (std::vector<std::uint32_t>{twin.code}));
    EXPECT_EQ(Tags(), Without(tags, twin.mark));
    ASSERT_EQ(Undo_Undo_Enable(), 1);
    EXPECT_NE(std::string(Undo_String_Command(Undo_Undo_Enable() - 1)).find(twin.undo_text), std::string::npos)
        << Undo_String_Command(0);
    EXPECT_NE(Undo_Undo_Command(), 0);
    EXPECT_EQ(Tags(), tags) << "undo brings the cleared marks back";
    (void)Undo_Reset();
    *Var<std::uint16_t>("$UNDO_NB") = 0;
    (void)Undo_Resize();
    Clear();
    EXPECT_EQ(Click(Label_Apply_Modes_Width / 2, 1 + s_ + u_ / 2), 1);
    EXPECT_EQ(Codes(), (std::vector<std::uint32_t>{twin.code}));
    EXPECT_EQ(Undo_Undo_Enable(), 0);
  }

  // New data while the mode is open (the 2D tree built again, or its
  // selection changed): the GPU volume is kept while the group a load named
  // as its owner is in the tree; once that group left it (a rebuild made it
  // again of other frames) the group the windows show is read anew, as
  // every mode that builds on new data does. Closed, the mode does nothing.
  void New_Data_Reads_The_Group_Once_The_Volume_Lost_It() {
    const Update_Word new_data = UPDATE_TREE | UPDATE_2D;
    ASSERT_NE(mode_->Update_Register, nullptr);
    EXPECT_TRUE(Update_Word(mode_->Update_Register()).Meets(UPDATE_TREE));
    ASSERT_NO_FATAL_FAILURE(Group(1.0f, 0.0f, 0.0f, 255.0f));
    Vorlan_2D root;
    Vorlan_2D*& tree = Model_2D_Store().root;
    Vorlan_2D* const kept = tree;
    tree = &root;
    Cuda_Host_Owner_Set(group_);
    const struct Step {
      const char* why;
      bool in_tree, open;
      std::vector<std::uint32_t> codes;
    } steps[] = {{"the group in the tree", true, true, {}},
                 {"the group left the tree", false, true, {DISPATCH_NEW_DATA}},
                 {"the mode closed", false, false, {}}};
    for (const Step& step : steps) {
      SCOPED_TRACE(step.why);
      if (step.in_tree && root.Child_Get_Id(group_) < 0) {
        EXPECT_EQ(root.Child_Add(group_), 1);
      }
      if (!step.in_tree && root.Child_Get_Id(group_) >= 0) {
        EXPECT_EQ(root.Child_Remove(group_), group_);
      }
      if (!step.open) {
        EXPECT_EQ(mode_->Ctrl_Close(), 1);
      }
      Clear();
      EXPECT_EQ(mode_->Update_A(new_data.bits), 1);
      EXPECT_EQ(Codes(), step.codes);
    }
    if (root.Child_Get_Id(group_) >= 0) (void)root.Child_Remove(group_);
    Cuda_Host_Owner_Set(nullptr);
    tree = kept;
  }

  Module_Functions* mode_ = nullptr;
  Win_Handle panel_ = nullptr;
  int height_ = 0, s_ = 0, u_ = 0;
};

TEST_F(Label_Apply, OptimizeApplyOffIsOneUndoStep) {
  Open(Optimize);
  if (HasFatalFailure()) return;
  Apply_Off_Is_One_Undo_Step(Optimize);
}

TEST_F(Label_Apply, HolesApplyOffIsOneUndoStep) {
  Open(Holes);
  if (HasFatalFailure()) return;
  Apply_Off_Is_One_Undo_Step(Holes);
}

TEST_F(Label_Apply, OptimizeReadsTheGroupOnNewDataOnceTheVolumeLostIt) {
  Open(Optimize);
  if (HasFatalFailure()) return;
  New_Data_Reads_The_Group_Once_The_Volume_Lost_It();
}

TEST_F(Label_Apply, HolesReadsTheGroupOnNewDataOnceTheVolumeLostIt) {
  Open(Holes);
  if (HasFatalFailure()) return;
  New_Data_Reads_The_Group_Once_The_Volume_Lost_It();
}

TEST_F(Label_Apply, OptimizeButtonsAndSelectors) {
  Open(Optimize);
  if (HasFatalFailure()) return;
  EXPECT_EQ(height_, 8 * s_ + 5 * u_ + Metric("$INTERFACE_TITLE_DIM_BIG") + 3);
  std::uint8_t* mode = Var<std::uint8_t>("$OPTIMIZE_MODE");
  std::uint8_t* thickness = Var<std::uint8_t>("$OPTIMIZE_THICKNESS");
  std::uint8_t* support = Var<std::uint8_t>("$OPTIMIZE_SUPPORT");
  ASSERT_NE(mode, nullptr);
  EXPECT_EQ(*mode, 0);
  EXPECT_EQ(*thickness, 4);
  EXPECT_EQ(*Var<std::uint8_t>("$OPTIMIZE_SIZE"), 10);
  EXPECT_EQ(*support, 2);
  const int inner = Label_Apply_Modes_Width - 2 - 2 * s_;
  const int modes_y = 1 + 8 * s_ + 4 * u_ + u_ / 2;
  EXPECT_EQ(Click(1 + s_ + inner * 5 / 8, modes_y), 1);
  EXPECT_EQ(*mode, 2) << "Chambers";
  // The selectors' value areas sit under their captions, right of the middle.
  const int wall_y = 1 + 6 * s_ + 3 * u_ + (u_ + s_) / 3;
  const int support_y = 1 + 2 * s_ + u_ + (u_ + s_) / 3;
  const int middle = Label_Apply_Modes_Width / 2;
  EXPECT_EQ(Key(middle, wall_y, Key_Right), 1);
  EXPECT_EQ(*thickness, 5);
  for (int i = 0; i < 5; ++i) (void)Key(middle, wall_y, Key_Right);
  EXPECT_EQ(*thickness, 10);
  EXPECT_EQ(Key(middle, wall_y, Key_Right), 1);
  EXPECT_EQ(*thickness, 1) << "past the last item back to the first";
  EXPECT_EQ(Key(middle, wall_y, Key_Left), 1);
  EXPECT_EQ(*thickness, 1) << "below the first item stays at the first";
  EXPECT_EQ(Key(middle, support_y, Key_Left), 1);
  EXPECT_EQ(*support, 1);
  EXPECT_EQ(Key(middle, height_ - 3, Key_Right), 0) << "over no selector";
  EXPECT_TRUE(Codes().empty()) << "settings take effect at the next apply";
}

TEST_F(Label_Apply, HolesSwitchKeepsTheRadius) {
  Open(Holes);
  if (HasFatalFailure()) return;
  EXPECT_EQ(height_, 3 * s_ + Metric("$INTERFACE_TITLE_DIM_BIG") + 2 * u_ + 3);
  std::uint8_t* on = Var<std::uint8_t>("$HOLES_MODE");
  std::uint8_t* radius = Var<std::uint8_t>("$HOLES_RADIUS");
  ASSERT_NE(on, nullptr);
  const int row_y = 1 + 2 * s_ + u_ + (u_ + s_) / 2;
  const int radius_x = Label_Apply_Modes_Width - 2 * s_ - 40;
  EXPECT_EQ(Key(radius_x, row_y - (u_ + s_) / 6, Key_Right), 0) << "disabled while off";
  EXPECT_EQ(Click(1 + s_ + 5, row_y), 1);
  EXPECT_EQ(*on, 1);
  EXPECT_EQ(Key(radius_x, row_y - (u_ + s_) / 6, Key_Right), 1);
  EXPECT_EQ(*radius, 1);
  EXPECT_EQ(Click(1 + s_ + 5, row_y), 1);
  EXPECT_EQ(*on, 0);
  EXPECT_EQ(*radius, 1) << "switching off keeps the radius";
  EXPECT_TRUE(Codes().empty());
}

}  // namespace
