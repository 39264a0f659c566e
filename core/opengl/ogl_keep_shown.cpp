// A GL picture copied into its window's own surface.
#include <GL/glew.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/opengl/ogl_pixel.h"
#include "platform/canvas/canvas_bracket.h"
#include "platform/canvas/canvas_draw.h"
#include "platform/window/win_surface.h"

// Reads the current pass's pixels back and blits them onto the window's canvas. The size and
// canvas are checked before the buffer is allocated, and the drawing bracket is opened only once
// the rows are in order.
int OpenGL_Keep_Shown(Win_Handle window, int width, int height) {
  if (width <= 0 || height <= 0) return 0;
  Canvas* canvas = Win_Canvas(window);
  if (canvas == nullptr) return 0;
  std::vector<std::uint32_t> picture(std::size_t(width) * std::size_t(height), 0);
  // Four-byte pixels fill each row to a multiple of 4, so rows arrive without padding.
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, picture.data());
  // OpenGL gives the bottom row first, the surface's bitmaps the top one.
  const std::ptrdiff_t w = width;
  // Swaps rows in place; with height 5, rows 0 and 4, then 1 and 3, and the middle stays.
  for (std::ptrdiff_t top = 0, bottom = height - 1; top < bottom; ++top, --bottom)
    std::swap_ranges(picture.begin() + top * w, picture.begin() + (top + 1) * w, picture.begin() + bottom * w);
  Canvas_Bracket bracket(canvas);
  if (!bracket) return 0;
  Canvas_Bitmap bitmap;
  bitmap.pixels = picture.data();
  bitmap.count = picture.size();
  bitmap.width = width;
  bitmap.height = height;
  return Canvas_Blit(canvas, 0, height - 1, width, height, bitmap, 0, 0, 0, height) != 0 ? 1 : 0;
}
