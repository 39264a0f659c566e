// Text in OpenGL windows: raster fonts (one display list per character 0 to
// 126, per context and font) drawn from a raster position, honouring the
// styling bytes of the system's messages (colours 0x01-0x06, fonts
// 0xF0-0xF2), and text rendered into a small luminance-alpha bitmap for
// textures.
#pragma once

#include <cstdint>

#include "platform/os/os_handle.h"

// [drawing thread, pass open] Draws `text` from the raster position
// (x, y, z) in the colour, font "arial" at `size` points; colour and font
// bytes switch in mid-string. Always 1.
int OpenGL_Text_DrawRasterFont(const char* text, short size, std::uint8_t red, std::uint8_t green,
                               std::uint8_t blue, float x, float y, float z);

// [any thread] `text` right-aligned in a width × height bitmap in the font
// `font_name` (NULL: "Arial") at size - 4 points, as width × height 16-bit
// pixels, top row first: 0xFFFF on ink (white, opaque as luminance-alpha),
// 0 elsewhere. The window is kept for callers. NULL on failure (reported).
// The caller frees the pixels with free().
std::uint16_t* OpenGL_Text_To_Bitmap(Win_Handle window, const char* text, const char* font_name, int size,
                                     int width, int height);
