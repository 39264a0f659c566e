// Lossless-RICE pyramid (Elscint, format 63): every 2 × 2 block is coded from
// its mean in the half-size level, a 2-bit remainder and Rice-coded
// differences; the 1 × 1 top level holds the image mean.
#include <cstdlib>
#include <vector>

#include "imgconv/dicom/codec_messages.h"
#include "imgconv/dicom/codec_source.h"
#include "imgconv/dicom/codecs.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"

namespace {

constexpr char Read_Source[] = "NEMA_Compression_RICE";
constexpr char Decode_Source[] = "NEMA_Compression_RICE_decode";

// Big-endian 32-bit words, most significant bit first; zeros past the end.
class Rice_Bits {
 public:
  // Keeps only the pointer, so the bytes must outlive the reader.
  Rice_Bits(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  // Takes what the current word still holds, then loads the next, so a value may straddle two
  // words. n must stay below 32 because of the mask shift; the largest request here is 16, and 0
  // gives 0.
  uint32_t Bits(int n) {
    uint32_t v = 0;
    while (n > 0) {
      if (held_ == 0) Load();
      const int take = n < held_ ? n : held_;
      v = (v << take) | static_cast<uint32_t>((word_ >> (held_ - take)) & ((1u << take) - 1));
      held_ -= take;
      n -= take;
    }
    return v;
  }
  // Zero bits before the next 1 (consumed). Past the end of the data no 1
  // will come: the count stops there (the stream is reported damaged).
  uint32_t Unary() {
    uint32_t n = 0;
    for (;;) {
      if (held_ == 0) {
        // Load would supply zero words for ever past the end, so without this test a damaged
        // stream would never leave the loop.
        if (pos_ >= size_) {
          past_ = true;
          return n;
        }
        Load();
      }
      if ((word_ >> (held_ - 1)) & 1) {
        --held_;
        return n;
      }
      --held_;
      ++n;
    }
  }
  bool Past_End() const { return past_; }
  // Counts whole loaded words, not bits used, hence the cap at the real size.
  std::size_t Consumed() const { return pos_ < size_ ? pos_ : size_; }

 private:
  // Replaces the word outright, so it may run only when no bits are held.
  void Load() {
    word_ = 0;
    for (int k = 0; k < 4; ++k) {
      const std::size_t at = pos_ + static_cast<std::size_t>(k);
      word_ = (word_ << 8) | (at < size_ ? data_[at] : 0);
    }
    // Only a word that starts past the data marks the stream as short. With 5 bytes, the second
    // word is one real byte and three zero bytes, and raises no flag.
    if (pos_ >= size_) past_ = true;
    pos_ += 4;
    held_ = 32;
  }
  const uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
  uint64_t word_ = 0;
  int held_ = 0;
  bool past_ = false;
};

// Each block opens with its own 4-bit parameter k. 15 means all zeros with no more bits; 0 means
// plain unary values; otherwise k low bits come first, then the high part in unary. With k = 2,
// the bits 01 001 give low 1 and high 2, so 2 * 4 + 1 = 9.
void Block(Rice_Bits& r, uint16_t* values, int m) {
  const int k = static_cast<int>(r.Bits(4));
  if (k == 15) {
    for (int i = 0; i < m; ++i) values[i] = 0;
    return;
  }
  for (int i = 0; i < m; ++i) {
    if (k == 0) {
      values[i] = static_cast<uint16_t>(r.Unary());
    } else {
      const uint32_t low = r.Bits(k);
      const uint32_t high = r.Unary();
      values[i] = static_cast<uint16_t>((high << k) + low);
    }
  }
}

// Splits the run into blocks of 16 and a last one of 1 to 16: 40 values are read as 16, 16 and 8.
// An empty run reads no parameter.
void Differences(Rice_Bits& r, uint16_t* values, std::size_t m) {
  while (m > 16) {
    Block(r, values, 16);
    values += 16;
    m -= 16;
  }
  if (m > 0) Block(r, values, static_cast<int>(m));
}

// Decodes a level into a new buffer; NULL on a memory failure.
uint16_t* Level(Rice_Bits& r, int w, int h) {
  const std::size_t n = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
  auto* out = static_cast<uint16_t*>(std::calloc(n ? n : 1, sizeof(uint16_t)));
  if (out == nullptr) {
    Error_Memory(Memory_Call::Calloc, __LINE__, Decode_Source, "res_pixel", w, h);
    return nullptr;
  }
  // The recursion ends here, and these are the first bits of the stream. A 12-bit value of 4095 is
  // an escape: the real value follows in 16 bits.
  if (w == 1 && h == 1) {
    uint32_t v = r.Bits(12);
    if (v == 4095) v = r.Bits(16);
    out[0] = static_cast<uint16_t>(v);
    return out;
  }
  // Halves round up so that an odd last column or row has a parent too: 5x3 comes from 3x2, then
  // 2x1, then 1x1. The parent must be decoded before this level reads anything, since the stream
  // runs from the smallest level to the largest.
  const int pw = (w + 1) / 2, ph = (h + 1) / 2;
  uint16_t* parent = Level(r, pw, ph);
  if (parent == nullptr) {
    std::free(out);
    return nullptr;
  }
  const std::size_t np = static_cast<std::size_t>(pw) * static_cast<std::size_t>(ph);
  auto* residue = static_cast<uint8_t*>(std::calloc(np, 1));
  // Each parent saves one difference, as the last pixel of its group follows from the mean. For
  // 5x3 that is 15 - 6 = 9: six for two full blocks, one for the right column, two for the bottom
  // row and none for the corner.
  auto* diff = static_cast<uint16_t*>(std::calloc(n - np + 1, sizeof(uint16_t)));
  if (residue == nullptr || diff == nullptr) {
    Error_Memory(Memory_Call::Calloc, __LINE__, Decode_Source, residue ? "diff_pixel" : "residue",
                 static_cast<long long>(residue ? n - np : np), 1);
    std::free(parent);
    std::free(residue);
    std::free(diff);
    std::free(out);
    return nullptr;
  }
  // All remainders of the level come before its differences, so the two loops cannot be merged.
  for (std::size_t i = 0; i < np; ++i) residue[i] = static_cast<uint8_t>(r.Bits(2));
  Differences(r, diff, n - np);
  std::size_t pi = 0, di = 0;
  auto at = [&](int x, int y) -> uint16_t& { return out[static_cast<std::size_t>(y) * w + x]; };
  for (int y = 0; y + 1 < h; y += 2) {
    int x = 0;
    for (; x + 1 < w; x += 2) {
      const uint16_t p = parent[pi];
      const uint16_t rr = residue[pi++];
      const uint16_t tl = RICE_Map(p, diff[di++]);
      const uint16_t tr = RICE_Map(p, diff[di++]);
      const uint16_t bl = RICE_Map(p, diff[di++]);
      at(x, y) = tl;
      at(x + 1, y) = tr;
      at(x, y + 1) = bl;
      // The parent is the block sum divided by 4 and rr what was left over, so the fourth pixel is
      // the sum less the other three. With p = 10, rr = 2 and differences 1, 2, 0, the pixels are
      // 9, 11, 10 and 42 - 30 = 12.
      at(x + 1, y + 1) = static_cast<uint16_t>(4 * p + rr - tl - tr - bl);
    }
    // Odd width: the last column has vertical pairs, whose sum is 2 * p + rr, with one difference
    // each.
    if (x < w) {
      const uint16_t p = parent[pi];
      const uint16_t rr = residue[pi++];
      const uint16_t top = RICE_Map(p, diff[di++]);
      at(x, y) = top;
      at(x, y + 1) = static_cast<uint16_t>(2 * p + rr - top);
    }
  }
  if (h % 2) {
    const int y = h - 1;
    int x = 0;
    for (; x + 1 < w; x += 2) {
      const uint16_t p = parent[pi];
      const uint16_t rr = residue[pi++];
      const uint16_t tl = RICE_Map(p, diff[di++]);
      at(x, y) = tl;
      at(x + 1, y) = static_cast<uint16_t>(2 * p + rr - tl);
    }
    // A corner pixel on its own equals its parent. Its remainder was read with the others but is
    // not needed.
    if (x < w) at(x, y) = parent[pi++];
  }
  std::free(parent);
  std::free(residue);
  std::free(diff);
  return out;
}

}  // namespace

// Unfolds a difference around p: 0, 1, 2, 3 stand for 0, -1, +1, -2. Once the nearer end of the
// 16-bit range is reached, d counts on towards the other end only. For p = 10, d = 19 gives 0, 20
// gives 20 and 21 gives 21; for p = 0xFFF0, d = 30 gives 0xFFFF and 31 gives 0xFFE0.
uint16_t RICE_Map(uint16_t p, uint16_t d) {
  if (p < 0x8000 && d > 2u * p) return d;
  if (p >= 0x8000 && d > 2u * (0xFFFFu - p)) return static_cast<uint16_t>(0xFFFF - d);
  const int32_t u = (d % 2 == 0) ? d / 2 : -((d + 1) / 2);
  return static_cast<uint16_t>(p + u);
}

uint16_t* RICE_Decode(Message_Owner window, const uint8_t* data, std::size_t size, int width, int height, bool* damaged) {
  // Cleared first, so a null result leaves it false: it speaks only of pixels that were returned.
  if (damaged) *damaged = false;
  if (width <= 0 || height <= 0) return nullptr;
  // A pixel costs at least a few bits even in the best case (zero blocks of
  // 16 values in 4 bits, 2-bit remainders): refuse sizes no stream of this
  // length could describe rather than allocate them.
  if (static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > 64 * static_cast<uint64_t>(size) + 65536) {
    codec::Error("Lossless-RICE stream of %d bytes too short for %dx%d pixels", static_cast<int>(size), width, height);
    return nullptr;
  }
  // Null data counts as an empty stream, which decodes as zeros and is then reported as damaged.
  Rice_Bits r(data, data ? size : 0);
  uint16_t* out = Level(r, width, height);
  if (out == nullptr) {
    codec::Error("Failed in decoding Lossless-RICE stream after " STYLE_BLUE "%d" STYLE_BLACK " bytes", static_cast<int>(r.Consumed()));
    return nullptr;
  }
  Error_Fct(window, Level_Trace, "Decode %d bytes in Lossless-RICE stream", static_cast<int>(r.Consumed()));
  // Running short does not discard the image. The caller gets the calloc'ed buffer, filled from
  // zero bits where data was lacking, and has to release it.
  if (r.Past_End()) {
    codec::Error("In decoding Lossless-RICE stream. Image may be damaged");
    if (damaged) *damaged = true;
  }
  return out;
}

int RICE_Read_Image(Message_Owner window, Kest_Image* image) {
  Error_Fct(window, Level_Trace_2, "in RICE_Read_Image()");
  if (image == nullptr) return 0;
  Error_Fct(window, Level_Trace_2, "--> ima->NEMA_transfert = %s %s", codec::Vr_Text(image->NEMA_transfert),
            codec::Endian_Text(image->NEMA_transfert));
  codec::Element_Source src;
  if (!src.Open(window, image, Read_Source)) return 0;
  std::vector<uint8_t> bytes;
  // Gathers the stream from the elements of group 07A1. Several 100A elements are joined in file
  // order, and a different group fails the read.
  for (;;) {
    uint16_t g = 0, e = 0;
    int32_t len = 0;
    if (!src.Next(&g, &e, &len)) return 0;
    if (g != 0x07A1) {
      Error_Fct(window, Level_Trace, "file:%s, line:%d", Read_Source, __LINE__);
      Error_Fct(window, Level_Trace, "Expecting group 0x%04x got 0x%04x", 0x07A1, g);
      return 0;
    }
    if (e == 0x0000) {
      Error_Fct(window, Level_Trace, STYLE_BOLD STYLE_BLACK "---- ---- Group %04x: ---- ----" STYLE_NORMAL STYLE_BLUE, g);
      if (!src.Skip(len)) return 0;
    } else if (e == 0x0010) {
      if (!src.Skip(len)) return 0;
    } else if (e == 0x100A) {
      Error_Fct(window, Level_Trace, "07A1,100A -> %d bytes", len);
      if (!src.Append(len, &bytes)) return 0;
    } else {
      // Another element of the group marks the end of the compressed data.
      break;
    }
  }
  Error_Fct(window, Level_Trace, "07A1,100A -> read %d bytes", static_cast<int>(bytes.size()));
  // No damage flag is asked for: a short stream still gives an image and a result of 1, with the
  // error line as its sign.
  uint16_t* pixels = RICE_Decode(window, bytes.data(), bytes.size(), image->res_x, image->res_y);
  if (pixels == nullptr) return 0;
  codec::Set_Pixels(image, pixels);
  return 1;
}
