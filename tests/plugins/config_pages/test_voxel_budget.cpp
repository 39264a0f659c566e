// The voxel budget page: a new budget drops the resampled GPU copies and
// the current group, so "Apply" acts only when the user changed the choice,
// and only after the unsaved-labels question let it; a refused change puts
// the owner's value back on the page.
#include <cstdint>

#include "core/model/change_words.h"
#include "tests/plugins/config_pages/config_pages_test.h"

namespace {

class Voxel_Budget : public config_test::Config_Pages_Test {
 protected:
  void SetUp() override {
    Config_Pages_Test::SetUp();
    Start_Pages({}, {"config_voxelbudget"});
    page_ = Page("Config 3D Nb Voxel");
    ASSERT_NE(page_, nullptr);
    Set("$RESLICE_VOXEL_CUDA", "10000000");
    *Var<void*>("$CUDA_GROUP") = this;
    window_ = Show(page_);
  }

  // One wheel step over the selector: the next option.
  void Next() { EXPECT_EQ(page_->Ctrl_Scroll(window_, -1, 200, height_ / 2), 0); }

  bool Group_Kept() { return *Var<void*>("$CUDA_GROUP") == this; }

  Module_Functions* page_ = nullptr;
  Win_Handle window_ = nullptr;
};

TEST_F(Voxel_Budget, OpenShowsTheFifthOptionAndAnUnchangedApplyDropsNothing) {
  EXPECT_EQ(Saved(page_), "reslice: voxel 10000000\n");
  EXPECT_EQ(Apply(page_), 0u);
  EXPECT_TRUE(Group_Kept());
  EXPECT_EQ(Value("$STAND_IN_WRITE_ASKED"), 0);
}

TEST_F(Voxel_Budget, AChangedChoiceIsAppliedAndDropsTheCopies) {
  Next();
  EXPECT_EQ(Saved(page_), "reslice: voxel 12500000\n");
  EXPECT_EQ(Apply(page_), UPDATE_TREE | UPDATE_2D);
  EXPECT_EQ(Value("$RESLICE_VOXEL_CUDA"), 12500000);
  EXPECT_FALSE(Group_Kept());
  EXPECT_EQ(Value("$STAND_IN_WRITE_ASKED"), 0);
  // Applying again changes nothing more.
  *Var<void*>("$CUDA_GROUP") = this;
  EXPECT_EQ(Apply(page_), 0u);
  EXPECT_TRUE(Group_Kept());
}

TEST_F(Voxel_Budget, UnsavedLabelsAreAskedAboutAndACancelKeepsEverything) {
  Set("$CUDA_FLAG", "2");
  Set("$STAND_IN_WRITE_ANSWER", "0");
  Next();
  EXPECT_EQ(Apply(page_), 0u);
  EXPECT_EQ(Value("$STAND_IN_WRITE_ASKED"), 1);
  EXPECT_EQ(Value("$RESLICE_VOXEL_CUDA"), 10000000);
  EXPECT_TRUE(Group_Kept());
  EXPECT_EQ(Saved(page_), "reslice: voxel 10000000\n");
}

TEST_F(Voxel_Budget, UnsavedLabelsSavedOrLeftByTheUserLetTheChangeThrough) {
  Set("$CUDA_FLAG", "3");
  Set("$STAND_IN_WRITE_ANSWER", "1");
  Next();
  EXPECT_EQ(Apply(page_), UPDATE_TREE | UPDATE_2D);
  EXPECT_EQ(Value("$STAND_IN_WRITE_ASKED"), 1);
  EXPECT_EQ(Value("$RESLICE_VOXEL_CUDA"), 12500000);
  EXPECT_FALSE(Group_Kept());
}

}  // namespace
