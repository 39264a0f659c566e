// Frame drawing: a frame paints its display images into an image window by
// OpenGL pixel transfers at the window's zoom and aspect (only the changed
// and visible part), and draws its highlight outline in windows that show
// many frames.
//
// Threads: [gui thread], in the host's 2D draw pass with the window's OpenGL
// context current.
#pragma once

#include <cstdint>

class Vorlan_2D;
class Vorlan_Window;

// The class draw function of a plain node in the database view (node_draw.cpp).
int Class_Class_Draw_Base(Vorlan_2D* node, std::uint64_t mask, Vorlan_Window* window);
// The frame's class draw function (Draw_Base entry 0): 0 when the frame is
// not shown in the window, else 1. Holds "Critical_Region" while it draws.
int Class_Frame_Draw_Base(Vorlan_2D* frame, std::uint64_t mask, Vorlan_Window* window);
// The frame's highlight function: three nested outlines and a tick. Always 1.
int Class_Frame_Draw_Highlight(Vorlan_2D* frame, std::uint64_t mask, Vorlan_Window* window);
