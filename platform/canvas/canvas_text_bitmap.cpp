// Text rendered into a private canvas and handed out as mask pixels.
#include "platform/canvas/canvas_text_bitmap.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/canvas/canvas_text_layout.h"

using namespace canvas_detail;

// Renders one line of text into a temporary canvas of the bitmap's size, then turns each nonzero
// canvas pixel into all-ones bytes in a zeroed buffer that the caller owns. Depth, size, font and
// text are checked before the buffer is allocated, so those refusals have nothing to release. Once
// the buffer exists, failing to get the canvas pixels has to free it before returning null.
unsigned char* Canvas_Text_To_Bitmap(const Canvas_Font* font, const char* text, int length,
                                     int width, int height, int x, int y, int bits_per_pixel) {
  if (bits_per_pixel != 8 && bits_per_pixel != 16 && bits_per_pixel != 24 && bits_per_pixel != 32) {
    Set_Error("text bitmap depth %d refused (8, 16, 24 or 32)", bits_per_pixel);
    return nullptr;
  }
  if (!Check_Size(width, height)) return nullptr;
  const Canvas_Font* f = Resolve_Font(font);
  if (f == nullptr) return nullptr;
  length = Text_Length(text, length);
  if (length < 0) return nullptr;
  const std::size_t bytes_per_pixel = static_cast<std::size_t>(bits_per_pixel) / 8;
  const std::size_t pixels = static_cast<std::size_t>(width) * height;
  // At least one byte, so that an empty bitmap is still a pointer to free.
  auto* out = static_cast<unsigned char*>(std::calloc(pixels * bytes_per_pixel + 1, 1));
  if (out == nullptr) {
    Set_Error("memory error making a text bitmap of %dx%d", width, height);
    return nullptr;
  }
  Canvas c;
  try {
    c.pixels.assign(pixels, 0u);
  } catch (const std::bad_alloc&) {
    std::free(out);
    Set_Error("memory error making a text bitmap of %dx%d", width, height);
    return nullptr;
  }
  c.width = width;
  c.height = height;
  Clip_Whole(c);
  // The colour only has to be nonzero: the canvas starts as zeros, and the loop below tells ink
  // from background by that alone.
  Paint(c, *f, Layout(*f, text, length, Tabs::Stops, false), x, y, 0x00FFFFFFu);
  for (std::size_t i = 0; i < pixels; ++i) {
    // At 16 bits, pixel 3 sets bytes 6 and 7.
    if (c.pixels[i] != 0) std::memset(out + i * bytes_per_pixel, 0xFF, bytes_per_pixel);
  }
  return out;
}

void Canvas_Free(void* memory) { std::free(memory); }
