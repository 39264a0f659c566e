// The main progress strip: a thin bar along the main window's edge that any
// code, on any thread, can drive: a run of n steps, an indeterminate
// back-and-forth ball, a colour by outcome, and a reset.
//
// The strip lives in the host's strip window `Window_Progress`. Its state
// (box, value, total, ball) is kept under the strip's own lock; the picture
// is always drawn from that state on the GUI thread: a call on the GUI
// thread draws at once, a call on a worker posts one WM_PAINT to the strip
// window (at most one waits at a time), and the strip window's WM_PAINT
// handler calls Fct_Progress_Paint. A worker never waits for the GUI thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/os/os_sync.h"
#include "platform/window/win_types.h"

// What the strip shows, redrawn from the state by Fct_Progress_Paint.
enum class Progress_View : std::uint8_t { None, Bar, Fill, PingPong };

struct Progress_Strip {
  Win_Handle window = nullptr;  // the strip window; NULL: nothing is drawn
  int x = 0, y = 0, w = 0, h = 0, border = 0;  // the bar box, y up inside the window
  int value = 0, total = 0;
  int pingpong_pos = 0, pingpong_dir = 0;
  int fill_kind = 0;  // 1 green, 2 yellow, 3 red, 4 blue; 0 none (Fill view)
  Progress_View view = Progress_View::None;
  Os_Critical_Section lock;  // serialises the fields above and the drawing
};

// The strip window, set by the host when it creates it.
extern Win_Handle Window_Progress;
// The strip's state.
extern Progress_Strip Progress_Vorlan;

// [gui thread] Binds the strip to its window and box (the host: border 2,
// at (1, 1), the client size less 2 each way).
void Fct_Progress_Box_Set(Win_Handle window, int x, int y, int w, int h, int border);
// [gui thread] Draws the strip as its state says and shows it; the strip
// window's WM_PAINT calls it.
void Fct_Progress_Paint();

// [any thread] A run of n steps: value 0, ball reset, running; the bar at 0.
void Fct_Progress_Start(int n);
// [any thread] While not idle: value += k kept within 0 and the total.
void Fct_Progress_Inc(int k);
// [any thread] While not idle: moves the back-and-forth ball by `step`
// hundredths of the travel (the bar is drawn each whole unit).
void Fct_Progress_PingPong(float step);
// [any thread] Stopped: the bar stays until Fct_Progress_Reset.
void Fct_Progress_Stop();
// [any thread] When stopped: idle, and the strip filled green.
void Fct_Progress_Reset();
// [any thread] Box redrawn and filled: 1 green, 2 yellow, 3 red, 4 blue,
// 0 the last colour; other values only redraw the box.
void Fct_Progress_Clear(int kind);

// [any thread] 0 idle, 1 stopped, 2 running.
int Fct_Progress_State();

// [any thread] While one lives on a thread, that thread's Fct_Progress_Inc
// and Fct_Progress_PingPong steps are kept here instead of moving the strip:
// workers decoding files ahead of the lines that take them leave the strip,
// and its lock, to the GUI thread, which gives their steps when it takes
// their work (Replay). Captures nest: the innermost one keeps the steps.
// Construct and destroy on one thread.
class Progress_Capture {
 public:
  // The steps kept, to be given to the strip on another thread.
  struct Steps {
    long long inc = 0;
    float ping = 0.0f;
  };

  Progress_Capture();
  ~Progress_Capture();
  Progress_Capture(const Progress_Capture&) = delete;
  Progress_Capture& operator=(const Progress_Capture&) = delete;

  [[nodiscard]] Steps Kept() const { return kept_; }

  // [any thread] Gives `steps` to the strip: the ball moved by their sum,
  // then the bar, one call each.
  static void Replay(const Steps& steps);

  // Called by the strip's step functions: false when no capture is open on
  // this thread.
  static bool Keep_Inc(int k);
  static bool Keep_Ping(float step);

 private:
  Progress_Capture* outer_;
  Steps kept_;
};
