// Pieces shared by the console's own files; not part of the kit's interface.
#pragma once

#include <cstdint>

#include "widgets/texts.h"

namespace texts_internal {

// Colour of a styling byte (0x00BBGGRR), or -1 when the byte is no colour byte.
long Style_Color(unsigned char byte);
// Font selector of a styling byte: 0 normal, 1 bold, 2 oblique, -1 none.
int Style_Font(unsigned char byte);

// [any thread] Width of `length` bytes of text in `font` (NULL: stock) as the
// console measures a run: the plain extent plus three average widths per tab.
int Run_Width(const Canvas_Font* font, const char* text, int length);

// [bracket's thread] Narrows the open bracket's clip to the rectangle
// (x, y)-(x + w, y + h) and, when the widget has one, to its clip rectangle.
int Clip_To(const Tools& widget, int x, int y, int w, int h);

// The bevel width of the console: Border, or BORDER when it is 0.
inline int Bevel(const Tools& t) { return t.Border_Width(); }

}  // namespace texts_internal
