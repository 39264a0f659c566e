// Pieces shared by the kit's own files; not part of its interface.
#pragma once

#include <cstdint>

#include "widgets/tools.h"

namespace tools_internal {

// Layout of one caption line or vertical caption in a rectangle.
struct Text_Layout {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // horizontal text rectangle (filled-rectangle rule)
  unsigned align = 0;                   // Canvas_Text_* flags
};

// [bracket's thread] Draws one caption line in (x0, y0)-(x1, y1), tabs
// expanded, after escaping its ampersands.
int Draw_Line(const Canvas_Font* font, const char* text, int x0, int y0, int x1, int y1, unsigned align,
              std::uint32_t color);
// [bracket's thread] Draws up to 128 characters one per line, centred
// between x0 and x1, from the top of the extent y0..y1 downwards.
int Draw_Vertical(const Canvas_Font* font, const char* text, int x0, int x1, int y0, int y1, std::uint32_t color);

// The channel plus an amount, clamped into 0..255.
inline unsigned Clamp_Channel(int v) { return v < 0 ? 0u : (v > 255 ? 255u : static_cast<unsigned>(v)); }

// A packed 0x00BBGGRR colour of c with `delta` added to R, G and B (clamped).
std::uint32_t Shade(const Colors& c, int delta);

}  // namespace tools_internal

namespace tools_internal {

// The raised thumb of valuators and sliders, inside an open bracket: columns
// x0..x1 and rows y0..y1 inclusive, the groove `groove` pixels from the
// thumb's start along the track (from the left, or from the bottom when
// vertical).
void Paint_Thumb(int x0, int x1, int y0, int y1, bool vertical, int groove);
// The locked thumb: light face, padlock of size `lock` (16, 10, 8 or 0) with
// its top-left pixel at (lock_x, lock_y), a blue rectangle one pixel inside.
void Paint_Locked_Thumb(int x0, int x1, int y0, int y1, int lock, int lock_x, int lock_y);

}  // namespace tools_internal

namespace tools_internal {

// The range clamp of valuators and sliders: with an ascending range the
// lower bound is `start`, with `descending` it is `end`. A value at or below
// the lower bound becomes it, else one at or above the upper bound becomes
// that; a NaN becomes the lower bound.
float Range_Clamp(float v, float start, float end, bool descending);

}  // namespace tools_internal
