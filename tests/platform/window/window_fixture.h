// A headless window layer per test, with one recording window class.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "platform/window/win_input.h"
#include "platform/window/win_messages.h"
#include "platform/window/win_platform.h"
#include "platform/window/win_queue.h"
#include "platform/window/win_window.h"

namespace wintest {

// Gives each test a fresh headless window layer whose windows record what they are sent. Windows
// from Make use the class REC, whose procedure logs a message and then passes it to the default
// handling. Drain takes messages off the queue undispatched, so that path adds nothing to the log.
struct Seen {
  Win_Handle window;
  unsigned message;
  Win_WParam wparam;
  Win_LParam lparam;
};

// Messages the recording class received, in order.
inline std::vector<Seen>& Log() {
  static std::vector<Seen> log;
  return log;
}

inline Win_Result Recording_Proc(Win_Handle w, unsigned m, Win_WParam wp, Win_LParam lp) {
  // Logged before the default handling, so any message that handling sends here follows its cause.
  Log().push_back(Seen{w, m, wp, lp});
  return Win_Default_Proc(w, m, wp, lp);
}

class Headless : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(Win_Init("headless"), 1);
    Win_Class cls;
    cls.name = "REC";
    cls.proc = Recording_Proc;
    cls.style = CS_DBLCLKS;
    ASSERT_EQ(Win_Register_Class(cls), 1);
    // The log is a static that outlives the fixture, so entries of an earlier test would otherwise
    // remain.
    Log().clear();
  }
  void TearDown() override { Win_Shutdown(); }

  // Takes every queued message without dispatching it.
  static std::vector<Win_Msg> Drain(Win_Handle window = nullptr, unsigned first = 0, unsigned last = 0) {
    std::vector<Win_Msg> out;
    // PM_REMOVE lets the loop end; a message left queued would be found again.
    Win_Msg msg;
    while (Win_Peek_Message(&msg, window, first, last, PM_REMOVE)) out.push_back(msg);
    return out;
  }
  static std::vector<unsigned> Kinds(const std::vector<Win_Msg>& msgs) {
    std::vector<unsigned> out;
    for (const Win_Msg& m : msgs) out.push_back(m.message);
    return out;
  }
  static Win_Handle Make(const char* title = "w", std::uint32_t style = WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                         Win_Handle parent = nullptr, int x = 10, int y = 20, int w = 300, int h = 200) {
    return Win_Create_Window("REC", title, style, 0, x, y, w, h, parent, 0, nullptr);
  }
};

}  // namespace wintest
