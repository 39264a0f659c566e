// The database view of an image window: the drawing phases the host's 2D
// draw pass calls, the input routing of the mouse module and the choice of
// the current frame, the layout and the visibility of the 2D tree.
//
// Every function starts at the root of the 2D database ($DB_2D_ROOT_PT) when
// given no node and walks the tree as the window shows it: in
// WINDOW_MODE_ALL through the children the node's expansion state shows
// (all in state 1, the current one in states 2 and 4, none otherwise); in
// WINDOW_MODE_ONE straight to the window's current frame ($FRAME_CUR).
//
// Threads: [gui thread] only, inside the host's draw and input passes; the
// drawing phases need the window's OpenGL context current.
#pragma once

#include <cstdint>

#include "core/model/change_words.h"
#include "core/model/geometry_types.h"

class Vorlan_2D;
class Vorlan_Window;


// Drawing phases: 0 on failure (the host's pass stops), else 1.
int Database_2D_Draw_BackGrnd(std::uint64_t mask, Vorlan_Window* window, Vorlan_2D* node);
int Database_2D_Draw_OpenGL(std::uint64_t mask, Vorlan_Window* window, Vorlan_2D* node);
int Database_2D_Draw_Stencil(std::uint64_t mask, Vorlan_Window* window, Vorlan_2D* node);
int Database_2D_Draw_Highlight(std::uint64_t mask, Vorlan_Window* window, Vorlan_2D* node);
int Database_3D_Draw(std::uint64_t mask, Vorlan_Window* window, Vorlan_2D* node);

// Viewport and pixel projection over the whole window; with a node, the
// scissor box on the part of its rectangle inside the window. 0 when the
// node lies outside the window (nothing else changed), else 1.
int Database_2D_Viewport(Vorlan_Window* window, Vorlan_2D* node);

// Input in client pixels (y up), handed to the root's Interface_ slots in
// plane coordinates. Non-zero when the tree took it; 0 without a root.
int Database_2D_Click(Vorlan_Window* window, int button, short x, short y);
int Database_2D_Key(Vorlan_Window* window, int key, short x, short y);
int Database_2D_Motion(Vorlan_Window* window, int button, short x, short y);
int Database_2D_Scroll(Vorlan_Window* window, int count, short x, short y);
int Database_2D_Select(Vorlan_Window* window, Region_2D* region);

// Chooses the current path from `start` (NULL: the root) down to a frame,
// which becomes the window's entry of $FRAME_CUR.
void Database_2D_Current(Vorlan_Window* window, Vorlan_2D* start);
// Lays the whole tree out again for the window.
void Database_2D_Resize(Vorlan_Window* window);
// Recomputes FLAG_VISIBLE over the tree for the window.
void Database_2D_Visibility_Set(Vorlan_Window* window);
