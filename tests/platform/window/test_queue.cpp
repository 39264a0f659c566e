// The queue: posts from many threads, the bound, selective removal, send
// from a worker, quit, paint and timers on a manual clock, modal loops, and
// the serving of the windows while the GUI thread is busy.
#include <atomic>
#include <set>
#include <thread>

#include "platform/os/os_thread.h"
#include "platform/window/win_busy.h"
#include "platform/window/win_keys.h"
#include "platform/window/win_surface.h"
#include "platform/window/win_synth.h"
#include "window_fixture.h"

namespace {

using wintest::Headless;
using wintest::Log;

TEST_F(Headless, PostsFromFourThreadsAllArriveInEachThreadsOrder) {
  Win_Handle w = Make();
  Drain();
  constexpr int kThreads = 4, kEach = 500;
  std::vector<std::thread> threads;
  std::atomic<int> refused{0};
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        if (!Win_Post_Message(w, WM_USER + 7, static_cast<Win_WParam>(t), i)) refused++;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(refused, 0);
  std::vector<int> next(kThreads, 0);
  int total = 0;
  for (const Win_Msg& m : Drain(w, WM_USER + 7, WM_USER + 7)) {
    ASSERT_LT(m.wparam, static_cast<Win_WParam>(kThreads));
    EXPECT_EQ(m.lparam, next[m.wparam]++);
    ++total;
  }
  EXPECT_EQ(total, kThreads * kEach);
}

TEST_F(Headless, BoundedQueueRefusesWhenFullAndAcceptsAgainAfterTaking) {
  Win_Handle w = Make();
  Drain();
  Win_Queue_Set_Limit(3);
  EXPECT_EQ(Win_Post_Message(w, WM_USER, 0, 0), 1);
  EXPECT_EQ(Win_Post_Message(w, WM_USER, 1, 0), 1);
  EXPECT_EQ(Win_Post_Message(w, WM_USER, 2, 0), 1);
  EXPECT_EQ(Win_Post_Message(w, WM_USER, 3, 0), 0);
  EXPECT_EQ(Win_Queue_Count(), 3u);
  Win_Msg m;
  ASSERT_EQ(Win_Peek_Message(&m, w, WM_USER, WM_USER, PM_REMOVE), 1);
  EXPECT_EQ(m.wparam, 0u);
  EXPECT_EQ(Win_Post_Message(w, WM_USER, 4, 0), 1);
}

TEST_F(Headless, PostToADeadWindowIsRefused) {
  Win_Handle w = Make();
  ASSERT_EQ(Win_Post_Message(w, WM_USER, 0, 0), 1);
  ASSERT_EQ(Win_Destroy_Window(w), 1);
  EXPECT_EQ(Win_Post_Message(w, WM_USER, 0, 0), 0);
  EXPECT_EQ(Win_Queue_Count(), 0u);  // its queued messages went with it
  Win_Shutdown();
  EXPECT_EQ(Win_Post_Message(nullptr, WM_USER, 0, 0), 0);
  ASSERT_EQ(Win_Init("headless"), 1);
}

TEST_F(Headless, PeekRemovesByTypeAndByWindowLeavingTheRest) {
  Win_Handle a = Make("a");
  Win_Handle b = Make("b");
  Drain();
  ASSERT_EQ(Win_Post_Message(a, WM_VORLAN_UPDATE, 0, 0), 1);
  ASSERT_EQ(Win_Post_Message(a, WM_USER + 9, 0, 0), 1);
  ASSERT_EQ(Win_Post_Message(a, WM_VORLAN_REDRAW, 0, 0), 1);
  ASSERT_EQ(Win_Post_Message(b, WM_MOUSEMOVE, 0, 1), 1);
  ASSERT_EQ(Win_Post_Message(a, WM_MOUSEMOVE, 0, 2), 1);
  ASSERT_EQ(Win_Post_Message(b, WM_MOUSEMOVE, 0, 3), 1);
  // Wake-up coalescing: both wake-ups go, the message between them stays.
  EXPECT_EQ(Win_Discard_Messages(nullptr, WM_VORLAN_UPDATE, WM_VORLAN_REDRAW), 2);
  // Pending moves of b only.
  std::vector<Win_Msg> moves = Drain(b, WM_MOUSEMOVE, WM_MOUSEMOVE);
  ASSERT_EQ(moves.size(), 2u);
  EXPECT_EQ(moves[0].lparam, 1);
  EXPECT_EQ(moves[1].lparam, 3);
  // Peek without removing leaves it.
  Win_Msg m;
  ASSERT_EQ(Win_Peek_Message(&m, a, 0, 0, PM_NOREMOVE), 1);
  EXPECT_EQ(m.message, WM_USER + 9u);
  std::vector<Win_Msg> rest = Drain();
  EXPECT_EQ(Kinds(rest), (std::vector<unsigned>{WM_USER + 9, WM_MOUSEMOVE}));
}

TEST_F(Headless, SendFromAWorkerRunsOnTheGuiThread) {
  Win_Handle w = Make();
  Drain();
  Os_Thread_Id gui = Os_Thread_Current_Id();
  static std::atomic<Os_Thread_Id> ran_on{0};
  Win_Class cls;
  cls.name = "ECHO";
  cls.proc = [](Win_Handle, unsigned m, Win_WParam wp, Win_LParam) -> Win_Result {
    if (m == WM_USER) {
      ran_on = Os_Thread_Current_Id();
      return static_cast<Win_Result>(wp * 2);
    }
    return 0;
  };
  ASSERT_EQ(Win_Register_Class(cls), 1);
  Win_Handle echo = Win_Create_Window("ECHO", "", 0, 0, 0, 0, 10, 10, nullptr, 0, nullptr);
  std::atomic<Win_Result> answer{0};
  std::atomic<int> moved{0};
  std::thread worker([&] {
    answer = Win_Send_Message(echo, WM_USER, 21, 0);
    moved = Win_Move_Window(w, 1, 2, 50, 60, 0);  // marshalled like every window call
    Win_Post_Quit_Message(5);
  });
  Win_Msg m;
  int r;
  while ((r = Win_Get_Message(&m, nullptr, 0, 0)) == 1) Win_Dispatch_Message(&m);
  worker.join();
  EXPECT_EQ(r, 0);
  EXPECT_EQ(m.message, WM_QUIT);
  EXPECT_EQ(m.wparam, 5u);
  EXPECT_EQ(answer, 42);
  EXPECT_EQ(ran_on, gui);
  EXPECT_EQ(moved, 1);
  Win_Rect rect;
  Win_Get_Window_Rect(w, &rect);
  EXPECT_EQ(rect.Width(), 50);
}

TEST_F(Headless, QuitComesAfterThePostedMessages) {
  Win_Handle w = Make();
  Drain();
  Win_Post_Quit_Message(3);
  ASSERT_EQ(Win_Post_Message(w, WM_USER, 0, 0), 1);
  Win_Msg m;
  EXPECT_EQ(Win_Get_Message(&m, nullptr, 0, 0), 1);
  EXPECT_EQ(m.message, WM_USER);
  EXPECT_EQ(Win_Get_Message(&m, nullptr, 0, 0), 0);
  EXPECT_EQ(m.wparam, 3u);
}

TEST_F(Headless, PaintComesWhenInvalidAndShowsTheCanvas) {
  Win_Handle w = Make("w", WS_POPUP | WS_VISIBLE, nullptr, 0, 0, 8, 4);
  Drain();  // the first paint
  EXPECT_TRUE(Drain().empty());
  ASSERT_EQ(Win_Invalidate(w), 1);
  ASSERT_EQ(Win_Post_Message(w, WM_USER, 0, 0), 1);
  std::vector<Win_Msg> got = Drain();
  EXPECT_EQ(Kinds(got), (std::vector<unsigned>{WM_USER, WM_PAINT}));  // posted messages first
  ASSERT_NE(Win_Canvas(w), nullptr);
  std::vector<std::uint32_t> shown;
  int sw = 0, sh = 0;
  Win_Dispatch_Message(&got[1]);  // the default procedure shows the canvas
  ASSERT_EQ(Win_Read_Shown_Pixels(w, &shown, &sw, &sh), 1);
  EXPECT_EQ(sw, 8);
  EXPECT_EQ(sh, 4);
}

TEST_F(Headless, TimersFireInOrderOnAManualClock) {
  Win_Clock_Set_Manual(1000);
  Win_Handle a = Make("a");
  Win_Handle b = Make("b");
  Drain();
  ASSERT_EQ(Win_Set_Timer(a, 1, 30), 1u);
  ASSERT_EQ(Win_Set_Timer(b, 2, 10), 2u);
  ASSERT_EQ(Win_Set_Timer(a, 3, 20), 3u);
  ASSERT_EQ(Win_Set_Timer(a, 4, 20), 4u);  // same due time as 3: creation order
  EXPECT_TRUE(Drain().empty());
  ASSERT_EQ(Win_Clock_Advance(35), 1);
  std::vector<std::pair<Win_Handle, Win_WParam>> fired;
  for (const Win_Msg& m : Drain()) {
    ASSERT_EQ(m.message, WM_TIMER);
    fired.emplace_back(m.window, m.wparam);
  }
  std::vector<std::pair<Win_Handle, Win_WParam>> expected{{b, 2}, {a, 3}, {a, 4}, {a, 1}};
  EXPECT_EQ(fired, expected);  // each once: missed periods do not pile up
  // Restarting a timer by (window, id) moves it; killing stops it.
  ASSERT_EQ(Win_Kill_Timer(b, 2), 1);
  EXPECT_EQ(Win_Kill_Timer(b, 2), 0);
  ASSERT_EQ(Win_Set_Timer(a, 1, 100), 1u);
  Win_Clock_Advance(20);
  std::vector<Win_Msg> next = Drain();
  ASSERT_EQ(next.size(), 2u);
  EXPECT_EQ(next[0].wparam, 3u);
  EXPECT_EQ(next[1].wparam, 4u);
  EXPECT_EQ(Win_Set_Timer(a, 0, 10), 0u);
}

TEST_F(Headless, GetMessageWaitsForAManualClockAdvancedElsewhere) {
  Win_Clock_Set_Manual(0);
  Win_Handle a = Make("a");
  Drain();
  ASSERT_EQ(Win_Set_Timer(a, 9, 50), 9u);
  std::thread mover([] { Win_Clock_Advance(50); });
  Win_Msg m;
  ASSERT_EQ(Win_Get_Message(&m, nullptr, WM_TIMER, WM_TIMER), 1);
  mover.join();
  EXPECT_EQ(m.wparam, 9u);
}

TEST_F(Headless, ModalLoopRunsUntilDoneAndHandsQuitOutward) {
  Win_Handle w = Make();
  Drain();
  ASSERT_EQ(Win_Post_Message(w, WM_USER + 1, 0, 0), 1);
  ASSERT_EQ(Win_Post_Message(w, WM_USER + 2, 0, 0), 1);
  Log().clear();
  EXPECT_EQ(Win_Modal_Loop([] { return !Log().empty() && Log().back().message == WM_USER + 2u; }), 1);
  Win_Post_Quit_Message(8);
  EXPECT_EQ(Win_Modal_Loop([] { return false; }), 0);
  Win_Msg m;
  EXPECT_EQ(Win_Get_Message(&m, nullptr, 0, 0), 0);  // the outer loop still sees the quit
  EXPECT_EQ(m.wparam, 8u);
}

TEST_F(Headless, CloseDestroysThroughTheDefaultProcedure) {
  Win_Handle w = Make();
  Drain();
  ASSERT_EQ(Win_Post_Message(w, WM_CLOSE, 0, 0), 1);
  Win_Msg m;
  ASSERT_EQ(Win_Peek_Message(&m, nullptr, 0, 0, PM_REMOVE), 1);
  Win_Dispatch_Message(&m);
  EXPECT_EQ(Win_Is_Window(w), 0);
  EXPECT_EQ(Win_Get_Message(&m, w, 0, 0), -1);
}

// Between two files of a long read: windows are painted, the user's input
// is dropped (the key and button state still sees the releases, and no
// window keeps the pointer), and posted messages wait for the main loop.
TEST_F(Headless, ServingWhileBusyPaintsAndDropsInputOnly) {
  Win_Handle a = Make("a", WS_POPUP | WS_VISIBLE, nullptr, 0, 0, 40, 30);
  Win_Handle b = Make("b", WS_POPUP | WS_VISIBLE, nullptr, 50, 0, 40, 30);
  ASSERT_EQ(Win_Synth_Mouse_Button(a, Win_Button::Left, true, 5, 5), 1);
  ASSERT_EQ(Win_Synth_Key(0xffe1 /* Shift_L */, true), 1);
  Drain();  // first paints, the press and the key taken before the read
  ASSERT_EQ(Win_Set_Capture(a), nullptr);
  ASSERT_EQ(Win_Key_State(VK_SHIFT) & 0x80, 0x80);
  Log().clear();

  ASSERT_EQ(Win_Invalidate(b), 1);
  ASSERT_EQ(Win_Post_Message(a, WM_USER, 7, 0), 1);
  ASSERT_EQ(Win_Synth_Mouse_Move(a, 9, 9), 1);
  ASSERT_EQ(Win_Synth_Mouse_Button(a, Win_Button::Left, false, 9, 9), 1);
  ASSERT_EQ(Win_Synth_Wheel(a, 120), 1);
  ASSERT_EQ(Win_Synth_Key(0xffe1, false), 1);
  ASSERT_EQ(Win_Synth_Key('x', true), 1);

  EXPECT_EQ(Win_Serve_Busy(), 1);
  ASSERT_EQ(Log().size(), 1u);
  EXPECT_EQ(Log()[0].window, b);
  EXPECT_EQ(Log()[0].message, WM_PAINT);
  EXPECT_EQ(Win_Key_State(VK_SHIFT) & 0x80, 0);
  EXPECT_EQ(Win_Get_Capture(), nullptr);
  EXPECT_EQ(Win_Serve_Busy(), 0);  // nothing waits for a paint any more

  // What was not input is still there for the main loop.
  EXPECT_EQ(Kinds(Drain()), (std::vector<unsigned>{WM_USER}));
}

// The pointer's newest move outlives the busy time when no button is held,
// so the window it ended over takes the keyboard afterwards; an older move,
// or one of a drag, is dropped like every other input.
TEST_F(Headless, ServingWhileBusyKeepsOnlyTheNewestMoveWithoutButtons) {
  Win_Handle a = Make("a", WS_POPUP | WS_VISIBLE, nullptr, 0, 0, 40, 30);
  Win_Handle b = Make("b", WS_POPUP | WS_VISIBLE, nullptr, 50, 0, 40, 30);
  Drain();
  struct Case {
    const char* what;
    bool drag;             // the left button is held for the last move
    Win_Handle kept;       // the window of the move left, or null
  } cases[] = {
      {"hover over a, then b", false, b},
      {"hover, then a drag over b", true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(Win_Synth_Mouse_Move(a, 5, 5), 1);
    if (c.drag) {
      ASSERT_EQ(Win_Synth_Mouse_Button(b, Win_Button::Left, true, 3, 3), 1);
    }
    ASSERT_EQ(Win_Synth_Mouse_Move(b, 7, 7), 1);
    ASSERT_EQ(Win_Synth_Key('x', true), 1);
    (void)Win_Serve_Busy();
    const std::vector<Win_Msg> left = Drain();
    if (c.kept == nullptr) {
      EXPECT_TRUE(left.empty());
    } else {
      ASSERT_EQ(Kinds(left), (std::vector<unsigned>{WM_MOUSEMOVE}));
      EXPECT_EQ(left[0].window, c.kept);
    }
    if (c.drag) {
      ASSERT_EQ(Win_Synth_Mouse_Button(b, Win_Button::Left, false, 3, 3), 1);
      Drain();
    }
  }
}

}  // namespace

// Pixels laid over what a window shows land cut to its client area, leave
// its canvas alone, and go when the canvas is shown again.
TEST_F(Headless, PixelsShownOverAWindowAreCutToItAndGoWithTheNextFlush) {
  constexpr int W = 8, H = 4;
  Win_Handle w = Make("w", WS_POPUP | WS_VISIBLE, nullptr, 0, 0, W, H);
  for (Win_Msg& m : Drain()) Win_Dispatch_Message(&m);  // the first paint shows the canvas
  std::vector<std::uint32_t> canvas;
  int sw = 0, sh = 0;
  ASSERT_EQ(Win_Read_Shown_Pixels(w, &canvas, &sw, &sh), 1);
  ASSERT_EQ(canvas.size(), std::size_t(W * H));
  // 3 × 2 pixels 0xA0 .. 0xA5, rows 4 words apart (the 4th word never shows).
  const std::uint32_t over[] = {0xA0, 0xA1, 0xA2, 0xFF, 0xA3, 0xA4, 0xA5, 0xFF};
  struct Case {
    int x, y, width, stride;
    const std::uint32_t* pixels;
    int answer;
    std::vector<std::pair<int, std::uint32_t>> landed;  // (y * W + x, value)
    const char* why;
  };
  const Case cases[] = {
      {1, 1, 3, 4, over, 1, {{9, 0xA0}, {10, 0xA1}, {11, 0xA2}, {17, 0xA3}, {18, 0xA4}, {19, 0xA5}}, "inside"},
      {6, 3, 3, 4, over, 1, {{30, 0xA0}, {31, 0xA1}}, "over the right and bottom edges"},
      {-2, -1, 3, 4, over, 1, {{0, 0xA5}}, "over the left and top edges"},
      {8, 0, 3, 4, over, 0, {}, "right of the window"},
      {0, -2, 3, 4, over, 0, {}, "above the window"},
      {1, 1, 3, 2, over, 0, {}, "rows closer than their width"},
      {1, 1, 3, 4, nullptr, 0, {}, "no pixels"},
      {1, 1, 0, 4, over, 0, {}, "no columns"},
  };
  for (const Case& c : cases) {
    Win_Pixels p;
    p.x = c.x, p.y = c.y, p.width = c.width, p.height = 2, p.stride = c.stride, p.pixels = c.pixels;
    EXPECT_EQ(Win_Show_Over(w, p), c.answer) << c.why;
    std::vector<std::uint32_t> want = canvas, shown;
    for (const auto& [at, value] : c.landed) want[std::size_t(at)] = value;
    ASSERT_EQ(Win_Read_Shown_Pixels(w, &shown, &sw, &sh), 1);
    EXPECT_EQ(shown, want) << c.why;
    ASSERT_EQ(Win_Flush_Surface(w), 1);
    ASSERT_EQ(Win_Read_Shown_Pixels(w, &shown, &sw, &sh), 1);
    EXPECT_EQ(shown, canvas) << c.why << ": the canvas did not come back";
  }
  Win_Pixels p;
  p.width = p.height = p.stride = 1, p.pixels = over;
  EXPECT_EQ(Win_Show_Over(nullptr, p), 0);
}
