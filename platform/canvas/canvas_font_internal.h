// The font record: measures and the pre-rendered one-bit glyphs of the 256
// byte values. Private to the canvas layer.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/canvas/canvas_font.h"

struct Canvas_Glyph {
  int left = 0;     // first ink column right of the pen
  int top = 0;      // rows of ink above the baseline
  int width = 0;    // ink columns
  int rows = 0;     // ink rows
  int advance = 0;  // pen movement in pixels
  std::vector<std::uint8_t> ink;  // rows × width, 1 for ink
};

struct Canvas_Font {
  Canvas_Font_Metrics metrics;
  int underline_offset = 1;     // rows between baseline and underline
  int underline_thickness = 1;  // rows of the underline
  bool stock = false;
  Canvas_Glyph glyphs[256];
};

namespace canvas_detail {
// The font itself, or the stock font for NULL (which may be NULL too, with
// the error set).
const Canvas_Font* Resolve_Font(const Canvas_Font* font);
}  // namespace canvas_detail
