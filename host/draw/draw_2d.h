// The 2D draw pass: every 2D image window redrawn from bits 0 to 29 of
// $FLAG_REDRAW in a fixed order of phases (modules on their bits, the 2D
// database's background, images, label stencil and highlight), then the two
// pointer overlays: the current module's cursor and the drag rectangle.
// Both overlays are drawn with XOR into the front buffer and remembered per
// window, so that drawing them again at the same place removes them.
//
// Threads: [gui thread] only, from the redraw pump. The pass holds the
// core's "Critical_Region" while it runs.
#pragma once

#include <cstdint>

class Vorlan_2D;
class Vorlan_Window;

// The database phases the pass calls; the 2D database view unless replaced
// (tests record the order). Each answers 0 to end the pass.
struct Host_Draw_2D_Phases {
  int (*back)(std::uint64_t mask, Vorlan_Window* window, Vorlan_2D* root);
  int (*opengl)(std::uint64_t mask, Vorlan_Window* window, Vorlan_2D* root);
  int (*stencil)(std::uint64_t mask, Vorlan_Window* window, Vorlan_2D* root);
  int (*highlight)(std::uint64_t mask, Vorlan_Window* window, Vorlan_2D* root);
};
extern Host_Draw_2D_Phases Main_Draw_2D_Phases;

// [gui thread] Calls every module registered on redraw bit `bit` (0-63), in
// registration order, with the single bit, the window (or NULL) and `arg`.
void Main_Draw_Modules(int bit, Vorlan_Window* window, int arg);

// [gui thread] Runs the pass; answers flags & 0x3FFFFFFF, also when a phase
// ended it early.
std::uint64_t Main_2D_Draw_Image(std::uint64_t flags);

// [gui thread] Makes the window's context current for the pass (20: back
// buffer and stencil mask when the pass and the window both ask for a
// clear, else 17), clears on request, loads the label and gamma maps. The
// context mode, 0 on failure.
std::uint8_t Main_2D_Draw_OpenGL_Init(std::uint64_t flags, Vorlan_Window* window);

// [gui thread] Overlays. Each erase redraws the remembered drawing of the
// window with XOR; each draw erases first.
void Main_Cursor_Overlay(Vorlan_Window* window);
void Main_Cursor_Erase(Vorlan_Window* window);
int Main_Draw_Cursor(int x, int y, int buttons, int diameter, float zoom, float ratio);
void Main_Draw_Drag(Vorlan_Window* window);
void Main_Drag_Erase(Vorlan_Window* window);

// [gui thread] Whether the window's cursor or drag slot is on screen (0 for
// a window without a slot).
int Main_Cursor_Drawn(const Vorlan_Window* window);
int Main_Drag_Drawn(const Vorlan_Window* window);

// [gui thread] The gamma value last loaded into the pixel maps (1.0 at the
// start) and whether map-colour was switched on with it.
float Main_Gamma_Loaded();
