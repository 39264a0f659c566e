// The current group: the parent of the first frame shown in window 0, the
// z scale from the slice positions, its direction from the frame order, the
// slice volume's own frames, and the host copies dropped when the group's
// child count changes.
#include <gtest/gtest.h>

#include <cmath>

#include "core/gpu_volume/cuda_db.h"
#include "core/model/data_buffer.h"
#include "core/model/flag_words.h"
#include "core/view/vorlan_window.h"
#include "gpu/dispatch/update_dispatch.h"
#include "tests/gpu/dispatch/pipeline_world.h"
#include "tests/testkit/capture_sink.h"

namespace {

class Group : public ::testing::Test, protected pipetest::Pipeline_World {
 protected:
  Group() {
    Open_Window_0();
    w.root = root;  // the 2D root of the model, the stages and the view
    w.vars.Add("$LOAD_FLAG_THICKNESS", &thickness);
  }
  ~Group() override {
    // The remembered thickness is the function's own: leave it off.
    thickness = 0;
    (void)Fct_Cuda_Group();
  }

  // Two one-slice records at depth positions 0 and `second`, one frame each,
  // both shown in window 0. The first record's (2,2) is its spacing, 1.
  void Two_Images(float second) {
    r0 = coretest::Make_Record(2, 2);
    r1 = coretest::Make_Record(2, 2);
    r0->g1.pos_d = 0.0f;
    r1->g1.pos_d = second;
    file = new Vorlan_2D_File("/data/pair.dcm", coretest::Make_List({r0, r1}));
    for (int i = 0; i < 2; ++i) {
      ASSERT_EQ(Class_Frame_Insert(group, file, 0, i, 0), 1);
      group->Child_At(i)->Flag_Set_On(FLAG_MODE_SELF | FLAG_MODE_PARENTS, &window_0, FLAG_SELECTED);
    }
  }
  double Zz() const { return r0->g1.matrix[2][2]; }
  double Zz_Inverse() const { return r0->g1.matrix_inv[2][2]; }

  std::uint8_t thickness = 0;
  Kest_Image* r0 = nullptr;
  Kest_Image* r1 = nullptr;
};

TEST_F(Group, ParentOfTheFirstShownFrameIsChosenOnce) {
  Two_Images(2.5f);
  testkit::Capture_Sink sink;
  Flag_Trace = 11;
  EXPECT_EQ(Fct_Cuda_Group(), 1);
  Flag_Trace = 0;
  EXPECT_EQ(w.group, group);
  EXPECT_TRUE(sink.contains(11, "*** in Fct_Cuda_Group(Cuda_Group="));
  // Nothing changed: nothing to do.
  EXPECT_EQ(Fct_Cuda_Group(), 0);
  EXPECT_EQ(Zz(), 1.0);
}

TEST_F(Group, ThicknessOptionTakesTheSpacingFromThePositionsAndBack) {
  Two_Images(2.5f);
  ASSERT_EQ(Fct_Cuda_Group(), 1);
  thickness = 1;
  EXPECT_EQ(Fct_Cuda_Group(), 1);  // the same group, rewritten
  EXPECT_EQ(Zz(), 2.5);
  EXPECT_FLOAT_EQ(static_cast<float>(Zz_Inverse()), 0.4f);
  EXPECT_EQ(Fct_Cuda_Group(), 0);
  thickness = 0;
  r0->g1.dim.z = 3.0f;
  EXPECT_EQ(Fct_Cuda_Group(), 1);
  EXPECT_EQ(Zz(), 3.0);  // slice normal z (1) times the header spacing
}

// A series numbered from the head down runs against its slice normal: the
// first record's slice axis is turned so that index k is frame k, without
// the thickness option and with it, and stays turned when it is cleared.
TEST_F(Group, FramesAgainstTheNormalTurnTheSliceAxis) {
  Two_Images(-2.5f);
  ASSERT_EQ(Fct_Cuda_Group(), 1);
  EXPECT_EQ(Zz(), -1.0);
  EXPECT_EQ(Zz_Inverse(), -1.0);
  EXPECT_EQ(Fct_Cuda_Group(), 0);
  EXPECT_EQ(Zz(), -1.0);
  thickness = 1;
  EXPECT_EQ(Fct_Cuda_Group(), 1);
  EXPECT_EQ(Zz(), -2.5);
  thickness = 0;
  r0->g1.dim.z = 3.0f;
  EXPECT_EQ(Fct_Cuda_Group(), 1);
  EXPECT_EQ(Zz(), -3.0);
  EXPECT_FLOAT_EQ(static_cast<float>(Zz_Inverse()), -1.0f / 3.0f);
}

TEST_F(Group, TwoImagesAtOnePositionKeepTheSpacing) {
  Two_Images(0.0f);
  ASSERT_EQ(Fct_Cuda_Group(), 1);
  testkit::Capture_Sink sink;
  thickness = 1;
  EXPECT_EQ(Fct_Cuda_Group(), 1);
  EXPECT_EQ(Zz(), 1.0);
  EXPECT_TRUE(std::isfinite(Zz_Inverse()));
  EXPECT_TRUE(sink.contains(Level_Warning, "images 1 and 2 are at the same position, the slice spacing is kept"));
}

TEST_F(Group, NothingShownClearsTheGroupAndNoWindowListChangesNothing) {
  Two_Images(2.5f);
  ASSERT_EQ(Fct_Cuda_Group(), 1);
  for (int i = 0; i < 2; ++i) group->Child_At(i)->Flag_Set_Off(FLAG_MODE_SELF, &window_0, FLAG_SELECTED);
  EXPECT_EQ(Fct_Cuda_Group(), 1);
  EXPECT_EQ(w.group, nullptr);
  windows[0] = nullptr;
  w.group = group;
  EXPECT_EQ(Fct_Cuda_Group(), 0);
  EXPECT_EQ(w.group, group);
}

TEST_F(Group, TheSliceVolumesOwnFramesLeaveTheGroupAlone) {
  Two_Images(2.5f);
  const std::uint16_t own = group->Class_A_Get();
  group->Class_A_Set(0x2FFD);
  w.group = nullptr;
  EXPECT_EQ(Fct_Cuda_Group(), 0);
  EXPECT_EQ(w.group, nullptr);
  group->Class_A_Set(own);
}

TEST_F(Group, AnotherChildCountDropsTheHostCopiesAbove) {
  Two_Images(2.5f);
  ASSERT_EQ(Fct_Cuda_Group(), 1);
  // Host copies kept on the group's parent (shared labels).
  for (std::uint32_t id : {USER_CUDA_CAR_RES, USER_CUDA_WRK_RES})
    ASSERT_EQ(root->User_Set(id, new Vorlan_Buffer(CUDA_BUFFER_PRIORITY)), 1);
  ASSERT_EQ(Class_Frame_Insert(group, file, 0, 1, 0), 1);
  EXPECT_EQ(Fct_Cuda_Group(), 1);
  EXPECT_EQ(root->User_Get(USER_CUDA_CAR_RES), nullptr);
  EXPECT_EQ(root->User_Get(USER_CUDA_WRK_RES), nullptr);
}

}  // namespace
