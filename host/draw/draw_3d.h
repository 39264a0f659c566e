// The 3D draw pass: every 3D image window (mode 4) redrawn from bits 32 to
// 61 of $FLAG_REDRAW. Module groups on the 3D bits, the geometry objects
// through their draw callbacks, and the splash while both databases are
// empty. A redraw may be spread over several calls ($OPENGL_SPEED): the
// first clears into the back buffer, later ones add to the front buffer.
//
// Bit 58 is the headset frame: it stays pending so the main loop keeps
// calling; bit 59 ends that loop.
//
// Threads: [gui thread] only, from the redraw pump; no lock of its own.
#pragma once

#include <cstdint>

class Vorlan_Window;


// [gui thread] Runs the pass; answers the bits the pump clears from
// $FLAG_REDRAW: bit 60 alone on the first call of a longer series, 0 on its
// middle calls, the window bits on the last; bits 58 and 59 on bit 59.
std::uint64_t Main_3D_Draw_Image(std::uint64_t flags);

// [gui thread] Makes the window's context current for a 3D pass (back buffer
// with bit 60, else front) and sets the fixed-function state. The context
// mode, 0 when the context could not be made current.
std::uint8_t Main_3D_Draw_OpenGL_Init(std::uint64_t flags, Vorlan_Window* window);

// [gui thread, pass open] Clears colour and depth to the window's background.
void Main_3D_Clear(Vorlan_Window* window);

// [any thread] The number of calls a series takes at `speed` (clamped into
// 1..100 first) and its period in milliseconds.
struct Draw_3D_Series_Plan {
  int period;
  unsigned passes;
};
Draw_3D_Series_Plan Main_3D_Series_Plan(std::uint32_t speed);
