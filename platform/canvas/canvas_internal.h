// The canvas record and the pixel helpers the drawing files share. Private
// to the canvas layer.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/canvas/canvas.h"
#include "platform/canvas/canvas_types.h"

struct Canvas {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // 0x00RRGGBB, top row first
  // Clip in device pixels, half-open: x0 ≤ x < x1, y0 ≤ y < y1.
  int clip_x0 = 0, clip_y0 = 0, clip_x1 = 0, clip_y1 = 0;
  // Brackets closed on the canvas so far (written under the drawing lock).
  std::uint64_t brackets = 0;
};

namespace canvas_detail {

// Records why the calling thread's call failed. `format` is always a literal
// of this layer; caller text only ever goes in through %s.
void Set_Error(const char* format, ...) __attribute__((format(printf, 1, 2)));

// 1 when the sizes are acceptable for a canvas or bitmap, else 0 with the
// error set.
int Check_Size(int width, int height);

// 1 when the thread's bracket is open on `canvas`, else 0 with the error set.
int Check_Drawing(const Canvas* canvas);

inline void Clip_Whole(Canvas& c) {
  c.clip_x0 = 0;
  c.clip_y0 = 0;
  c.clip_x1 = c.width;
  c.clip_y1 = c.height;
}

// The stored word of a colour word 0x00BBGGRR.
inline std::uint32_t To_Pixel(Canvas_Color color) {
  return ((color & 0xFFu) << 16) | (color & 0xFF00u) | ((color >> 16) & 0xFFu);
}
inline Canvas_Color To_Color(std::uint32_t pixel) { return To_Pixel(pixel); }

inline void Put(Canvas& c, int x, int y, std::uint32_t pixel, Canvas_Mix mix) {
  if (x < c.clip_x0 || x >= c.clip_x1 || y < c.clip_y0 || y >= c.clip_y1) return;
  std::uint32_t& p = c.pixels[static_cast<std::size_t>(y) * c.width + x];
  p = mix == Canvas_Mix::Xor ? (p ^ pixel) : pixel;
}

// Device pixels xa ≤ x < xb of row y, clipped.
void Put_Span(Canvas& c, int y, long long xa, long long xb, std::uint32_t pixel, Canvas_Mix mix);

// Device y of a logical y, in 64 bits so that no input overflows.
inline long long Device_Y(const Canvas& c, long long y) { return c.height - 1LL - y; }

// Device pixels of the logical rectangle with corners (x0, y0), (x1, y1)
// under the filled-rectangle rule, half-open: dx0 ≤ x < dx1, dy0 ≤ y < dy1.
struct Device_Rect {
  long long x0, y0, x1, y1;
};
inline Device_Rect Logical_Rect(const Canvas& c, long long x0, long long y0, long long x1,
                                long long y1) {
  if (x1 < x0) std::swap(x0, x1);
  if (y1 < y0) std::swap(y0, y1);
  return {x0, Device_Y(c, y1), x1, Device_Y(c, y0)};
}

}  // namespace canvas_detail
