// The window layout tool in a headless tool window: picking each of the four
// pictures writes the window module's split variables for the image area.
#include <gtest/gtest.h>

#include <set>

#include "tests/plugins/tools/tool_world.h"
#include "widgets/tools.h"

namespace {

constexpr int Winlevel_Width = 300;
constexpr int Winlevel_Press_Left = 0x12;

class Winlevel : public tool_test::Tool_World {
 protected:
  void SetUp() override {
    Tool_World::SetUp();
    if (HasFatalFailure()) return;
    tool_ = Find(Category_Tool, "Windows");
    ASSERT_NE(tool_, nullptr);
    panel_ = plugin_test::Open_Panel(tool_, "IMA", Winlevel_Width, 200, &height_);
    ASSERT_NE(panel_, nullptr);
  }
  void TearDown() override {
    if (tool_ != nullptr) (void)tool_->Ctrl_Destroy();
    Tool_World::TearDown();
  }
  // A press and a release at panel point (x, y), y up.
  void Click(int x, int y) {
    plugin_test::Panel_Cursor(panel_, height_, x, y);
    EXPECT_EQ(tool_->Ctrl_Click(panel_, Winlevel_Press_Left, x, y), 1);
    EXPECT_EQ(tool_->Ctrl_Click(panel_, 0, x, y), 1);
  }
  int& Split(const char* name) { return *Var<int>(name); }
  // Clicks along the list's middle row until layout `mode` is picked.
  bool Pick(int mode) {
    const int s = int(*Var<std::uint16_t>("$INTERFACE_SPACE_DIM"));
    const int list_h = int(*Var<std::uint16_t>("$INTERFACE_LIST_DIM_BIG"));
    for (int x = 2 + s; x < Winlevel_Width - 2 - s; x += 4) {
      Split("$WINDOW_SPLIT_MODE") = -1;
      Click(x, 1 + s + list_h / 2);
      if (Split("$WINDOW_SPLIT_MODE") == mode) return true;
    }
    return false;
  }

  Module_Functions* tool_ = nullptr;
  Win_Handle panel_ = nullptr;
  int height_ = 0;
};

TEST_F(Winlevel, RegistersAsAToolOfTheAllModesGroup) {
  EXPECT_STREQ(tool_->Version(), "1.0 Rev-3d  (Jan 24 2018)");
  ASSERT_NE(tool_->Sort, nullptr);
  EXPECT_STREQ(tool_->Sort(), "0D Windows");
  int kind = 0;
  const int s = int(*Var<std::uint16_t>("$INTERFACE_SPACE_DIM"));
  const int t = int(*Var<std::uint16_t>("$INTERFACE_TITLE_DIM_BIG"));
  const int l = int(*Var<std::uint16_t>("$INTERFACE_LIST_DIM_BIG"));
  EXPECT_EQ(tool_->Ctrl_Register(&kind), s + t + l + 2);
  EXPECT_EQ(kind, 0x570);
}

// Each picture gives its mode and splits; halves round toward zero.
TEST_F(Winlevel, EachPictureSetsItsSplitsInAnOddSizedArea) {
  ASSERT_EQ(windows_->Ima_Resize(area_, nullptr, 1001, 801), 1);
  ASSERT_EQ(Split("$WINDOW_IMA_DIM_X"), 1001);
  ASSERT_EQ(Split("$WINDOW_IMA_DIM_Y"), 801);
  struct Case {
    int mode, horiz, vert;
  };
  for (const Case c : {Case{3, 400, 500}, Case{0, 801, 0}, Case{1, 801, 500}, Case{2, 400, 0}}) {
    SCOPED_TRACE(c.mode);
    ASSERT_TRUE(Pick(c.mode));
    EXPECT_EQ(Split("$WINDOW_SPLIT_HORIZ"), c.horiz);
    EXPECT_EQ(Split("$WINDOW_SPLIT_VERT"), c.vert);
  }
}

TEST_F(Winlevel, ReleasesAndClicksBesideTheListChangeNothing) {
  Split("$WINDOW_SPLIT_MODE") = 7;
  Split("$WINDOW_SPLIT_VERT") = 123;
  Click(Winlevel_Width / 2, height_ - 3);  // on the title
  EXPECT_EQ(tool_->Ctrl_Click(panel_, 0, Winlevel_Width / 2, 10), 1);
  EXPECT_EQ(Split("$WINDOW_SPLIT_MODE"), 7);
  EXPECT_EQ(Split("$WINDOW_SPLIT_VERT"), 123);
}

}  // namespace
