// Window changes: the current child shown in a window, the window's display
// mode, its zoom, the current window, and the centre of its 3D view. Each
// updates the per-window flag words of the 2D tree and raises the update and
// redraw bits that bring the host's passes.
//
// Threads: window work belongs to the GUI thread. Called from another thread
// (the GPU pipeline switches modes), the change is carried to the GUI thread
// and the caller waits for it: a caller must then hold no core lock the GUI
// thread may be waiting for ("Critical_Region", the undo mutex).
#pragma once

#include <cstdint>

class Vorlan_2D;
class Vorlan_Window;

// [any thread] Centres the window's 3D view on the frames selected in it and
// on every geometry with a mesh: the box centre and its diagonal as the view
// extent (the origin and √3 × 200000 when nothing is found). Always 1.
int Fct_3D_Center(Vorlan_Window* window);

// [any thread] Makes `object` the current child in the window; `previous`
// NULL means the sibling that had FLAG_CURRENT there.
void Fct_Change_Child(Vorlan_Window* window, Vorlan_2D* object, Vorlan_2D* previous);

// [any thread] Switches the display mode (WINDOW_MODE_ALL 1, _ONE 2, _3D 4);
// other values and the mode the window has do nothing. The scroll position
// of the two database modes is kept process-wide and restored on return.
void Fct_Change_Mode(Vorlan_Window* window, std::uint8_t mode);

// [any thread] Sets (factor non-zero) and/or multiplies (multiplier
// non-zero) the zoom of the frames selected in the window, clamped to 0.05
// to 40; keeps the point under the mouse in place when a frame is under it.
// Non-finite arguments count as 0.
void Fct_Change_Scale(Vorlan_Window* window, float factor, float multiplier);

// [any thread] Makes the window the current one ($WINDOW_CUR) and moves the
// yellow current-path highlight to it.
void Fct_Change_Window(Vorlan_Window* window);

// The scroll positions saved by Fct_Change_Mode: [0] for WINDOW_MODE_ALL,
// [1] for WINDOW_MODE_ONE; x horizontal, y vertical. [gui thread]
struct Change_Scroll_Pair {
  float horizontal = 0.0f;
  float vertical = 0.0f;
};
Change_Scroll_Pair Fct_Change_Scroll_Get(int which);
// [gui thread] Back to 0, 0 for both (a restarted model; tests).
void Fct_Change_Scroll_Reset();
