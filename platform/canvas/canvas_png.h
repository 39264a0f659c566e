// PNG files of canvases, for tests and screenshots.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/canvas/canvas.h"

// [any thread] Writes the canvas as an 8-bit RGB PNG file. The file is
// written beside its final name and renamed at the end, so a failure never
// leaves a half-written file in place of an older one. Takes the drawing
// lock while it copies the pixels. 0 for a NULL or empty canvas, a NULL path
// or a write failure.
[[nodiscard]] int Canvas_Write_Png(const Canvas* canvas, const char* path);

// [any thread] The same for a pixel array of 0x00RRGGBB words (top row
// first, `count` words, at least width × height), such as a screenshot.
[[nodiscard]] int Canvas_Write_Png_Pixels(const std::uint32_t* pixels, std::size_t count, int width,
                                          int height, const char* path);
