// Text on a canvas: single lines, tabbed lines, text in a rectangle, and
// the measures that lay them out.
//
// Texts are bytes of code page 1252; `length` counts bytes, a
// negative length means "up to the terminating NUL", and at most
// Canvas_Text_Max bytes are accepted. A NULL font means the stock system
// font. Text has a transparent background. The reference point (x, y) of a
// line is the top-left pixel of its character cell in logical units: the
// cell covers the rows y down to y − height + 1, the baseline lies ascent
// rows below y.
//
// Tabs: in a tabbed line and in a rectangle with Canvas_Text_Expand_Tabs a
// tab moves on to the next stop, one stop every 4 average character widths
// from the line's start; anywhere else a tab is a blank one average
// character width wide.
//
// Drawing calls need the thread's bracket on the canvas (canvas_bracket.h).
#pragma once

#include <cstdint>

#include "platform/canvas/canvas.h"
#include "platform/canvas/canvas_font.h"
#include "platform/canvas/canvas_types.h"

inline constexpr int Canvas_Text_Max = 65536;

// Layout flags of Canvas_Text_Rect: one horizontal, one vertical choice,
// plus options.
enum : unsigned {
  Canvas_Text_Left = 0x0,
  Canvas_Text_Center = 0x1,
  Canvas_Text_Right = 0x2,
  Canvas_Text_Top = 0x0,
  Canvas_Text_VCenter = 0x4,
  Canvas_Text_Bottom = 0x8,
  Canvas_Text_Expand_Tabs = 0x10,
  // '&' is an ordinary character (without it "&&" shows one '&', a single
  // '&' underlines the character after it and a final '&' is dropped).
  Canvas_Text_No_Prefix = 0x20,
  // Ink may leave the rectangle (it still stays inside the clip).
  Canvas_Text_No_Clip = 0x40,
};

// [any thread] Width and height of a plain line (tabs one average width, '&'
// ordinary). 0 for NULL text, NULL outputs or a text too long.
[[nodiscard]] int Canvas_Text_Extent(const Canvas_Font* font, const char* text, int length,
                                     int* width, int* height);

// [any thread] Width of a tabbed line as Canvas_Text_Tabbed draws it.
[[nodiscard]] int Canvas_Text_Tabbed_Extent(const Canvas_Font* font, const char* text, int length,
                                            int* width);

// [bracket's thread] Draws a plain line with its reference point at (x, y).
int Canvas_Text_Out(Canvas* canvas, const Canvas_Font* font, int x, int y, const char* text,
                    int length, Canvas_Color color);

// [bracket's thread] Draws a line with tab stops every 4 average widths from x.
int Canvas_Text_Tabbed(Canvas* canvas, const Canvas_Font* font, int x, int y, const char* text,
                       int length, Canvas_Color color);

// [bracket's thread] Draws one line in the rectangle with the corners
// (x0, y0) and (x1, y1) (the filled-rectangle rule of canvas_draw.h), placed
// by `flags`. Left puts the first column of the cell at the rectangle's left
// column, right its last column at the rectangle's last one, centre halves
// the room (rounding towards the left); top puts the cell's top row at the
// rectangle's top row, bottom the cell's bottom row at the rectangle's bottom
// row, centre halves the room (rounding upwards). The ink is clipped to the
// rectangle unless Canvas_Text_No_Clip is given.
int Canvas_Text_Rect(Canvas* canvas, const Canvas_Font* font, const char* text, int length, int x0,
                     int y0, int x1, int y1, unsigned flags, Canvas_Color color);
