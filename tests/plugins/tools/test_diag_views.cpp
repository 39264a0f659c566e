// The debug views on frames of a small model world: the grey colouring
// (including a window of no width), installing and removing a view in every
// frame with its reports, the filtered and gradient views, and the label
// views (a missing buffer, labels wrapping into the colour tables).
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/model/data_buffer.h"
#include "plugins/tools/tool_diag/logic/diag_views.h"
#include "tests/core/model/frame_cache_fixture.h"
#include "tests/testkit/capture_sink.h"

namespace {

constexpr std::uint16_t Slot = 4;

class Diag_Views : public ::testing::Test {
 protected:
  Diag_Views() : world(6, 5, 3) {
    world.world.vars.Add("$COLOR_VAL_MIN", &val_min);
    world.world.vars.Add("$COLOR_VAL_MAX", &val_max);
    world.world.vars.Add("$COLORMAP_GLI_FILL", &fill);
  }
  coretest::Frame_World world;
  testkit::Capture_Sink sink;
  float val_min = 0.0f, val_max = 30.0f;
  std::uint32_t fill = 0x12345678;
};

TEST(Diag_Grey, ColourOfAPixel) {
  std::vector<std::uint32_t> map(10);
  for (std::uint32_t i = 0; i < map.size(); ++i) map[i] = 100 + i;
  struct Case {
    std::uint8_t mask;
    double v, lo, hi;
    std::uint32_t colour;
    const char* why;
  } cases[] = {
      {255, 5, 0, 10, 7, "no value: the fill colour"},
      {254, 5, 0, 10, 0x00FF0000u, "the second special value"},
      {0x10, 5, 0, 10, 0x0FFF8080u, "a mask without value bits"},
      {0x01, 5, 0, 10, 105, "inside the range: trunc(size / (hi - lo) * (v - lo))"},
      {0x08, 0, 0, 10, 100, "the low end takes the first entry"},
      {0x02, -3, 0, 10, 100, "below the range: the first entry"},
      {0x04, 10, 0, 10, 109, "the high end: the last entry"},
      {0x01, 99, 0, 10, 109, "above the range: the last entry"},
      {0x01, -1, -1, 1, 100, "a gradient component of -1: the first entry"},
      {0x01, 1, -1, 1, 109, "a gradient component of +1: the last entry"},
      {0x01, 5, 5, 5, 100, "a window of no width, at it: first entry, no division"},
      {0x01, 6, 5, 5, 109, "a window of no width, above it: the last entry"},
      {0x01, 4, 5, 5, 100, "a window of no width, below it: the first entry"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(diag::Grey_Color(c.mask, c.v, c.lo, c.hi, map.data(), int(map.size()), 7), c.colour) << c.why;
}

TEST_F(Diag_Views, FilterViewGoesInAndOutOfEveryFrame) {
  auto slot_of = [&](Vorlan_2D_Frame* f) { return f->Fct_Update_GLI_Disp[Slot]; };
  EXPECT_EQ(diag::Change_Callback(diag::Kind::GLI, diag::Action::Set, Slot, diag::Class_Frame_Debug_Filter, "filtered"),
            3);
  for (Vorlan_2D_Frame* f : world.frames) EXPECT_EQ(slot_of(f), diag::Class_Frame_Debug_Filter);
  EXPECT_TRUE(sink.contains(Level_Report, "Degug: GLI is now set to filtered images"));
  sink.clear();
  // Set twice: it stays, and nothing changed is reported.
  EXPECT_EQ(diag::Change_Callback(diag::Kind::GLI, diag::Action::Set, Slot, diag::Class_Frame_Debug_Filter, "filtered"),
            0);
  EXPECT_TRUE(sink.messages().empty());
  EXPECT_EQ(
      diag::Change_Callback(diag::Kind::GLI, diag::Action::Toggle, Slot, diag::Class_Frame_Debug_Filter, "filtered"), 3);
  for (Vorlan_2D_Frame* f : world.frames) EXPECT_EQ(slot_of(f), nullptr);
  EXPECT_TRUE(sink.contains(Level_Report, "Degug: GLI is now reset to normal images"));
  // Toggle from another view in place installs this one; reset empties.
  world.frames[1]->Fct_Update_GLI_Disp[Slot] = diag::Class_Frame_Debug_Gradient_Amp;
  EXPECT_EQ(diag::Change_Callback(diag::Kind::GLI, diag::Action::Toggle, Slot, diag::Class_Frame_Debug_Gradient_Dir_X,
                                  "gradient x"),
            3);
  EXPECT_EQ(slot_of(world.frames[1]), diag::Class_Frame_Debug_Gradient_Dir_X);
  EXPECT_EQ(diag::Change_Callback(diag::Kind::GLI, diag::Action::Reset, Slot, diag::Class_Frame_Debug_Gradient_Dir_X,
                                  "gradient x"),
            3);
  // The label kind has its own slots and report.
  sink.clear();
  EXPECT_EQ(diag::Change_Callback(diag::Kind::TAG, diag::Action::Toggle, Slot, diag::Class_Frame_Debug_WS, "WaterShed"),
            3);
  EXPECT_EQ(world.frame->Fct_Update_TAG_Disp[Slot], diag::Class_Frame_Debug_WS);
  EXPECT_EQ(world.frame->Fct_Update_GLI_Disp[Slot], nullptr);
  EXPECT_TRUE(sink.contains(Level_Report, "Degug: TAG is now set to WaterShed images"));
  // A slot past the frame's table is refused, not written.
  EXPECT_EQ(diag::Change_Callback(diag::Kind::TAG, diag::Action::Set, FRAME_DISPLAY_SLOTS, diag::Class_Frame_Debug_WS,
                                  "WaterShed"),
            0);
  EXPECT_TRUE(sink.contains(Level_Warning, "beyond the frame's 32 slots"));
}

TEST_F(Diag_Views, FilterViewColoursTheFilteredLevels) {
  Vorlan_2D_Frame* f = world.frame;
  EXPECT_EQ(diag::Class_Frame_Debug_Filter(f), 2);
  ASSERT_NE(f->Disp_GLI, nullptr);
  ASSERT_NE(f->Pixel_Filtered, nullptr);
  for (int y = 0; y < f->Res_Y; ++y)
    for (int x = 0; x < f->Res_X; ++x)
      EXPECT_EQ(f->Disp_GLI[y * f->Res_X + x], diag::Grey_Color(f->Pixel_Mask[y][x], f->Pixel_Filtered[y][x], 0.0,
                                                                30.0, world.map.data(), world.map_size, fill))
          << x << "," << y;
  // A grey window of no width draws the frame without dividing.
  val_max = val_min;
  f->Disp_GLI = nullptr;
  EXPECT_EQ(diag::Class_Frame_Debug_Filter(f), 2);
  // Without a colour map the view fails.
  world.maps[0] = nullptr;
  EXPECT_EQ(diag::Class_Frame_Debug_Filter(f), 0);
}

// The frame's own gradient accessor, then chosen words over its rows: the
// amplitude range leaves out the negative word.
int Chosen_Gradients(Vorlan_2D_Frame* f, Vector_4* p, Kest_Image* record) {
  const int r = Class_Frame_Gradient_Amp(f, p, record);
  if (f->Pixel_Gradient == nullptr) return r;
  const int x = int(p->x), y = int(p->y);
  f->Pixel_Gradient[y][x] = x == 0 && y == 0 ? 0x90000000u : std::uint32_t(10 + x + y) << 16;
  f->Pixel_Mask[y][x] |= 0x01;
  return r;
}

TEST_F(Diag_Views, AmplitudeRangeLeavesOutNegativeWords) {
  Vorlan_2D_Frame* f = world.frame;
  f->Fct_Gradient_Amp = Chosen_Gradients;
  const int saved = Flag_Trace;
  Flag_Trace = 1;
  EXPECT_EQ(diag::Class_Frame_Debug_Gradient_Amp(f), 2);
  Flag_Trace = std::int8_t(saved);
  // Amplitudes 10 + x + y over the others: 11 to 19.
  EXPECT_TRUE(sink.contains(Level_Trace, "min: 11.00, max: 19.00"));
  const int size = world.map_size;
  EXPECT_EQ(f->Disp_GLI[1], world.map[0]);                       // amplitude 11
  EXPECT_EQ(f->Disp_GLI[4 * f->Res_X + 5], world.map[size - 1]);  // amplitude 19
  // The pixel of the negative word still gets a colour of the map.
  EXPECT_EQ(f->Disp_GLI[0], world.map[size - 1]);
}

TEST_F(Diag_Views, LabelViewsWrapAndReportMissingBuffers) {
  Vorlan_2D_Frame* f = world.frame;
  EXPECT_EQ(diag::Class_Frame_Debug_WS(f), 0);
  EXPECT_TRUE(sink.contains(Level_Report, std::string("No \"WaterShed\" buffer for ") + f->Name_Get()));
  EXPECT_EQ(diag::Class_Frame_Debug_Merge_3(f), 0);
  EXPECT_TRUE(sink.contains(Level_Report, "No \"Merge 3\" buffer for"));

  auto* ws = new Vorlan_Buffer(2);
  ASSERT_NE(ws->Matrix_New(f->Res_X, f->Res_Y, 4), nullptr);
  auto** rows = reinterpret_cast<std::uint32_t**>(ws->Matrix_Get());
  for (int y = 0; y < f->Res_Y; ++y)
    for (int x = 0; x < f->Res_X; ++x) rows[y][x] = std::uint32_t(x + 256 * y);  // y rows of 256 wrap to x
  ASSERT_EQ(f->User_Set(diag::WS_Buffer, ws), 1);
  EXPECT_EQ(diag::Class_Frame_Debug_WS(f), 2);
  ASSERT_NE(f->Disp_TAG, nullptr);
  for (int y = 0; y < f->Res_Y; ++y)
    for (int x = 0; x < f->Res_X; ++x) {
      const std::uint8_t* px = f->Disp_TAG + 4 * (y * f->Res_X + x);
      EXPECT_EQ(px[0], world.red[x] >> 8);
      EXPECT_EQ(px[1], world.green[x] >> 8);
      EXPECT_EQ(px[2], world.blue[x] >> 8);
      EXPECT_EQ(px[3], std::uint8_t(world.alpha[x] * 255.0f));
    }
  EXPECT_EQ(ws->Class_A_Get() & BUFFER_LOCKED, 0) << "the source is unlocked after the conversion";
  // A table count of 0 does not divide: labels read against the 256 entries.
  world.tag_max = 0;
  f->Disp_TAG = nullptr;
  EXPECT_EQ(diag::Class_Frame_Debug_WS(f), 2);
}

}  // namespace
