// Texts as alpha textures for the headset: the canvas renders the text
// (platform/canvas, FreeType with the Liberation fonts) white on black into
// a small bitmap, whose bytes become the alpha texels of a GL_ALPHA8
// texture; drawn with the texture's alpha as coverage and the primary
// colour as ink, the text takes any colour. The widgets' names go through
// here, and so may any other headset text (the measuring tools' values,
// labels and graduations): the sizing ladder, the measure and the render
// take their limits and placement as arguments.
//
// Sizes are in pixels of the canvas's fonts at 96 pixels per inch; a NULL
// font is the canvas's stock font.
#pragma once

#include <cstdint>

#include "platform/canvas/canvas_font.h"

// [any thread] The smallest power of two from `smallest` up to `largest`
// that is not below `need`; `largest` when `need` exceeds it. `smallest`
// and `largest` are powers of two.
int Vr_Texture_Side(int need, int smallest, int largest);

// [any thread] The text's width as one plain line and the font's character
// height and descent (either output may be NULL). 0 for NULL text, a text
// longer than the canvas takes, or no font.
[[nodiscard]] int Vr_Text_Measure(const Canvas_Font* font, const char* text, int* width, int* height,
                                  int* descent);

// [any thread] Renders the text into tex_w x tex_h alpha texels, rows top
// first, 255 on ink and 0 elsewhere, with the top-left pixel of its
// character cell at (x, y) (ink outside is cut off). *bitmap is resized
// with the C allocator (allocated when NULL) and owned by the caller; it
// is left as it was on failure. 1, or 0 after a reported failure.
[[nodiscard]] int Vr_Text_Alpha(const Canvas_Font* font, const char* text, int tex_w, int tex_h, int x, int y,
                                std::uint8_t** bitmap);

// How a texture's edges repeat.
enum class Vr_Wrap { Border, Edge, Clamp, Repeat };

// [drawing thread] Binds *texture as GL_TEXTURE_2D, first making it with
// the wrap on both axes and linear filters when it is not a texture yet
// (0 or deleted); *texture then holds the new name.
void Vr_Texture_Bind(std::uint32_t* texture, Vr_Wrap wrap);

// [drawing thread] Uploads w x h alpha texels into the GL_TEXTURE_2D bound
// now, level 0, internal format GL_ALPHA8.
void Vr_Texture_Upload_Alpha(const std::uint8_t* texels, int w, int h);
