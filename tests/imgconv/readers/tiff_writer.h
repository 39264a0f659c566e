// TIFF files written entry by entry for the reader tests: a chain of
// directories in either byte order, each entry's values inline when they fit
// in 4 bytes and after the directory otherwise, and a block of pixel bytes
// right after the 8-byte header (at offset 8), where strip offsets point.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/testkit/byte_writer.h"

namespace tiff_writer {

struct Entry {
  uint16_t tag;
  uint16_t type;                  // 1 BYTE, 2 ASCII, 3 SHORT, 4 LONG, 5 RATIONAL, or any number
  std::vector<uint32_t> values;   // numbers of the numeric types (RATIONAL: numerator, denominator pairs)
  std::string text = {};          // ASCII: the text, its NUL added
  uint32_t count = UINT32_MAX;    // the count written; the values' own count when not given
};
using Directory = std::vector<Entry>;

// Where the pixel block begins.
inline constexpr uint32_t Pixels_At = 8;

// The file: header, pixels, then the directories in order. `loop` makes the
// last directory point back at the first.
std::string File(testkit::Order order, const std::string& pixels, const std::vector<Directory>& dirs,
                 bool loop = false);

// Shorthands.
inline Entry Short(uint16_t tag, std::vector<uint32_t> v) { return {tag, 3, std::move(v)}; }
inline Entry Long(uint16_t tag, std::vector<uint32_t> v) { return {tag, 4, std::move(v)}; }
inline Entry Ascii(uint16_t tag, std::string text) { return {tag, 2, {}, std::move(text)}; }

// A grey picture of `width` × `height` 8-bit samples in one strip at `at`.
Directory Grey_8(uint32_t width, uint32_t height, uint32_t at);

}  // namespace tiff_writer
