// Copies of 32-bit bitmaps into a canvas.
#include <algorithm>

#include "platform/canvas/canvas_draw.h"
#include "platform/canvas/canvas_internal.h"

using namespace canvas_detail;

int Canvas_Blit(Canvas* canvas, int x, int y, int w, int h, const Canvas_Bitmap& bitmap, int src_x,
                int src_y, int start_scan, int scan_lines) {
  if (!Check_Drawing(canvas)) return 0;
  if (w < 0 || h < 0 || start_scan < 0 || scan_lines < 0) {
    Set_Error("bitmap copy of %dx%d, scan lines %d+%d refused", w, h, start_scan, scan_lines);
    return 0;
  }
  // The sides are known to be positive before they are multiplied as size_t, so a negative side
  // cannot turn into a huge product.
  if (bitmap.pixels == nullptr || bitmap.width <= 0 || bitmap.height <= 0 ||
      !Check_Size(bitmap.width, bitmap.height) ||
      bitmap.count < static_cast<std::size_t>(bitmap.width) * bitmap.height) {
    Set_Error("bitmap of %dx%d with %zu pixels refused", bitmap.width, bitmap.height,
              bitmap.count);
    return 0;
  }
  Canvas& c = *canvas;
  const long long top = Device_Y(c, y);
  // Bitmap rows that may be shown, counted from the bottom.
  const long long scan_lo = std::max<long long>(0, start_scan);
  // Added as long long, because start_scan + scan_lines may exceed the int range.
  const long long scan_hi = std::min<long long>(bitmap.height, static_cast<long long>(start_scan) + scan_lines);
  // Only destination rows and columns inside the clip are walked.
  const long long r_first = std::max<long long>(0, c.clip_y0 - top);
  const long long r_end = std::min<long long>(h, c.clip_y1 - top);
  // With x = -5 and the clip starting at column 0, the first column walked is k = 5.
  const long long k_first = std::max<long long>(0, c.clip_x0 - static_cast<long long>(x));
  const long long k_end = std::min<long long>(w, c.clip_x1 - static_cast<long long>(x));
  for (long long r = r_first; r < r_end; ++r) {
    // With src_y = 0 and h = 10, the top destination row r = 0 shows bitmap row 9 from the bottom,
    // and r = 9 shows row 0.
    const long long from_bottom = static_cast<long long>(src_y) + h - 1 - r;
    if (from_bottom < scan_lo || from_bottom >= scan_hi) continue;
    // The bitmap array starts with its top row, so row 0 from the bottom is found at index height
    // - 1.
    const std::uint32_t* row =
        bitmap.pixels + static_cast<std::size_t>(bitmap.height - 1 - from_bottom) * bitmap.width;
    std::uint32_t* out = c.pixels.data() + static_cast<std::size_t>(top + r) * c.width;
    // These two bounds keep src_x + k within 0 to width - 1; columns beyond the bitmap leave the
    // canvas untouched.
    const long long k_lo = std::max<long long>(k_first, -static_cast<long long>(src_x));
    const long long k_hi = std::min<long long>(k_end, static_cast<long long>(bitmap.width) - src_x);
    // The mask clears the alpha byte, so canvas words stay 0x00RRGGBB.
    for (long long k = k_lo; k < k_hi; ++k) out[x + k] = row[src_x + k] & 0x00FFFFFFu;
  }
  return 1;
}
