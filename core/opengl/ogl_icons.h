// Small OpenGL drawings shared by the database tree view and the tools: the
// tree's node glyphs, icons, named markers (textured quads in 2D windows)
// and spheres or points with labels (3D windows). They draw into the current
// pass in window pixels, y up (markers and spheres in the current matrices).
// Icon and marker images come from $DEFAULT_ICON_PATH.
#pragma once

#include <cstdint>

#include "core/model/geometry_types.h"

class Vorlan_Window;

// [drawing thread, pass open] The glyph of a node without children: a red
// circle with a slash, its box's top-left corner at (x, y).
void OpenGL_Draw_CircleSlash(short x, short y);

// [drawing thread, pass open] The expand box of a tree node with its mark:
// type 0 minus, 1 plus, 2 one child, 3 loop, anything else the box only.
void OpenGL_Draw_PlusMinus(std::uint8_t type, short x, short y);

// [drawing thread, pass open] A slider frame from (x, y) down to
// (x + width + 3, y - height + 3) with its thumb at x + position.
void OpenGL_Draw_Slider(int position, short x, short y, short width, short height);

// [drawing thread, pass open] The icon `name` of the widget kit's cache,
// scaled into the box whose top-left corner is (x, y). Nothing when the icon
// cannot be read.
void OpenGL_Draw_Icon(short x, short y, short width, short height, const char* name);

// [drawing thread, pass open] The marker `name` ("base.ext": the image, or
// "base_1.ext" and the overlay "base_2.ext") as a quad of half-size `size`
// at `position` in the colour (packed RGB, red in the low byte), with the
// label (may be NULL) beside it. A marker whose images cannot be read is
// never drawn again in the run.
void OpenGL_Draw_Marker(Vorlan_Window* window, std::uint32_t colour, Point_2D position, float size,
                        const char* name, const char* label);

// [drawing thread, pass open] A unit sphere (a cube for 0 to 2) of
// `subdivisions` (clamped to 2..10) vertices a side per face, at the origin
// of the current matrix, which it leaves rotated: push and pop around it.
void OpenGL_Draw_Sphere(int subdivisions);

// [drawing thread, pass open] A lit sphere of diameter `size` window pixels
// at `position` (subdivisions 0: a point of 3 pixels) with the label (may be
// NULL) beside it.
void OpenGL_Draw_Sphere(Vorlan_Window* window, std::uint32_t colour, Point_3D position, float size,
                        int subdivisions, const char* label);
