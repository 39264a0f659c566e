// Pen and two-finger touch input: decodes the pointer messages the window
// layer hands on (pen updates and touch frames) into a pen state and a
// gesture (scale, rotation, shift) for the host and the panels.
//
// The pointer and touch functions of the system are looked up by name on the
// first call (Fct_Pointer_Bind), through the pointer system in use; a system
// without a ready digitizer binds nothing and every call answers 0. The
// window layer has no pen or touch today, so the default system reports no
// digitizer; tests install a scripted one with Fct_Pointer_System_Set.
//
// Threads: GUI thread only (window procedures). The records returned are the
// library's own and are overwritten by the next message.
#pragma once

#include <cstdint>

#include "platform/os/os_handle.h"

// Pointer types and flags as the messages carry them.
inline constexpr std::uint32_t POINTER_TYPE_PEN = 3;
inline constexpr std::uint32_t POINTER_FLAG_INCONTACT = 0x4;
inline constexpr std::uint32_t PEN_FLAG_INVERTED = 0x2;
inline constexpr std::uint32_t TOUCH_EVENT_MOVE = 0x1;
inline constexpr std::uint32_t TOUCH_EVENT_DOWN = 0x2;
inline constexpr std::uint32_t TOUCH_EVENT_UP = 0x4;
inline constexpr std::uint32_t TOUCH_EVENT_PRIMARY = 0x10;
// Digitizer metric bit: the digitizer is ready.
inline constexpr std::uint32_t DIGITIZER_READY = 0x80;

// What the system tells of one pointer and one pen.
struct Pointer_Info {
  std::uint32_t pointer_flags = 0;
};
struct Pointer_Pen_Info {
  std::uint32_t pointer_flags = 0;
  std::uint32_t pen_flags = 0;
  std::uint32_t pressure = 0;  // 0 to 1024
};
// One touch input: position in hundredths of a screen pixel.
struct Touch_Input {
  std::int32_t x = 0, y = 0;
  std::uint32_t id = 0;
  std::uint32_t flags = 0;
};

// The six entry points, as the system provides them (each 1 on success).
using Get_Pointer_Type_Fct = int (*)(std::uint32_t id, std::uint32_t* type);
using Get_Pointer_Info_Fct = int (*)(std::uint32_t id, Pointer_Info* info);
using Get_Pointer_Pen_Info_Fct = int (*)(std::uint32_t id, Pointer_Pen_Info* info);
using Register_Touch_Window_Fct = int (*)(Win_Handle window, unsigned flags);
using Get_Touch_Input_Info_Fct = int (*)(std::intptr_t handle, unsigned count, Touch_Input* inputs, int size);
using Close_Touch_Input_Handle_Fct = int (*)(std::intptr_t handle);

// A pointer system: its digitizer metric, whether its module can be taken,
// and its entry points by name (NULL when absent).
struct Pointer_System {
  std::uint32_t (*Digitizer_Metric)() = nullptr;
  int (*Module_Open)() = nullptr;
  void* (*Symbol)(const char* name) = nullptr;
};

// The pen state: 0 hovering, 0x11 pressed (left), 0x41 pressed with the
// eraser end (right); screen x and y; pressure 0 to 1024.
struct Pen_State {
  std::uint32_t state = 0;
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::uint32_t pressure = 0;
};

// A contact slot (0 is the primary contact); positions in hundredths of a
// pixel.
struct Touch_Slot {
  std::uint8_t state = 0;  // 0 free, 1 down, 2 moved
  std::uint32_t id = 0;
  std::int32_t prev_x = 0, prev_y = 0, cur_x = 0, cur_y = 0;
};

// The two-finger gesture, positions in screen pixels, rotation in degrees.
struct Touch_Gesture {
  float scale = 0.0f;
  float rotation = 0.0f;
  float shift_x = 0.0f, shift_y = 0.0f;
  float centre_x = 0.0f, centre_y = 0.0f;
  float ratio_h = 0.0f, ratio_v = 0.0f;
};

// [gui thread] Installs the pointer system (NULL: the default, without a
// digitizer) and forgets the binding and the contact slots, so the next call
// binds again.
void Fct_Pointer_System_Set(const Pointer_System* system);

// [gui thread] Reports the digitizer state and binds the entry points; done
// once (the first call of any function below runs it).
void Fct_Pointer_Bind();

// [gui thread] Registers the window for touch messages when the system can.
void Fct_RegisterTouchWindow(Win_Handle window);

// [gui thread] 1 with *out = the pen state when the message's pointer is a
// pen; 0 otherwise (out untouched).
int Fct_Pointer_Pen(Win_Handle window, unsigned message, std::uintptr_t wparam, std::intptr_t lparam, void** out);

// [gui thread] Updates the contact slots from the message's touch inputs.
// 1 with *out = the gesture when the message carried two inputs or more and
// a second contact is known; 0 otherwise ("no gesture"), also when the two
// contacts' previous positions coincide, so no infinite or undefined value
// is handed on. A primary contact going down or up sets *out to NULL.
int Fct_Pointer_Touch(Win_Handle window, unsigned message, std::uintptr_t wparam, std::intptr_t lparam, void** out);

// [gui thread] The contact slot i (0 to 3), for tests and dumps.
const Touch_Slot* Fct_Pointer_Touch_Slot(int i);
