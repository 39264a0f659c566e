// Window changes: current child, display mode with its scroll memory, zoom,
// current window and the 3D centre; and the hand-over to the GUI thread.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "platform/window/win_platform.h"
#include "platform/window/win_queue.h"
#include "view_world.h"

namespace {

using viewtest::Flags;
using viewtest::View_World;

struct Window_Changes : ::testing::Test {
  // Declared before the world so that it is destroyed after it: freeing the tree still finds the
  // fake timer installed.
  viewtest::Fake_Timer timer;
  View_World v;
  Vorlan_Window* w = v.W(0);
};

TEST_F(Window_Changes, ChangeChildMovesTheCurrentPathAndSelectsTheFrame) {
  Vorlan_2D* series = v.Add_Node(nullptr, CLASS_2D_SERIES, "series");
  auto frames = v.Add_Frames(series, 3);
  Fct_Change_Child(w, frames[0], nullptr);
  // The second change is what clears the mark on frame 0. Their common parent stays on the path
  // and keeps its flag.
  Fct_Change_Child(w, frames[2], nullptr);
  EXPECT_EQ(v.world.frame_cur[0], frames[2]);
  EXPECT_EQ(Flags(frames[0], w) & FLAG_CURRENT, 0u);
  EXPECT_EQ(Flags(frames[2], w) & FLAG_CURRENT_PATH, FLAG_CURRENT_PATH);
  EXPECT_NE(Flags(series, w) & FLAG_CURRENT, 0u);
  EXPECT_NE(Flags(frames[2], w) & FLAG_SELECTED, 0u);
  // The other window is untouched.
  EXPECT_EQ(Flags(frames[2], v.W(1)) & FLAG_CURRENT, 0u);
}

TEST_F(Window_Changes, ModeToTheSameModeChangesNothing) {
  v.Add_Frames(v.Root(), 2);
  const std::uint64_t before = Flags(v.Root(), w);
  const std::uint64_t update = v.world.flag_update;
  // The world builds its windows in ALL, so this asks for the mode already set.
  Fct_Change_Mode(w, WINDOW_MODE_ALL);
  EXPECT_EQ(Flags(v.Root(), w), before);
  EXPECT_EQ(v.world.flag_update, update);
}

TEST_F(Window_Changes, OneWithAnEmptyTreeStaysAllWithTheTreeSelected) {
  // The detour through 3D matters: the window starts in ALL, so without it the final ALL could
  // also mean that nothing had happened.
  Fct_Change_Mode(w, WINDOW_MODE_3D);
  Fct_Change_Mode(w, WINDOW_MODE_ONE);
  EXPECT_EQ(w->Class_A_Get(), WINDOW_MODE_ALL);
  EXPECT_NE(Flags(v.Root(), w) & FLAG_SELECTED, 0u);
}

TEST_F(Window_Changes, ScrollMemoryOfTheTwoDatabaseModes) {
  v.Add_Frames(v.Root(), 2);
  // In ONE at (11, 22), to ALL, scrolled to (33, 44), back to ONE.
  Fct_Change_Mode(w, WINDOW_MODE_ONE);
  w->Scroll_H.Value = 11;
  w->Scroll_V.Value = 22;
  Fct_Change_Mode(w, WINDOW_MODE_ALL);
  w->Scroll_H.Value = 33;
  w->Scroll_V.Value = 44;
  Fct_Change_Mode(w, WINDOW_MODE_ONE);
  EXPECT_EQ(w->Scroll_H.Value, 11.0f);
  EXPECT_EQ(w->Scroll_V.Value, 22.0f);
  // ALL -> ONE -> ALL restores only the vertical scroll.
  w->Scroll_H.Value = 55;
  // The 55 set in ONE survives, although ALL was left at 33; the vertical scroll goes back to the
  // 44 it had when ALL was left.
  Fct_Change_Mode(w, WINDOW_MODE_ALL);
  EXPECT_EQ(w->Scroll_H.Value, 55.0f);
  EXPECT_EQ(w->Scroll_V.Value, 44.0f);
}

TEST_F(Window_Changes, ScaleWithNothingToDoReclampsEachZoom) {
  auto frames = v.Add_Frames(v.Root(), 3);
  v.Root()->Flag_Set_On(FLAG_MODE_SELF | FLAG_MODE_SUBTREE, w, FLAG_SELECTED);
  frames[0]->Zoom[0][WINDOW_MODE_ALL] = 100.0f;
  frames[1]->Zoom[0][WINDOW_MODE_ALL] = 0.01f;
  frames[2]->Zoom[0][WINDOW_MODE_ALL] = 2.5f;
  // Neither argument asks for a change, yet the limits 0.05 and 40 are applied: 100 drops to 40,
  // 0.01 rises to 0.05, and 2.5 stays.
  Fct_Change_Scale(w, 0.0f, 0.0f);
  EXPECT_EQ(frames[0]->Zoom[0][WINDOW_MODE_ALL], 40.0f);
  EXPECT_EQ(frames[1]->Zoom[0][WINDOW_MODE_ALL], 0.05f);
  EXPECT_EQ(frames[2]->Zoom[0][WINDOW_MODE_ALL], 2.5f);
  // The NAN is ignored while the second argument still multiplies: 2.5 * 2 = 5.
  Fct_Change_Scale(w, NAN, 2.0f);  // a non-finite factor keeps the zoom
  EXPECT_EQ(frames[2]->Zoom[0][WINDOW_MODE_ALL], 5.0f);
  EXPECT_EQ(frames[1]->Zoom[1][WINDOW_MODE_ALL], 1.0f);  // window 1 untouched
}

TEST_F(Window_Changes, ChangeWindowMovesTheYellowPath) {
  auto frames = v.Add_Frames(v.Root(), 2);
  Database_2D_Current(v.W(1), nullptr);
  Fct_Change_Window(w);
  // By now w is the current window, so this call has a path to take away from it as well as one to
  // give to window 1.
  Fct_Change_Window(v.W(1));
  EXPECT_EQ(v.world.window_cur, v.W(1));
  EXPECT_EQ(Flags(frames[0], w) & 0x7100, 0u);
  EXPECT_EQ(Flags(frames[0], v.W(1)) & FLAG_CURRENT_PATH, FLAG_CURRENT_PATH);
}

TEST_F(Window_Changes, CentreOfNothingIsTheOrigin) {
  // With no frame selected the call still answers 1 and sets a fixed extent, about 346410.
  EXPECT_EQ(Fct_3D_Center(w), 1);
  EXPECT_EQ(w->View_Centre.x, 0.0f);
  EXPECT_EQ(w->View_Centre.z, 0.0f);
  EXPECT_FLOAT_EQ(w->View_Extent, std::sqrt(3.0f) * 200000.0f);
}

TEST_F(Window_Changes, CentreOfASelectedFrameIsItsMiddle) {
  auto frames = v.Add_Frames(v.Root(), 1, 10, 4);
  frames[0]->Flag_Set_On(FLAG_MODE_SELF, w, FLAG_SELECTED);
  EXPECT_EQ(Fct_3D_Center(w), 1);
  // Whole frame coordinates are pixel centres, so the outer edges lie half a pixel further out: 10
  // columns span -0.5 to 9.5 and 4 rows span -0.5 to 3.5.
  const Point_4D a = frames[0]->Frm_2_Org(Point_2D(SPACE_FRAME, -0.5f, -0.5f));
  const Point_4D b = frames[0]->Frm_2_Org(Point_2D(SPACE_FRAME, 9.5f, 3.5f));
  EXPECT_FLOAT_EQ(w->View_Centre.x, (a.x + b.x) / 2);
  EXPECT_FLOAT_EQ(w->View_Centre.y, (a.y + b.y) / 2);
  EXPECT_FLOAT_EQ(w->View_Extent, std::hypot(b.x - a.x, b.y - a.y));
}

// Recorded by the fake timer's set: whether it ran on the GUI thread.
std::atomic<int> set_on_gui{-1};
std::uintptr_t Recording_Set(Win_Handle, std::uintptr_t id, unsigned) {
  set_on_gui = Win_Is_Gui_Thread();
  return id;
}
int Recording_Kill(Win_Handle, std::uintptr_t) { return 1; }

TEST_F(Window_Changes, AModeChangeFromAWorkerRunsOnTheGuiThread) {
  // This thread initialises the window layer and pumps its messages below, which makes it the GUI
  // thread of the test.
  ASSERT_EQ(Win_Init("headless"), 1);
  Loop_Timer_Ops ops;
  ops.set = Recording_Set;
  ops.kill = Recording_Kill;
  // Replaces the fixture's fake timer for this test; the fixture's destructor resets the table
  // afterwards.
  Fct_Loop_Timer_Ops_Set(&ops);
  Vorlan_2D* series = v.Add_Node(nullptr, CLASS_2D_SERIES, "series");
  v.Add_Frames(series, 2);
  // Set directly, without a mode change, so that the worker's request for ALL is a real change and
  // not the case that does nothing.
  w->Class_A_Set(WINDOW_MODE_ONE);
  // The whole expand field is cleared first, so that no other expand bit stays set beside LOOP.
  series->Flag_Set_Off(FLAG_MODE_SELF, w, FLAG_EXPAND_MASK);
  series->Flag_Set_On(FLAG_MODE_SELF, w, FLAG_EXPAND_LOOP);
  std::atomic<bool> done{false};
  std::thread worker([&] {
    Fct_Change_Mode(w, WINDOW_MODE_ALL);  // starts the loops: a timer is set
    done = true;
  });
  // Joining at once could deadlock, since the worker's call needs this thread to take its message.
  // The flag is read again after each wait, and it is raised after the mode change has returned.
  while (!done) {
    Win_Msg msg;
    while (Win_Peek_Message(&msg, nullptr, 0, 0, 1) == 1) Win_Dispatch_Message(&msg);
    Win_Wait_Message(10);
  }
  worker.join();
  EXPECT_EQ(w->Class_A_Get(), WINDOW_MODE_ALL);
  // 1 means the timer was set on the GUI thread; 0 would mean the worker set it, and -1 that no
  // timer was set.
  EXPECT_EQ(set_on_gui.load(), 1);
  // The loops are stopped while the window layer is still up, before the shutdown.
  Fct_Loop_Stop(w, v.Root(), 1);
  Win_Shutdown();
}

}  // namespace
