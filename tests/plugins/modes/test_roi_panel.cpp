// The region-of-interest mode's panel in a headless mode window beside the
// interface and GPU modules, driven with the cursor placed over its widgets:
// the step and direction buttons with their lights, the handle markers on
// the preview's frame, the wheel and the step keys over the handles and
// elsewhere, the held buttons of a motion, and the help anchors; with a
// volume on the GPU and the colour modules, the preview's own OpenGL
// picture and its copy in the preview window's surface.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/opengl/ogl_context.h"
#include "platform/canvas/canvas.h"
#include "platform/device/device_runtime.h"
#include "platform/window/win_surface.h"
#include "platform/window/win_window.h"
#include "tests/plugins/modes/roi_world.h"
#include "tests/plugins/panel_harness.h"
#include "widgets/tools.h"

namespace {

constexpr int Roi_Panel_Width = 350;
using plugin_test::Press_Left;
constexpr int Margin = 28, Handle_Thick = 11, Border = 2;
constexpr std::uint32_t Roi_Panel_Clip_Code = 0x410101C0;

class Roi_Panel : public modetest::Roi_World {
 protected:
  void SetUp() override {
    Roi_World::SetUp();
    Open({"system_ui"});
  }
  // The mode beside the system modules named, its panel open on a volume.
  void Open(std::initializer_list<const char*> systems) {
    plugin_test::Headless_Main({"PANEL TEST MAIN", "MODE"});
    if (HasFatalFailure()) return;
    Start_Roi(systems);
    if (HasFatalFailure()) return;
    Volume(100, 100, 50);
    Group(1.0f, 0.0f, 0.0f, 255.0f);
    panel_ = plugin_test::Open_Panel(roi_, "MODE", Roi_Panel_Width, 300, &height_);
    ASSERT_NE(panel_, nullptr);
    auto metric = [&](const char* name) { return int(*Var<std::uint16_t>(name)); };
    s_ = metric("$INTERFACE_SPACE_DIM");
    b_sml_ = metric("$INTERFACE_BUTTON_DIM_SML");
    b_big_ = metric("$INTERFACE_BUTTON_DIM_BIG");
    v_sml_ = metric("$INTERFACE_VAL_DIM_SML");
    x0_ = 1 + s_;
    w_ = Roi_Panel_Width - 2 - 2 * s_;
    side_ = w_ - 2 * Margin;
    base_ = 1 + s_ + b_sml_ + 1 + v_sml_ + 1;  // the bottom of the framed preview's margin
    frame_x_ = x0_ + Margin;
    frame_y_ = base_ + Margin;
    Clear();
  }
  void TearDown() override {
    if (roi_ != nullptr) (void)roi_->Ctrl_Close();
    Roi_World::TearDown();
    plugin_test::Headless_End();
  }

  void Cursor(int x, int y) { plugin_test::Panel_Cursor(panel_, height_, x, y); }
  int Click(int x, int y) {
    Cursor(x, y);
    const int r = roi_->Ctrl_Click(panel_, Press_Left, x, y);
    (void)roi_->Ctrl_Click(panel_, 0, x, y);
    return r;
  }
  int Scroll(int x, int y, int clicks) {
    Cursor(x, y);
    return roi_->Ctrl_Scroll(panel_, clicks, x, y);
  }
  int Key(int x, int y, int key) {
    Cursor(x, y);
    return roi_->Ctrl_Key(panel_, key, x, y);
  }
  std::uint32_t Pixel(int x, int y) { return Canvas_Get_Pixel(Win_Canvas(panel_), x, height_ - 1 - y); }

  // Middles of the widgets, y up.
  int Step_Y() const { return 1 + s_ + b_sml_ / 2; }
  int Slider_Y() const { return 1 + s_ + b_sml_ + 1 + v_sml_ / 2; }
  int Direction_Y() const { return base_ + 2 * Margin + side_ + 1 + b_big_ / 2; }
  int Part_X(int parts, int i) const {
    const int part = (w_ - (parts - 1)) / parts;
    return x0_ + i * (part + 1) + part / 2;
  }
  // A point on handle i, away from its ends: 0 horizontal minimum (over
  // the frame), 1 horizontal maximum (under it), 2 vertical minimum (left),
  // 3 vertical maximum (right).
  int Handle_X(int i) const {
    const int mid = (Margin - Handle_Thick) / 2;
    if (i < 2) return frame_x_ + side_ / 2;
    return (i == 2 ? x0_ : frame_x_ + side_) + mid + Handle_Thick / 2;
  }
  int Handle_Y(int i) const {
    const int mid = (Margin - Handle_Thick) / 2;
    if (i >= 2) return frame_y_ + side_ / 2;
    return (i == 0 ? frame_y_ + side_ : base_) + mid + Handle_Thick / 2;
  }
  // The state light of a button whose left end is at x: lit (yellow) or not.
  bool Lit(int parts, int i, int y) {
    const int part = (w_ - (parts - 1)) / parts;
    const std::uint32_t pixel = Pixel(x0_ + i * (part + 1) + SPACE + 4, y);
    EXPECT_TRUE(pixel == Tools_Color_Light_Yellow || pixel == Tools_Color_Grey) << std::hex << pixel;
    return pixel == Tools_Color_Light_Yellow;
  }
  // Where the yellow mark of handle i stands along the frame: the middle of
  // the yellow pixels between the frame and the handle (-1 when none).
  double Marker(int i) {
    const bool vertical = i >= 2;
    int lo = 0, hi = 0;  // the strip across
    switch (i) {
      case 0: lo = frame_y_ + side_ + 1, hi = frame_y_ + side_ + 7; break;
      case 1: lo = frame_y_ - 8, hi = frame_y_ - 1; break;
      case 2: lo = frame_x_ - 8, hi = frame_x_ - 1; break;
      default: lo = frame_x_ + side_ + 1, hi = frame_x_ + side_ + 7; break;
    }
    double sum = 0.0;
    int n = 0;
    const int along_lo = vertical ? frame_y_ - Margin / 2 : frame_x_ - Margin / 2;
    for (int a = along_lo; a < along_lo + side_ + Margin; ++a)
      for (int c = lo; c <= hi; ++c)
        if (Pixel(vertical ? c : a, vertical ? a : c) == Tools_Color_Light_Yellow) sum += a, ++n;
    return n > 0 ? sum / n : -1.0;
  }
  // The place of a handle value on the frame: from its left, or its top.
  double Along(int i, double value) const {
    const int length = side_ - 2 * Border;
    return i < 2 ? frame_x_ + Border + int(length * value) : frame_y_ + side_ - Border - int(length * value);
  }
  std::vector<std::uint32_t> Slider_Row() {
    std::vector<std::uint32_t> row;
    for (int x = x0_; x < x0_ + w_; ++x) row.push_back(Pixel(x, Slider_Y()));
    return row;
  }

  Win_Handle panel_ = nullptr;
  plugin_test::Help_Record help_;
  int height_ = 0, s_ = 0, b_sml_ = 0, b_big_ = 0, v_sml_ = 0;
  int x0_ = 0, w_ = 0, side_ = 0, base_ = 0, frame_x_ = 0, frame_y_ = 0;
};

TEST_F(Roi_Panel, StepAndDirectionButtonsLightOneOfTheirRow) {
  EXPECT_TRUE(Lit(4, 0, Step_Y()));
  EXPECT_TRUE(Lit(3, 0, Direction_Y()));
  for (int i : {3, 1, 2, 0}) {
    Clear();
    EXPECT_EQ(Click(Part_X(4, i), Step_Y()), 1) << i;
    EXPECT_EQ(*step_, i + 1);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(Lit(4, k, Step_Y()), k == i) << i << " " << k;
    // A new step puts the box on its grid and clips the work volume again.
    EXPECT_EQ(Codes().front(), Roi_Panel_Clip_Code);
  }
  for (int i : {2, 1, 0}) {
    EXPECT_EQ(Click(Part_X(3, i), Direction_Y()), 1) << i;
    for (int k = 0; k < 3; ++k) EXPECT_EQ(Lit(3, k, Direction_Y()), k == i) << i << " " << k;
  }
  // A release alone does nothing.
  Cursor(Part_X(4, 2), Step_Y());
  EXPECT_EQ(roi_->Ctrl_Click(panel_, 0, 0, 0), 0);
  EXPECT_EQ(*step_, 1);
}

// The yellow marks stand where the handles' values fall on the preview and
// move with them; the wheel turns the horizontal handles by the clicks and
// the vertical ones (which count from the top) against them.
TEST_F(Roi_Panel, WheelOverTheHandlesMovesTheBoxAndTheMarkers) {
  EXPECT_NEAR(Marker(0), Along(0, 0.0), 1.0);
  EXPECT_NEAR(Marker(1), Along(1, 0.99999), 1.0);
  EXPECT_NEAR(Marker(2), Along(2, 0.0), 1.0);
  EXPECT_NEAR(Marker(3), Along(3, 0.99999), 1.0);
  const struct {
    int handle, clicks;
    std::vector<int> box;
    double value;
  } cases[] = {
      {0, 20, {20, 0, 0, 99, 99, 49}, 0.20},
      {2, -30, {20, 30, 0, 99, 99, 49}, 0.30},
      {3, 10, {20, 30, 0, 99, 89, 49}, 0.89999},
      {1, -50, {20, 30, 0, 49, 89, 49}, 0.49999},
  };
  for (const auto& c : cases) {
    Clear();
    EXPECT_EQ(Scroll(Handle_X(c.handle), Handle_Y(c.handle), c.clicks), 1) << c.handle;
    EXPECT_EQ(Box(), c.box) << c.handle;
    EXPECT_NEAR(Marker(c.handle), Along(c.handle, c.value), 1.0) << c.handle;
    EXPECT_EQ(Codes(), std::vector<std::uint32_t>{Roi_Panel_Clip_Code}) << c.handle;
  }
  // The horizontal maximum turned below its minimum pulls the minimum to it.
  EXPECT_EQ(Scroll(Handle_X(1), Handle_Y(1), -40), 1);
  EXPECT_EQ(Box(), (std::vector<int>{9, 30, 0, 9, 89, 49}));
  EXPECT_NEAR(Marker(0), Marker(1), 1.0);
  // The minimum pushed past it takes the maximum to the end of its cell.
  EXPECT_EQ(Scroll(Handle_X(0), Handle_Y(0), 30), 1);
  EXPECT_EQ(Box(), (std::vector<int>{39, 30, 0, 39, 89, 49}));
}

TEST_F(Roi_Panel, StepKeysOverAHandleAndNowhereElse) {
  const struct {
    int handle, key, voxel;  // voxel: the box value the handle sets
  } cases[] = {
      {0, 0x821, 1},  {0, 0x824, 11}, {0, 0x822, 10}, {0, 0x823, 0},  // Page Up, Home, Page Down, End
      {1, 0x825, 98}, {1, 0x823, 88}, {1, 0x82D, 99},                 // Left, End, Insert (held to the volume)
      {1, 0x82E, 0},  {1, 0x827, 1},                                  // Delete, Right
      {2, 0x824, 10}, {2, 0x823, 0},                                  // the vertical ones as they count
      {3, 0x823, 89}, {3, 0x82E, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Key(Handle_X(c.handle), Handle_Y(c.handle), c.key), 1) << c.handle << " " << std::hex << c.key;
    const int axis = c.handle < 2 ? 0 : 1;
    EXPECT_EQ(c.handle % 2 == 0 ? min_[axis] : max_[axis], c.voxel) << c.handle << " " << std::hex << c.key;
  }
  EXPECT_EQ(min_[1], 0);
  // Not over a handle, or not a step key: passed on.
  const std::vector<int> box = Box();
  EXPECT_EQ(Key(Part_X(3, 1), Direction_Y(), 0x821), 0);
  EXPECT_EQ(Key(frame_x_ + side_ / 2, frame_y_ + side_ / 2, 0x824), 0);
  EXPECT_EQ(Key(Handle_X(0), Handle_Y(0), 'a'), 0);
  EXPECT_EQ(Box(), box);
}

// Elsewhere the wheel moves the slice slider (the preview follows) and is
// not taken; a motion over the slider with a button held drags it, without
// one it is a hover only.
TEST_F(Roi_Panel, WheelElsewhereMovesTheSliceAndMotionFollowsTheHeldButtons) {
  const std::vector<std::uint32_t> middle = Slider_Row();
  const std::vector<int> box = Box();
  EXPECT_EQ(Scroll(Part_X(3, 1), Direction_Y(), 12), 0);
  const std::vector<std::uint32_t> moved = Slider_Row();
  EXPECT_NE(moved, middle);
  EXPECT_EQ(Scroll(Part_X(4, 1), Step_Y(), -12), 0);
  EXPECT_EQ(Slider_Row(), middle);
  // Past the ends the slider stays at them.
  EXPECT_EQ(Scroll(frame_x_ + side_ / 2, frame_y_ + side_ / 2, 500), 0);
  const std::vector<std::uint32_t> end = Slider_Row();
  EXPECT_EQ(Scroll(frame_x_ + side_ / 2, frame_y_ + side_ / 2, 5), 0);
  EXPECT_EQ(Slider_Row(), end);
  EXPECT_EQ(Box(), box);
  EXPECT_TRUE(Codes().empty());
  // A hover over the slider is taken; a drag there is not (the preview follows).
  Cursor(x0_ + w_ / 2, Slider_Y());
  EXPECT_EQ(roi_->Ctrl_Motion(panel_, 0, x0_ + w_ / 2, Slider_Y()), 1);
  EXPECT_EQ(roi_->Ctrl_Motion(panel_, 0x11, x0_ + w_ / 2, Slider_Y()), 0);
  EXPECT_NE(Slider_Row(), end);
  // The wheel in an image window that is not 3D is not the mode's.
  EXPECT_EQ(roi_->Ima_Scroll(panel_, nullptr, 3, 0, 0), 0);
}

TEST_F(Roi_Panel, HelpAnchorsNameTheWidgetUnderTheCursor) {
  const struct {
    int x, y;
    const char* anchor;  // NULL: the topic alone
  } cases[] = {
      {x0_ + w_ / 2, Slider_Y(), "#slice"},
      {Part_X(3, 2), Direction_Y(), "#dir"},
      {Part_X(4, 3), Step_Y(), "#subsampling"},
      {Handle_X(0), Handle_Y(0), nullptr},
  };
  for (const auto& c : cases) {
    help_.Addresses().clear();
    Cursor(c.x, c.y);
    EXPECT_EQ(roi_->Ctrl_Help(panel_, 0, c.x, c.y), 1);
    ASSERT_EQ(help_.Addresses().size(), 1u);
    EXPECT_NE(help_.Addresses()[0].find("mode_roi"), std::string::npos) << help_.Addresses()[0];
    if (c.anchor != nullptr)
      EXPECT_NE(help_.Addresses()[0].find(c.anchor), std::string::npos) << help_.Addresses()[0];
    else
      EXPECT_EQ(help_.Addresses()[0].find('#'), std::string::npos) << help_.Addresses()[0];
  }
}

// The preview with a volume on the GPU: grey levels rising along x, no
// labels, the grey map and label colours of their modules.
class Roi_Preview : public Roi_Panel {
 protected:
  static constexpr int X = 100, Y = 100, Z = 50;
  void SetUp() override {
    Roi_World::SetUp();
    Open({"system_ui", "system_palette", "system_lut", "system_label"});
    if (HasFatalFailure()) return;
    std::vector<float> grey(std::size_t(X) * Y * Z);
    for (std::size_t i = 0; i < grey.size(); ++i) grey[i] = float(i % X) * 2.5f;
    float** flt = Var<float*>("$CUDA_FLT_GLI");
    std::uint8_t** tag = Var<std::uint8_t*>("$CUDA_CAR_TAG");
    ASSERT_NE(flt, nullptr);
    ASSERT_NE(tag, nullptr);
    ASSERT_EQ(cudaMalloc(reinterpret_cast<void**>(flt), grey.size() * sizeof(float)), cudaSuccess);
    ASSERT_EQ(cudaMemcpy(*flt, grey.data(), grey.size() * sizeof(float), cudaMemcpyHostToDevice), cudaSuccess);
    ASSERT_EQ(cudaMalloc(reinterpret_cast<void**>(tag), grey.size()), cudaSuccess);
    ASSERT_EQ(cudaMemset(*tag, 0, grey.size()), cudaSuccess);
    *Var<float>("$COLOR_VAL_MIN") = 0.0f;
    *Var<float>("$COLOR_VAL_MAX") = 255.0f;
    Win_Handle children[4] = {};
    ASSERT_EQ(Win_Get_Children(panel_, children, 4), 1);
    preview_ = children[0];
    ASSERT_NE(preview_, nullptr);
  }

  // The preview's picture as its context holds it, and as its window's
  // surface holds it, both colour words (0x00BBGGRR) with the top row first.
  std::vector<std::uint32_t> Drawn() {
    Win_Rect r;
    EXPECT_EQ(Win_Get_Client_Rect(preview_, &r), 1);
    const int w = r.Width(), h = r.Height();
    std::vector<std::uint8_t> rgba(std::size_t(w) * h * 4);
    if (OpenGL_Context_On(preview_, 1) == 0) return {};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    (void)OpenGL_Context_Off(preview_, 1);
    std::vector<std::uint32_t> out;
    for (int y = h - 1; y >= 0; --y)
      for (int x = 0; x < w; ++x) {
        const std::uint8_t* p = &rgba[(std::size_t(y) * w + x) * 4];
        out.push_back(std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0]);
      }
    return out;
  }
  std::vector<std::uint32_t> Surface() {
    Canvas* canvas = Win_Canvas(preview_);
    if (canvas == nullptr) return {};
    std::vector<std::uint32_t> out;
    for (int y = 0; y < Canvas_Height(canvas); ++y)
      for (int x = 0; x < Canvas_Width(canvas); ++x) out.push_back(Canvas_Get_Pixel(canvas, x, y) & 0xFFFFFF);
    return out;
  }

  Win_Handle preview_ = nullptr;
};

// A paint of the preview window draws the plane through OpenGL and leaves
// the same picture in the window's surface, which the window layer puts on
// the screen when the paint ends; so does a move of the slice.
TEST_F(Roi_Preview, ThePaintLeavesTheGlPictureInTheSurface) {
  EXPECT_EQ(roi_->Ctrl_Draw(preview_), 1);
  const std::vector<std::uint32_t> drawn = Drawn();
  ASSERT_EQ(drawn.size(), std::size_t(side_ - 6) * std::size_t(side_ - 6));
  // The grey ramp: darker on the left than on the right of the middle row;
  // the box's yellow lines over it.
  const std::size_t w = std::size_t(side_ - 6), middle = w * (w / 2);
  EXPECT_LT(drawn[middle + w / 4] & 0xFF, drawn[middle + 3 * w / 4] & 0xFF);
  std::size_t yellow = 0;
  for (std::uint32_t p : drawn) yellow += p == 0x00FFFF ? 1 : 0;
  EXPECT_GT(yellow, 2 * w);
  EXPECT_EQ(Surface(), drawn);
  // The slice moved by the wheel: drawn again, kept again.
  EXPECT_EQ(Scroll(Part_X(3, 1), Direction_Y(), 5), 0);
  EXPECT_EQ(Surface(), Drawn());
}

}  // namespace
