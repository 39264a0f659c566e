// The label module on frames: renumbering and erasing labels in the frames
// selected in the current window as one undo step, and picking the label
// under the cursor.
#include "core/model/undo_ring.h"
#include "tests/plugins/system_label/label_world.h"

namespace label_test {
namespace {

class Label_Frames : public World {
 protected:
  void SetUp() override {
    World::SetUp();
    Start_World(true);
    (void)Undo_Reset();
    frames_ = Open_Frames(2);
    ASSERT_EQ(frames_.size(), 2u);
    // Slice 0: two voxels of label 5 and one of 6; slice 1: one of 5.
    Label(1, 1, 0) = 5;
    Label(2, 1, 0) = 5;
    Label(3, 2, 0) = 6;
    Label(0, 0, 1) = 5;
    (*Var<Vorlan_2D*>("$DB_2D_ROOT_PT"))->Flag_Set_Off(FLAG_MODE_SELF | FLAG_MODE_SUBTREE, nullptr, FLAG_SELECTED);
    frames_[0]->Flag_Set_On(FLAG_MODE_SELF, &window_, FLAG_SELECTED);
  }
  std::vector<Vorlan_2D_Frame*> frames_;
};

TEST_F(Label_Frames, ChangeAndDeleteActOnSelectedFramesAsOneUndoStep) {
  EXPECT_EQ(Line("tag: 5 change 7"), 1);
  EXPECT_EQ(Label(1, 1, 0), 7);
  EXPECT_EQ(Label(2, 1, 0), 7);
  EXPECT_EQ(Label(3, 2, 0), 6);
  EXPECT_EQ(Label(0, 0, 1), 5);  // that frame is not selected
  ASSERT_EQ(Undo_Undo_Enable(), 1);
  EXPECT_NE(std::string(Undo_String_Command(0)).find("Tag: change \x01("), std::string::npos);

  EXPECT_EQ(Line("tag: 6 delete"), 1);
  EXPECT_EQ(Label(3, 2, 0), 0);
  EXPECT_EQ(Undo_Undo_Enable(), 2);
  EXPECT_EQ(Undo_Undo_Command(), 1);
  EXPECT_EQ(Label(3, 2, 0), 6);
  EXPECT_EQ(Undo_Undo_Command(), 1);
  EXPECT_EQ(Label(1, 1, 0), 5);
}

TEST_F(Label_Frames, TemplatesByNameAndNothingToErase) {
  EXPECT_EQ(Line("tag: 6 label Vessel"), 1);
  EXPECT_EQ(Line("tag: Vessel change 9"), 1);
  EXPECT_EQ(Label(3, 2, 0), 9);
  EXPECT_EQ(Undo_Undo_Enable(), 1);
  // No label 4 in the selected frame: nothing changes, nothing recorded.
  EXPECT_EQ(Line("tag: 4 delete"), 1);
  EXPECT_EQ(Undo_Undo_Enable(), 1);
  // A template that matches no label: a warning, no change.
  EXPECT_EQ(Line("tag: Nothing delete"), 1);
  EXPECT_TRUE(Said(Level_Warning, "Unable to locate any tag!"));
  EXPECT_EQ(Undo_Undo_Enable(), 1);
}

TEST_F(Label_Frames, LabelDisplayTakesTheModuleColours) {
  ASSERT_EQ(Class_Frame_Update_TAG_Disp(frames_[0]), 1);
  const std::uint8_t* px = frames_[0]->Disp_TAG;
  ASSERT_NE(px, nullptr);
  const auto at = [&](int x, int y) { return px + 4 * (y * 4 + x); };
  // Label 5 green, label 6 cyan, both at the mix opacity; label 0 black, opaque.
  EXPECT_EQ(std::vector<std::uint8_t>(at(1, 1), at(1, 1) + 4), (std::vector<std::uint8_t>{0, 255, 0, 127}));
  EXPECT_EQ(std::vector<std::uint8_t>(at(3, 2), at(3, 2) + 4), (std::vector<std::uint8_t>{0, 255, 255, 127}));
  EXPECT_EQ(std::vector<std::uint8_t>(at(0, 0), at(0, 0) + 4), (std::vector<std::uint8_t>{0, 0, 0, 255}));
}

TEST_F(Label_Frames, GrabTakesTheLabelUnderTheCursor) {
  EXPECT_EQ(Line("tag: grab"), 1);  // no frame under the cursor
  EXPECT_EQ(*Var<std::uint16_t>("$TAG_CUR"), 0);
  *Var<Vorlan_2D*>("$FRAME_OVR") = frames_[0];
  auto* at = Var<Point_2D>("$MOUSE_FRM");
  at->x = 3.0f;
  at->y = 2.0f;
  EXPECT_EQ(Line("tag: grab"), 1);
  EXPECT_EQ(*Var<std::uint16_t>("$TAG_CUR"), 6);
}

}  // namespace
}  // namespace label_test
