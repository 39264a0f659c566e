// Ready-made display images put on the screen with pixel transfers, at the
// current raster position of the current pass: a frame's grey and label
// display images, or any two RGBA images (previews). The colour scheme
// ($COLOR_SCHEME) says which of the two is drawn and how the labels are
// mixed over the grey levels:
//   0 labels only, plainly; 1 labels blended (source alpha); 2 labels blended
//   with a constant alpha ($TAG_MIX - 0.5); 3 labels with the alpha test
//   only; 4 grey only; 5 and above both, plainly.
// Label pixels of alpha 255 are left out by the alpha test (schemes 1-3).
#pragma once

#include <cstdint>

#include "platform/os/os_handle.h"

class Vorlan_2D_Frame;

// [drawing thread, pass open] Draws `columns` × `rows` pixels of the frame's
// display images from (first column, first row), zoomed by (zoom x, zoom y),
// rows going downwards from the raster position (negative zooms draw
// leftwards and upwards). 1 when drawn; 0 when an image the scheme needs is
// missing (with a label image missing the grey image is already drawn) or
// the first column or row is negative. A window reaching past the frame's
// Res_X × Res_Y pixels is cut to them.
int Fct_Draw_OpenGL_Pixel(std::uint8_t scheme, float zoom_x, float zoom_y, short first_column, short first_row,
                          short columns, short rows, Vorlan_2D_Frame* frame);

// [drawing thread, pass open] Draws the RGBA `image` and then the RGBA
// `overlay` (width × height words each; either may be NULL) with the
// scheme in $COLOR_SCHEME. Always 1.
int Fct_Draw_OpenGL_Preview(float zoom_x, float zoom_y, short width, short height, const std::uint32_t* image,
                            const std::uint32_t* overlay);

// [gui thread, pass open on `window`] Reads the pass's picture back
// (`width` × `height` pixels from the lower left corner) and copies it into
// the window's own surface. The window layer puts a window's surface on the
// screen at the end of each of its paints, over what OpenGL drew there: a
// panel's child window drawn through OpenGL keeps its picture this way.
// 1 when copied; 0 for an empty size, a window without a surface, or when
// the surface's drawing bracket cannot be opened (nothing changes).
int OpenGL_Keep_Shown(Win_Handle window, int width, int height);
