// The transform tool's panel in a headless tool window, driven with the
// cursor placed over its widgets: the style list, the operations, the
// valuators under the wheel, "Restore" and "Center".
#include <gtest/gtest.h>

#include <cmath>

#include "tests/plugins/tools/tool_world.h"
#include "widgets/tools.h"

namespace {

using tool_test::Near;

constexpr int Xform_Panel_Width = 350;
constexpr int Xform_Panel_Press_Left = 0x12;
constexpr float Degree = 0.017453292f;

class Xform_Panel : public tool_test::Tool_World {
 protected:
  void SetUp() override {
    Tool_World::SetUp();
    if (HasFatalFailure()) return;
    panel_ = plugin_test::Open_Panel(xform_, "IMA", Xform_Panel_Width, 200, &height_);
    ASSERT_NE(panel_, nullptr);
    auto metric = [&](const char* name) { return int(*Var<std::uint16_t>(name)); };
    s_ = metric("$INTERFACE_SPACE_DIM");
    b_ = metric("$INTERFACE_BORDER_DIM");
    bs_ = metric("$INTERFACE_BUTTON_DIM_SML");
    vm_ = metric("$INTERFACE_VAL_DIM_MID");
    ls_ = metric("$INTERFACE_LIST_DIM_SML");
    w_ = Xform_Panel_Width - 2 - 2 * s_;
    W(1)->View_Rotation.init();
    ASSERT_EQ(xform_->Update_A(0x4001), 1);
  }
  void TearDown() override {
    if (xform_ != nullptr) (void)xform_->Ctrl_Destroy();
    Tool_World::TearDown();
  }
  // The cursor at panel point (x, y), y up, as the window procedure leaves it.
  void Cursor(int x, int y) { plugin_test::Panel_Cursor(panel_, height_, x, y); }
  void Click(int x, int y) {
    Cursor(x, y);
    EXPECT_EQ(xform_->Ctrl_Click(panel_, Xform_Panel_Press_Left, x, y), 1);
    EXPECT_EQ(xform_->Ctrl_Click(panel_, 0, x, y), 1);
  }
  void Scroll_Valuator(int i, int clicks) {
    const int y = Group_Y() + b_ + i * (vm_ + b_) + vm_ / 2;
    Cursor(1 + s_ + w_ / 2, y);
    EXPECT_EQ(xform_->Ctrl_Scroll(panel_, clicks, 1 + s_ + w_ / 2, y), 1);
  }
  int Group_Y() const { return 1 + s_ + bs_ + s_; }
  int Operations_Y() const { return Group_Y() + 3 * vm_ + 3 * b_ + s_ + ls_ / 2; }
  int Styles_Y() const { return Operations_Y() + ls_ + s_; }
  // Centre of item i of a row of three.
  int Item_X(int i) const { return 1 + s_ + w_ * (2 * i + 1) / 6; }

  Win_Handle panel_ = nullptr;
  int height_ = 0, s_ = 0, b_ = 0, bs_ = 0, vm_ = 0, ls_ = 0, w_ = 0;
};

TEST_F(Xform_Panel, ValuatorsRebuildTheMatrixFromAllThePanelsValues) {
  Scroll_Valuator(2, 30);  // top: x
  Matrix_4x4 expected;
  (void)expected.rot_x(30 * Degree, COMBINE_PRE);
  EXPECT_TRUE(Near(W(1)->View_Rotation, expected));
  Scroll_Valuator(1, -15);  // y, the x turn kept from the panel
  expected.init();
  (void)expected.rot_y(-15 * Degree, COMBINE_PRE);
  (void)expected.rot_x(30 * Degree, COMBINE_PRE);
  EXPECT_TRUE(Near(W(1)->View_Rotation, expected));
  // Translation: the values shift row 3, the turns stay.
  Click(Item_X(1), Operations_Y());
  Scroll_Valuator(0, 7);  // bottom: z
  EXPECT_NEAR(W(1)->View_Rotation[3][2], 7.0, 1e-6);
  EXPECT_NEAR(W(1)->View_Rotation[0][0], expected[0][0], 1e-5);
  // Scaling: one logarithmic valuator, a decade a notch, all three scales.
  Click(Item_X(2), Operations_Y());
  Scroll_Valuator(2, 1);
  for (int r = 0; r < 3; ++r) {
    const double* row = W(1)->View_Rotation[r];
    EXPECT_NEAR(std::sqrt(row[0] * row[0] + row[1] * row[1] + row[2] * row[2]), 10.0, 1e-4) << r;
  }
}

TEST_F(Xform_Panel, StyleListSetsTheInterface) {
  const int modes[] = {1, 2, 3};
  for (int i = 2; i >= 0; --i) {
    Click(Item_X(i), Styles_Y());
    EXPECT_EQ(*Var<std::uint16_t>("$TRANSFO_INTERFACE"), modes[i]) << i;
  }
  // Off by command: the list keeps showing the track ball; the value stays.
  ASSERT_EQ(Line("Transform: mode off"), 1);
  ASSERT_EQ(xform_->Update_A(0x1000000000000000ull), 1);
  EXPECT_EQ(*Var<std::uint16_t>("$TRANSFO_INTERFACE"), 0);
}

TEST_F(Xform_Panel, RestoreAndCenter) {
  ASSERT_EQ(Line("Transform: 1 rot 10 20 30"), 1);
  ASSERT_EQ(Line("Transform: 1 trans 5 6 7"), 1);
  Matrix_4x4 turned = W(1)->View_Rotation;
  for (int c = 0; c < 3; ++c) turned[3][c] = 0.0;
  const int half = (w_ - 1) / 2;
  Click(1 + s_ + half + 1 + half / 2, 1 + s_ + bs_ / 2);  // Center
  EXPECT_TRUE(Near(W(1)->View_Rotation, turned, 0.0));
  Click(1 + s_ + half / 2, 1 + s_ + bs_ / 2);  // Restore
  EXPECT_TRUE(Near(W(1)->View_Rotation, Matrix_4x4(), 0.0));
}

// Turned by exactly 90° about y: the panel shows no z turn and puts the
// whole turn about z into x, and a value changed from there keeps the view.
TEST_F(Xform_Panel, GimbalCaseKeepsTheView) {
  Matrix_4x4 m;
  (void)m.rot_z(0.2, COMBINE_PRE);
  (void)m.rot_y(M_PI / 2, COMBINE_PRE);
  (void)m.rot_x(0.7, COMBINE_PRE);  // Rx · Ry(90°) · Rz
  W(1)->View_Rotation = m;
  ASSERT_EQ(xform_->Update_A(0x100000), 1);
  Scroll_Valuator(0, 0);  // z: shown as 0, so 0 stays; the matrix is rebuilt from the panel
  EXPECT_TRUE(Near(W(1)->View_Rotation, m, 1e-5));
  Scroll_Valuator(2, 0);  // x holds the whole turn, 0.7 − 0.2 rad = 28.6°, cut to 28°
  Matrix_4x4 cut;
  (void)cut.rot_y(M_PI / 2, COMBINE_PRE);
  (void)cut.rot_x(28 * Degree, COMBINE_PRE);
  EXPECT_TRUE(Near(W(1)->View_Rotation, cut, 1e-5));
}

}  // namespace

namespace {

// A layout without a window (the interface's sizes changed) places the
// widgets by the new metrics in the same window.
TEST_F(Xform_Panel, LayoutAgainWithoutAWindowFollowsTheMetrics) {
  ASSERT_EQ(Line("Interface: size small"), 1);
  s_ = int(*Var<std::uint16_t>("$INTERFACE_SPACE_DIM"));
  bs_ = int(*Var<std::uint16_t>("$INTERFACE_BUTTON_DIM_SML"));
  vm_ = int(*Var<std::uint16_t>("$INTERFACE_VAL_DIM_MID"));
  w_ = Xform_Panel_Width - 2 - 2 * s_;
  ASSERT_EQ(xform_->Ctrl_Resize(nullptr, 0, 0), 1);
  ASSERT_EQ(xform_->Ctrl_Draw(panel_), 1);
  Scroll_Valuator(2, 12);
  Matrix_4x4 expected;
  (void)expected.rot_x(12 * Degree, COMBINE_PRE);
  EXPECT_TRUE(Near(W(1)->View_Rotation, expected));
}

}  // namespace
