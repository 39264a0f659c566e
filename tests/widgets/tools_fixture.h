// A headless window for widget tests: one visible pop-up whose procedure
// stores the cursor of every mouse message and hands the event word to the
// test's handler, the way panel window procedures do.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "platform/canvas/canvas.h"
#include "platform/window/win_messages.h"
#include "platform/window/win_platform.h"
#include "platform/window/win_queue.h"
#include "platform/window/win_surface.h"
#include "platform/window/win_synth.h"
#include "platform/window/win_window.h"
#include "widgets/boxes.h"
#include "widgets/tools.h"

namespace wtest {

using Mouse_Handler = std::function<void(int event)>;

inline Mouse_Handler& Handler() {
  static Mouse_Handler handler;
  return handler;
}

inline Win_Result Panel_Proc(Win_Handle w, unsigned m, Win_WParam wp, Win_LParam lp) {
  int event = -1;
  if (m == WM_MOUSEMOVE) event = (wp & MK_LBUTTON) != 0 ? Mouse_Drag : Mouse_Move;
  if (m == WM_LBUTTONDOWN) event = Mouse_Press;
  if (m == WM_LBUTTONUP) event = Mouse_Move;
  if (event >= 0) {
    if ((wp & MK_LBUTTON) != 0) event |= Mouse_Left;
    {
      Z_Bracket bracket(w);
      Z_Cursor_Set(Win_Get_X(lp), Win_Get_Y(lp));
    }
    if (Handler()) Handler()(event);
    return 0;
  }
  return Win_Default_Proc(w, m, wp, lp);
}

class Widget_Test : public ::testing::Test {
 protected:
  static constexpr int Width = 240;
  static constexpr int Height = 160;

  void SetUp() override {
    ASSERT_EQ(Win_Init("headless"), 1);
    Win_Class cls;
    cls.name = "WIDGET_PANEL";
    cls.proc = Panel_Proc;
    ASSERT_EQ(Win_Register_Class(cls), 1);
    win = Win_Create_Window("WIDGET_PANEL", "panel", WS_POPUP | WS_VISIBLE, 0, 0, 0, Width, Height, nullptr, 0,
                            nullptr);
    ASSERT_NE(win, nullptr);
    Pump();
    canvas = Win_Canvas(win);
    ASSERT_NE(canvas, nullptr);
    Paint_All(0x00FF00FFu);
  }

  void TearDown() override {
    Handler() = nullptr;
    Win_Shutdown();
  }

  void Pump() {
    Win_Msg msg;
    while (Win_Peek_Message(&msg, nullptr, 0, 0, PM_REMOVE)) Win_Dispatch_Message(&msg);
  }

  // A panel's area over the window's width, `height` high, with the grey
  // border panels are laid out in.
  void Panel_Area(Boxs& area, int height = Height) const {
    area.X = 0;
    area.Y = 0;
    area.W = Width;
    area.H = height;
    area.Border = 2;
    area.Set_Color(200, 200, 200);
    area.Window = win;
  }

  // The colour word (0x00BBGGRR) at a logical point, y up.
  std::uint32_t Pixel(int x, int y) const { return Canvas_Get_Pixel(canvas, x, Height - 1 - y); }

  void Paint_All(std::uint32_t color) {
    Z_Bracket bracket(win);
    ASSERT_TRUE(bracket.ok());
    Z_Fill_Color(0, -1, Width, Height - 1, color);
  }

  // Scripted input at logical points, delivered through the window's queue.
  void Move(int x, int y) {
    Win_Synth_Mouse_Move(win, x, Height - 1 - y);
    Pump();
  }
  void Press(int x, int y) {
    Win_Synth_Mouse_Button(win, Win_Button::Left, true, x, Height - 1 - y);
    Pump();
  }
  void Release(int x, int y) {
    Win_Synth_Mouse_Button(win, Win_Button::Left, false, x, Height - 1 - y);
    Pump();
  }
  // Places the stored cursor without a message (no handler runs).
  void Cursor_At(int x, int y) {
    Win_Synth_Mouse_Move(win, x, Height - 1 - y);
    Win_Msg msg;
    while (Win_Peek_Message(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    Z_Bracket bracket(win);
    Z_Cursor_Set(x, Height - 1 - y);
  }

  // Pixels of `color` in columns x0..x1 and rows y0..y1 (inclusive).
  int Count(std::uint32_t color, int x0, int x1, int y0, int y1) const {
    int n = 0;
    for (int y = y0; y <= y1; ++y) {
      for (int x = x0; x <= x1; ++x) n += Pixel(x, y) == color ? 1 : 0;
    }
    return n;
  }

  Win_Handle win = nullptr;
  Canvas* canvas = nullptr;
};

}  // namespace wtest
