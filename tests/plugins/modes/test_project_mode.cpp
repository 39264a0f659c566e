// The projection mode as the host loads it, on a headless panel beside the
// interface, brush, pointer, layout, undo and GPU modules, its pipeline
// words recorded: the first image window's parallel view while the mode is
// open, the wheel over an image and over the panel, "Clear all
// Projections" as one undo step, the "Sculpt:" lines it leaves to the
// sculpt mode, and the words it registers.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/model/undo_ring.h"
#include "core/view/vorlan_window.h"
#include "platform/device/device_runtime.h"
#include "tests/plugins/modes/mode_world.h"
#include "tests/plugins/panel_harness.h"
#include "tests/testkit/capture_sink.h"

namespace {

// Runs the projection mode against one 3D window and a real panel layout, and reads the results
// from the window, the brush variables, the device memory and the recorded pipeline words. The
// fixture lists its window before it opens the panel, since that already opens the mode and
// changes the window's view. Tests then send wheel, click and script calls directly to the mode.
// An answer of 0 means the event or line goes on to others, even when the mode has acted on it.
constexpr int Project_Mode_Width = 350;

class Project_Mode : public modetest::Mode_World {
 protected:
  // A fatal failure inside a helper only leaves that helper, so HasFatalFailure is asked after the
  // helpers to stop here as well. The system modules are added before Start_Modes.
  void SetUp() override {
    Mode_World::SetUp();
    plugin_test::Headless_Main({"PANEL TEST MAIN", "MODE"});
    if (HasFatalFailure()) return;
    for (const char* m : {"system_ui", "system_pointer", "system_viewport", "system_paintbrush", "system_history"})
      Add(Category_System, m);
    Start_Modes({"mode_project"});
    if (HasFatalFailure()) return;
    mode_ = Mode("Projection");
    ASSERT_NE(mode_, nullptr);
    // FOV is left as the window was constructed; only the extent gets a value of its own, so that
    // a restored view can be recognised.
    window_.Class_A_Set(WINDOW_MODE_3D);
    window_.View_Extent = 4.0f;
    Var<Vorlan_Window*>("$WINDOW_PT")[0] = &window_;
    *Var<std::int32_t>("$WINDOW_NB") = 1;
    panel_ = plugin_test::Open_Panel(mode_, "MODE", Project_Mode_Width, 300, &height_);
    ASSERT_NE(panel_, nullptr);
    s_ = Metric("$INTERFACE_SPACE_DIM");
    vm_ = Metric("$INTERFACE_VAL_DIM_MID");
    // Drops the words recorded during start and opening, so a test sees only those it causes.
    Clear();
  }
  // The mode closes first, while the window is still listed and can get its view back. Closing
  // again after a test that closed the mode itself changes nothing.
  void TearDown() override {
    if (mode_ != nullptr) (void)mode_->Ctrl_Close();
    (void)Undo_Reset();
    // The window is a member of the fixture and dies with it, so the list must not keep its
    // address.
    if (Vorlan_Window** list = Var<Vorlan_Window*>("$WINDOW_PT")) list[0] = nullptr;
    Mode_World::TearDown();
    plugin_test::Headless_End();
  }
  int Metric(const char* name) { return int(*Var<std::uint16_t>(name)); }
  int Click(int x, int y) { return plugin_test::Panel_Click(mode_, panel_, height_, x, y); }
  int Scroll(int x, int y, int clicks) {
    plugin_test::Panel_Cursor(panel_, height_, x, y);
    return mode_->Ctrl_Scroll(panel_, clicks, x, y);
  }
  // The size is looked up through the current brush index on each call, so it follows a change of
  // brush.
  std::uint16_t Brush_Size() { return (*Var<std::uint16_t*>("$BRUSH_SIZE"))[*Var<std::uint16_t>("$BRUSH_CUR")]; }
  // Rows from the bottom: "Brush Size", the preview row, the clear button.
  int Size_Y() const { return 1 + s_ + vm_ / 2; }
  // Each valuator row adds one gap and one row height. With a gap of 4 and a row of 20 the middles
  // are at 15 and 39, and Clear_Y gives 55, two pixels above the button's lower edge.
  int Preview_Y() const { return 1 + 2 * s_ + vm_ + vm_ / 2; }
  int Clear_Y() const { return 1 + 3 * s_ + 2 * vm_ + 2; }
  // Skips the left margin, a field three row heights wide and another gap, then goes 10 pixels
  // into the hue editor.
  int Hue_X() const { return 1 + s_ + 3 * vm_ + s_ + 10; }

  Module_Functions* mode_ = nullptr;
  Vorlan_Window window_;
  Win_Handle panel_ = nullptr;
  int height_ = 0, s_ = 0, vm_ = 0;
};

// Opening takes the extent from 4 to 2 and FOV from 27 to 0. A second opening that converted again
// would shrink the extent further or save the parallel view as the one to restore; the second
// round shows that the view is saved anew.
TEST_F(Project_Mode, OpeningShowsAParallelViewAndClosingRestoresItEachTime) {
  // The panel's opening opened the mode.
  EXPECT_EQ(window_.FOV, 0.0f);
  ASSERT_EQ(mode_->Ctrl_Close(), 1);
  ASSERT_FLOAT_EQ(window_.FOV, 27.0f);
  ASSERT_FLOAT_EQ(window_.View_Extent, 4.0f);
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(mode_->Ctrl_Open(0), 1);
    EXPECT_EQ(window_.FOV, 0.0f) << round;
    EXPECT_FLOAT_EQ(window_.View_Extent, 2.0f) << round;
    ASSERT_EQ(mode_->Ctrl_Open(0), 1);  // opened again while open: the view is turned once
    EXPECT_FLOAT_EQ(window_.View_Extent, 2.0f) << round;
    ASSERT_EQ(mode_->Ctrl_Close(), 1);
    EXPECT_FLOAT_EQ(window_.FOV, 27.0f) << round;
    EXPECT_FLOAT_EQ(window_.View_Extent, 4.0f) << round;
  }
  ASSERT_EQ(mode_->Ctrl_Close(), 1);  // closed without being open: nothing to give back
  EXPECT_FLOAT_EQ(window_.FOV, 27.0f);
  EXPECT_FLOAT_EQ(window_.View_Extent, 4.0f);
}

// The rows build on each other, so their order matters: 15 + 40 stops at 50, 50 - 48 gives 2, 2 -
// 3 stops at 1, and 1 + 4 gives 5. The valuator then adds 2 to reach 7.
TEST_F(Project_Mode, WheelStepsTheBrushSizeWithinItsRange) {
  ASSERT_EQ(mode_->Ctrl_Open(0), 1);
  EXPECT_EQ(Brush_Size(), 15);  // at load
  const struct {
    int clicks;
    std::uint16_t size;
    const char* why;
  } cases[] = {
      {+40, 50, "past the top"}, {+3, 50, "at 50, +3 keeps 50"}, {-48, 2, "down to 2"},
      {-3, 1, "at 2, -3 gives 1"}, {+4, 5, "up again"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(mode_->Ima_Scroll(nullptr, &window_, c.clicks, 10, 10), 0) << c.why;
    EXPECT_EQ(Brush_Size(), c.size) << c.why;
  }
  // Over the valuator the wheel turns it and is taken.
  EXPECT_EQ(Scroll(Project_Mode_Width / 2, Size_Y(), 2), 1);
  EXPECT_EQ(Brush_Size(), 7);
  // Over the colour editor it changes the preview colour, not the size.
  *Var<std::uint8_t>("$CUDA_PREVIEW_MODE") = 1;
  // The starting colour is fully saturated, so turning its hue has to change it; a grey would stay
  // the same.
  std::uint32_t* colour = Var<std::uint32_t>("$CUDA_PREVIEW_COLOR");
  *colour = 0x0000FF;
  // The variables were written directly, so the mode is told to update before the wheel is turned
  // over the editor.
  ASSERT_EQ(mode_->Update_A(0x2000000000000010ull), 1);
  EXPECT_EQ(Scroll(Hue_X(), Preview_Y(), 5), 0);
  EXPECT_NE(*colour, 0x0000FFu);
  EXPECT_EQ(Brush_Size(), 7);
}

// Of the eight tags 0x0B × i, those at 1, 4 and 7 carry the bit 0x08 that the button clears: 0x0B
// becomes 0x03, 0x2C becomes 0x24 and 0x4D becomes 0x45. The others must come through unchanged.
TEST_F(Project_Mode, ClearAllProjectionsIsOneUndoStep) {
  ASSERT_EQ(mode_->Ctrl_Open(0), 1);
  std::vector<std::uint8_t> tags(8);
  for (int i = 0; i < 8; ++i) tags[std::size_t(i)] = std::uint8_t(0x0B * i);
  std::uint16_t* res = *Var<std::uint16_t*>("$CUDA_CAR_RES");
  // The three sides multiply to 8, the number of bytes allocated and copied below.
  res[0] = res[1] = res[2] = 2;
  std::uint8_t** tag = Var<std::uint8_t*>("$CUDA_CAR_TAG");
  ASSERT_EQ(cudaMalloc(reinterpret_cast<void**>(tag), 8), cudaSuccess);
  ASSERT_EQ(cudaMemcpy(*tag, tags.data(), 8, cudaMemcpyHostToDevice), cudaSuccess);
  // EXPECT is used because a fatal assertion cannot return from a lambda that yields a value.
  auto read = [&] {
    std::vector<std::uint8_t> out(8);
    EXPECT_EQ(cudaMemcpy(out.data(), *tag, 8, cudaMemcpyDeviceToHost), cudaSuccess);
    return out;
  };
  Clear();
  EXPECT_EQ(Click(Project_Mode_Width / 2, Clear_Y()), 1);
  const std::vector<std::uint8_t> cleared = read();
  for (int i = 0; i < 8; ++i) EXPECT_EQ(cleared[std::size_t(i)], tags[std::size_t(i)] & 0xF7) << i;
  EXPECT_EQ(Codes(), (std::vector<std::uint32_t>{0x41010140u}));
  ASSERT_EQ(Undo_Undo_Enable(), 1);
  // rfind from position 0 tests for a prefix; whatever follows the bracket is left open.
  EXPECT_EQ(std::string(Undo_String_Command(0)).rfind("Delete projections: \x01(", 0), 0u) << Undo_String_Command(0);
  EXPECT_NE(Undo_Undo_Command(), 0);
  EXPECT_EQ(read(), tags) << "undo brings the marks back";
}

// Both modes register the word "Sculpt", so this one must answer 0 even after printing its own
// help heading, or the line would count as handled here.
TEST_F(Project_Mode, SculptLinesGoOnToTheSculptMode) {
  testkit::Capture_Sink sink;
  char help[] = "help", radius[] = "radius", three[] = "3";
  char* help_args[] = {help};
  char* radius_args[] = {radius, three};
  EXPECT_EQ(mode_->Script_Parse(1, help_args), 0);
  EXPECT_TRUE(sink.contains(6, "------ Sculpt -------------"));
  // Without this the heading from the help call would still be found by the last check.
  sink.clear();
  EXPECT_EQ(mode_->Script_Parse(2, radius_args), 0);
  EXPECT_FALSE(sink.contains(6, "------ Sculpt"));
}

// The slice window has no volume frame and the 3D window no surface, so the clicks find nothing to
// work on, and the motion follows a click that was not taken.
TEST_F(Project_Mode, ImageEventsThatAreNotTheModesGoOnToTheTools) {
  Vorlan_Window slices;  // a 2D window
  slices.Class_A_Set(WINDOW_MODE_ONE);
  EXPECT_EQ(mode_->Ima_Click(nullptr, &slices, 0x12, 5, 5), 0) << "no frame of the GPU volume under the mouse";
  EXPECT_EQ(mode_->Ima_Motion(nullptr, &slices, 0x11, 6, 5), 0);
  EXPECT_EQ(mode_->Ima_Click(nullptr, &window_, 0x12, 5, 5), 0) << "no surface on the GPU";
  ASSERT_EQ(mode_->Ctrl_Close(), 1);
  EXPECT_EQ(mode_->Ima_Click(nullptr, &slices, 0x12, 5, 5), 0) << "closed";
}

TEST_F(Project_Mode, RegistersItsWordsAndPanelHeight) {
  EXPECT_STREQ(mode_->Version(), "1.0 Rev-3d  (Jan 24 2018)");
  EXPECT_STREQ(mode_->Sort(), "Mode Geom, 120");
  EXPECT_STREQ(mode_->Script_Register(), "Sculpt");
  EXPECT_EQ(mode_->Update_Register(), 0x1001000000040500ull);
  EXPECT_EQ(mode_->Draw_Register(), 0x0100000000000000ull);
  // The same rows as in the position helpers: two valuator rows and the small button with three
  // gaps, then the title and two pixels.
  const int expected = 2 * vm_ + 3 * s_ + Metric("$INTERFACE_TITLE_DIM_BIG") + Metric("$INTERFACE_BUTTON_DIM_SML") + 2;
  int kind = 0;
  EXPECT_EQ(mode_->Ctrl_Register(&kind), expected);
}

}  // namespace
