/*
 * Turns a picture's strip or tile tables into a list of file extents in picture order.
 * Tiff_Extents refuses empty pictures and those larger than the input, then hands over to
 * Strip_Extents or Tile_Extents, which check each table value as a signed 64-bit number before it
 * is narrowed. Both pass their pieces to Add, which joins neighbours, so the order of the calls is
 * the order of the picture's bytes. After a false return the list may hold extents already added
 * and is not to be used.
 */
#include "imgconv/readers/tiff_extents.h"

#include <algorithm>
#include <cstdio>

namespace {

std::string Text(const char* format, unsigned long long a, unsigned long long b = 0, unsigned long long c = 0) {
  char text[160];
  std::snprintf(text, sizeof text, format, a, b, c);
  return text;
}

bool Fits_32(int64_t v) { return v >= 0 && v <= UINT32_MAX; }

// Appends an extent, joined to the last one when it follows it in the file.
void Add(std::vector<Tiff_Extent>* extents, uint64_t offset, uint64_t count) {
  // An empty piece would add nothing to the picture, and leaving it out keeps the real neighbours
  // adjacent in the list.
  if (count == 0) return;
  if (!extents->empty()) {
    Tiff_Extent& last = extents->back();
    // For example {100, 50} followed by offset 150, count 30 becomes {100, 80}. The second test
    // starts a new extent where the joined count would no longer fit 32 bits.
    if (uint64_t{last.offset} + last.count == offset && uint64_t{last.count} + count <= UINT32_MAX) {
      last.count = static_cast<uint32_t>(last.count + count);
      return;
    }
  }
  extents->push_back({static_cast<uint32_t>(offset), static_cast<uint32_t>(count)});
}

bool Strip_Extents(const Tiff_Placement& p, const Tiff_Picture& pic, std::vector<Tiff_Extent>* extents,
                  std::string* why) {
  const uint64_t row = pic.Row_Bytes();
  // A stated value above the picture's length is cut to it, giving one strip per plane.
  const uint64_t rows_per_strip =
      p.rows_per_strip > 0 ? std::min<uint64_t>(static_cast<uint64_t>(p.rows_per_strip), pic.length) : pic.length;
  const uint64_t per_plane = rows_per_strip == 0 ? 0 : (pic.length + rows_per_strip - 1) / rows_per_strip;
  const uint64_t wanted = per_plane * pic.planes;
  for (uint64_t i = 0; i < p.strip_offsets.size() && i < wanted; ++i) {
    // With 10 rows and 4 per strip there are 3 strips a plane; the third starts at row 8 and needs
    // only 2 rows. The modulo restarts the rows at each plane.
    const uint64_t first_row = (i % per_plane) * rows_per_strip;
    const uint64_t needed = row * std::min(rows_per_strip, pic.length - first_row);
    const int64_t offset = p.strip_offsets[i];
    const int64_t stated = i < p.strip_counts.size() ? p.strip_counts[i] : static_cast<int64_t>(needed);
    // Offset and count are tested alone first, so their sum cannot overflow; only the bytes taken,
    // not the padding, have to end within 32 bits.
    if (!Fits_32(offset) || !Fits_32(stated) || !Fits_32(offset + std::min<int64_t>(stated, needed))) {
      *why = Text("strip %llu lies past 4 GiB", i);
      return false;
    }
    Add(extents, static_cast<uint64_t>(offset), std::min(needed, static_cast<uint64_t>(stated)));
  }
  return true;
}

bool Tile_Extents(const Tiff_Placement& p, const Tiff_Picture& pic, std::vector<Tiff_Extent>* extents,
                 std::string* why) {
  if (p.tile_width <= 0 || p.tile_length <= 0 || p.tile_width > 65535 || p.tile_length > 65535) {
    *why = Text("tiles of %llu x %llu pixels", static_cast<unsigned long long>(std::max<int64_t>(p.tile_width, 0)),
                static_cast<unsigned long long>(std::max<int64_t>(p.tile_length, 0)));
    return false;
  }
  const uint64_t tw = static_cast<uint64_t>(p.tile_width), th = static_cast<uint64_t>(p.tile_length);
  // A tile row is a whole number of bytes only when a pixel is.
  const uint64_t pixel_bits = pic.width == 0 ? 0 : pic.row_bits / pic.width;
  // The product catches a division with a remainder: 10 pixels in 240 bits give 24 bits each and
  // pass, while 245 bits also divide to 24 but fail.
  if (pixel_bits == 0 || pixel_bits % 8 != 0 || pixel_bits * pic.width != pic.row_bits) {
    *why = Text("tiles of %llu-bit pixels", pixel_bits);
    return false;
  }
  const uint64_t pixel = pixel_bits / 8;
  const uint64_t tile_row = tw * pixel;
  const uint64_t across = (pic.width + tw - 1) / tw, down = (pic.length + th - 1) / th;
  const uint64_t per_plane = across * down;
  if (p.tile_offsets.size() < per_plane * pic.planes) {
    *why = Text("%llu tiles where the picture has %llu", p.tile_offsets.size(), per_plane * pic.planes);
    return false;
  }
  for (uint64_t t = 0; t < per_plane * pic.planes; ++t) {
    const int64_t offset = p.tile_offsets[t];
    const int64_t stated = t < p.tile_counts.size() ? p.tile_counts[t] : static_cast<int64_t>(tile_row * th);
    if (!Fits_32(offset) || !Fits_32(stated) || !Fits_32(offset + stated)) {
      *why = Text("tile %llu lies past 4 GiB", t);
      return false;
    }
    // The rows the picture takes from this tile.
    const uint64_t y0 = ((t % per_plane) / across) * th;
    // For a 100 x 50 picture in 64 x 32 tiles, two across and two down, tile 3 starts at row 32
    // and gives 18 rows.
    const uint64_t rows = std::min(th, pic.length - y0);
    // The last row taken need not be a full tile row when the picture is narrower than the tile.
    if (static_cast<uint64_t>(stated) < tile_row * (rows - 1) + std::min(tw, uint64_t{pic.width}) * pixel) {
      *why = Text("tile %llu holds %llu bytes, fewer than its rows", t, static_cast<uint64_t>(stated));
      return false;
    }
  }
  for (uint32_t plane = 0; plane < pic.planes; ++plane)
    for (uint64_t y = 0; y < pic.length; ++y)
      for (uint64_t tx = 0; tx < across; ++tx) {
        // In that same picture, row 40 and tx 1 give tile 3, 8 tile rows in, with 100 - 64 = 36
        // pixels taken.
        const uint64_t t = plane * per_plane + (y / th) * across + tx;
        const uint64_t x0 = tx * tw;
        const uint64_t width = std::min(tw, pic.width - x0);
        Add(extents, static_cast<uint64_t>(p.tile_offsets[t]) + (y % th) * tile_row, width * pixel);
      }
  return true;
}

}  // namespace

bool Tiff_Extents(const Tiff_Placement& p, const Tiff_Picture& pic, uint64_t input_size,
                 std::vector<Tiff_Extent>* extents, std::string* why) {
  extents->clear();
  if (pic.width == 0 || pic.length == 0 || pic.planes == 0 || pic.row_bits == 0) {
    *why = "no picture size";
    return false;
  }
  if (pic.Bytes() > input_size) {
    *why = Text("a picture of %llu bytes in a file of %llu", pic.Bytes(), input_size);
    return false;
  }
  const bool tiled = !p.tile_offsets.empty() || p.tile_width > 0 || p.tile_length > 0;
  if (tiled) return Tile_Extents(p, pic, extents, why);
  if (p.strip_offsets.empty()) {
    *why = "neither strips nor tiles";
    return false;
  }
  return Strip_Extents(p, pic, extents, why);
}
