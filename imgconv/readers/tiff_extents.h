// Where the stored bytes of one uncompressed TIFF picture lie, in the order
// the picture needs them: the extents the uncompressed reader joins.
//
// Strips hold whole rows, so a strip is one extent, cut to the rows it holds
// (a writer's padding after them is never read as the next row). Tiles hold
// a rectangle each, so every image row takes one extent from each tile it
// crosses, cut at the picture's right edge. Joined in table order, the
// extents give the picture row after row, plane after plane when the samples
// are stored in separate planes. Extents that follow each other in the file
// become one. Any thread; nothing is kept between calls.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The entries of a directory that place its samples (values as stored;
// empty when the entry is absent).
struct Tiff_Placement {
  std::vector<int64_t> strip_offsets, strip_counts;  // 273, 279
  std::vector<int64_t> tile_offsets, tile_counts;    // 324, 325
  int64_t rows_per_strip = 0;                        // 278; 0: absent (the whole picture)
  int64_t tile_width = 0, tile_length = 0;           // 322, 323
};

// The picture the extents make: `width` × `length` pixels of `planes` planes
// (the samples per pixel when they are stored apart, else 1), each row of a
// plane `row_bits` bits, rounded up to whole bytes as TIFF stores rows.
struct Tiff_Picture {
  uint32_t width = 0, length = 0;
  uint32_t planes = 1;
  uint64_t row_bits = 0;
  [[nodiscard]] uint64_t Row_Bytes() const { return (row_bits + 7) / 8; }
  [[nodiscard]] uint64_t Bytes() const { return Row_Bytes() * length * planes; }
};

struct Tiff_Extent {
  uint32_t offset;
  uint32_t count;
};

// [any thread] The extents of `picture` from `placement`. The picture must be
// no larger than the `input_size` bytes could hold (it is not compressed),
// its tiles must be there and hold the rows taken from them, and strips and
// tiles must lie within 32-bit offsets; false with the reason in *why. A
// strip shorter than its rows, or lying past the input, is kept as it is:
// the pixel read finds it out. Strips without byte counts hold their rows.
[[nodiscard]] bool Tiff_Extents(const Tiff_Placement& placement, const Tiff_Picture& picture, uint64_t input_size,
                               std::vector<Tiff_Extent>* extents, std::string* why);
