// Text rendered into a small off-screen bitmap, for textures: every pixel is
// all ones where a glyph has ink and 0 elsewhere, so that the words read as
// luminance-alpha texels are white and opaque on the text, black and
// transparent around it.
#pragma once

#include "platform/canvas/canvas_font.h"

// [any thread] Renders a line (tabs expanded as in Canvas_Text_Tabbed) into
// a width × height bitmap with its cell's top-left pixel at (x, y) in
// device units (y down, x and y may be negative: ink outside is cut off).
// Pixels are bits_per_pixel wide (8, 16, 24 or 32), rows packed, top row
// first. A NULL font means the stock font. Returns width × height ×
// bits_per_pixel / 8 bytes that the caller frees with Canvas_Free; NULL for
// NULL text, a size out of the canvas limits, another depth or a memory
// failure.
[[nodiscard]] unsigned char* Canvas_Text_To_Bitmap(const Canvas_Font* font, const char* text,
                                                   int length, int width, int height, int x, int y,
                                                   int bits_per_pixel);

// [any thread] Frees what Canvas_Text_To_Bitmap returned (NULL is ignored).
void Canvas_Free(void* memory);
