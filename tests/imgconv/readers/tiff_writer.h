// TIFF files written entry by entry for the reader tests: a chain of
// directories in either byte order, each entry's values inline when they fit
// in 4 bytes and after the directory otherwise, and a block of pixel bytes
// right after the 8-byte header (at offset 8), where strip offsets point.
//
// An entry may instead point at a block of its own (a private
// sub-directory, a raw table): the block is built once its place is known
// and written after its directory's long data; the entry holds its offset.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/testkit/byte_writer.h"

namespace tiff_writer {

// The bytes of a block that will lie at `at` in a file of `order`; its
// size must not depend on `at`.
using Block_Maker = std::function<std::string(testkit::Order order, uint32_t at)>;

struct Entry {
  uint16_t tag;
  uint16_t type;                  // 1 BYTE, 2 ASCII, 3 SHORT, 4 LONG, 5 RATIONAL, or any number
  std::vector<uint32_t> values;   // numbers of the numeric types (RATIONAL: numerator, denominator pairs)
  std::string text = {};          // ASCII: the text, its NUL added
  uint32_t count = UINT32_MAX;    // the count written; the values' own count when not given
  Block_Maker block = {};         // when given: the entry's value is the offset of this block (count 1)
};
using Directory = std::vector<Entry>;

// Where the pixel block begins.
inline constexpr uint32_t Pixels_At = 8;

// The file: header, pixels, then the directories in order. `loop` makes the
// last directory point back at the first.
std::string File(testkit::Order order, const std::string& pixels, const std::vector<Directory>& dirs,
                 bool loop = false);

// The bytes of directory `d` placed at `at`: entry count, entries, `next`,
// then its long data and its blocks (offsets counted from the file's start).
std::string Directory_Bytes(testkit::Order order, const Directory& d, uint32_t at, uint32_t next = 0);

// An entry of `type` whose value is the offset of the block `make` builds.
Entry Block(uint16_t tag, Block_Maker make, uint16_t type = 4);
// An entry whose value is the offset of a private sub-directory of
// `entries` (next offset 0).
Entry Sub_Directory(uint16_t tag, Directory entries);
// An entry whose value is the offset of `bytes` placed in the file.
Entry Raw_Block(uint16_t tag, std::string bytes);

// Shorthands.
inline Entry Short(uint16_t tag, std::vector<uint32_t> v) { return {tag, 3, std::move(v)}; }
inline Entry Long(uint16_t tag, std::vector<uint32_t> v) { return {tag, 4, std::move(v)}; }
inline Entry Ascii(uint16_t tag, std::string text) { return {tag, 2, {}, std::move(text)}; }
inline Entry Bytes(uint16_t tag, std::vector<uint32_t> v) { return {tag, 1, std::move(v)}; }
// BYTE data given as raw bytes (texts of fixed width, blocks), no NUL added.
Entry Byte_Text(uint16_t tag, const std::string& bytes);

// A grey picture of `width` × `height` 8-bit samples in one strip at `at`.
Directory Grey_8(uint32_t width, uint32_t height, uint32_t at);

}  // namespace tiff_writer
