// Memory canvases: one RGB32 pixel array per window, top row first.
//
// A canvas holds `width` × `height` pixels, each a 32-bit word 0x00RRGGBB
// (bytes blue, green, red, 0 in memory: the layout of an X11 TrueColor
// ZPixmap and of a 32-bit device-independent bitmap), so the window layer
// can put it on screen as it is. Device coordinates count from the top-left
// pixel; drawing (canvas_draw.h, canvas_text.h) takes logical coordinates with
// y up, inside a drawing bracket (canvas_bracket.h).
//
// Every function here takes the drawing lock itself, so it may be called
// from any thread, inside or outside a bracket.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/canvas/canvas_types.h"

struct Canvas;

// [any thread] A new canvas of width × height pixels, all black. Sides from 0
// (an empty canvas, as for a minimised window) to Canvas_Max_Side, at most
// Canvas_Max_Pixels pixels. NULL for other sizes or when memory fails
// (Canvas_Error_Text says which). The caller frees it with Canvas_Destroy.
[[nodiscard]] Canvas* Canvas_Create(int width, int height);

// [any thread] Frees a canvas (NULL is ignored: 1). 0, and nothing is freed,
// while the calling thread has a bracket open on it; waits for another
// thread's bracket to end.
int Canvas_Destroy(Canvas* canvas);

// [any thread] Gives the canvas a new size. The pixels that both sizes share
// (counted from the top-left) are kept, new pixels are black. 0 for a NULL
// canvas or a size Canvas_Create refuses (the canvas is then unchanged).
[[nodiscard]] int Canvas_Resize(Canvas* canvas, int width, int height);

// [any thread] Width and height in pixels; 0 for NULL.
int Canvas_Width(const Canvas* canvas);
int Canvas_Height(const Canvas* canvas);

// [any thread] The colour word (0x00BBGGRR) of the device pixel (x, y),
// counted from the top-left; 0xFFFFFFFF outside the canvas or for NULL.
std::uint32_t Canvas_Get_Pixel(const Canvas* canvas, int x, int y);

// [any thread] Copies all pixels (0x00RRGGBB words, top row first) into `out`,
// which holds `count` words. 0 when `out` is NULL or too small.
[[nodiscard]] int Canvas_Read_Pixels(const Canvas* canvas, std::uint32_t* out, std::size_t count);

// [thread holding the drawing lock] The pixel array itself, width × height
// words top row first, for the window layer's flush; valid until the next
// Canvas_Resize or Canvas_Destroy. NULL for NULL or an empty canvas.
const std::uint32_t* Canvas_Bits(const Canvas* canvas);
