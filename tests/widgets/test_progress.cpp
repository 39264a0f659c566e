// The progress window: clamping, ball folding, the line queue, the bar and
// ball shading, Cancel and close, and workers posting from other threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/window/win_messages.h"
#include "platform/window/win_queue.h"
#include "platform/window/win_synth.h"
#include "platform/window/win_window.h"
#include "support/utilcore/messages.h"
#include "tests/testkit/capture_sink.h"
#include "tests/widgets/tools_fixture.h"
#include "widgets/progressbar/progress.h"

namespace {

// The callback leaves its arguments in these globals, and they outlive a test, so a test that
// checks for "not called yet" relies on Highlighted being nullptr again.
void* Highlighted = nullptr;
int Highlight_Value = 0;
void On_Highlight(void* data, int value) {
  Highlighted = data;
  Highlight_Value = value;
}

// Opens a progress window on the headless layer for each test, with the test's own thread as the
// window thread. Values change as soon as a Progress call returns, while console lines and the
// highlight callback appear only once Pump has dispatched the messages.
class Progress_Window : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(Win_Init("headless"), 1);
    Win_Class cls;
    cls.name = "Progress";
    cls.proc = WndProcProgress;
    ASSERT_EQ(Win_Register_Class(cls), 1);
    handle = Progress_Init(nullptr, "Work", "Reading files", On_Highlight, 0);
    ASSERT_NE(handle, nullptr);
    // The opaque handle is the Progress object itself, so the tests can read its fields directly.
    p = static_cast<Progress*>(handle);
    Pump();
  }
  void TearDown() override {
    // One test turns tracing on; resetting it here also covers a test body that an ASSERT left
    // early.
    Flag_Trace = 0;
    Win_Shutdown();
  }
  // Dispatches until the queue is empty and then returns without waiting, so a test that waits for
  // other threads has to call it in a loop.
  void Pump() {
    Win_Msg msg;
    while (Win_Peek_Message(&msg, nullptr, 0, 0, PM_REMOVE)) Win_Dispatch_Message(&msg);
  }
  // Console lines, oldest first.
  std::vector<std::string> Lines() const {
    std::vector<std::string> out;
    // Slot 0 holds the newest line, so counting down gives the oldest first and back() is the
    // latest. Unused and empty slots are skipped, which also hides a blank line.
    for (int i = Texts_Lines_Max - 1; i >= 0; --i) {
      if (p->Console.Lines != nullptr && p->Console.Lines[i] != nullptr && p->Console.Lines[i][0] != '\0') {
        out.emplace_back(p->Console.Lines[i]);
      }
    }
    return out;
  }
  int Client_H() const {
    Win_Rect r;
    // EXPECT and not ASSERT, because the bare return inside ASSERT does not compile in a function
    // that returns int.
    EXPECT_EQ(Win_Get_Client_Rect(p->Handle, &r), 1);
    return r.bottom - r.top;
  }
  void* handle = nullptr;
  Progress* p = nullptr;
};

TEST_F(Progress_Window, LayoutPutsTheBarAt48AndTheConsoleAt68) {
  // Y counts upward from the bottom edge: the bar covers 48 to 62, the console starts at 68, and
  // the title sits 45 below the top edge.
  EXPECT_EQ(p->Bottom_Box.Y, 5);
  EXPECT_EQ(p->Bottom_Box.H, 2 * SPACE + BUT_DIM);
  EXPECT_EQ(p->Bar_Box.Y, 48);
  EXPECT_EQ(p->Bar_Box.H, 14);
  EXPECT_EQ(p->Console.Y, 68);
  EXPECT_EQ(p->Title_Box.Y, Client_H() - 45);
  EXPECT_EQ(p->Console.H, Client_H() - 45 - 14 - 48 - 2 * SPACE);
  EXPECT_STREQ(p->Title_Box.Name, "Reading files");
  EXPECT_STREQ(p->Cancel_Button.Name, "Cancel");
  EXPECT_EQ(Win_Get_Class_Name(p->Handle), "Progress");
}

TEST_F(Progress_Window, ValuesAreClampedToTheTotal) {
  Progress_Total(handle, 100);
  struct Case {
    bool inc;
    int n;
    int expected;
  };
  // The cases run in order on one window, and an increment starts from the value before it: 40 +
  // 30 = 70, 70 + 50 = 120 is cut to 100, 100 - 300 is raised to 0, and the largest int added to 0
  // gives 100.
  const Case cases[] = {{false, -5, 0}, {false, 150, 100}, {false, 40, 40}, {true, 30, 70},
                        {true, 50, 100}, {true, -300, 0}, {true, 2147483647, 100}};
  for (const Case& c : cases) {
    if (c.inc) {
      Progress_Inc(handle, c.n);
    } else {
      Progress_Val(handle, c.n);
    }
    EXPECT_EQ(p->Bar_Value, c.expected) << c.n;
  }
  Pump();
}

TEST_F(Progress_Window, TheBallFoldsAtBothEndsAndTotalSwitchesItOff) {
  // A fixed width makes the expected positions independent of the layout: the ball runs from 0 to
  // 100 and is mirrored at either end.
  p->Bar_Box.W = 100;
  Progress_PingPong(handle, 95);
  EXPECT_EQ(p->PingPong_Dir, 1);
  EXPECT_EQ(p->PingPong_Pos, 95);
  Progress_PingPong(handle, 10);  // 105 folds to 95
  EXPECT_EQ(p->PingPong_Pos, 95);
  EXPECT_EQ(p->PingPong_Dir, -1);
  Progress_PingPong(handle, 100);  // -5 folds to 5
  EXPECT_EQ(p->PingPong_Pos, 5);
  EXPECT_EQ(p->PingPong_Dir, 1);
  // One reflection is not enough here: 5 + 1000 = 1005 mirrors at 100 to -805, still off the bar.
  // Hence only the range is checked.
  Progress_PingPong(handle, 1000);  // far past both ends: stays on the bar
  EXPECT_GE(p->PingPong_Pos, 0);
  EXPECT_LE(p->PingPong_Pos, 100);
  Progress_Total(handle, 10);
  EXPECT_EQ(p->PingPong_Dir, 0);
  Progress_PingPong(handle, 1);
  EXPECT_EQ(p->PingPong_Dir, 1);
  Pump();
}

TEST_F(Progress_Window, FiftyLinesWaitTheFiftyFirstIsDroppedWithATrace) {
  testkit::Capture_Sink sink;
  Flag_Trace = 1;
  std::thread worker([this] {
    for (int i = 0; i < 51; ++i) Progress_Write(handle, "line %d", i);
  });
  // The window thread is blocked in join and dispatches nothing, so no line leaves the queue and
  // the 51st write must find it full.
  worker.join();
  EXPECT_EQ(p->Queued_Count, 50);
  EXPECT_TRUE(sink.contains(Level_Trace, "in Progress_Write: To many lines"));
  Pump();
  EXPECT_EQ(p->Queued_Count, 0);
  const std::vector<std::string> lines = Lines();
  ASSERT_EQ(lines.size(), 50u);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(lines[i], "line " + std::to_string(i));
}

TEST_F(Progress_Window, LongTitlesAndLinesAreCut) {
  const std::string long_title(200, 't');
  Progress_Title(handle, long_title.c_str());
  EXPECT_EQ(std::strlen(p->Title_Text), 79u);
  const std::string long_line(5000, 'x');
  Progress_Write(handle, "%s", long_line.c_str());
  // Read before Pump, since pumping empties the queue. 2047 characters and the terminator make
  // 2048 bytes, as 79 and one make 80 for the title.
  EXPECT_EQ(std::strlen(p->Queued_Lines[0]), 2047u);
  Progress_Write(handle, "%%d %s", "100%");  // formats never come from the text
  EXPECT_STREQ(p->Queued_Lines[1], "%d 100%");
  Pump();
}

TEST_F(Progress_Window, CancelSetsAbortWritesAndKeepsTheWindow) {
  EXPECT_EQ(Progress_Abort(handle), 0);
  const int h = Client_H();
  const int x = p->Cancel_Button.X + p->Cancel_Button.W / 2;
  const int y = p->Cancel_Button.Y + p->Cancel_Button.H / 2;
  // Boxes count Y from the bottom and mouse events count rows from the top, hence h - 1 - y: with
  // a height of 300, y 20 becomes row 279.
  Win_Synth_Mouse_Move(p->Handle, x, h - 1 - y);
  Win_Synth_Mouse_Button(p->Handle, Win_Button::Left, true, x, h - 1 - y);
  Pump();
  EXPECT_EQ(Progress_Abort(handle), 1);
  EXPECT_EQ(p->Cancel_Button.Value, 1);
  ASSERT_FALSE(Lines().empty());
  EXPECT_EQ(Lines().back(), "cancel...");
  EXPECT_EQ(Win_Is_Window(p->Handle), 1);
}

TEST_F(Progress_Window, HighlightCallsTheCallbackOnTheWindowThread) {
  int marker = 0;
  Progress_HighLight(handle, &marker);
  // Even when called on the window thread, the highlight is only posted; the callback runs when
  // Pump dispatches it.
  EXPECT_EQ(Highlighted, nullptr);
  Pump();
  EXPECT_EQ(Highlighted, &marker);
  EXPECT_EQ(Highlight_Value, -1);
  // Clears the pointer to the local marker, which is about to go out of scope; a repeated run in
  // the same process would otherwise fail the nullptr check above.
  Highlighted = nullptr;
}

TEST_F(Progress_Window, ClosingWhileFourWorkersPostOnlyRaisesAbortThenEndFreesIt) {
  Progress_Total(handle, 1000);
  std::atomic<int> running{4};
  std::vector<std::thread> workers;
  for (int t = 0; t < 4; ++t) {
    workers.emplace_back([this, t, &running] {
      // The abort flag is the workers' only way out, so the test would hang if closing did not
      // raise it.
      for (int i = 0; Progress_Abort(handle) == 0; ++i) {
        Progress_Inc(handle, 1);
        Progress_PingPong(handle, 3);
        if (i % 50 == 0) Progress_Write(handle, "worker %d step %d", t, i);
        std::this_thread::yield();
      }
      --running;
    });
  }
  for (int i = 0; i < 20; ++i) Pump();
  const int posted = Win_Post_Message(p->Handle, WM_CLOSE, 0, 0);
  // EXPECT and not ASSERT: returning early would destroy joinable threads, and std::thread then
  // calls std::terminate.
  EXPECT_EQ(posted, 1);
  if (posted != 1) Progress_Abort_Set(handle);  // let the workers end either way
  while (running.load() != 0) Pump();
  for (auto& w : workers) w.join();
  Pump();
  EXPECT_EQ(Win_Is_Window(p->Handle), 1);  // closing waits for Progress_End
  const std::vector<std::string> lines = Lines();
  // Searched for anywhere in the list, since lines from the workers may land after it.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "closing..."), lines.end());

  // Copied now, because p must not be read once Progress_End has freed the object.
  Win_Handle window = p->Handle;
  std::thread ender([this] { Progress_End(handle); });
  ender.join();
  Pump();
  EXPECT_EQ(Win_Is_Window(window), 0);
  // A late update with the stale pointer is ignored, and tells the worker to stop.
  std::thread late([this] {
    Progress_Val(handle, 5);
    Progress_Write(handle, "late");
    EXPECT_EQ(Progress_Abort(handle), 1);
  });
  late.join();
}

TEST_F(Progress_Window, AWindowDestroyedUnderAPostingWorkerStopsItWithoutHarm) {
  Progress_Total(handle, 100);
  std::atomic<bool> started{false};
  std::thread worker([this, &started] {
    while (Progress_Abort(handle) == 0) {
      Progress_Inc(handle, 1);
      Progress_Write(handle, "step");
      // Set after a full round, so the window is destroyed under a worker that has already posted.
      started = true;
    }
  });
  while (!started.load()) std::this_thread::yield();
  Win_Destroy_Window(p->Handle);  // as the layer's shutdown does, without Progress_End
  worker.join();
  EXPECT_EQ(Progress_Abort(handle), 1);
}

TEST_F(Progress_Window, OnlyTheGuiThreadMayOpenOne) {
  testkit::Capture_Sink sink;
  // Starts out non-null, so the nullptr found later must come from Progress_Init.
  void* other = handle;
  std::thread worker([&other] { other = Progress_Init(nullptr, "Work", "x", nullptr, 0); });
  worker.join();
  EXPECT_EQ(other, nullptr);
  EXPECT_TRUE(sink.contains(Level_Warning, "GUI thread"));
}

// Uses no fixture, so these calls run without this test having set up a window. Progress_Abort
// gives 0 for null, unlike the 1 it gives for a stale handle.
TEST(Progress_Null, EveryCallIgnoresNull) {
  Progress_Val(nullptr, 1);
  Progress_Inc(nullptr, 1);
  Progress_Total(nullptr, 1);
  Progress_PingPong(nullptr, 1);
  Progress_Write(nullptr, "x");
  Progress_Title(nullptr, "x");
  Progress_HighLight(nullptr, nullptr);
  Progress_Abort_Set(nullptr);
  Progress_Topmost(nullptr);
  Progress_End(nullptr);
  Progress_Bar_Redraw(nullptr, 1, 2);
  Progress_Bar_PingPong(nullptr, 1, 2);
  EXPECT_EQ(Progress_Abort(nullptr), 0);
}

// ---------------------------------------------------------------------------
// The painters, on a plain headless panel.

class Progress_Paint : public wtest::Widget_Test {
 protected:
  void SetUp() override {
    Widget_Test::SetUp();
    box.Window = win;
    box.X = 10;
    box.Y = 10;
    box.W = 100;
    box.H = 14;  // c 7, r 5, k 7
    box.Border = 2;
    box.Set_Color(0, 0, 200);
  }
  Boxs box;
};

TEST_F(Progress_Paint, BarPixelsFollowTheShading) {
  // L is the free width, 100 less 7 at each end, scaled by value over total. The body then covers
  // columns 7 to 49, so the second sample below is its last column.
  Progress_Bar_Redraw(&box, 50, 100);  // L = (100 - 14) / 2 = 43
  const std::uint32_t rest = Tools_Rgb(0, 0, 200);
  // Body, row 7 (u 0): 0.667 x 255 = 170; row 3 (u 0.8): negative, clamped to 20.
  EXPECT_EQ(Pixel(10 + 7, 17), Tools_Rgb(170, 170, 0));
  EXPECT_EQ(Pixel(10 + 49, 17), Tools_Rgb(170, 170, 0));
  EXPECT_EQ(Pixel(10 + 20, 13), Tools_Rgb(20, 20, 0));
  // Left cap, column 3 row 7: u 0, v 0.8: (0.6 x 0.667 + 0.8 x 0.333) x 255 = 169.
  EXPECT_EQ(Pixel(10 + 3, 17), Tools_Rgb(169, 169, 0));
  EXPECT_EQ(Pixel(10 + 2, 17), 0x00FF00FFu);  // outside the disc
  // Right cap moved by L: column 11 (dx -4) at 10 + 43 + 11.
  // (0.6 x 0.667 - 0.8 x 0.333) x 255 = 34.
  EXPECT_EQ(Pixel(10 + 54, 17), Tools_Rgb(34, 34, 0));
  EXPECT_EQ(Pixel(10 + 70, 17), rest);
  EXPECT_EQ(Pixel(10 + 97, 21), rest);  // up to W - Border and H - Border - 1
  EXPECT_EQ(Pixel(10 + 97, 22), 0x00FF00FFu);
  EXPECT_EQ(Pixel(10 + 98, 17), 0x00FF00FFu);
}

TEST_F(Progress_Paint, ATotalOfZeroShowsOnlyTheTwoCapsAtTheLeft) {
  // With no total to divide by, L is 0 whatever the value, so the right cap lands on the left one.
  Progress_Bar_Redraw(&box, 5, 0);
  EXPECT_EQ(Pixel(10 + 3, 17), Tools_Rgb(169, 169, 0));   // left cap
  EXPECT_EQ(Pixel(10 + 7, 17), Tools_Rgb(170, 170, 0));   // right cap centre (u = v = 0)
  EXPECT_EQ(Pixel(10 + 20, 17), Tools_Rgb(0, 0, 200));    // no body
}

TEST_F(Progress_Paint, AValueBeyondTheTotalStopsAtTheBoxEnd) {
  Progress_Bar_Redraw(&box, 300, 100);  // the core's own strips are not clamped beforehand
  // The box ends at column 109; every pixel from column 111 on must still have the background
  // colour.
  EXPECT_EQ(Count(0x00FF00FFu, 10 + 100 + 1, Width - 1, 0, Height - 1), (Width - 111) * Height);
  // With L at 86 the body runs from column 7 to 92, and this reads the last one. Unclamped, L
  // would be 86 x 3 = 258.
  EXPECT_EQ(Pixel(10 + 7 + 85, 17), Tools_Rgb(170, 170, 0));  // full: L = W - 2k = 86
}

TEST_F(Progress_Paint, TheBallIsRedAndPlacedAlongTheBar) {
  Progress_Bar_PingPong(&box, 50, 100);  // e = (100 - 14) / 2 = 43
  EXPECT_EQ(Pixel(10 + 7 + 43, 17), Tools_Rgb(170, 0, 0));
  EXPECT_EQ(Pixel(10 + 3 + 43, 17), Tools_Rgb(169, 0, 0));
  // The ball's painter leaves the bar around the ball alone, so the left end still shows the
  // background.
  EXPECT_EQ(Pixel(10 + 7, 17), 0x00FF00FFu);
  Progress_Bar_PingPong(&box, 5, 0);  // width 0: at the start
  EXPECT_EQ(Pixel(10 + 7, 17), Tools_Rgb(170, 0, 0));
}

}  // namespace
