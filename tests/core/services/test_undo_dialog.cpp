// The "Undo Overflow" dialog on the headless window layer: its answers, the
// "Always continue" tick that lasts for the run, and the size selector.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "core/model/undo_pixel.h"
#include "core/services/undo_dialog.h"
#include "platform/os/os_thread.h"
#include "platform/window/win_messages.h"
#include "platform/window/win_platform.h"
#include "platform/window/win_queue.h"
#include "platform/window/win_synth.h"
#include "platform/window/win_window.h"
#include "tests/core/model/fake_variables.h"

namespace {

// What the test does to the next dialog. It must be set before the dialog is asked for, since that
// call returns only with the answer.
std::function<void(Win_Handle)> g_act;
Win_Handle g_owner = nullptr;

// Window procedure of the owner window. On a timer tick it takes an active window other than the
// owner to be the dialog and runs g_act on it, which lets a test answer while its own call is
// still inside the dialog.
Win_Result Driver_Proc(Win_Handle w, unsigned m, Win_WParam wp, Win_LParam lp) {
  if (m == WM_TIMER) {
    Win_Handle dlg = Win_Get_Active_Window();
    if (dlg != nullptr && dlg != g_owner && g_act) {
      auto act = g_act;
      // Cleared before the action runs, so a tick that arrives meanwhile cannot click a second
      // time.
      g_act = nullptr;
      act(dlg);
    }
    return 0;
  }
  return Win_Default_Proc(w, m, wp, lp);
}

// Clicks at widget coordinates (y up from the client's bottom).
void Click(Win_Handle dlg, int x, int y_up) {
  Win_Rect r;
  Win_Get_Client_Rect(dlg, &r);
  // Window coordinates run down from the top: in a client area 100 high, 19 up from the bottom is
  // y = 80.
  const int y = r.Height() - 1 - y_up;
  Win_Synth_Mouse_Move(dlg, x, y);
  Win_Synth_Mouse_Button(dlg, Win_Button::Left, true, x, y);
  Win_Synth_Mouse_Button(dlg, Win_Button::Left, false, x, y);
}

int Client_Width(Win_Handle dlg) {
  Win_Rect r;
  Win_Get_Client_Rect(dlg, &r);
  return r.Width();
}

class Undo_Dialog : public ::testing::Test {
 protected:
  void SetUp() override {
    vars.Add("$UNDO_SIZE", &undo_size);
    Undo_Overflow_Always_Set(0);
    ASSERT_EQ(Win_Init("headless"), 1);
    Win_Class cls;
    cls.name = "DRIVER";
    cls.proc = Driver_Proc;
    ASSERT_EQ(Win_Register_Class(cls), 1);
    g_owner = Win_Create_Window("DRIVER", "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 50, 50, 600, 500, nullptr, 0,
                                nullptr);
    ASSERT_NE(g_owner, nullptr);
    // Driver_Proc knows the dialog by its not being the owner, so the owner has to be the active
    // window first.
    Win_Set_Active_Window(g_owner);
    ASSERT_NE(Win_Set_Timer(g_owner, 1, 10), 0u);
  }
  void TearDown() override {
    g_act = nullptr;
    Undo_Overflow_Always_Set(0);
    Win_Shutdown();
  }
  coretest::Fake_Variables vars;
  int undo_size = 10485760;
};

TEST_F(Undo_Dialog, AbortAndContinue) {
  // The button near the left edge aborts and answers 1; the one near the right edge continues and
  // answers 0.
  g_act = [](Win_Handle dlg) { Click(dlg, 30, 19); };
  EXPECT_EQ(Undo_Overflow_Dialog(), 1);
  g_act = [](Win_Handle dlg) { Click(dlg, Client_Width(dlg) - 30, 19); };
  EXPECT_EQ(Undo_Overflow_Dialog(), 0);
  EXPECT_EQ(Undo_Overflow_Always(), 0);
}

TEST_F(Undo_Dialog, AlwaysContinueLastsForTheRun) {
  g_act = [](Win_Handle dlg) {
    Click(dlg, 14, 52);  // the tick box
    Click(dlg, Client_Width(dlg) - 30, 19);
  };
  EXPECT_EQ(Undo_Overflow_Dialog(), 0);
  EXPECT_EQ(Undo_Overflow_Always(), 1);
  // This action fails the test if a dialog does appear. It is expected to stay unused, and
  // TearDown drops it.
  g_act = [](Win_Handle) { ADD_FAILURE() << "asked again"; };
  EXPECT_EQ(Undo_Overflow_Dialog(), 0);
}

TEST_F(Undo_Dialog, SelectorSetsTheSize) {
  g_act = [](Win_Handle dlg) {
    Click(dlg, Client_Width(dlg) - 12, 85);  // the right arrow: one step on from 10
    Click(dlg, Client_Width(dlg) - 30, 19);
  };
  EXPECT_EQ(Undo_Overflow_Dialog(), 0);
  // One step takes the limit from 10 to 50 MiB, stored in bytes.
  EXPECT_EQ(undo_size, 50 * 1048576);
}

TEST_F(Undo_Dialog, AWorkersQuestionIsShownOnTheGuiThread) {
  // -1 means no answer yet, as the dialog's own answers are 0 and 1.
  std::atomic<int> answer{-1};
  Os_Thread_Id shown_on = 0;
  g_act = [&shown_on](Win_Handle dlg) {
    shown_on = Os_Thread_Current_Id();
    Click(dlg, 30, 19);
  };
  std::thread worker([&answer] { answer = Undo_Overflow_Dialog(); });
  Win_Msg msg;
  // This thread must keep dispatching messages while the worker waits, or the dialog could not be
  // shown and answered here. The turns are bounded so that the loop ends even without an answer.
  for (int i = 0; i < 2000 && answer.load() < 0; ++i) {
    while (Win_Peek_Message(&msg, nullptr, 0, 0, PM_REMOVE)) Win_Dispatch_Message(&msg);
    if (answer.load() < 0) Win_Wait_Message(20);
  }
  worker.join();
  EXPECT_EQ(answer.load(), 1);
  EXPECT_EQ(shown_on, Os_Thread_Current_Id());
}

TEST_F(Undo_Dialog, WithoutTheWindowLayerTheAnswerIsAbort) {
  Win_Shutdown();
  EXPECT_EQ(Undo_Overflow_Dialog(), 1);
  // Started again so that the Win_Shutdown in TearDown has a layer to close.
  ASSERT_EQ(Win_Init("headless"), 1);
}

}  // namespace
