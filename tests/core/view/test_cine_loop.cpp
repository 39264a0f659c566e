// Cine loops on a fake timer: periods, the id table, the tick order and the
// ends of a loop.
#include <gtest/gtest.h>

#include "tests/testkit/capture_sink.h"
#include "view_world.h"

namespace {

using viewtest::Fake_Timer;
using viewtest::Flags;
using viewtest::View_World;

// The members are built in the order they are declared, and w is read out of v, so v has to stay
// above it.
struct Cine_Loop : ::testing::Test {
  Fake_Timer timer;
  View_World v;
  Vorlan_Window* w = v.W(0);

  // Puts the node into the loop state by its flags alone; no timer exists until Fct_Loop_Start.
  // The whole expansion mask is cleared first, because the states share those bits and a leftover
  // bit would make a different state.
  void Loop_State(Vorlan_2D* node) {
    node->Flag_Set_Off(FLAG_MODE_SELF, w, FLAG_EXPAND_MASK);
    node->Flag_Set_On(FLAG_MODE_SELF, w, FLAG_EXPAND_LOOP);
  }
};

TEST_F(Cine_Loop, ALoopOverThreeChildrenVisitsThemInTurn) {
  Vorlan_2D* series = v.Add_Node(nullptr, CLASS_2D_SERIES, "series");
  auto frames = v.Add_Frames(series, 3);
  Database_2D_Current(w, nullptr);  // child 0 current, $FRAME_CUR[0] = frame 0
  Loop_State(series);
  ASSERT_EQ(Fct_Loop_Start(w, series, 0), 1);
  const std::uintptr_t id = Fake_Timer::Sets().back().id;
  EXPECT_EQ(Fct_Loop_Node(id), series);
  // Child 0 is current before the first tick, so the ticks show 1 and 2, wrap to 0 and go on to 1.
  const int expected[] = {1, 2, 0, 1};
  for (int index : expected) {
    TimerProc(nullptr, 0x113, id, 0);
    EXPECT_EQ(series->Child_Get_Cur(w), index);
    EXPECT_EQ(v.world.frame_cur[0], frames[index]);
    EXPECT_NE(Flags(frames[index], w) & FLAG_SELECTED, 0u);
  }
  // Only one child carries the current mark.
  int current = 0;
  for (auto* f : frames) current += (Flags(f, w) & FLAG_CURRENT) != 0;
  EXPECT_EQ(current, 1);
}

TEST_F(Cine_Loop, PeriodsFollowTheSpeedAndARestartKeepsTheId) {
  Vorlan_2D* series = v.Add_Node(nullptr, CLASS_2D_SERIES, "series");
  v.Add_Frames(series, 2);
  Loop_State(series);
  series->Loop_Speed_Set(w, 30);
  ASSERT_EQ(Fct_Loop_Start(w, series, 0), 1);
  series->Loop_Speed_Set(w, 1);
  ASSERT_EQ(Fct_Loop_Start(w, series, 0), 1);
  ASSERT_EQ(Fake_Timer::Sets().size(), 2u);
  // The period is 1000 / speed in whole milliseconds: 1000 / 30 gives 33, and 1000 / 1 gives 1000.
  EXPECT_EQ(Fake_Timer::Sets()[0].period, 33u);
  EXPECT_EQ(Fake_Timer::Sets()[1].period, 1000u);
  // The second start came without a stop in between, and it re-arms the timer the node already has
  // instead of taking another id.
  EXPECT_EQ(Fake_Timer::Sets()[0].id, Fake_Timer::Sets()[1].id);
}

TEST_F(Cine_Loop, NinetyNineLoopsRunAndTheHundredthIsRefused) {
  testkit::Capture_Sink sink;
  std::vector<Vorlan_2D*> nodes;
  for (int i = 0; i < 100; ++i) {
    nodes.push_back(v.Add_Node(nullptr, CLASS_2D_SERIES, "n"));
    Loop_State(nodes.back());
  }
  // Ids count from 1, so nodes[i] gets id i + 1 and the 99 starts use up 1 to 99.
  for (int i = 0; i < 99; ++i) ASSERT_EQ(Fct_Loop_Start(w, nodes[i], 0), 1) << i;
  EXPECT_EQ(Fct_Loop_Start(w, nodes[99], 0), 0);
  EXPECT_TRUE(sink.contains(Level_Warning, "To many active loops! (max=100)"));
  // A stop frees its id for the next start.
  ASSERT_EQ(Fct_Loop_Stop(w, nodes[10], 0), 1);
  EXPECT_EQ(Fct_Loop_Start(w, nodes[99], 0), 1);
  // nodes[10] held id 11, and the start after its stop takes that freed id.
  EXPECT_EQ(nodes[99]->Loop_Timer_Get(w), 11u);
}

TEST_F(Cine_Loop, ANodeThatLeftTheLoopStateStopsAtItsNextTick) {
  Vorlan_2D* series = v.Add_Node(nullptr, CLASS_2D_SERIES, "series");
  v.Add_Frames(series, 2);
  Loop_State(series);
  ASSERT_EQ(Fct_Loop_Start(w, series, 0), 1);
  const std::uintptr_t id = Fake_Timer::Sets().back().id;
  // Only the flags change here and Fct_Loop_Stop is not called; the next tick has to notice the
  // new state, kill the timer and clear the node's timer id.
  series->Flag_Set_Off(FLAG_MODE_SELF, w, FLAG_EXPAND_MASK);
  TimerProc(nullptr, 0x113, id, 0);
  EXPECT_EQ(Fct_Loop_Node(id), nullptr);
  EXPECT_EQ(series->Loop_Timer_Get(w), 0u);
  ASSERT_EQ(Fake_Timer::Kills().size(), 1u);
  EXPECT_EQ(Fake_Timer::Kills()[0], id);
  TimerProc(nullptr, 0x113, id, 0);  // a late tick finds nothing
  // No start handed out the id 5000, so this tick must be ignored as well.
  TimerProc(nullptr, 0x113, 5000, 0);
}

TEST_F(Cine_Loop, ADeletedNodeTakesItsTimerWithIt) {
  Vorlan_2D* series = v.Add_Node(nullptr, CLASS_2D_SERIES, "series");
  Loop_State(series);
  ASSERT_EQ(Fct_Loop_Start(w, series, 0), 1);
  // The id is saved before the delete, because the node cannot be asked for it afterwards.
  const std::uintptr_t id = Fake_Timer::Sets().back().id;
  v.Root()->Child_Delete(series);
  EXPECT_EQ(Fct_Loop_Node(id), nullptr);
  EXPECT_EQ(Fake_Timer::Kills().size(), 1u);
  TimerProc(nullptr, 0x113, id, 0);
}

TEST_F(Cine_Loop, ARecursiveStartReachesTheWholeSubtree) {
  Vorlan_2D* study = v.Add_Node(nullptr, CLASS_2D_STUDY, "study");
  Vorlan_2D* a = v.Add_Node(study, CLASS_2D_SERIES, "a");
  Vorlan_2D* b = v.Add_Node(study, CLASS_2D_SERIES, "b");
  Loop_State(a);
  Loop_State(b);
  // The third argument 1 makes the call walk the subtree. It starts at the root, and the two
  // series in the loop state, two levels down, account for both timers.
  ASSERT_EQ(Fct_Loop_Start(w, v.Root(), 1), 1);
  EXPECT_EQ(Fake_Timer::Sets().size(), 2u);
  ASSERT_EQ(Fct_Loop_Stop(w, v.Root(), 1), 1);
  EXPECT_EQ(Fake_Timer::Kills().size(), 2u);
  // The ids are unsigned, so the sum is 0 only when both are 0.
  EXPECT_EQ(a->Loop_Timer_Get(w) + b->Loop_Timer_Get(w), 0u);
}

// The image window's procedure hands its timer ticks to the loops.
Win_Result Loop_Window_Proc(Win_Handle window, unsigned message, Win_WParam wparam, Win_LParam lparam) {
  // wparam carries the timer's id, which is what TimerProc looks the loop up by; other messages
  // get the default handling.
  if (message == WM_TIMER) {
    TimerProc(window, message, std::uintptr_t(wparam), 0);
    return 0;
  }
  return Win_Default_Proc(window, message, wparam, lparam);
}

TEST(Cine_Loop_Layer, TheWindowLayersTimerStepsTheLoop) {
  ASSERT_EQ(Win_Init("headless"), 1);
  // With the manual clock, time moves only through Win_Clock_Advance, so the number of ticks does
  // not depend on how fast the test runs.
  Win_Clock_Set_Manual(1000);
  {
    // The world lives in an inner scope so that it is gone before Win_Shutdown runs.
    View_World v;
    Vorlan_Window* w = v.W(0);
    Win_Class cls;
    cls.name = "LOOP_WINDOW";
    cls.proc = Loop_Window_Proc;
    ASSERT_EQ(Win_Register_Class(cls), 1);
    w->Window_Handle = Win_Create_Window("LOOP_WINDOW", "loop", WS_OVERLAPPEDWINDOW, 0, 0, 0, 100, 100, nullptr, 0,
                                         nullptr);
    ASSERT_NE(w->Window_Handle, nullptr);
    Vorlan_2D* series = v.Add_Node(nullptr, CLASS_2D_SERIES, "series");
    v.Add_Frames(series, 3);
    Database_2D_Current(w, nullptr);
    series->Flag_Set_Off(FLAG_MODE_SELF, w, FLAG_EXPAND_MASK);
    series->Flag_Set_On(FLAG_MODE_SELF, w, FLAG_EXPAND_LOOP);
    series->Loop_Speed_Set(w, 10);  // 100 ms
    ASSERT_EQ(Fct_Loop_Start(w, series, 0), 1);
    // Takes messages off the queue and dispatches them until none is left; a tick reaches the loop
    // only through this dispatch.
    auto pump = [] {
      Win_Msg msg;
      while (Win_Peek_Message(&msg, nullptr, 0, 0, 1) == 1) Win_Dispatch_Message(&msg);
    };
    // The clock has not moved since the start, so draining the queue must not step the loop.
    pump();
    EXPECT_EQ(series->Child_Get_Cur(w), 0);
    // Each pass advances exactly one period of 100 ms and expects one step, with the wrap from
    // child 2 to child 0 at the end.
    for (int expected : {1, 2, 0}) {
      ASSERT_EQ(Win_Clock_Advance(100), 1);
      pump();
      EXPECT_EQ(series->Child_Get_Cur(w), expected);
    }
    ASSERT_EQ(Fct_Loop_Stop(w, series, 0), 1);
  }
  Win_Shutdown();
}

}  // namespace
