// Places the characters of a line and paints them. Private to the canvas
// layer.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/canvas/canvas_font_internal.h"
#include "platform/canvas/canvas_internal.h"

namespace canvas_detail {

enum class Tabs { Blank, Stops };

struct Placed {
  unsigned char byte;  // glyph to draw; tabs are not placed
  bool underline;
  long long x;  // pen position from the line's start
};

struct Line_Layout {
  std::vector<Placed> chars;
  long long width = 0;
};

// The length of `text` (a negative length: up to NUL), or −1 with the error
// set for NULL text or a text longer than Canvas_Text_Max.
int Text_Length(const char* text, int length);

// Lays out a line: tabs as blanks or stops every 4 average widths; with
// `prefix` '&' marks the next character (see canvas_text.h).
Line_Layout Layout(const Canvas_Font& font, const char* text, int length, Tabs tabs, bool prefix);

// Paints a laid-out line with its cell's top-left pixel at device (x, top).
void Paint(Canvas& c, const Canvas_Font& font, const Line_Layout& line, long long x, long long top,
           std::uint32_t pixel);

}  // namespace canvas_detail
