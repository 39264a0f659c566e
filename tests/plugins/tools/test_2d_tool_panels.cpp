// The panels of the pixel grid, gamma and text overlay tools in headless
// tool windows, driven with the cursor placed over their widgets: the grid's
// switch and colour editor with the wheel's modifier keys, the gamma's
// valuator and test picture, the overlay's group buttons and their lights,
// and each panel's help anchors. The windows' pixels are read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/canvas/canvas.h"
#include "platform/window/win_keys.h"
#include "platform/window/win_messages.h"
#include "platform/window/win_queue.h"
#include "platform/window/win_surface.h"
#include "tests/plugins/panel_harness.h"
#include "tests/plugins/tools/tool_2d_world.h"
#include "widgets/tools.h"

namespace {

constexpr int Width = 350;
using plugin_test::Press_Left;

class Tool_Panels : public tool_test::Tool_2D_World {
 protected:
  void SetUp() override {
    Tool_2D_World::SetUp();
    plugin_test::Headless_Main({"PANEL TEST MAIN", "TOOL"});
    if (HasFatalFailure()) return;
    Add(Category_System, "system_ui");
    Start_Tools({"tool_raster2d", "tool_tone2d", "tool_annot2d"});
    auto metric = [&](const char* name) { return int(*Var<std::uint16_t>(name)); };
    s_ = metric("$INTERFACE_SPACE_DIM");
    x0_ = 1 + s_;
    w_ = Width - 2 - 2 * s_;
  }
  void TearDown() override {
    if (tool_ != nullptr) (void)tool_->Ctrl_Close();
    Tool_2D_World::TearDown();
    plugin_test::Headless_End();
  }
  int Metric(const char* name) { return int(*Var<std::uint16_t>(name)); }

  // Opens the named tool's panel as the host does; check with HasFatalFailure().
  void Open(const char* name) {
    tool_ = Find(name);
    ASSERT_NE(tool_, nullptr) << name;
    int kind = 0;
    (void)tool_->Ctrl_Register(&kind);
    EXPECT_EQ(kind, 0x550);
    panel_ = plugin_test::Open_Panel(tool_, "TOOL", Width, 400, &height_);
    ASSERT_NE(panel_, nullptr) << name;
  }
  void Cursor(int x, int y) { plugin_test::Panel_Cursor(panel_, height_, x, y); }
  int Click(int x, int y) {
    Cursor(x, y);
    const int r = tool_->Ctrl_Click(panel_, Press_Left, x, y);
    EXPECT_EQ(tool_->Ctrl_Click(panel_, 0, x, y), 1);
    return r;
  }
  int Scroll(int x, int y, int clicks) {
    Cursor(x, y);
    return tool_->Ctrl_Scroll(panel_, clicks, x, y);
  }
  std::uint32_t Pixel(int x, int y) { return Canvas_Get_Pixel(Win_Canvas(panel_), x, height_ - 1 - y); }
  // The state light of a button starting at x, on the row through y.
  bool Lit(int x, int y) {
    const std::uint32_t pixel = Pixel(x + SPACE + 4, y);
    EXPECT_TRUE(pixel == Tools_Color_Light_Yellow || pixel == Tools_Color_Grey) << std::hex << pixel;
    return pixel == Tools_Color_Light_Yellow;
  }
  // The help address the panel asks for with the cursor at (x, y).
  std::string Help_At(int x, int y) {
    help_.Addresses().clear();
    Cursor(x, y);
    EXPECT_EQ(tool_->Ctrl_Help(panel_, 0, x, y), 1);
    return help_.Addresses().size() == 1 ? help_.Addresses()[0] : std::string();
  }
  // A modifier key down or up, taken from the queue as the GUI loop takes
  // it, so that the panel sees it held with the wheel.
  void Modifier(unsigned vk, bool down) {
    ASSERT_EQ(Win_Post_Message(panel_, down ? WM_KEYDOWN : WM_KEYUP, vk, 0), 1);
    Win_Msg m;
    int taken = 0;
    while (Win_Peek_Message(&m, nullptr, 0, 0, PM_REMOVE) == 1) ++taken;
    ASSERT_GE(taken, 1);
  }

  Module_Functions* tool_ = nullptr;
  Win_Handle panel_ = nullptr;
  plugin_test::Help_Record help_;
  int height_ = 0, s_ = 0, x0_ = 0, w_ = 0;
};

// The hue of a colour word (red in the low byte), in degrees.
double Hue(std::uint32_t c) {
  const double r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
  const double hi = std::max({r, g, b}), lo = std::min({r, g, b});
  if (hi == lo) return 0.0;
  double h = hi == r ? (g - b) / (hi - lo) : hi == g ? 2.0 + (b - r) / (hi - lo) : 4.0 + (r - g) / (hi - lo);
  h *= 60.0;
  return h < 0.0 ? h + 360.0 : h;
}
double Hue_Turn(std::uint32_t from, std::uint32_t to) {
  double d = std::fabs(Hue(to) - Hue(from));
  return d > 180.0 ? 360.0 - d : d;
}

class Grid_Panel : public Tool_Panels {
 protected:
  void SetUp() override {
    Tool_Panels::SetUp();
    if (HasFatalFailure()) return;
    Open("2D Pixel Grid");
    if (HasFatalFailure()) return;
    v_ = Metric("$INTERFACE_VAL_DIM_MID");
    on_ = Var<std::uint8_t>("$GRID_ON");
    colour_ = Var<std::uint32_t>("$GRID_COLOR");
    ASSERT_TRUE(on_ != nullptr && colour_ != nullptr);
  }
  int Row_Y() const { return 1 + s_ + v_ / 2; }
  int Switch_X() const { return x0_ + 3 * v_ / 2; }
  int Editor_X() const { return x0_ + 3 * v_ + s_ + 10; }
  int v_ = 0;
  std::uint8_t* on_ = nullptr;
  std::uint32_t* colour_ = nullptr;
};

TEST_F(Grid_Panel, HeightAndSwitchWithTheColourEditorEnabledOnlyWhileOn) {
  EXPECT_EQ(height_, s_ + Metric("$INTERFACE_TITLE_DIM_BIG") + Metric("$INTERFACE_BUTTON_DIM_BIG") + 2);
  EXPECT_FALSE(Lit(x0_, Row_Y()));
  // Off: the editor takes neither the wheel nor a press.
  EXPECT_EQ(Scroll(Editor_X(), Row_Y(), 5), 0);
  EXPECT_EQ(Click(Editor_X(), Row_Y()), 0);
  EXPECT_EQ(*colour_, 0xFF0000u);
  EXPECT_EQ(Click(Switch_X(), Row_Y()), 1);
  EXPECT_EQ(*on_, 1);
  EXPECT_TRUE(Lit(x0_, Row_Y()));
  // On: the wheel turns the hue of the grid's colour, a press takes the
  // colour under the cursor.
  EXPECT_EQ(Scroll(Editor_X(), Row_Y(), 5), 1);
  EXPECT_NE(*colour_, 0xFF0000u);
  EXPECT_EQ(*colour_ & 0xFF000000u, 0u);
  const std::uint32_t turned = *colour_;
  EXPECT_EQ(Click(Editor_X() + 60, Row_Y()), 1);
  EXPECT_NE(*colour_, turned);
  EXPECT_EQ(*colour_ & 0xFF000000u, 0u);
  // The wheel anywhere else, and a press on nothing, are not the panel's.
  EXPECT_EQ(Scroll(Switch_X(), Row_Y(), 5), 0);
  EXPECT_EQ(Click(x0_ - 3, Row_Y()), 0);
  // The key's line reaches the switch through the variable's callback.
  ASSERT_EQ(Line("Grid: on toggle"), 1);
  EXPECT_EQ(*on_, 0);
  EXPECT_FALSE(Lit(x0_, Row_Y()));
  EXPECT_EQ(Scroll(Editor_X(), Row_Y(), 5), 0);
  ASSERT_EQ(Line("Grid: on on"), 1);
  EXPECT_TRUE(Lit(x0_, Row_Y()));
  // Laid out again, the editor shows the colour last taken from it, not
  // the command's.
  const std::uint32_t taken = *colour_, opposite = taken ^ 0xFFFFFFu;
  ASSERT_EQ(Line("Grid: color " + std::to_string(opposite & 0xFF) + " " + std::to_string((opposite >> 8) & 0xFF) +
                 " " + std::to_string(opposite >> 16)),
            1);
  ASSERT_EQ(tool_->Ctrl_Resize(nullptr, 0, 0), 1);
  ASSERT_EQ(tool_->Ctrl_Draw(panel_), 1);
  EXPECT_EQ(*colour_, opposite);
  EXPECT_EQ(Scroll(Editor_X(), Row_Y(), 1), 1);
  EXPECT_LT(Hue_Turn(taken, *colour_), Hue_Turn(opposite, *colour_));
  EXPECT_NE(Help_At(Switch_X(), Row_Y()).find("tool_2d_pixel_grid"), std::string::npos);
}

// Shift, Control and Alt held each make the wheel's step ten times larger.
TEST_F(Grid_Panel, WheelStepGrowsWithTheModifierKeysHeld) {
  ASSERT_EQ(Click(Switch_X(), Row_Y()), 1);
  std::uint32_t before = *colour_;
  EXPECT_EQ(Scroll(Editor_X(), Row_Y(), -1), 1);
  const double one = Hue_Turn(before, *colour_);
  EXPECT_GT(one, 0.5);
  for (unsigned key : {VK_SHIFT, VK_CONTROL, VK_MENU}) {
    Modifier(key, true);
    before = *colour_;
    EXPECT_EQ(Scroll(Editor_X(), Row_Y(), key == VK_CONTROL ? 1 : -1), 1);
    EXPECT_NEAR(Hue_Turn(before, *colour_), 10.0 * one, 2.0) << key;
    Modifier(key, false);
  }
  before = *colour_;
  EXPECT_EQ(Scroll(Editor_X(), Row_Y(), 1), 1);
  EXPECT_NEAR(Hue_Turn(before, *colour_), one, 1.0);
}

class Gamma_Panel : public Tool_Panels {
 protected:
  void SetUp() override {
    Tool_Panels::SetUp();
    if (HasFatalFailure()) return;
    Open("2D Gamma");
    if (HasFatalFailure()) return;
    vb_ = Metric("$INTERFACE_VAL_DIM_BIG");
    lb_ = Metric("$INTERFACE_LIST_DIM_BIG");
  }
  float Cur() { return *Var<float>("$GAMMA_CUR"); }
  int Valuator_Y() const { return 1 + s_ + vb_ / 2; }
  int Picture_Y() const { return 1 + s_ + vb_ + s_ + lb_ / 2; }
  // The grey of the picture's middle band, and whether the columns beside
  // it alternate white and black.
  std::uint32_t Band() { return Pixel(x0_ + w_ / 2, Picture_Y()); }
  bool Checkered() {
    const int x = x0_ + w_ / 6, y = Picture_Y();
    const std::uint32_t a = Pixel(x, y), b = Pixel(x + 1, y), c = Pixel(x, y + 1);
    return (a == 0xFFFFFFu || a == 0u) && b == (a ^ 0xFFFFFFu) && c == b;
  }
  int vb_ = 0, lb_ = 0;
};

TEST_F(Gamma_Panel, TestPictureBandFollowsTheGamma) {
  EXPECT_EQ(height_, 2 * s_ + Metric("$INTERFACE_TITLE_DIM_BIG") + vb_ + lb_ + 2);
  EXPECT_TRUE(Checkered());
  EXPECT_EQ(Band(), Tools_Rgb(127, 127, 127));
  const struct {
    const char* line;
    unsigned grey;
  } cases[] = {{"Gamma: set 2.2", 186}, {"Gamma: set 7", 202}, {"$GAMMA_CUR = 0.1", 25}, {"Gamma: set 1", 127}};
  for (const auto& c : cases) {
    ASSERT_EQ(Line(c.line), 1) << c.line;
    EXPECT_EQ(Band(), Tools_Rgb(c.grey, c.grey, c.grey)) << c.line;
    EXPECT_TRUE(Checkered()) << c.line;
  }
}

TEST_F(Gamma_Panel, WheelAndPressOnTheValuatorSetTheGammaAndItsTables) {
  // The valuator is spaced by log10: a click is a fiftieth of the decade
  // from 0.3 to 3.
  EXPECT_EQ(Scroll(x0_ + w_ / 2, Valuator_Y(), 3), 1);
  EXPECT_NEAR(Cur(), std::pow(10.0, 0.06), 1e-3);
  EXPECT_FLOAT_EQ((*Var<float*>("$GAMMA_PT"))[128], float(std::pow(128.0 / 255.0, 1.0 / Cur())));
  const unsigned grey = unsigned(255.0f * std::pow(0.5f, 1.0f / Cur()));
  EXPECT_EQ(Band(), Tools_Rgb(grey, grey, grey));
  EXPECT_EQ(Scroll(x0_ + w_ / 2, Valuator_Y(), -50), 1);
  EXPECT_FLOAT_EQ(Cur(), 0.3f);
  // Over the picture the wheel is taken and changes nothing.
  EXPECT_EQ(Scroll(x0_ + w_ / 2, Picture_Y(), 3), 1);
  EXPECT_FLOAT_EQ(Cur(), 0.3f);
  // A press at the track's right end takes the top of the range.
  EXPECT_EQ(Click(x0_ + w_ - 4, Valuator_Y()), 1);
  EXPECT_GT(Cur(), 2.5f);
  EXPECT_NE(Help_At(x0_ + w_ / 2, Picture_Y()).find("tool_tone2d#ima"), std::string::npos);
  EXPECT_NE(Help_At(x0_ + w_ / 2, Valuator_Y()).find("tool_tone2d#slider"), std::string::npos);
}

class Overlay_Panel : public Tool_Panels {
 protected:
  void SetUp() override {
    Tool_Panels::SetUp();
    if (HasFatalFailure()) return;
    Open("2D Overlay");
    if (HasFatalFailure()) return;
    bs_ = Metric("$INTERFACE_BUTTON_DIM_SML");
    bits_ = Var<std::uint32_t>("$OVERLAY_2D");
    ASSERT_NE(bits_, nullptr);
  }
  int Part(int i) const { return x0_ + i * ((w_ - 3) / 4 + 1); }
  int Row_Y() const { return 1 + s_ + bs_ / 2; }
  std::vector<bool> Lights() {
    std::vector<bool> lit;
    for (int i = 0; i < 4; ++i) lit.push_back(Lit(Part(i), Row_Y()));
    return lit;
  }
  int bs_ = 0;
  std::uint32_t* bits_ = nullptr;
};

TEST_F(Overlay_Panel, GroupButtonsSwitchTheirBitsAndShowThem) {
  EXPECT_EQ(height_, bs_ + s_ + Metric("$INTERFACE_TITLE_DIM_BIG") + 2);
  EXPECT_EQ(Lights(), std::vector<bool>(4, false));
  EXPECT_EQ(Click(Part(1) + 20, Row_Y()), 1);
  EXPECT_EQ(*bits_, 0x2u);
  EXPECT_EQ(Click(Part(3) + 20, Row_Y()), 1);
  EXPECT_EQ(*bits_, 0xAu);
  EXPECT_EQ(Lights(), (std::vector<bool>{false, true, false, true}));
  EXPECT_EQ(Click(Part(1) + 20, Row_Y()), 1);
  EXPECT_EQ(*bits_, 0x8u);
  // The commands and the keys' lines reach the lights too.
  ASSERT_EQ(Line("Overlay: file on"), 1);
  ASSERT_EQ(Line("Overlay: 2D 5"), 1);
  EXPECT_EQ(Lights(), (std::vector<bool>{true, false, true, false}));
  const char* const anchors[] = {"#file", "#name", "#patient", "#technical"};
  for (int i = 0; i < 4; ++i)
    EXPECT_NE(Help_At(Part(i) + 20, Row_Y()).find(std::string("tool_annot2d") + anchors[i]), std::string::npos) << i;
  const std::string none = Help_At(x0_ - 3, Row_Y());
  EXPECT_EQ(none.find("#"), std::string::npos) << none;
  // Made once: a second creation keeps the panel as it is.
  EXPECT_EQ(tool_->Ctrl_Create(panel_, 100, 10), 1);
  EXPECT_EQ(Lights(), (std::vector<bool>{true, false, true, false}));
}

// The colour scheme panel's strip is a picture of the panel's own, made
// again on every paint: the strip's widget owns its pixels, so laying the
// panel out and painting it again and again, then unloading it, frees each
// array once.
class Palette_Panel : public Tool_Panels {
 protected:
  void SetUp() override {
    Tool_2D_World::SetUp();
    plugin_test::Headless_Main({"PANEL TEST MAIN", "TOOL"});
    if (HasFatalFailure()) return;
    for (const char* m : {"system_ui", "system_lut", "system_palette", "system_chooser"}) Add(Category_System, m);
    Start_Tools({"tool_palette2d"});
    s_ = Metric("$INTERFACE_SPACE_DIM");
    x0_ = 1 + s_;
    w_ = Width - 2 - 2 * s_;
    Open("2D Color Scheme");
  }
};

TEST_F(Palette_Panel, StripIsRepaintedAndFreedOnce) {
  ASSERT_NE(*Var<std::uint32_t*>("$COLORMAP_GLI_PT"), nullptr);
  const int y = 1 + s_ + 2 * (Metric("$INTERFACE_VAL_DIM_BIG") + s_) + Metric("$INTERFACE_CURSOR_DIM") / 2;
  auto row = [&] {
    std::vector<std::uint32_t> strip;
    for (int x = x0_; x < x0_ + w_; ++x) strip.push_back(Pixel(x, y));
    return strip;
  };
  const std::vector<std::uint32_t> first = row();
  std::vector<std::uint32_t> colours = first;
  std::sort(colours.begin(), colours.end());
  EXPECT_GT(std::unique(colours.begin(), colours.end()) - colours.begin(), 2);
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(tool_->Ctrl_Resize(nullptr, 0, 0), 1);
    ASSERT_EQ(tool_->Ctrl_Draw(panel_), 1);
    EXPECT_EQ(row(), first) << i;
  }
}

}  // namespace
