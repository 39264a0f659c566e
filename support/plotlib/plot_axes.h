// Axes of a 2D plot drawn on a canvas: the data box inside a plot box, the
// round tick values of a range, and the two axis drawers.
//
// A plot box is a rectangle in canvas units with y up (the canvas rule of
// canvas_draw.h). The data box is the part inside the axes where a caller
// draws its curves; Plot_Data_Box gives the same rectangle the drawers use,
// so curves and ticks line up.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/canvas/canvas.h"
#include "platform/canvas/canvas_types.h"

struct Plot_Rect {
  int x = 0, y = 0, w = 0, h = 0;
};

// The box handed to the drawers: its rectangle, the face of its font and
// the colour of axes and texts.
struct Plot_Box {
  Plot_Rect rect;
  const char* font_face = nullptr;  // NULL: the stock font
  Canvas_Color color = Canvas_Rgb(255, 255, 255);
};

// Flag bits of the drawers.
inline constexpr std::uint8_t Plot_Flag_Labels = 0x10;  // numbers at the ticks
inline constexpr std::uint8_t Plot_Flag_Titles = 0x80;  // titles with units

// Round tick values covering a range: first, first + step, ... count of them.
struct Plot_Ticks {
  double first = 0.0;
  double step = 0.0;
  int count = 0;
  int decimals = 0;  // digits after the point that tell the ticks apart
};

// [any thread] The data box of a plot box: margins of 2k + 40 on the left
// and 2k + 20, plus k + 15 with titles, at the bottom, k = min(w, h) / 50.
Plot_Rect Plot_Data_Box(const Plot_Rect& box, std::uint8_t flags);

// [any thread] At most `max_count` (≥ 2) ticks at multiples of 1, 2 or 5
// times a power of ten inside [lo, hi]; none for an empty, reversed or
// non-finite range.
Plot_Ticks Plot_Axis_Ticks(double lo, double hi, int max_count);

// [any thread] The pixel of value v along an axis of `size` pixels from
// `origin` for the range [lo, hi]; `origin` for an empty range.
int Plot_Axis_Pixel(double v, double lo, double hi, int origin, int size);

// [any thread] The label of tick value v with `decimals` digits ("-0" shown
// as "0") into out; answers out.
char* Plot_Tick_Label(double v, int decimals, char* out, std::size_t size);

// [bracket's thread] Draws the x axis of the plot box for the range [lo, hi]:
// the line along the data box's bottom, ticks and their numbers below it and,
// with Plot_Flag_Titles, "title (unit)" centred under them. The y title and
// unit are taken for the symmetry of the two calls and not drawn here. An
// empty range draws the line alone. Draws nothing without a canvas.
void Plot_Window_Axes_X(Canvas* canvas, const Plot_Box& box, std::uint8_t flags, int font_size,
                        const char* x_title, const char* x_unit, const char* y_title, const char* y_unit,
                        double lo, double hi);

// [bracket's thread] The y axis likewise: the line along the data box's left
// side, ticks and numbers left of it, and the y title with its unit above
// the axis.
void Plot_Window_Axes_Y(Canvas* canvas, const Plot_Box& box, std::uint8_t flags, int font_size,
                        const char* x_title, const char* x_unit, const char* y_title, const char* y_unit,
                        double lo, double hi);
