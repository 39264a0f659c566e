// Plain values shared by every canvas header: colours, pens, brushes, points
// and bitmaps. Nothing here allocates or needs freeing.
//
// Colours are the system's colour words, 0x00BBGGRR (red in the low byte).
// Bitmaps handed to the canvas are 32-bit pixels, top row first, bytes blue,
// green, red, alpha in memory (a little-endian 0xAARRGGBB word); the alpha
// byte is never blended and never stored.
#pragma once

#include <cstddef>
#include <cstdint>

// A colour word, 0x00BBGGRR.
using Canvas_Color = std::uint32_t;

// [any thread] The colour word of three channels.
constexpr Canvas_Color Canvas_Rgb(unsigned r, unsigned g, unsigned b) {
  return (r & 0xFFu) | ((g & 0xFFu) << 8) | ((b & 0xFFu) << 16);
}

// How a primitive combines its colour with the pixels under it.
enum class Canvas_Mix : std::uint8_t {
  Copy,  // the pixel becomes the colour
  Xor,   // the pixel is XORed with the colour: drawing twice restores it
};

// A solid pen. Width 0 and 1 both give one-pixel lines; a wider pen stamps a
// width × width square on every pixel of the line, starting (width−1)/2
// pixels left of and above it.
struct Canvas_Pen {
  Canvas_Color color = 0;
  int width = 1;
  Canvas_Mix mix = Canvas_Mix::Copy;
};

// A solid brush.
struct Canvas_Brush {
  Canvas_Color color = 0;
  Canvas_Mix mix = Canvas_Mix::Copy;
};

// A point in logical units (y up).
struct Canvas_Point {
  int x = 0;
  int y = 0;
};

// A read-only 32-bit bitmap: `width` × `height` pixels, top row first,
// `count` pixels available behind `pixels` (at least width × height).
struct Canvas_Bitmap {
  const std::uint32_t* pixels = nullptr;
  std::size_t count = 0;
  int width = 0;
  int height = 0;
};

// Largest canvas side and pixel count; larger requests fail.
inline constexpr int Canvas_Max_Side = 16384;
inline constexpr long long Canvas_Max_Pixels = 64LL * 1024 * 1024;
