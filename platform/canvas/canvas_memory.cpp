// Canvas records: creation, size, pixel access.
#include <algorithm>
#include <new>

#include "platform/canvas/canvas.h"
#include "platform/canvas/canvas_bracket.h"
#include "platform/canvas/canvas_internal.h"

using namespace canvas_detail;

namespace canvas_detail {

// Creates, resizes, reads and frees canvas records, whose pixel vector holds width × height words.
// Creating and resizing share one size check, which accepts sides of 0, and both set the clip to
// the whole canvas. Resizing, destroying and copying pixels out take the drawing lock, so these
// readers see a size and a buffer that belong together.
int Check_Size(int width, int height) {
  if (width < 0 || height < 0 || width > Canvas_Max_Side || height > Canvas_Max_Side ||
      static_cast<long long>(width) * height > Canvas_Max_Pixels) {
    Set_Error("canvas size %dx%d out of range (0 to %d a side, %lld pixels)", width, height,
              Canvas_Max_Side, Canvas_Max_Pixels);
    return 0;
  }
  return 1;
}

void Put_Span(Canvas& c, int y, long long xa, long long xb, std::uint32_t pixel, Canvas_Mix mix) {
  if (y < c.clip_y0 || y >= c.clip_y1) return;
  // The ends are cut while still 64 bits wide; with a clip of 0 to 100, a span of −5 to 8 becomes
  // 0 to 8. The row is indexed without further checks, so the clip must lie within the canvas.
  xa = std::max<long long>(xa, c.clip_x0);
  xb = std::min<long long>(xb, c.clip_x1);
  if (xa >= xb) return;
  std::uint32_t* row = c.pixels.data() + static_cast<std::size_t>(y) * c.width;
  if (mix == Canvas_Mix::Xor) {
    for (long long x = xa; x < xb; ++x) row[x] ^= pixel;
  } else {
    std::fill(row + xa, row + xb, pixel);
  }
}

}  // namespace canvas_detail

Canvas* Canvas_Create(int width, int height) {
  if (!Check_Size(width, height)) return nullptr;
  auto* canvas = new (std::nothrow) Canvas;
  if (canvas == nullptr) {
    Set_Error("memory error creating a canvas of %dx%d", width, height);
    return nullptr;
  }
  try {
    canvas->pixels.assign(static_cast<std::size_t>(width) * height, 0u);
  } catch (const std::bad_alloc&) {
    delete canvas;
    Set_Error("memory error creating a canvas of %dx%d", width, height);
    return nullptr;
  }
  canvas->width = width;
  canvas->height = height;
  Clip_Whole(*canvas);
  return canvas;
}

int Canvas_Destroy(Canvas* canvas) {
  if (canvas == nullptr) return 1;
  if (Canvas_Current() == canvas) {
    Set_Error("canvas destroyed inside its own drawing bracket");
    return 0;
  }
  Os_Critical_Guard guard(Canvas_Critical());
  delete canvas;
  return 1;
}

int Canvas_Resize(Canvas* canvas, int width, int height) {
  if (canvas == nullptr) {
    Set_Error("no canvas to resize");
    return 0;
  }
  if (!Check_Size(width, height)) return 0;
  Os_Critical_Guard guard(Canvas_Critical());
  std::vector<std::uint32_t> pixels;
  // The new buffer is allocated before the record is touched, so a memory failure leaves the old
  // picture, size and clip in place.
  try {
    pixels.assign(static_cast<std::size_t>(width) * height, 0u);
  } catch (const std::bad_alloc&) {
    Set_Error("memory error resizing a canvas to %dx%d", width, height);
    return 0;
  }
  // The top-left part survives and new area is 0: going from 4x3 to 6x2 keeps 4 columns of the top
  // 2 rows. Because logical y counts from the bottom, the top row's logical y drops from 2 to 1.
  const int keep_w = std::min(width, canvas->width);
  const int keep_h = std::min(height, canvas->height);
  for (int y = 0; y < keep_h; ++y) {
    const auto* from = canvas->pixels.data() + static_cast<std::size_t>(y) * canvas->width;
    std::copy(from, from + keep_w, pixels.data() + static_cast<std::size_t>(y) * width);
  }
  // The old buffer goes with the local vector on return, so pointers got earlier from Canvas_Bits
  // must not be used any more.
  canvas->pixels.swap(pixels);
  canvas->width = width;
  canvas->height = height;
  Clip_Whole(*canvas);
  return 1;
}

int Canvas_Width(const Canvas* canvas) { return canvas == nullptr ? 0 : canvas->width; }
int Canvas_Height(const Canvas* canvas) { return canvas == nullptr ? 0 : canvas->height; }

std::uint32_t Canvas_Get_Pixel(const Canvas* canvas, int x, int y) {
  if (canvas == nullptr) return 0xFFFFFFFFu;
  Os_Critical_Guard guard(Canvas_Critical());
  // Here y is a device row, 0 at the top. The failure value can't be mistaken for a colour, since
  // To_Color leaves the high byte 0.
  if (x < 0 || y < 0 || x >= canvas->width || y >= canvas->height) return 0xFFFFFFFFu;
  return To_Color(canvas->pixels[static_cast<std::size_t>(y) * canvas->width + x]);
}

int Canvas_Read_Pixels(const Canvas* canvas, std::uint32_t* out, std::size_t count) {
  if (canvas == nullptr || out == nullptr) {
    Set_Error("no canvas or no buffer to read pixels into");
    return 0;
  }
  Os_Critical_Guard guard(Canvas_Critical());
  if (count < canvas->pixels.size()) {
    Set_Error("pixel buffer of %zu words is smaller than the canvas (%zu)", count,
              canvas->pixels.size());
    return 0;
  }
  std::copy(canvas->pixels.begin(), canvas->pixels.end(), out);
  return 1;
}

const std::uint32_t* Canvas_Bits(const Canvas* canvas) {
  if (canvas == nullptr || canvas->pixels.empty()) return nullptr;
  return canvas->pixels.data();
}
