// The drawing bracket: one process-wide lock around all drawing.
//
// Every drawing call of the process runs between Canvas_Draw_Begin and
// Canvas_Draw_End of the thread that draws. Begin enters the drawing lock
// `Critical` (Canvas_Critical) and makes the canvas the thread's current one
// with the y-up mapping: logical (x, y) is device pixel (x, h−1−y), h being
// the canvas height at the time of the call. End resets the clip, forgets the
// canvas and leaves the lock.
//
// The lock is recursive, like the critical section the widgets were designed
// around: a thread that entered Canvas_Critical() for its own reasons may open
// a bracket inside it. Brackets themselves never nest: a second Begin on a
// thread whose bracket is open fails and leaves the open bracket exactly as
// it was, so the outer drawing keeps its canvas. Drawing on a canvas other
// than the thread's current one fails; the drawing calls check it.
#pragma once

#include <cstdint>

#include "platform/canvas/canvas.h"
#include "platform/os/os_sync.h"

// [any thread] The drawing lock. Created on first use, never destroyed. Hold
// it (Os_Critical_Guard) to read a canvas's bits or to keep all drawing
// away for a moment; a bracket may be opened while holding it.
Os_Critical_Section& Canvas_Critical();

// [any thread] Opens the thread's bracket on `canvas`: waits for the lock,
// resets the canvas's clip to the whole canvas. 1 on success; 0 for a NULL
// canvas or when the thread already has a bracket open (nothing changes).
[[nodiscard]] int Canvas_Draw_Begin(Canvas* canvas);

// [bracket's thread] Closes the thread's bracket. 0 when it has none.
int Canvas_Draw_End();

// [any thread] The canvas of the calling thread's open bracket, NULL outside
// one. The canvas stays owned by whoever created it.
Canvas* Canvas_Current();

// [any thread] How many brackets were closed on `canvas` so far (0 for
// NULL): a caller that compares two answers knows whether anything may have
// been drawn in between.
std::uint64_t Canvas_Brackets_Closed(const Canvas* canvas);

// Opens a bracket for a scope; closes it only when it opened it.
class Canvas_Bracket {
 public:
  // [any thread]
  explicit Canvas_Bracket(Canvas* canvas) : open_(Canvas_Draw_Begin(canvas) == 1) {}
  ~Canvas_Bracket() {
    if (open_) Canvas_Draw_End();
  }
  Canvas_Bracket(const Canvas_Bracket&) = delete;
  Canvas_Bracket& operator=(const Canvas_Bracket&) = delete;

  // [bracket's thread] True when the bracket is open; when false nothing may
  // be drawn.
  [[nodiscard]] bool ok() const { return open_; }
  explicit operator bool() const { return open_; }

 private:
  bool open_;
};

// [any thread] Logical y of a device row of a canvas of height `height`,
// and back (the mapping is its own inverse).
constexpr int Canvas_Flip_Y(int height, int y) { return height - 1 - y; }
