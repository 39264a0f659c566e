// The pixels of a window: every window owns a memory canvas
// (platform/canvas) of its client size, 0x00RRGGBB words, top row first.
// Drawing goes into the canvas inside the drawing bracket; the backend shows
// it when painting ends (X11: XPutImage). Tests read back the canvas, and
// what the display shows.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/window/win_types.h"

struct Canvas;

// [gui thread] The window's canvas, owned by the window: never free it; it
// lives until the window is destroyed and follows the client size (its
// pixels are kept where both sizes meet). NULL for a bad handle or an empty
// client area.
Canvas* Win_Canvas(Win_Handle window);

// [any thread] Marks the client area for painting (WM_PAINT comes later).
// Off the GUI thread it waits for the GUI thread, like every window call:
// a worker that must never block posts a message instead.
int Win_Invalidate(Win_Handle window);
// [gui thread] Sends WM_PAINT at once when the client area is invalid.
int Win_Update_Window(Win_Handle window);
// [gui thread] Starts painting: validates the client area. 0 for a bad handle.
int Win_Begin_Paint(Win_Handle window);
// [gui thread] Ends painting and shows the canvas.
int Win_End_Paint(Win_Handle window);
// [gui thread] Shows the canvas now (outside a paint).
int Win_Flush_Surface(Win_Handle window);

// Pixels laid over a window's client area: `height` rows of `width`
// 0x00RRGGBB words, top row first, `stride` words from one row to the next,
// their top left corner at (x, y) of the client area (y down).
struct Win_Pixels {
  int x = 0, y = 0, width = 0, height = 0, stride = 0;
  const std::uint32_t* pixels = nullptr;
};
// [gui thread] Shows `over` on the display, cut to the client area, without
// touching the canvas: the next showing of the canvas (a paint, a flush)
// covers it again. The headless backend lays it over its copy of what was
// last shown. 1 when something was shown; 0 for a bad handle, another
// thread, no pixels or nothing inside the client area.
int Win_Show_Over(Win_Handle window, const Win_Pixels& over);

// [gui thread] What the display shows of the client area, as 0x00RRGGBB rows
// top-down (headless: the canvas as last shown). 0 when it cannot be read.
int Win_Read_Shown_Pixels(Win_Handle window, std::vector<std::uint32_t>* out, int* width, int* height);
