// The sculpt mode's 2D brush on frames of the GPU volume: discs painted into
// the host copies through the frames' voxel callbacks, grey levels kept in
// the data's range, and the end of a stroke (upload, undo command, refresh).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "core/gpu_volume/volume_2d.h"
#include "core/model/flag_words.h"
#include "core/model/frame_2d.h"
#include "core/view/vorlan_window.h"
#include "core/model/undo_pixel.h"
#include "core/model/undo_ring.h"
#include "plugins/modes/mode_paint/edit_image_2D.h"
#include "plugins/modes/mode_paint/edit_thread.h"
#include "tests/core/gpu_volume/gpu_world.h"
#include "tests/modes/fake_dispatch.h"

namespace {

using namespace std::chrono_literals;

constexpr std::uint16_t NX = 16, NY = 12, NZ = 8;
constexpr std::size_t N = std::size_t{NX} * NY * NZ;

std::size_t Index(int x, int y, int z) { return (std::size_t(z) * NY + y) * NX + x; }

using modetest::Fake_Dispatch;

class Brush_2D : public ::testing::Test {
 protected:
  void SetUp() override {
    Gpu_Volume_Attach();
    w.Use_Group();
    w.car_res[0] = NX, w.car_res[1] = NY, w.car_res[2] = NZ;
    gputest::Gpu_World::Set_Buffer(w.node, USER_CUDA_CAR_RES, std::vector<std::uint16_t>{NX, NY, NZ, NX, NY, NZ});
    tags = gputest::Gpu_World::Set_Buffer(w.node, USER_CUDA_CAR_TAG, std::vector<std::uint8_t>(N, 0x08));
    grey = gputest::Gpu_World::Set_Buffer(w.node, USER_CUDA_CAR_GLI, std::vector<float>(N, 100.0f));
    w.Car_Volume(NX, NY, NZ, std::vector<float>(N, 100.0f), std::vector<std::uint8_t>(N, 0x08));
    w.loc_sav = static_cast<float*>(std::malloc(N * 4));
    for (std::size_t i = 0; i < N; ++i) w.loc_sav[i] = 7.0f;
    w.vars.Add("$CUDA_EDIT_MODE", &mode);
    w.vars.Add("$CUDA_EDIT_RADIUS", &radius);
    w.vars.Add("$CUDA_EDIT_PRESSURE", &pressure);
    w.vars.Add("$CUDA_WRK_MIN", &wrk_min);
    w.vars.Add("$CUDA_WRK_MAX", &wrk_max);
    w.vars.Add("$CUDA_REFRESH_CAR", &refresh);
    volume = new Vorlan_2D_Volume(w.parent, 0);
    w.parent->Child_Add(volume);
    frame = new Vorlan_2D_Frame(volume, nullptr, 0, 3, NX, NY, NZ);  // slice z = 3
    volume->Child_Add(frame);
    frame->Image = reinterpret_cast<Kest_Image*>(record_bytes);
    modetest::Codes_Clear();
    sculpt::Workers().Dispatch_Install(Fake_Dispatch);
    ASSERT_EQ(sculpt::Workers_Start(), 3);
  }
  void TearDown() override {
    sculpt::Workers_Stop();
    sculpt::Workers().Dispatch_Install(nullptr);
    frame->Image = nullptr;
    (void)Undo_Reset();
  }

  gputest::Gpu_World w;
  alignas(8) char record_bytes[8] = {};  // the frame's record: only its presence is read
  std::uint8_t* tags = nullptr;
  float* grey = nullptr;
  Vorlan_2D_Volume* volume = nullptr;
  Vorlan_2D_Frame* frame = nullptr;
  std::uint16_t mode = 2;
  float radius = 2.0f;
  float pressure = 1.0f;
  float wrk_min = 0.0f, wrk_max = 4095.0f;
  Region_3D refresh{SPACE_PATIENT};
};

TEST_F(Brush_2D, GreyDiscsKeepToTheDataRange) {
  const struct {
    std::uint16_t mode;
    bool apply;
    float before, lo, hi, after;
    const char* why;
  } cases[] = {
      {8, true, 4090.0f, 0.0f, 4095.0f, 4095.0f, "raised to the top of a 12-bit range"},
      {4, true, 5.0f, 0.0f, 4095.0f, 0.0f, "lowered to the bottom"},
      {4, true, -1000.0f, -1024.0f, 3071.0f, -1010.0f, "CT values below 0 survive"},
      {8, true, 5000.0f, -1024.0f, 6000.0f, 5010.0f, "values above 4095 survive"},
      {8, false, 5000.0f, 0.0f, 4095.0f, 7.0f, "the right button restores the saved level"},
  };
  for (const auto& c : cases) {
    mode = c.mode;
    wrk_min = c.lo, wrk_max = c.hi;
    grey[Index(5, 5, 3)] = c.before;
    sculpt::Disc_2D(c.apply, frame, 5, 5);
    EXPECT_FLOAT_EQ(grey[Index(5, 5, 3)], c.after) << c.why;
    EXPECT_FLOAT_EQ(grey[Index(5, 5, 2)], 100.0f) << "another slice: " << c.why;
  }
}

TEST_F(Brush_2D, LabelDiscsSetMarksInsideTheDiscOnly) {
  mode = 1;
  sculpt::Disc_2D(true, frame, 0, 0);  // partly outside the frame
  for (int y = 0; y < NY; ++y)
    for (int x = 0; x < NX; ++x) {
      const bool in = x * x + y * y < 4;
      EXPECT_EQ(tags[Index(x, y, 3)], in ? 0x18 : 0x08) << x << "," << y;  // the projection mark stays
    }
  mode = 2;
  sculpt::Disc_2D(true, frame, 0, 0);
  EXPECT_EQ(tags[Index(1, 1, 3)], 0x0C);
  sculpt::Disc_2D(false, frame, 0, 0);
  EXPECT_EQ(tags[Index(1, 1, 3)], 0x08);
  sculpt::Disc_2D(true, frame, 100, 100);  // wholly outside: nothing
  EXPECT_EQ(tags[Index(NX - 1, NY - 1, 3)], 0x08);
}

TEST_F(Brush_2D, StrokeEndUploadsRecordsOneUndoAndAsksForTheLabels) {
  mode = 2;
  ASSERT_EQ(Undo_Pixel_Start_TAG(), 1);  // as the press does
  sculpt::Disc_2D(true, frame, 8, 6);
  sculpt::Disc_2D(true, frame, 9, 6);
  EXPECT_EQ(sculpt::Release_2D(), 1);
  ASSERT_TRUE(sculpt::Workers().Wait_Idle(60s));
  const std::string text = Undo_String_Command(0);
  EXPECT_EQ(text.rfind("Edit 2D Fill: \x01(", 0), 0u) << text;
  const std::vector<std::uint8_t> device = gputest::Gpu_World::Device_Read(w.car_tag, N);
  EXPECT_EQ(device[Index(8, 6, 3)] & 0x04, 0x04);
  EXPECT_EQ(device[Index(8, 6, 4)] & 0x04, 0);
  const std::vector<std::uint32_t> codes = modetest::Codes();
  ASSERT_EQ(codes.size(), 1u);
  EXPECT_EQ(codes[0], 0xE0000140u);
  EXPECT_EQ(sculpt::Release_2D(), 1);  // no stroke under way: the event stays with the mode
}

// A press at window pixels goes through the window's scroll, the frame's
// place, zoom and aspect in that window to the frame pixel under it: the
// disc lands there and nowhere else.
TEST_F(Brush_2D, PressAtWindowPixelsPaintsTheFramePixelUnderIt) {
  Vorlan_2D* over = frame;
  w.vars.Add("$FRAME_OVR", &over);
  const struct {
    int slot;
    float zoom, aspect, scroll_h, scroll_v;
    int fx, fy;  // the frame pixel aimed at
  } cases[] = {
      {1, 4.0f, 1.0f, 0.0f, 0.0f, 5, 7},
      {2, 3.0f, 2.0f, 0.0f, 0.0f, 12, 2},
      {3, 2.0f, 1.0f, 30.0f, -16.0f, 9, 4},
  };
  for (const auto& c : cases) {
    std::fill(tags, tags + N, std::uint8_t{0});
    Vorlan_Window window;
    window.Class_B_Set(std::uint16_t(c.slot));
    window.Image_W = 200;
    window.Image_H = 120;
    window.Scroll_H.Value = c.scroll_h;
    window.Scroll_V.Value = c.scroll_v;
    for (float& z : frame->Zoom[c.slot]) z = c.zoom;
    frame->Aspect = c.aspect;
    // The frame's place in the window's plane: its lower left corner at (10, 20).
    frame->Inside_Set(&window, 10, 20, 10 + int(NX * c.zoom), 20 + int(NY * c.zoom * c.aspect));
    frame->Flag_Set_On(FLAG_MODE_SELF, &window, 0x200);
    // The window pixel over the frame pixel's centre (window y counts down from the top).
    const float plane_x = 10.0f + (float(c.fx) + 0.5f) * c.zoom;
    const float plane_y = 20.0f + (float(c.fy) + 0.5f) * c.zoom * c.aspect;
    const int x = int(plane_x - c.scroll_h);
    const int y = int(float(window.Image_H) - plane_y + c.scroll_v);
    mode = 2;
    radius = 1.5f;  // the 3 × 3 pixels round the centre
    EXPECT_EQ(sculpt::Brush_2D(&window, 0x12, x, y), 1);
    for (int fy = 0; fy < NY; ++fy)
      for (int fx = 0; fx < NX; ++fx) {
        const bool in = std::abs(fx - c.fx) <= 1 && std::abs(fy - c.fy) <= 1;
        EXPECT_EQ(tags[Index(fx, fy, 3)], in ? 0x04 : 0x00) << "slot " << c.slot << " at " << fx << "," << fy;
      }
    // A frame this window does not show takes nothing.
    frame->Flag_Set_Off(FLAG_MODE_SELF, &window, 0x200);
    EXPECT_EQ(sculpt::Brush_2D(&window, 0x12, x, y), 0);
    EXPECT_EQ(sculpt::Release_2D(), 1);
    ASSERT_TRUE(sculpt::Workers().Wait_Idle(60s));
  }
  w.vars.Remove("$FRAME_OVR");
}

}  // namespace
