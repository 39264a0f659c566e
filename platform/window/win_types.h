// Plain types of the window layer: handles, points, rectangles, messages and
// the window procedure.
//
// A window is an `Os_Window` record owned by the layer; callers hold only the
// `Win_Handle` pointer and must not use it after the window is destroyed
// (posting to a destroyed window is refused, not undefined).
#pragma once

#include <cstdint>

#include "platform/os/os_handle.h"

using Win_WParam = std::uintptr_t;
using Win_LParam = std::intptr_t;
using Win_Result = std::intptr_t;

// Receives every message of the windows of one class.
using Win_Proc = Win_Result (*)(Win_Handle window, unsigned message, Win_WParam wparam, Win_LParam lparam);

struct Win_Point {
  int x = 0;
  int y = 0;
};

// Half-open: covers left <= x < right and top <= y < bottom, y down.
struct Win_Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
};

// One message taken from the queue.
struct Win_Msg {
  Win_Handle window = nullptr;  // NULL for thread messages (quit, posts without a window)
  unsigned message = 0;
  Win_WParam wparam = 0;
  Win_LParam lparam = 0;
  std::uint32_t time = 0;  // layer clock in milliseconds when the message was made
  Win_Point pt;            // cursor position on the screen at that moment
};

// What WM_CREATE carries in its lparam (a pointer to this record).
struct Win_Create_Info {
  void* param = nullptr;  // the `param` given to Win_Create_Window
  Win_Handle parent = nullptr;
  int x = 0, y = 0, width = 0, height = 0;  // window rectangle asked for
  std::uint32_t style = 0;
  std::uint32_t ex_style = 0;
  const char* title = "";
  const char* class_name = "";
};

// Packs two signed 16-bit coordinates the way mouse messages carry them.
constexpr Win_LParam Win_Make_LParam(int low, int high) {
  return static_cast<Win_LParam>((static_cast<std::uint32_t>(low) & 0xFFFFu) |
                                 ((static_cast<std::uint32_t>(high) & 0xFFFFu) << 16));
}
constexpr int Win_Get_X(Win_LParam lparam) { return static_cast<std::int16_t>(lparam & 0xFFFF); }
constexpr int Win_Get_Y(Win_LParam lparam) { return static_cast<std::int16_t>((lparam >> 16) & 0xFFFF); }
constexpr unsigned Win_Low_Word(std::uintptr_t v) { return static_cast<unsigned>(v & 0xFFFFu); }
constexpr unsigned Win_High_Word(std::uintptr_t v) { return static_cast<unsigned>((v >> 16) & 0xFFFFu); }
// The signed wheel delta in the high word of a WM_MOUSEWHEEL wparam.
constexpr int Win_Wheel_Delta(Win_WParam wparam) { return static_cast<std::int16_t>((wparam >> 16) & 0xFFFF); }
