// Raster fonts for OpenGL: one display list per character, each a glBitmap
// of the glyph that moves the raster position by the character's advance,
// so that a string is drawn by calling the lists of its bytes from a raster
// position on the baseline.
//
// The glyphs are the canvas's own (platform/canvas: FreeType, no
// anti-aliasing), so text looks the same in GL and canvas windows. A glyph
// without ink (a blank, a control character) is a 1×1 empty bitmap: Mesa
// raises GL_OUT_OF_MEMORY for a 0×0 bitmap in a display list.
#pragma once

struct Canvas_Font;

// [thread with a current context] Compiles the lists `list_base` + i for the
// characters `first` + i, i < count (first >= 0, first + count <= 256), in
// the current context, from `font` (NULL: the canvas's stock font). Pending
// OpenGL errors are cleared first; the client pixel-store state is kept. 1 on
// success; 0 without a current context, for a bad range, with a pixel unpack
// buffer bound, or when OpenGL reports an error (Gl_Error_Text says which).
[[nodiscard]] int Gl_Font_Bitmaps(const Canvas_Font* font, int first, int count, unsigned list_base);
