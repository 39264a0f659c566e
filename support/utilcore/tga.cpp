// TGA pictures: the header's every length is checked against the file before
// anything is allocated or copied.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "support/utilcore/image_file.h"
#include "support/utilcore/images.h"

namespace {

constexpr const char* Who = "TGA_Read_Image";
constexpr std::size_t Header_Bytes = 18;

// Reads a little-endian 16-bit value byte by byte, so neither alignment nor the machine's byte
// order matters: bytes 0x80 0x02 give 0x0280 = 640.
unsigned U16(const uint8_t* p) { return static_cast<unsigned>(p[0] | (p[1] << 8)); }

// What Read_Layout learns from the header and the decoding steps rely on. The map pointer refers
// into the loaded file's bytes, so a Layout must not be used after that vector is gone or resized.
struct Layout {
  int in_bytes = 0;    // bytes of one stored pixel (or index)
  int out_bytes = 0;   // bytes of one record pixel
  bool rle = false;
  bool top_first = false;
  bool right_to_left = false;
  int depth = 0;
  int kind = 0;        // 1 colour-mapped, 2 true colour, 3 grey
  const uint8_t* map = nullptr;
  unsigned map_first = 0;
  unsigned map_count = 0;
  int map_entry = 0;   // bytes of one map entry
};

// Places decoded pixels in the record, whichever way they were stored. It owns nothing: the
// layout, the record and the path must outlive it, and the record's pixels must already be
// allocated for width times height, because Put does not check k against count().
class Decoder {
 public:
  Decoder(const Layout& l, IGB_data* image, const char* path)
      : l_(l), image_(image), path_(path),
        count_(static_cast<std::size_t>(image->width) * static_cast<std::size_t>(image->height)) {}

  std::size_t count() const { return count_; }

  // Writes the k-th stored pixel to its place in the record (top row first).
  bool Put(std::size_t k, const uint8_t* src) {
    std::size_t w = static_cast<std::size_t>(image_->width);
    std::size_t h = static_cast<std::size_t>(image_->height);
    // k counts in file order and is mirrored as the header asks. With w = 4 and h = 3, k = 1 is
    // row 0, column 1; stored bottom row first it lands in row 2, and if also right to left in
    // column 2, so at pixel 10.
    std::size_t row = k / w, col = k % w;
    if (!l_.top_first) row = h - 1 - row;
    if (l_.right_to_left) col = w - 1 - col;
    uint8_t* out = image_->pixels + (row * w + col) * static_cast<std::size_t>(l_.out_bytes);
    switch (l_.kind) {
      case 3:
        out[0] = src[0];
        return true;
      case 2:
        out[0] = src[0];
        out[1] = src[1];
        out[2] = src[2];
        // 24-bit pixels have no fourth byte to read, so they are made opaque.
        out[3] = l_.depth == 32 ? src[3] : 255;
        return true;
      default: {
        unsigned index = src[0];
        // The map may start at an index above 0. The first comparison keeps the unsigned
        // subtraction from wrapping: with map_first 16 and map_count 16, only 16 to 31 pass.
        if (index < l_.map_first || index - l_.map_first >= l_.map_count) {
          char what[80];
          std::snprintf(what, sizeof what, "colour index %u outside the colour map", index);
          image_file::Bad_File(Who, path_, what);
          return false;
        }
        const uint8_t* e = l_.map + (index - l_.map_first) * static_cast<unsigned>(l_.map_entry);
        out[0] = e[0];
        out[1] = e[1];
        out[2] = e[2];
        out[3] = l_.map_entry == 4 ? e[3] : 255;
        return true;
      }
    }
  }

 private:
  const Layout& l_;
  IGB_data* image_;
  const char* path_;
  std::size_t count_;
};

// Does no length check of its own: the caller must have made sure that count() * in_bytes bytes
// are there.
bool Decode_Raw(Decoder& d, const uint8_t* data, int in_bytes) {
  for (std::size_t k = 0; k < d.count(); ++k) {
    if (!d.Put(k, data + k * static_cast<std::size_t>(in_bytes))) return false;
  }
  return true;
}

// Expands packets until the picture is full, checking each against both the remaining input and
// the remaining pixels, since the caller's size check is only a lower bound. Bytes after the last
// needed packet are ignored.
bool Decode_Rle(Decoder& d, const uint8_t* data, std::size_t size, int in_bytes,
                const char* path) {
  std::size_t p = 0, k = 0;
  std::size_t pixel = static_cast<std::size_t>(in_bytes);
  while (k < d.count()) {
    if (p >= size) {
      image_file::Bad_File(Who, path, "run-length data ends before the picture is complete");
      return false;
    }
    uint8_t head = data[p++];
    // The low seven bits hold the count less one, the top bit marks a repeated pixel. 0x82 means
    // one stored pixel used 3 times, 0x02 means 3 separate pixels; at 3 bytes each they need 3 and
    // 9 bytes.
    std::size_t n = static_cast<std::size_t>(head & 0x7F) + 1;
    // k is below count() here, so the subtraction cannot wrap.
    if (n > d.count() - k) {
      image_file::Bad_File(Who, path, "run-length packet runs past the end of the picture");
      return false;
    }
    std::size_t need = (head & 0x80) ? pixel : n * pixel;
    if (size - p < need) {
      image_file::Bad_File(Who, path, "run-length data ends before the picture is complete");
      return false;
    }
    for (std::size_t i = 0; i < n; ++i) {
      // A repeated pixel is read from the same place each time; p moves on only after the whole
      // packet.
      const uint8_t* src = data + p + ((head & 0x80) ? 0 : i * pixel);
      if (!d.Put(k++, src)) return false;
    }
    p += need;
  }
  return true;
}

// Fills `l` from the header; false (after a report) for anything unsupported
// or inconsistent with the file.
bool Read_Layout(const std::vector<uint8_t>& f, const char* path, Layout* l, std::size_t* data) {
  if (f.size() < Header_Bytes) {
    image_file::Bad_File(Who, path, "file shorter than the 18-byte header");
    return false;
  }
  int map_type = f[1];
  int type = f[2];
  l->map_first = U16(&f[3]);
  l->map_count = U16(&f[5]);
  int map_bits = f[7];
  l->depth = f[16];
  l->top_first = (f[17] & 0x20) != 0;
  l->right_to_left = (f[17] & 0x10) != 0;
  l->rle = type >= 9;
  // Drops the run-length bit: types 9, 10 and 11 become kinds 1, 2 and 3. Other types may give
  // misleading values here, but are refused further down.
  l->kind = type & 7;
  char what[96];
  std::size_t pos = Header_Bytes + f[0];  // the identification field is passed over
  if (map_type != 0 && map_type != 1) {
    std::snprintf(what, sizeof what, "unknown colour map type %d", map_type);
    image_file::Bad_File(Who, path, what);
    return false;
  }
  if (map_type == 1) {
    // Rounds up to whole bytes, so 15 bits take 2. A map is measured even for pictures that don't
    // use it, because the pixels start behind it.
    l->map_entry = (map_bits + 7) / 8;
    std::size_t map_bytes = static_cast<std::size_t>(l->map_count) * static_cast<std::size_t>(l->map_entry);
    // The first test must come first, or the subtraction could wrap and let a short file through.
    if (pos > f.size() || f.size() - pos < map_bytes) {
      image_file::Bad_File(Who, path, "file shorter than its colour map");
      return false;
    }
    l->map = f.data() + pos;
    pos += map_bytes;
  }
  // Without a map this is the first check that the identification field fits. It also lets the
  // caller subtract the offset from the file size without wrapping.
  if (pos > f.size()) {
    image_file::Bad_File(Who, path, "file shorter than its identification field");
    return false;
  }
  // Only these combinations go on, so Put meets pixels of 1, 3 or 4 bytes and map entries of 3 or
  // 4.
  bool known = (type == 2 || type == 10) ? (l->depth == 24 || l->depth == 32)
               : (type == 3 || type == 11) ? l->depth == 8
               : (type == 1 || type == 9) ? (map_type == 1 && l->depth == 8 &&
                                             (map_bits == 24 || map_bits == 32))
               : false;
  if (!known) {
    std::snprintf(what, sizeof what, "unsupported picture (type %d, %d bits, map %d bits)", type,
                  l->depth, map_bits);
    image_file::Bad_File(Who, path, what);
    return false;
  }
  l->in_bytes = l->depth / 8;
  // Mapped pictures are expanded to four bytes per pixel, so only grey ones stay at one.
  l->out_bytes = l->kind == 3 ? 1 : 4;
  *data = pos;
  return true;
}

}  // namespace

// Loads the whole file, validates the header, then allocates and decodes. Answers 1 on success and
// 0 after a failure; a picture that breaks off during decoding is released again, so no
// half-filled record is handed out.
int TGA_Read_Image(const char* path, IGB_data* image) {
  if (image == nullptr) {
    image_file::Bad_File(Who, path, "no image record");
    return 0;
  }
  *image = IGB_data{};
  std::vector<uint8_t> f;
  if (!image_file::Load(path, Who, &f)) return 0;
  Layout l;
  std::size_t pos = 0;
  if (!Read_Layout(f, path, &l, &pos)) return 0;
  // Reading these bytes relies on Read_Layout having refused files shorter than the header.
  long long w = U16(&f[12]), h = U16(&f[14]);
  if (w == 0 || h == 0) {
    image_file::Bad_File(Who, path, "empty picture (width or height 0)");
    return 0;
  }
  // What the pixels need at the least, checked before anything is allocated:
  // a run-length packet holds one pixel for up to 128.
  unsigned long long count = static_cast<unsigned long long>(w * h);
  // For 300 run-length pixels of 3 bytes: (300 + 127) / 128 = 3 packets of 1 + 3 bytes, so at
  // least 12 bytes, against 900 uncompressed.
  unsigned long long least = l.rle ? (count + 127) / 128 * (1ULL + static_cast<unsigned>(l.in_bytes))
                                   : count * static_cast<unsigned>(l.in_bytes);
  if (f.size() - pos < least) {
    char what[128];
    std::snprintf(what, sizeof what, "file truncated: %lldx%lld pixels need %llu bytes, %zu left", w,
                  h, least, f.size() - pos);
    image_file::Bad_File(Who, path, what);
    return 0;
  }
  if (!image_file::Allocate(image, w, h, l.out_bytes, Who, path)) return 0;
  Decoder d(l, image, path);
  bool ok = l.rle ? Decode_Rle(d, f.data() + pos, f.size() - pos, l.in_bytes, path)
                  : Decode_Raw(d, f.data() + pos, l.in_bytes);
  if (!ok) {
    IGB_Free(image);
    return 0;
  }
  return 1;
}

// Writes uncompressed, row by row, into a ".part" file beside the target and renames it once
// complete, so a failed write does not leave a partial picture under the final name. with_alpha
// has no effect on grey pictures.
int TGA_Write_Image(const char* path, const IGB_data* image, int with_alpha) {
  constexpr const char* Writer = "TGA_Write_Image";
  // The order counts: the pointers are tested before they are followed. 0xFFFF is the largest side
  // the header's 16-bit fields can hold.
  if (path == nullptr || path[0] == '\0' || image == nullptr || image->pixels == nullptr ||
      image->width <= 0 || image->height <= 0 || image->width > 0xFFFF || image->height > 0xFFFF ||
      (image->bytes_per_pixel != 1 && image->bytes_per_pixel != 4) ||
      static_cast<long long>(image->width) * image->height > static_cast<long long>(Image_Max_Pixels)) {
    image_file::Bad_File(Writer, path, "nothing valid to write");
    return 0;
  }
  const bool grey = image->bytes_per_pixel == 1;
  const int depth = grey ? 8 : with_alpha != 0 ? 32 : 24;
  const std::size_t out_bytes = static_cast<std::size_t>(depth / 8);
  const std::size_t w = static_cast<std::size_t>(image->width);
  uint8_t header[Header_Bytes] = {};
  header[2] = grey ? 3 : 2;
  header[12] = static_cast<uint8_t>(w & 0xFF);
  header[13] = static_cast<uint8_t>(w >> 8);
  header[14] = static_cast<uint8_t>(image->height & 0xFF);
  header[15] = static_cast<uint8_t>(image->height >> 8);
  header[16] = static_cast<uint8_t>(depth);
  header[17] = static_cast<uint8_t>(0x20 | (depth == 32 ? 8 : 0));  // top row first; alpha bits
  std::string part;
  std::vector<uint8_t> row;
  // Both allocations happen before the file is opened, so running out of memory here leaves no
  // file to close or remove.
  try {
    part = std::string(path) + ".part";
    row.resize(w * out_bytes);
  } catch (...) {
    image_file::Bad_File(Writer, path, "out of memory");
    return 0;
  }
  std::FILE* out = std::fopen(part.c_str(), "wb");
  if (out == nullptr) {
    image_file::Bad_File(Writer, path, "Unable to create the file");
    return 0;
  }
  bool ok = std::fwrite(header, 1, sizeof header, out) == sizeof header;
  for (int r = 0; ok && r < image->height; ++r) {
    const uint8_t* in = image->pixels + static_cast<std::size_t>(r) * w * static_cast<std::size_t>(image->bytes_per_pixel);
    if (grey) {
      std::memcpy(row.data(), in, w);
    } else {
      // The record's blue, green, red, alpha is the file's own order.
      for (std::size_t i = 0; i < w; ++i) std::memcpy(&row[i * out_bytes], in + i * 4, out_bytes);
    }
    ok = std::fwrite(row.data(), 1, row.size(), out) == row.size();
  }
  // Closing flushes buffered bytes, so a full disk may show up only here; it has to precede the
  // rename.
  if (std::fclose(out) != 0) ok = false;
  if (ok && std::rename(part.c_str(), path) != 0) ok = false;
  if (!ok) {
    std::remove(part.c_str());
    image_file::Bad_File(Writer, path, "writing the file failed");
    return 0;
  }
  return 1;
}
