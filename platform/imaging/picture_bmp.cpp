// BMP, our own parser: the file header, the core (12-byte) or info (40 bytes
// and longer) header, the colour table and the rows, 1, 4, 8, 16, 24 or 32
// bits a pixel, plain, with bit fields, or run-length coded (8 and 4 bits).
// Rows are stored bottom-up unless the height is negative. Every offset and
// size comes from the file and is checked against its length before use.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

#include "platform/imaging/picture_decoders.h"

namespace {

enum Bmp_Coding : uint32_t { Bmp_Rgb = 0, Bmp_Rle8 = 1, Bmp_Rle4 = 2, Bmp_Bitfields = 3, Bmp_Alpha_Bitfields = 6 };

// Plain rows hold at least one pixel a bit; a run of 255 pixels takes two bytes.
constexpr uint64_t Plain_Pixels_Per_Byte = 8;
constexpr uint64_t Run_Pixels_Per_Byte = 128;

struct Bytes {
  const uint8_t* p;
  std::size_t n;
  // Compares against what is left after `at` instead of adding, so a huge offset or length cannot
  // wrap round. With n = 100, ten bytes at 90 fit and eleven do not.
  [[nodiscard]] bool Has(uint64_t at, uint64_t k) const { return at <= n && k <= n - at; }
  // Neither reader checks its offset: call Has for the range first.
  [[nodiscard]] uint32_t U16(std::size_t at) const { return p[at] | p[at + 1] << 8; }
  [[nodiscard]] uint32_t U32(std::size_t at) const {
    // The top byte is widened to unsigned before the shift, since 0x80 or more shifted by 24 would
    // not fit an int.
    return p[at] | p[at + 1] << 8 | p[at + 2] << 16 | static_cast<uint32_t>(p[at + 3]) << 24;
  }
};

// One colour channel held under a mask, scaled to 8 bits.
struct Channel {
  uint32_t mask = 0;
  // With mask 0x7C00 the shift is 10 and the top 31, so a field of 16 gives 16 * 255 / 31 = 131. A
  // zero mask returns `absent` first, as it would give a shift of 32 and a division by zero.
  [[nodiscard]] uint8_t Of(uint32_t value, uint8_t absent) const {
    if (mask == 0) return absent;
    const int shift = std::countr_zero(mask);
    const uint64_t top = mask >> shift;
    return static_cast<uint8_t>(((value & mask) >> shift) * 255 / top);
  }
};

struct Layout {
  int64_t width = 0, height = 0;  // height positive; top_down says the row order
  bool top_down = false;
  uint32_t bits = 0, coding = Bmp_Rgb;
  uint64_t pixels_at = 0;
  Channel red, green, blue, alpha;
  std::vector<uint8_t> palette;  // red, green, blue a colour
};

// Fills *l and settles everything the row readers take for granted: a known coding with a fitting
// bit depth, a size within the limits, and masks and colour table that lie inside the file.
bool Header(const Bytes& b, Layout* l, std::string* why) {
  // 14 bytes of file header and the 4-byte length of the information header that follows.
  if (!b.Has(0, 18)) {
    *why = "the file ends inside the BMP header";
    return false;
  }
  l->pixels_at = b.U32(10);
  const uint32_t info = b.U32(14);
  const bool core = info == 12;
  const bool known = core || info == 40 || info == 52 || info == 56 || info == 64 || info == 108 || info == 124;
  // Once the whole header is known to be present, the fixed offsets read below, up to byte 49 in
  // the longer ones, need no check of their own.
  if (!known || !b.Has(14, info)) {
    *why = "unknown or cut BMP information header";
    return false;
  }
  int64_t height = 0;
  if (core) {
    l->width = b.U16(18);
    height = b.U16(20);
    l->bits = b.U16(24);
  } else {
    l->width = static_cast<int32_t>(b.U32(18));
    // Held in 64 bits so that the lowest 32-bit value can be negated below.
    height = static_cast<int32_t>(b.U32(22));
    l->bits = b.U16(28);
    l->coding = b.U32(30);
  }
  l->top_down = height < 0;
  l->height = height < 0 ? -height : height;
  const uint32_t c = l->coding;
  const uint32_t bits = l->bits;
  const bool sound = (c == Bmp_Rgb && (bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32)) ||
                     (c == Bmp_Rle8 && bits == 8) || (c == Bmp_Rle4 && bits == 4) ||
                     ((c == Bmp_Bitfields || c == Bmp_Alpha_Bitfields) && info != 64 && (bits == 16 || bits == 32));
  // Run-length coded rows are accepted bottom-up only.
  if (!sound || (l->top_down && (c == Bmp_Rle8 || c == Bmp_Rle4))) {
    *why = "unsupported BMP coding";
    return false;
  }
  const uint64_t ratio = c == Bmp_Rle8 || c == Bmp_Rle4 ? Run_Pixels_Per_Byte : Plain_Pixels_Per_Byte;
  // The width is tested while still signed, as a negative one would turn into a huge unsigned
  // number. A zero height is refused by Picture_Pixels_Allowed.
  if (l->width <= 0 || !Picture_Pixels_Allowed(static_cast<uint64_t>(l->width), static_cast<uint64_t>(l->height),
                                               b.n, ratio)) {
    *why = "picture size refused";
    return false;
  }
  // Masks: inside the longer headers, or after the 40-byte one.
  uint64_t table = 14 + uint64_t{info};
  if (c == Bmp_Bitfields || c == Bmp_Alpha_Bitfields) {
    // The masks begin at byte 54 in either case: right after a 40-byte header (14 + 40), or as
    // part of a longer one.
    const uint64_t masks = info >= 52 ? 54 : table;
    const int count = c == Bmp_Alpha_Bitfields || info >= 56 ? 4 : 3;
    if (!b.Has(masks, 4 * count)) {
      *why = "the file ends inside the BMP colour masks";
      return false;
    }
    l->red.mask = b.U32(masks);
    l->green.mask = b.U32(masks + 4);
    l->blue.mask = b.U32(masks + 8);
    // With only three masks the alpha mask stays 0, and Channel then answers the opaque default.
    if (count == 4) l->alpha.mask = b.U32(masks + 12);
    if (info == 40) table += 4 * count;
  } else if (bits == 16) {
    l->red.mask = 0x7C00;
    l->green.mask = 0x03E0;
    l->blue.mask = 0x001F;
  } else if (bits == 32) {
    // No alpha mask is set for plain 32-bit pixels, so their fourth byte is ignored and they come
    // out opaque.
    l->red.mask = 0xFF0000;
    l->green.mask = 0xFF00;
    l->blue.mask = 0xFF;
  }
  if (bits <= 8) {
    const uint32_t used = core ? 0 : b.U32(46);
    // Zero means the full table of 2^bits colours. A larger count than the bits can address is
    // cut: 1000 stated at 8 bits reads 256.
    const uint64_t entries = used != 0 ? std::min<uint64_t>(used, uint64_t{1} << bits) : uint64_t{1} << bits;
    const uint64_t entry = core ? 3 : 4;
    if (!b.Has(table, entries * entry)) {
      *why = "the file ends inside the BMP colour table";
      return false;
    }
    for (uint64_t i = 0; i < entries; ++i) {
      const uint8_t* e = b.p + table + i * entry;
      // The file stores blue, green, red; the 4-byte entries carry one more byte that is skipped.
      l->palette.insert(l->palette.end(), {e[2], e[1], e[0]});
    }
  }
  if (l->pixels_at >= b.n) {
    *why = "the BMP pixel offset lies past the end of the file";
    return false;
  }
  return true;
}

class Canvas {
 public:
  Canvas(Picture* out, const Layout& l) : out_(out), l_(l) {}
  // Pixel x of the file's row `row` (in file order).
  uint8_t* At(int64_t x, int64_t row) {
    // Bottom-up files store the lowest row first: in a picture of height 4, file row 0 lands on y
    // = 3.
    const int64_t y = l_.top_down ? row : l_.height - 1 - row;
    return out_->rgba.data() + (static_cast<std::size_t>(y) * out_->width + static_cast<std::size_t>(x)) * 4;
  }
  void Index(int64_t x, int64_t row, uint32_t index) {
    uint8_t* p = At(x, row);
    // An index past the table becomes opaque black. With 16 colours the palette has 48 bytes:
    // index 15 ends at byte 47 and is read, 16 is not.
    if (3 * static_cast<std::size_t>(index) + 2 < l_.palette.size()) {
      std::copy_n(l_.palette.data() + 3 * static_cast<std::size_t>(index), 3, p);
    } else {
      p[0] = p[1] = p[2] = 0;
    }
    p[3] = 0xFF;
  }

 private:
  Picture* out_;
  const Layout& l_;
};

bool Plain_Rows(const Bytes& b, const Layout& l, Picture* out, std::string* why) {
  // Rows are padded to 4 bytes. Five pixels of 24 bits take 15 bytes, so `stride` is 16 and `last`
  // 15.
  const uint64_t stride = (static_cast<uint64_t>(l.width) * l.bits + 31) / 32 * 4;
  const uint64_t last = (static_cast<uint64_t>(l.width) * l.bits + 7) / 8;
  // The last row counts without its padding, so a file that ends right after its last pixel is
  // still accepted. This one check covers every read in the loop.
  if (!b.Has(l.pixels_at, stride * static_cast<uint64_t>(l.height - 1) + last)) {
    *why = "the file ends inside the BMP pixels";
    return false;
  }
  Canvas canvas(out, l);
  for (int64_t row = 0; row < l.height; ++row) {
    const uint8_t* r = b.p + l.pixels_at + static_cast<uint64_t>(row) * stride;
    for (int64_t x = 0; x < l.width; ++x) {
      if (l.bits <= 8) {
        const uint64_t bit = static_cast<uint64_t>(x) * l.bits;
        // The leftmost pixel sits in the highest bits. At 4 bits, x = 2 starts at bit 8 and takes
        // the high half of r[1] with a shift of 4; x = 3 takes the low half with a shift of 0.
        const uint32_t index = (r[bit / 8] >> (8 - l.bits - bit % 8)) & ((1u << l.bits) - 1);
        canvas.Index(x, row, index);
        continue;
      }
      uint8_t* p = canvas.At(x, row);
      const uint8_t* s = r + static_cast<uint64_t>(x) * (l.bits / 8);
      if (l.bits == 24) {
        p[0] = s[2];
        p[1] = s[1];
        p[2] = s[0];
        p[3] = 0xFF;
        continue;
      }
      const uint32_t v = l.bits == 16 ? static_cast<uint32_t>(s[0] | s[1] << 8)
                                      : s[0] | s[1] << 8 | s[2] << 16 | static_cast<uint32_t>(s[3]) << 24;
      p[0] = l.red.Of(v, 0);
      p[1] = l.green.Of(v, 0);
      p[2] = l.blue.Of(v, 0);
      p[3] = l.alpha.Of(v, 0xFF);
    }
  }
  return true;
}

// Run-length coded rows: (count, index) runs and the escapes end of line,
// end of picture, move, and a stretch of literal indices.
bool Run_Rows(const Bytes& b, const Layout& l, Picture* out, std::string* why) {
  Canvas canvas(out, l);
  const bool four = l.coding == Bmp_Rle4;
  int64_t x = 0, row = 0;
  // Pixels beyond the right edge are dropped but still advance `x`; a run never wraps into the
  // next row. Only the upper bounds need testing, since `x` and `row` never go below zero.
  auto put = [&](uint32_t index) {
    if (x < l.width && row < l.height) canvas.Index(x, row, index);
    ++x;
  };
  std::size_t at = static_cast<std::size_t>(l.pixels_at);
  // Each turn consumes at least two bytes, so damaged data ends the loop at the end of the file at
  // the latest. Pixels that no code reaches keep the transparent zeros of Picture_Allocate.
  while (row < l.height) {
    if (!b.Has(at, 2)) {
      *why = "the file ends inside the BMP pixels";
      return false;
    }
    const uint32_t count = b.p[at];
    const uint32_t value = b.p[at + 1];
    at += 2;
    if (count > 0) {
      // At 4 bits the value holds two indices used in turn: count 5 with value 0x12 gives 1, 2, 1,
      // 2, 1.
      for (uint32_t i = 0; i < count; ++i) put(four ? (i % 2 == 0 ? value >> 4 : value & 15) : value);
    } else if (value == 0) {
      x = 0;
      ++row;
    } else if (value == 1) {
      break;
    } else if (value == 2) {
      if (!b.Has(at, 2)) {
        *why = "the file ends inside the BMP pixels";
        return false;
      }
      x += b.p[at];
      // The move may carry `row` past the height, which simply ends the loop.
      row += b.p[at + 1];
      at += 2;
    } else {
      const std::size_t bytes = four ? (value + 1) / 2 : value;
      if (!b.Has(at, bytes)) {
        *why = "the file ends inside the BMP pixels";
        return false;
      }
      for (uint32_t i = 0; i < value; ++i) {
        const uint8_t v = b.p[at + (four ? i / 2 : i)];
        put(four ? (i % 2 == 0 ? v >> 4 : v & 15) : v);
      }
      // Literal stretches are padded to an even length: five 4-bit indices fill 3 bytes and the
      // reader steps over 4.
      at += bytes + bytes % 2;
    }
  }
  return true;
}

}  // namespace

bool Picture_Bmp(const uint8_t* bytes, std::size_t size, bool pixels, Picture* out, std::string* why) {
  const Bytes b{bytes, size};
  Layout l;
  if (!Header(b, &l, why)) return false;
  if (!pixels) {
    out->width = static_cast<uint32_t>(l.width);
    out->height = static_cast<uint32_t>(l.height);
    return true;
  }
  // Header has already passed the size through Picture_Pixels_Allowed, as the allocation expects.
  if (!Picture_Allocate(out, static_cast<uint32_t>(l.width), static_cast<uint32_t>(l.height), why)) return false;
  return l.coding == Bmp_Rle8 || l.coding == Bmp_Rle4 ? Run_Rows(b, l, out, why) : Plain_Rows(b, l, out, why);
}
