// Pictures decoded to memory: PNG (libpng), GIF (giflib), BMP (our own
// parser) and TIFF (libtiff's RGBA reading), each to its width, its height
// and four bytes per pixel, red, green, blue and alpha, from the top row
// down and each row from left to right; a 16-bit grey PNG to its samples
// as stored, one 16-bit value per pixel.
//
// The decoders read only the bytes they are given and check every size and
// offset there against them; a size a header states is refused when it is
// larger than the file could fill (Picture_Pixels_Allowed), so a damaged
// header never makes them allocate gigabytes. Nothing is thrown out of
// these functions. Any thread; libtiff's messages stay in the answer's
// reason and never reach its process-wide handlers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class Picture_Kind : uint8_t { Unknown, Png, Gif, Bmp, Tiff };

// The kind the first bytes announce (the signature of each format).
[[nodiscard]] Picture_Kind Picture_Kind_Of(const uint8_t* bytes, std::size_t size);

struct Picture {
  uint32_t width = 0;
  uint32_t height = 0;
  int bits = 8;  // bits a sample in the file; above 8 only 16-bit grey keeps them all
  // A 16-bit grey picture: its samples in this machine's order in `grey_16`
  // (width × height once decoded), and `rgba` stays empty.
  bool wide_grey = false;
  std::vector<uint16_t> grey_16;
  std::vector<uint8_t> rgba;  // width × height × 4 bytes once decoded; empty after a size read
};

// Reads the width and height the picture's header states, with the same
// checks a decode starts with. false with the reason in *why.
[[nodiscard]] bool Picture_Read_Size(const uint8_t* bytes, std::size_t size, Picture* out,
                                     std::string* why);
// Decodes the whole picture (a GIF: its first image on the logical screen).
// false with the reason in *why; *out is then empty.
[[nodiscard]] bool Picture_Decode(const uint8_t* bytes, std::size_t size, Picture* out,
                                  std::string* why);

// The largest picture a decoder accepts, whatever the file: 2^28 pixels
// (a 1 GiB colour buffer).
inline constexpr uint64_t Picture_Pixels_Max = uint64_t{1} << 28;
// True when a width × height picture may be decoded from `file_size` bytes
// whose coding expands one byte into at most `pixels_per_byte` pixels: a
// picture up to 2^24 pixels always may, a larger one when the file could
// hold it, and never more than Picture_Pixels_Max. Width and height are
// each at most 65535 (the image record's sizes) and at least 1.
[[nodiscard]] bool Picture_Pixels_Allowed(uint64_t width, uint64_t height, uint64_t file_size,
                                          uint64_t pixels_per_byte);
