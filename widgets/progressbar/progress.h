// Progress windows that worker threads drive: a title box, a shaded bar (or
// a bouncing ball for work of unknown length), a text console and a Cancel
// button, in a window of class "Progress".
//
// Threads: the window and all its drawing belong to the GUI thread (the one
// that called Win_Init, the only thread the window layer runs procedures
// on), so Progress_Init is called there and that thread pumps messages. The
// update calls may come from any thread: they change the object under its
// lock and post a private message (WM_PROGRESS_VALUE ... WM_PROGRESS_WRITE);
// workers never draw and never wait for the GUI thread.
//
// Lifetime: the object is freed when its window is destroyed (after
// Progress_End, or when the window layer shuts down). A call that still
// arrives with the pointer afterwards is ignored (Progress_Abort answers 1),
// so a worker racing the end of its window cannot touch freed memory.
//
// The host registers the class before the first window:
//   Win_Class c; c.name = "Progress"; c.proc = WndProcProgress; Win_Register_Class(c);
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "platform/window/win_types.h"
#include "widgets/boxes.h"
#include "widgets/buttons.h"
#include "widgets/texts.h"

inline constexpr int Progress_Queue_Lines = 50;     // lines waiting for the console
inline constexpr int Progress_Line_Bytes = 2048;    // formatted line, terminator included
inline constexpr int Progress_Title_Bytes = 80;     // title text, terminator included

// Called on the GUI thread with the data of Progress_HighLight and -1.
using Progress_Callback = void (*)(void* data, int value);

// The object behind a progress window; callers hold it as an untyped
// pointer. Fields are read by the window procedure under Object_Lock.
class Progress {
 public:
  Win_Handle Handle = nullptr;
  void* HighLight_Data = nullptr;
  Texts Console;
  Boxs Title_Box;
  Boxs Bar_Box;
  Boxs Bottom_Box;
  Buttons Cancel_Button;
  char Title_Text[Progress_Title_Bytes] = {};
  char Queued_Lines[Progress_Queue_Lines][Progress_Line_Bytes] = {};
  std::uint8_t Queued_Count = 0;
  int PingPong_Dir = 0;  // 0 ball off, else +1 or -1
  int PingPong_Pos = 0;
  int Bar_Value = 0;
  int Bar_Total = 0;
  std::atomic<std::uint8_t> Abort{0};
  std::recursive_mutex Object_Lock;

  Progress() = default;
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;
};

// [gui thread] Opens a progress window centred on `parent` (NULL: the
// screen), titled `window_title`, showing `title`; `callback` becomes the
// process-wide highlight callback. The window owns the object; NULL when
// the window or its object cannot be made, or when called on another thread
// (reported).
void* Progress_Init(Win_Handle parent, const char* window_title, const char* title, Progress_Callback callback,
                    char topmost);

// [any thread] Bar value v clamped to 0..total.
void Progress_Val(void* progress, int v);
// [any thread] Adds n to the bar value, clamped to 0..total.
void Progress_Inc(void* progress, int n);
// [any thread] Sets the total and switches the ball off.
void Progress_Total(void* progress, int t);
// [any thread] Moves the ball by `step` (starting it when off), folding it
// back at both ends of the bar.
void Progress_PingPong(void* progress, int step);
// [any thread] Queues a formatted line (cut at 2,047 characters); with 50
// lines waiting the line is dropped with a trace message.
void Progress_Write(void* progress, const char* format, ...) __attribute__((format(printf, 2, 3)));
// [any thread] Replaces the title (cut at 79 characters).
void Progress_Title(void* progress, const char* text);
// [any thread] Calls the highlight callback with `data` on the GUI thread.
void Progress_HighLight(void* progress, void* data);
// [any thread] 1 once the user cancelled or closed the window, or
// Progress_Abort_Set was called, or the window is gone; 0 for NULL.
int Progress_Abort(void* progress);
// [any thread] Raises the abort flag.
void Progress_Abort_Set(void* progress);
// [gui thread] Makes the window top-most and shows it.
void Progress_Topmost(void* progress);
// [any thread] Closes the window; the object is freed on the GUI thread, so
// the caller drops its pointer.
void Progress_End(void* progress);

// [bracket-free thread that may draw on box's window: the gui thread] The
// sphere-shaded yellow bar of value/total in box.
void Progress_Bar_Redraw(Boxs* box, int value, int total);
// [gui thread] The red ball at position/width along box.
void Progress_Bar_PingPong(Boxs* box, int position, int width);

// [gui thread] The window procedure of class "Progress".
Win_Result WndProcProgress(Win_Handle window, unsigned message, Win_WParam wparam, Win_LParam lparam);
