// The sculpt mode's panel in a headless mode window beside the interface,
// GPU and brush modules, driven with the cursor placed over its widgets:
// the brush mode buttons and their lights, the size and pressure valuators,
// the preview toggle with its hue editor, the wheel elsewhere, and the help
// anchors.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/model/module_tables.h"
#include "platform/canvas/canvas.h"
#include "platform/window/win_surface.h"
#include "plugin_api/plugin_contract.h"
#include "tests/plugins/panel_harness.h"
#include "tests/plugins/modes/paint_world.h"
#include "widgets/tools.h"

namespace {

constexpr int Paint_Panel_Width = 350;
using plugin_test::Press_Left;

class Paint_Panel : public plugin_test::Paint_World {
 protected:
  void Before_Start() override { plugin_test::Headless_Main({"PANEL TEST MAIN", "MODE"}); }
  void SetUp() override {
    Paint_World::SetUp();
    if (HasFailure()) GTEST_FAIL() << "the sculpt mode's variables";
    panel_ = plugin_test::Open_Panel(mode_, "MODE", Paint_Panel_Width, 300, &height_);
    ASSERT_NE(panel_, nullptr);
    auto metric = [&](const char* name) { return int(*Var<std::uint16_t>(name)); };
    s_ = metric("$INTERFACE_SPACE_DIM");
    vm_ = metric("$INTERFACE_VAL_DIM_MID");
    bb_ = metric("$INTERFACE_BUTTON_DIM_BIG");
    w_ = Paint_Panel_Width - 2 - 2 * s_;
  }
  void TearDown() override {
    if (mode_ != nullptr) (void)mode_->Ctrl_Close();
    Paint_World::TearDown();
    plugin_test::Headless_End();
  }
  void Cursor(int x, int y) { plugin_test::Panel_Cursor(panel_, height_, x, y); }
  int Click(int x, int y) {
    Cursor(x, y);
    const int r = mode_->Ctrl_Click(panel_, Press_Left, x, y);
    EXPECT_EQ(mode_->Ctrl_Click(panel_, 0, x, y), 1);
    return r;
  }
  int Scroll(int x, int y, int clicks) {
    Cursor(x, y);
    return mode_->Ctrl_Scroll(panel_, clicks, x, y);
  }
  // Rows, from the bottom: preview, pressure, size, mode buttons (their middles).
  int Preview_Y() const { return 1 + s_ + vm_ / 2; }
  int Pressure_Y() const { return 1 + 2 * s_ + vm_ + vm_ / 2; }
  int Size_Y() const { return 1 + 3 * s_ + 2 * vm_ + vm_ / 2; }
  int Buttons_Y() const { return 1 + 4 * s_ + 3 * vm_ + bb_ / 2; }
  int Button_X(int i) const { return 1 + s_ + w_ * (2 * i + 1) / 8; }
  int Toggle_X() const { return 1 + s_ + 3 * vm_ / 2; }
  int Hue_X() const { return 1 + s_ + 3 * vm_ + s_ + 10; }
  int Middle_X() const { return 1 + s_ + w_ / 3; }
  // The state light of mode button i: lit (yellow) or not (grey).
  bool Lit(int i) {
    const int part = (w_ - 3) / 4;
    const int x = 1 + s_ + i * (part + 1) + SPACE + 4;
    const std::uint32_t pixel = Canvas_Get_Pixel(Win_Canvas(panel_), x, height_ - 1 - Buttons_Y());
    EXPECT_TRUE(pixel == Tools_Color_Light_Yellow || pixel == Tools_Color_Grey) << std::hex << pixel;
    return pixel == Tools_Color_Light_Yellow;
  }
  std::uint16_t Brush_Size() { return (*Var<std::uint16_t*>("$BRUSH_SIZE"))[*Var<std::uint16_t>("$BRUSH_CUR")]; }

  Win_Handle panel_ = nullptr;
  int height_ = 0, s_ = 0, vm_ = 0, bb_ = 0, w_ = 0;
  plugin_test::Help_Record help_;
};

TEST_F(Paint_Panel, ModeButtonsSetTheWholeModeWord) {
  const std::uint16_t modes[] = {1, 2, 4, 8};  // "Mask -", "Mask +", "Grey -", "Grey +"
  for (int i = 0; i < 4; ++i) {
    *edit_mode_ = 0x110;  // a held button and the projection mode
    EXPECT_EQ(Click(Button_X(i), Buttons_Y()), 1) << i;
    EXPECT_EQ(*edit_mode_, modes[i]) << i;
    for (int k = 0; k < 4; ++k) EXPECT_EQ(Lit(k), k == i) << i << " " << k;
  }
  // A release alone changes nothing.
  Cursor(Button_X(0), Buttons_Y());
  EXPECT_EQ(mode_->Ctrl_Click(panel_, 0, Button_X(0), Buttons_Y()), 1);
  EXPECT_EQ(*edit_mode_, 8);
}

TEST_F(Paint_Panel, ValuatorsUnderTheWheelSetRadiusPressureAndTheBrushSize) {
  *radius_ = 10.0f;
  ASSERT_EQ(mode_->Update_A(0x2000000000000040ull), 1);
  EXPECT_EQ(Scroll(Middle_X(), Size_Y(), 3), 1);
  EXPECT_FLOAT_EQ(*radius_, 13.0f);
  EXPECT_EQ(Brush_Size(), 13);
  EXPECT_EQ(Scroll(Middle_X(), Size_Y(), 100), 1);
  EXPECT_FLOAT_EQ(*radius_, 50.0f);
  *pressure_ = 0.5f;
  ASSERT_EQ(mode_->Update_A(0x2000000000000080ull), 1);
  EXPECT_EQ(Scroll(Middle_X(), Pressure_Y(), -2), 1);
  EXPECT_NEAR(*pressure_, 0.48f, 1e-5);
  EXPECT_FLOAT_EQ(*radius_, 50.0f);
  // A press at the track's left end takes the bottom of the range.
  EXPECT_EQ(Click(1 + s_ + 2, Size_Y()), 1);
  EXPECT_FLOAT_EQ(*radius_, 1.0f);
  EXPECT_EQ(Brush_Size(), 1);
}

TEST_F(Paint_Panel, WheelElsewhereStepsTheRadiusAndIsNotTaken) {
  *radius_ = 49.0f;
  EXPECT_EQ(Scroll(Button_X(1), Buttons_Y(), 4), 0);
  EXPECT_FLOAT_EQ(*radius_, 50.0f);
  EXPECT_EQ(Brush_Size(), 50);
  EXPECT_EQ(Scroll(Button_X(1), Buttons_Y(), -60), 0);
  EXPECT_FLOAT_EQ(*radius_, 1.0f);
}

TEST_F(Paint_Panel, PreviewToggleEnablesTheHueEditor) {
  *preview_ = 0;
  *colour_ = 0x0000FF;
  ASSERT_EQ(mode_->Update_A(0x2000000000000010ull), 1);
  // Off: the hue editor takes nothing.
  EXPECT_EQ(Click(Hue_X(), Preview_Y()), 0);
  EXPECT_EQ(*colour_, 0x0000FFu);
  EXPECT_EQ(Click(Toggle_X(), Preview_Y()), 1);
  EXPECT_EQ(*preview_, 1);
  // On: the wheel over it turns only the preview colour's hue.
  *radius_ = 20.0f;
  EXPECT_EQ(Scroll(Hue_X(), Preview_Y(), 5), 1);
  EXPECT_NE(*colour_, 0x0000FFu);
  EXPECT_EQ(*colour_ & 0xFF000000u, 0u);
  EXPECT_FLOAT_EQ(*radius_, 20.0f);
  EXPECT_EQ(Click(Toggle_X(), Preview_Y()), 1);
  EXPECT_EQ(*preview_, 0);
}

TEST_F(Paint_Panel, HelpAnchorsNameTheWidgetUnderTheCursor) {
  const struct {
    int x, y;
    const char* anchor;
  } cases[] = {
      {Button_X(3), Buttons_Y(), "#mode"},       {Middle_X(), Size_Y(), "#size"},
      {Middle_X(), Pressure_Y(), "#pressure"},   {Toggle_X(), Preview_Y(), "#preview"},
  };
  for (const auto& c : cases) {
    help_.Addresses().clear();
    Cursor(c.x, c.y);
    EXPECT_EQ(mode_->Ctrl_Help(panel_, 0, c.x, c.y), 1);
    ASSERT_EQ(help_.Addresses().size(), 1u) << c.anchor;
    EXPECT_NE(help_.Addresses()[0].find("mode_edit"), std::string::npos) << help_.Addresses()[0];
    EXPECT_NE(help_.Addresses()[0].find(c.anchor), std::string::npos) << help_.Addresses()[0];
  }
}

TEST_F(Paint_Panel, ModeCommandsReachTheLightsAndTheLayoutFollowsTheMetrics) {
  ASSERT_EQ(Line("Sculpt: mode p"), 1);  // the projection mode lights no button
  for (int k = 0; k < 4; ++k) EXPECT_FALSE(Lit(k)) << k;
  ASSERT_EQ(Line("Sculpt: mode inc"), 1);
  EXPECT_TRUE(Lit(0));
  ASSERT_EQ(Line("Sculpt: mode -"), 1);
  EXPECT_EQ(*edit_mode_, 4);
  EXPECT_TRUE(Lit(2));
  // A smaller interface: laid out again in the same window, the rows move.
  ASSERT_EQ(Line("Interface: size small"), 1);
  s_ = int(*Var<std::uint16_t>("$INTERFACE_SPACE_DIM"));
  vm_ = int(*Var<std::uint16_t>("$INTERFACE_VAL_DIM_MID"));
  bb_ = int(*Var<std::uint16_t>("$INTERFACE_BUTTON_DIM_BIG"));
  w_ = Paint_Panel_Width - 2 - 2 * s_;
  ASSERT_EQ(mode_->Ctrl_Resize(nullptr, 0, 0), 1);
  ASSERT_EQ(mode_->Ctrl_Draw(panel_), 1);
  *radius_ = 5.0f;
  ASSERT_EQ(mode_->Update_A(0x2000000000000040ull), 1);
  EXPECT_EQ(Scroll(Middle_X(), Size_Y(), 1), 1);
  EXPECT_FLOAT_EQ(*radius_, 6.0f);
}

}  // namespace
