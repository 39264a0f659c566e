// The 3D scene tools' panels in headless tool windows.
// The background tool: a press on a corner's button selects that corner
// (its button pressed, the others released) and gives the colour editor its
// colour; the wheel over the editor changes the selected corner only. The
// corner pictures come from the icon folder the icon tool fills.
// The light tool: the list selects a light, "On" and "Off" switch it, the
// valuators set its direction and the colour editor its colour, each shown
// at once in the lit sphere of the panel's own OpenGL window (read back from
// its context); the ambient light has only its colour.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/model/geometry_types.h"
#include "core/opengl/ogl_context.h"
#include "platform/canvas/canvas.h"
#include "platform/window/win_surface.h"
#include "platform/window/win_window.h"
#include "tests/plugins/panel_harness.h"
#include "tests/plugins/tools/tool_2d_world.h"
#include "widgets/tools.h"

namespace {

constexpr int Scene_Panels_Width = 350;
using plugin_test::Press_Left;

// One scene tool's panel opened in a headless tool window.
class Scene_Panel_Test : public tool_test::Tool_2D_World {
 protected:
  void Open(const char* file, const char* name) {
    plugin_test::Headless_Main({"PANEL TEST MAIN", "TOOL"});
    if (HasFatalFailure()) return;
    Add(Category_System, "system_ui");
    Start_Tools({file});
    tool_ = Find(name);
    ASSERT_NE(tool_, nullptr);
    panel_ = plugin_test::Open_Panel(tool_, "TOOL", Scene_Panels_Width, 400, &height_);
    ASSERT_NE(panel_, nullptr);
    s_ = Metric("$INTERFACE_SPACE_DIM");
  }
  int Metric(const char* name) { return int(*Var<std::uint16_t>(name)); }
  void TearDown() override {
    if (tool_ != nullptr) (void)tool_->Ctrl_Close();
    Tool_2D_World::TearDown();
    plugin_test::Headless_End();
  }
  void Cursor(int x, int y) { plugin_test::Panel_Cursor(panel_, height_, x, y); }
  std::uint32_t Corner(int i) { return (*Var<std::uint32_t*>("$BACKGROUND_CORNER"))[i]; }

  Module_Functions* tool_ = nullptr;
  Win_Handle panel_ = nullptr;
  int height_ = 0;
  int s_ = 0;
};

class Scene_Panels : public Scene_Panel_Test {
 protected:
  void SetUp() override {
    Tool_2D_World::SetUp();
    Open("tool_backdrop", "3D Background");
  }
};

TEST_F(Scene_Panels, CornerButtonsSelectAndTheWheelColoursThatCorner) {
  const int val = int(*Var<std::uint16_t>("$INTERFACE_VAL_DIM_SML"));
  const int border = int(*Var<std::uint16_t>("$INTERFACE_BORDER_DIM"));
  const int row_x = 1 + s_, row_w = Scene_Panels_Width - 2 - 2 * s_;
  const int editor_y = 1 + s_;  // over the title box's bottom edge
  const int editor_h = 2 * border + 8 + 3 * val;
  const int buttons_y = editor_y + editor_h + s_;
  const int w = (row_w - 6) / 4;
  // Corner 3 (bottom right): its button, then the wheel over the start of
  // the editor's bottom slider (blue).
  const int x3 = row_x + 3 * (w + 2) + w / 2;
  Cursor(x3, buttons_y + 3);
  EXPECT_EQ(tool_->Ctrl_Click(panel_, Press_Left, x3, buttons_y + 3), 1);
  EXPECT_EQ(tool_->Ctrl_Click(panel_, 0, x3, buttons_y + 3), 1);
  const std::uint32_t before[4] = {Corner(0), Corner(1), Corner(2), Corner(3)};
  const int slider_x = row_x + 4, slider_y = editor_y + 2;
  Cursor(slider_x, slider_y);
  EXPECT_EQ(tool_->Ctrl_Scroll(panel_, 5, slider_x, slider_y), 1);
  EXPECT_NE(Corner(3), before[3]);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Corner(i), before[i]) << i;
  EXPECT_EQ(tool_->Script_Save(nullptr), 1);
  // The help anchors of a button and of the editor.
  Cursor(x3, buttons_y + 3);
  EXPECT_EQ(tool_->Ctrl_Help(panel_, 0, x3, buttons_y + 3), 1);
}

// The light panel, from the bottom: the colour editor, the valuators Z, Y
// and X with "On" and "Off" over them and the preview beside both, then the
// row of lights.
class Light_Panel : public Scene_Panel_Test {
 protected:
  void SetUp() override {
    Tool_2D_World::SetUp();
    Open("tool_lighting", "3D Light");
    if (HasFatalFailure()) return;
    val_ = Metric("$INTERFACE_VAL_DIM_SML");
    b_ = Metric("$INTERFACE_BORDER_DIM");
    button_ = Metric("$INTERFACE_BUTTON_DIM_SML");
    list_ = Metric("$INTERFACE_LIST_DIM_SML");
    Win_Handle children[4] = {};
    ASSERT_EQ(Win_Get_Children(panel_, children, 4), 1);
    preview_ = children[0];
  }
  int Left_W() const { return Scene_Panels_Width - 2 - 3 * s_ - int(Scene_Panels_Width / 3.5); }
  int Editor_Y() const { return 1 + s_; }
  int Block_Y() const { return Editor_Y() + 3 * val_ + 2 * b_ + 8 + s_; }
  // Valuator i (0 X at the top, 2 Z at the bottom): its middle row.
  int Axis_Y(int i) const { return Block_Y() + (2 - i) * (val_ + 2) + val_ / 2; }
  int Buttons_Y() const { return Block_Y() + 3 * val_ + 4 + s_ + button_ / 2; }
  int On_X() const { return 1 + s_ + Left_W() / 4; }
  int Off_X() const { return 1 + s_ + Left_W() / 2 + 1 + Left_W() / 4; }
  int List_Y() const { return Block_Y() + 3 * val_ + 4 + 2 * s_ + button_ + list_ / 2; }
  // The middle of light i's entry: the row's items share its inside evenly.
  int Item_X(int i) const {
    const int w = Scene_Panels_Width - 2 - 2 * s_, p = (w - 2 * b_ - 4) / 5;
    return 1 + s_ + (w - 5 * p) / 2 + i * p + (p - 1) / 2;
  }
  int Click(int x, int y) { return plugin_test::Panel_Click(tool_, panel_, height_, x, y); }

  std::uint8_t State(int i) { return (*Var<std::uint8_t*>("$LIGHT_STATE"))[i]; }
  std::uint32_t Colour(int i) { return (*Var<std::uint32_t*>("$LIGHT_COLOR"))[i]; }
  Point_3D Dir(int i) { return (*Var<Point_3D*>("$LIGHT_DIR"))[i]; }

  // The summed red of the preview's pixels as its context holds them; with
  // `top`, of its upper half only.
  long Preview_Light(bool top = false) {
    Win_Rect r;
    EXPECT_EQ(Win_Get_Client_Rect(preview_, &r), 1);
    const int w = r.Width(), h = r.Height();
    EXPECT_GT(w, 10);
    EXPECT_GT(h, 10);
    if (w <= 0 || h <= 0 || OpenGL_Context_On(preview_, 1) == 0) return -1;
    std::vector<GLubyte> pixels(std::size_t(w) * std::size_t(h) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    (void)OpenGL_Context_Off(preview_, 1);
    long sum = 0;
    for (std::size_t i = top ? pixels.size() - std::size_t(w) * (h / 2) * 4 : 0; i < pixels.size(); i += 4)
      sum += pixels[i];
    return sum;
  }
  // The same of the window's own surface, which the window layer puts on
  // the screen at the end of the window's paints.
  long Surface_Light(bool top = false) {
    Canvas* canvas = Win_Canvas(preview_);
    if (canvas == nullptr) return -1;
    const int w = Canvas_Width(canvas), h = Canvas_Height(canvas);
    long sum = 0;
    for (int y = 0; y < (top ? h / 2 : h); ++y)
      for (int x = 0; x < w; ++x) sum += long(Canvas_Get_Pixel(canvas, x, y) & 0xFF);
    return sum;
  }

  plugin_test::Help_Record help_;
  Win_Handle preview_ = nullptr;
  int val_ = 0, b_ = 0, button_ = 0, list_ = 0;
};

TEST_F(Light_Panel, HeightAndThePreviewBesideTheButtons) {
  EXPECT_EQ(height_, Metric("$INTERFACE_TITLE_DIM_BIG") + list_ + button_ + 4 * s_ + 6 * val_ + 2 * b_ + 14);
  // The preview window fills the box right of the buttons and valuators,
  // inside its border (window rows count from the top).
  Win_Rect r;
  ASSERT_EQ(Win_Get_Client_Rect(preview_, &r), 1);
  const int p = int(Scene_Panels_Width / 3.5);
  EXPECT_EQ(r.Width(), p - 2 * b_);
  EXPECT_EQ(r.Height(), s_ + button_ + 3 * val_ + 4 - 2 * b_);
  // The default light 1 lights the sphere and its marker at the upper right.
  EXPECT_GT(Preview_Light(), 0);
  EXPECT_GT(Preview_Light(true), Preview_Light() / 2);
  // A paint of the preview window shows the same picture from its surface.
  EXPECT_EQ(tool_->Ctrl_Draw(preview_), 1);
  EXPECT_EQ(Surface_Light(), Preview_Light());
  EXPECT_EQ(Surface_Light(true), Preview_Light(true));
}

TEST_F(Light_Panel, TheAmbientLightHasOnlyItsColour) {
  // Light 0 is selected first: its buttons and valuators do nothing.
  EXPECT_EQ(Click(Off_X(), Buttons_Y()), 0);
  EXPECT_EQ(State(0), 3);
  EXPECT_EQ(Click(1 + s_ + Left_W() - 3, Axis_Y(0)), 0);
  EXPECT_EQ(Dir(0).x, 0.0f);
  // Its colour: a press at the start of the editor's bottom (blue) slider.
  const std::uint32_t before = Colour(0);
  EXPECT_EQ(Click(1 + s_ + 4, Editor_Y() + 2), 1);
  EXPECT_LT((Colour(0) >> 16) & 0xFF, (before >> 16) & 0xFF);
  EXPECT_EQ(Colour(0) & 0xFFFF, before & 0xFFFF);
}

TEST_F(Light_Panel, OffAndOnSwitchTheSelectedLightAndThePreviewFollows) {
  const long lit = Preview_Light();
  EXPECT_EQ(Click(Item_X(1), List_Y()), 1);
  EXPECT_EQ(Click(Off_X(), Buttons_Y()), 1);
  EXPECT_EQ(State(1), 0);
  const long dark = Preview_Light();
  EXPECT_LT(dark * 2, lit) << "only the ambient light is left";
  int saved = 0;
  EXPECT_NE(Saved(tool_, &saved).find("light: 1 off"), std::string::npos);
  EXPECT_EQ(saved, 1);
  EXPECT_EQ(Click(On_X(), Buttons_Y()), 1);
  EXPECT_EQ(State(1), 1);
  EXPECT_EQ(Preview_Light(), lit);
  // A "Light:" line reaches the panel too.
  ASSERT_EQ(Line("Light: 1 off"), 1);
  EXPECT_EQ(Preview_Light(), dark);
  ASSERT_EQ(Line("Light: 1 on"), 1);
  EXPECT_EQ(Preview_Light(), lit);
}

TEST_F(Light_Panel, ValuatorsSetTheSelectedLightsDirection) {
  EXPECT_EQ(Click(Item_X(1), List_Y()), 1);
  const long front = Preview_Light();
  const int left = 1 + s_ + 2, right = 1 + s_ + Left_W() - 3;
  const struct {
    int axis, x;
    float low, high;
  } cases[] = {{0, right, 0.8f, 1.0f}, {1, left, -1.0f, -0.8f}, {2, left, -1.0f, -0.8f}};
  for (const auto& c : cases) {
    EXPECT_EQ(Click(c.x, Axis_Y(c.axis)), 1) << c.axis;
    const Point_3D d = Dir(1);
    const float v = c.axis == 0 ? d.x : c.axis == 1 ? d.y : d.z;
    EXPECT_GE(v, c.low) << c.axis;
    EXPECT_LE(v, c.high) << c.axis;
  }
  // Lit from behind, the sphere's side that faces the viewer is dark.
  EXPECT_LT(Preview_Light() * 2, front);
  EXPECT_EQ(Dir(2).x, -0.4f) << "the other lights keep theirs";
}

TEST_F(Light_Panel, HelpAnchorsNameTheWidgetUnderTheCursor) {
  const struct {
    int x, y;
    const char* anchor;
  } cases[] = {
      {Item_X(2), List_Y(), "#list"},
      {On_X(), Buttons_Y(), "#on_off"},
      {1 + s_ + 4, Axis_Y(1), "#pos"},
      {1 + s_ + 4, Editor_Y() + 3, "#color"},
      {Scene_Panels_Width - 2 - s_ - 4, Block_Y() + 4, "#ima"},
  };
  for (const auto& c : cases) {
    help_.Addresses().clear();
    plugin_test::Panel_Cursor(panel_, height_, c.x, c.y);
    EXPECT_EQ(tool_->Ctrl_Help(panel_, 0, c.x, c.y), 1);
    ASSERT_EQ(help_.Addresses().size(), 1u) << c.anchor;
    EXPECT_NE(help_.Addresses()[0].find("tool_lighting"), std::string::npos) << help_.Addresses()[0];
    EXPECT_NE(help_.Addresses()[0].find(c.anchor), std::string::npos) << help_.Addresses()[0];
  }
}

}  // namespace
