// Window surfaces: the canvas of each client area, and painting.
#include <algorithm>

#include "platform/canvas/canvas.h"
#include "platform/canvas/canvas_bracket.h"
#include "platform/canvas/canvas_draw.h"
#include "platform/window/win_internal.h"
#include "platform/window/win_messages.h"
#include "platform/window/win_surface.h"

namespace {

// Fills device columns [x0, w) of all rows and rows [y0, h) with the class
// background (the canvas makes new pixels black).
void Fill_New(Os_Window* w, int x0, int y0) {
  if (w->cls == nullptr || w->cls->background < 0 || w->canvas == nullptr) return;
  int cw = Canvas_Width(w->canvas), ch = Canvas_Height(w->canvas);
  Canvas_Bracket bracket(w->canvas);
  if (!bracket) return;
  Canvas_Brush brush;
  // A negative background was turned away above as "no background", so the mask only drops bits
  // above the 24 colour bits.
  brush.color = static_cast<Canvas_Color>(w->cls->background) & 0xFFFFFFu;
  // Logical y is up: device row r is logical h-1-r; a fill covers y0 < y <= y1.
  if (x0 < cw) Canvas_Fill_Rect(w->canvas, x0, -1, cw, ch - 1, brush);
  // With h = 100 and y0 = 60 this covers -1 < y <= 39, which is device rows 60 to 99. When both
  // sizes grew, the corner is filled twice with the same colour.
  if (y0 < ch) Canvas_Fill_Rect(w->canvas, 0, -1, cw, ch - 1 - y0, brush);
}

}  // namespace

// Brings the canvas to the current client size and paints only the part that is new. surface_w and
// surface_h hold the size of the last fit that succeeded, so a call without a change returns at
// once.
void Win_Surface_Fit(Os_Window* w) {
  int cw = Win_Client_Width(w), ch = Win_Client_Height(w);
  if (w->canvas != nullptr && cw == w->surface_w && ch == w->surface_h) return;
  if (w->canvas == nullptr) {
    w->canvas = Canvas_Create(cw, ch);
    if (w->canvas == nullptr) return;
    // An old size of 0 by 0 makes Fill_New cover the whole new canvas.
    w->surface_w = w->surface_h = 0;
  } else if (!Canvas_Resize(w->canvas, cw, ch)) {
    return;  // keeps the old size; the next fit tries again
  }
  // Must run before the two sizes are updated, since they mark where the kept pixels end. Going
  // from 100x50 to 120x50 fills columns 100 to 119 and no rows.
  Fill_New(w, w->surface_w, w->surface_h);
  w->surface_w = cw;
  w->surface_h = ch;
}

void Win_Surface_Free(Os_Window* w) {
  if (w->canvas != nullptr) (void)Canvas_Destroy(w->canvas);
  // Cleared so that a second call finds nothing to destroy.
  w->canvas = nullptr;
}

std::vector<std::uint32_t> Win_Surface_Copy(Os_Window* w) {
  std::vector<std::uint32_t> out;
  if (w->canvas == nullptr) return out;
  // Held over both the size query and the read, so the buffer is sized and filled inside one
  // critical section.
  Os_Critical_Guard guard(Canvas_Critical());
  out.resize(static_cast<std::size_t>(Canvas_Width(w->canvas)) * static_cast<std::size_t>(Canvas_Height(w->canvas)));
  // A failed read gives the same empty vector as a missing canvas or an empty client area.
  if (out.empty() || !Canvas_Read_Pixels(w->canvas, out.data(), out.size())) out.clear();
  return out;
}

Canvas* Win_Canvas(Win_Handle window) {
  if (!Win_Is_Gui_Thread() || !Win_Live(window)) return nullptr;
  if (window->canvas == nullptr || Canvas_Width(window->canvas) == 0 || Canvas_Height(window->canvas) == 0) {
    return nullptr;
  }
  return window->canvas;
}

// Sets the mark and sends nothing itself; Win_Update_Window acts on it.
int Win_Invalidate(Win_Handle window) {
  return Win_On_Gui(
      [&]() -> int {
        if (!Win_Live(window)) return 0;
        window->dirty = true;
        return 1;
      },
      0);
}

int Win_Update_Window(Win_Handle window) {
  if (!Win_Is_Gui_Thread() || !Win_Live(window)) return 0;
  // A window hidden by itself or by a parent keeps its mark for later, and the call still returns
  // 1.
  if (window->dirty && Win_Visible_Chain(window)) {
    // Cleared before the call, so an invalidation made while handling WM_PAINT is not lost. The
    // handler may also destroy the window, so the record is not touched afterwards.
    window->dirty = false;
    Win_Call_Proc(window, WM_PAINT, 0, 0);
  }
  return 1;
}

int Win_Begin_Paint(Win_Handle window) {
  if (!Win_Is_Gui_Thread() || !Win_Live(window)) return 0;
  window->dirty = false;
  return 1;
}

int Win_End_Paint(Win_Handle window) { return Win_Flush_Surface(window); }

int Win_Flush_Surface(Win_Handle window) {
  if (!Win_Is_Gui_Thread() || !Win_Live(window)) return 0;
  Win_G().backend->Show_Pixels(window);
  return 1;
}

int Win_Show_Over(Win_Handle window, const Win_Pixels& over) {
  if (!Win_Is_Gui_Thread() || !Win_Live(window) || over.pixels == nullptr || over.stride < over.width) return 0;
  // The part inside the client area, in 64-bit sums so no corner overflows.
  const long long x0 = std::max<long long>(over.x, 0), y0 = std::max<long long>(over.y, 0);
  // The clip uses the size of the last fitted canvas, not a size computed afresh from the window
  // rectangle.
  const long long x1 = std::min<long long>(static_cast<long long>(over.x) + over.width, window->surface_w);
  const long long y1 = std::min<long long>(static_cast<long long>(over.y) + over.height, window->surface_h);
  if (over.width <= 0 || over.height <= 0 || x0 >= x1 || y0 >= y1) return 0;
  Win_Pixels cut = over;
  // Skips the rows and columns cut off at the top left. With over.x = -5, over.y = -2 and a stride
  // of 40 this is 2 * 40 + 5 = 85 words. The stride itself stays, because the rows still lie in
  // the caller's buffer.
  cut.pixels = over.pixels + static_cast<std::size_t>(y0 - over.y) * static_cast<std::size_t>(over.stride) +
               static_cast<std::size_t>(x0 - over.x);
  cut.x = static_cast<int>(x0);
  cut.y = static_cast<int>(y0);
  cut.width = static_cast<int>(x1 - x0);
  cut.height = static_cast<int>(y1 - y0);
  Win_G().backend->Show_Over(window, cut);
  return 1;
}

int Win_Read_Shown_Pixels(Win_Handle window, std::vector<std::uint32_t>* out, int* width, int* height) {
  if (!Win_Is_Gui_Thread() || !Win_Live(window) || out == nullptr || width == nullptr || height == nullptr) return 0;
  return Win_G().backend->Read_Shown(window, out, width, height);
}
