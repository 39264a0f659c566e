// The main progress strip on a headless strip window: values, colours, the
// ball, and drawing that stays on the GUI thread when workers drive it.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "core/services/progress_strip.h"
#include "platform/canvas/canvas.h"
#include "platform/window/win_messages.h"
#include "platform/window/win_platform.h"
#include "platform/window/win_queue.h"
#include "platform/window/win_surface.h"
#include "platform/window/win_window.h"

namespace {

constexpr int kW = 120, kH = 14;

Win_Result Strip_Proc(Win_Handle w, unsigned m, Win_WParam wp, Win_LParam lp) {
  if (m == WM_PAINT) {
    Win_Begin_Paint(w);
    Fct_Progress_Paint();
    Win_End_Paint(w);
    return 0;
  }
  return Win_Default_Proc(w, m, wp, lp);
}

class Strip : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(Win_Init("headless"), 1);
    Win_Class cls;
    cls.name = "PROG";
    cls.proc = Strip_Proc;
    ASSERT_EQ(Win_Register_Class(cls), 1);
    window_ = Win_Create_Window("PROG", "", WS_POPUP | WS_VISIBLE, 0, 0, 0, kW, kH, nullptr, 0, nullptr);
    ASSERT_NE(window_, nullptr);
    Fct_Progress_Box_Set(window_, 1, 1, kW - 2, kH - 2, 2);
    Fct_Progress_Stop();
    Fct_Progress_Reset();
    // The first paint of the new window, so later paints are only ours.
    Win_Msg msg;
    while (Win_Peek_Message(&msg, nullptr, 0, 0, PM_REMOVE) == 1) Win_Dispatch_Message(&msg);
  }
  void TearDown() override {
    Fct_Progress_Box_Set(nullptr, 0, 0, 0, 0, 0);
    Win_Shutdown();
  }

  // The colour word (0x00BBGGRR) at logical (x, y), y up.
  std::uint32_t At(int x, int y) const { return Canvas_Get_Pixel(Win_Canvas(window_), x, kH - 1 - y); }
  static unsigned Red(std::uint32_t c) { return c & 0xFF; }
  static unsigned Green(std::uint32_t c) { return (c >> 8) & 0xFF; }
  static unsigned Blue(std::uint32_t c) { return (c >> 16) & 0xFF; }
  bool Yellowish(std::uint32_t c) const { return Red(c) > 0 && Red(c) == Green(c) && Blue(c) == 0; }

  Win_Handle window_ = nullptr;
};

TEST_F(Strip, IncKeepsTheValueWithinZeroAndTheTotal) {
  Fct_Progress_Start(10);
  Fct_Progress_Inc(15);
  EXPECT_EQ(Progress_Vorlan.value, 10);
  Fct_Progress_Inc(-30);
  EXPECT_EQ(Progress_Vorlan.value, 0);
}

TEST_F(Strip, BarFollowsTheValue) {
  Fct_Progress_Start(4);
  EXPECT_FALSE(Yellowish(At(100, 7)));
  Fct_Progress_Inc(4);
  EXPECT_TRUE(Yellowish(At(100, 7)));
}

TEST_F(Strip, StoppedStripAdvancesUntilResetPaintsItGreen) {
  Fct_Progress_Start(4);
  Fct_Progress_Stop();
  Fct_Progress_Inc(4);
  EXPECT_EQ(Progress_Vorlan.value, 4);
  EXPECT_TRUE(Yellowish(At(100, 7)));
  Fct_Progress_Reset();
  EXPECT_EQ(Fct_Progress_State(), 0);
  EXPECT_EQ(At(50, 6), Canvas_Rgb(0, 255, 0));
  Fct_Progress_Inc(1);  // idle: nothing moves
  EXPECT_EQ(At(50, 6), Canvas_Rgb(0, 255, 0));
}

TEST_F(Strip, ClearZeroRepeatsTheLastColour) {
  Fct_Progress_Clear(3);
  EXPECT_EQ(At(50, 6), Canvas_Rgb(255, 0, 0));
  Fct_Progress_Clear(1);
  Fct_Progress_Clear(3);
  Fct_Progress_Clear(0);
  EXPECT_EQ(At(50, 6), Canvas_Rgb(255, 0, 0));
  Fct_Progress_Clear(4);
  EXPECT_EQ(At(50, 6), Canvas_Rgb(0, 0, 255));
}

TEST_F(Strip, PingPongDrawsARedBallOnGreyAndStaysInTheBox) {
  Fct_Progress_Start(0);
  Fct_Progress_PingPong(5.0f);
  EXPECT_EQ(Progress_Vorlan.pingpong_pos, 5);
  EXPECT_EQ(At(100, 6), Canvas_Rgb(170, 170, 170));
  const std::uint32_t ball = At(11, 7);  // centre of the ball, 4 pixels along
  EXPECT_GT(Red(ball), 0u);
  EXPECT_EQ(Green(ball), 0u);
  for (int i = 0; i < 400; ++i) {
    Fct_Progress_PingPong(1.0f);
    ASSERT_GE(Progress_Vorlan.pingpong_pos, 0);
    ASSERT_LE(Progress_Vorlan.pingpong_pos, kW - 2);
  }
}

TEST_F(Strip, WorkersOnlyMarkTheStripAndTheGuiThreadPaintsIt) {
  Fct_Progress_Start(4);
  std::thread worker([] { Fct_Progress_Inc(4); });
  worker.join();
  EXPECT_EQ(Progress_Vorlan.value, 4);
  EXPECT_FALSE(Yellowish(At(100, 7)));  // nothing drawn off the GUI thread
  Win_Msg msg;
  ASSERT_EQ(Win_Peek_Message(&msg, window_, WM_PAINT, WM_PAINT, PM_REMOVE), 1);
  Win_Dispatch_Message(&msg);
  EXPECT_TRUE(Yellowish(At(100, 7)));

  // Many worker steps queue one paint request, not one each.
  std::thread busy([] {
    for (int i = 0; i < 50; ++i) Fct_Progress_Inc(i % 2 == 0 ? -1 : 1);
  });
  busy.join();
  int paints = 0;
  while (Win_Peek_Message(&msg, window_, WM_PAINT, WM_PAINT, PM_REMOVE) == 1) {
    ++paints;
    Win_Dispatch_Message(&msg);
  }
  EXPECT_EQ(paints, 1);
}

// Workers never wait for a busy strip, and none of their steps is lost: the
// steps of those that found it busy are added by the next to hold it, or by
// the paint.
TEST_F(Strip, WorkersThatFindTheStripBusyLoseNoStep) {
  Fct_Progress_Start(1000000);
  Progress_Vorlan.lock.Enter();  // the GUI thread drawing, say
  std::vector<std::thread> held;
  for (int t = 0; t < 4; ++t)
    held.emplace_back([] {
      for (int i = 0; i < 50; ++i) Fct_Progress_Inc(1);
    });
  for (std::thread& t : held) t.join();  // would hang if workers waited
  EXPECT_EQ(Progress_Vorlan.value, 0);
  (void)Progress_Vorlan.lock.Leave();
  Fct_Progress_Paint();
  EXPECT_EQ(Progress_Vorlan.value, 200);

  std::vector<std::thread> racing;
  for (int t = 0; t < 8; ++t)
    racing.emplace_back([] {
      for (int i = 0; i < 2000; ++i) Fct_Progress_Inc(1);
    });
  for (int i = 0; i < 2000; ++i) Fct_Progress_Inc(1);
  for (std::thread& t : racing) t.join();
  Fct_Progress_Paint();
  EXPECT_EQ(Progress_Vorlan.value, 200 + 9 * 2000);
}

// A worker's steps under a capture leave the strip (and its lock) alone;
// the GUI thread's replay moves the ball by their sum and the bar by their
// count. Captures nest, and the steps after a capture ends move the strip.
TEST_F(Strip, CapturedStepsWaitForTheirReplay) {
  Fct_Progress_Start(100);
  Progress_Capture::Steps kept, inner_kept;
  std::thread worker([&] {
    const Progress_Capture capture;
    Fct_Progress_Inc(3);
    Fct_Progress_PingPong(2.0f);
    {
      const Progress_Capture inner;
      Fct_Progress_Inc(5);
      inner_kept = inner.Kept();
    }
    Fct_Progress_Inc(1);
    Fct_Progress_PingPong(1.0f);
    kept = capture.Kept();
  });
  worker.join();
  EXPECT_EQ(inner_kept.inc, 5);
  EXPECT_EQ(kept.inc, 4);
  EXPECT_EQ(kept.ping, 3.0f);
  EXPECT_EQ(Progress_Vorlan.value, 0);
  EXPECT_EQ(Progress_Vorlan.pingpong_pos, 0);
  Win_Msg msg;
  EXPECT_EQ(Win_Peek_Message(&msg, window_, WM_PAINT, WM_PAINT, PM_REMOVE), 0);  // nothing asked of the GUI

  Progress_Capture::Replay(kept);
  EXPECT_EQ(Progress_Vorlan.value, 4);
  EXPECT_EQ(Progress_Vorlan.pingpong_pos, 3);
  std::thread after([] { Fct_Progress_Inc(2); });
  after.join();
  EXPECT_EQ(Progress_Vorlan.value, 6);
}

}  // namespace
