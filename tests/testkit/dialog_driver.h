// Drives a modal dialog from inside its own message loop on the headless
// window layer: an owner window's timer runs one queued step a tick on the
// dialog that is active, so the input one step gives is handled before the
// next. `State` is what the dialog keeps as its window's user data.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>

#include "platform/window/win_messages.h"
#include "platform/window/win_platform.h"
#include "platform/window/win_queue.h"
#include "platform/window/win_synth.h"
#include "platform/window/win_window.h"
#include "widgets/tools.h"

namespace testkit {

template <class State>
class Dialog_Driver {
 public:
  using Step = std::function<void(Win_Handle, State*)>;

  // Opens the headless window layer, an active owner window of the given
  // class name and size, and its 10 ms timer.
  static void Open(const char* class_name, int width, int height) {
    ASSERT_EQ(Win_Init("headless"), 1);
    Win_Class cls;
    cls.name = class_name;
    cls.proc = Proc;
    ASSERT_EQ(Win_Register_Class(cls), 1);
    owner_ = Win_Create_Window(class_name, "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 50, 50, width, height,
                               nullptr, 0, nullptr);
    ASSERT_NE(owner_, nullptr);
    Win_Set_Active_Window(owner_);
    ASSERT_NE(Win_Set_Timer(owner_, 1, 10), 0u);
  }

  static void Close() {
    steps.clear();
    Win_Shutdown();
    owner_ = nullptr;
  }

  static Win_Handle Owner() { return owner_; }

  // What the dialog is to do, first step first; a step runs only while a
  // dialog other than the owner is active.
  static inline std::deque<Step> steps;

 private:
  static Win_Result Proc(Win_Handle w, unsigned m, Win_WParam wp, Win_LParam lp) {
    if (m == WM_TIMER) {
      Win_Handle dlg = Win_Get_Active_Window();
      auto* d = dlg != nullptr && dlg != owner_ ? reinterpret_cast<State*>(Win_Get_User_Data(dlg)) : nullptr;
      if (d != nullptr && !steps.empty()) {
        const Step step = std::move(steps.front());
        steps.pop_front();
        step(dlg, d);
      }
      return 0;
    }
    return Win_Default_Proc(w, m, wp, lp);
  }

  static inline Win_Handle owner_ = nullptr;
};

// A left click in the middle of a widget of the dialog (widgets count y up
// from the client's bottom, the pointer down from its top).
inline void Click_Widget(Win_Handle dlg, const Tools& widget) {
  Win_Rect r;
  Win_Get_Client_Rect(dlg, &r);
  const int x = widget.X + widget.W / 2, y = r.Height() - 1 - (widget.Y + widget.H / 2);
  Win_Synth_Mouse_Move(dlg, x, y);
  Win_Synth_Mouse_Button(dlg, Win_Button::Left, true, x, y);
  Win_Synth_Mouse_Button(dlg, Win_Button::Left, false, x, y);
}

}  // namespace testkit
