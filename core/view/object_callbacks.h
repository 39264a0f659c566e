// Object callbacks: the draw passes call every hook that the modules wrote
// into an object's tables through one dispatch function per kind.
//
// Chained kinds (Draw_Base, Draw_Geom, and the two display kinds of frames
// in core/model/frame_2d.h) run entries 31 down to 1, then entry 0 (the class
// default) unless some hook answered 2 ("drawn, skip the default"). The
// plain kinds (Draw_3D, Draw_OpenGL, Draw_XOR, Draw_Stencil) run 0 upward.
// NULL entries are skipped; a hook answering 0 never stops the others.
//
// Threads: [gui thread], inside the host's draw passes with the window's
// OpenGL context current.
#pragma once

#include <cstdint>

class Vorlan_2D;
class Vorlan_Window;
class Vorlan_3D_Geom;

// 1 when every hook called answered non-zero, else 0.
int Fct_Callback_Draw_Base(Vorlan_2D* object, std::uint64_t mask, Vorlan_Window* window);
// 1 unless some hook answered 0.
int Fct_Callback_Draw_3D(Vorlan_2D* object, std::uint64_t mask, Vorlan_Window* window);
int Fct_Callback_Draw_OpenGL(Vorlan_2D* object, std::uint64_t mask, Vorlan_Window* window);
int Fct_Callback_Draw_XOR(Vorlan_2D* object, std::uint64_t mask, Vorlan_Window* window);
// Entry k runs between OpenGL_Stencil_On(1 << k) and OpenGL_Stencil_Off, so
// each hook marks its own stencil bit. 1 unless some hook answered 0.
int Fct_Callback_Draw_Stencil(Vorlan_2D* object, std::uint64_t mask, Vorlan_Window* window);
// Geometry hooks, chained like Draw_Base; the two integers of the 3D draw
// pass are handed on. 0 when some hook (or the class function) answered 0.
int Fct_Callback_Draw_Geom(Vorlan_3D_Geom* geometry, std::uint64_t mask, Vorlan_Window* window, int a, int b);
