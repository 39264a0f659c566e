// Small PNG and GIF files written by the codec libraries themselves (libpng,
// giflib) into memory, and BMP files written byte by byte, for the tests of
// the picture decoders and readers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testkit {

struct Png_Picture {
  uint32_t width = 0, height = 0;
  int colour = 0;  // PNG colour type: 0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGBA
  int depth = 8;   // bits a sample
  std::vector<uint8_t> rows;     // the packed rows, top first (16-bit samples high byte first)
  std::vector<uint8_t> palette;  // red, green, blue a colour (colour type 3)
  std::vector<uint8_t> trns;     // transparency: one alpha per palette entry
  bool interlaced = false;
  std::string comment = {};      // a text chunk, for a file of some length
};
std::string Png_Bytes(const Png_Picture& p);

struct Gif_Picture {
  int screen_width = 0, screen_height = 0;
  std::vector<uint8_t> palette;  // red, green, blue a colour; a power of two of colours
  int left = 0, top = 0, width = 0, height = 0;
  std::vector<uint8_t> indices;  // width × height, top row first
  int transparent = -1;          // the transparent index, or -1
  bool interlaced = false;
  std::string comment = {};
};
std::string Gif_Bytes(const Gif_Picture& g);

// A BMP: file header, a 40-byte information header (a 108-byte one when
// masks are given, holding them), the colour table, the rows as given.
struct Bmp_Picture {
  int32_t width = 0, height = 0;  // a negative height stores the top row first
  uint16_t bits = 0;
  uint32_t coding = 0;               // 0 plain, 1 and 2 runs, 3 bit fields
  std::vector<uint8_t> palette = {};  // blue, green, red, 0 an entry
  std::vector<uint32_t> masks = {};   // red, green, blue, alpha
  std::vector<uint8_t> pixels = {};
};
std::string Bmp_Bytes(const Bmp_Picture& b);

}  // namespace testkit
