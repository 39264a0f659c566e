// SPI compressed pixel data, gathered from the chain of groups 7F00, 7F01...:
// format 60, a Huffman code of pixel differences with the table of group
// 1000; format 61, a Lempel-Ziv dictionary code of planar-predicted
// differences.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "imgconv/dicom/codec_messages.h"
#include "imgconv/dicom/codec_source.h"
#include "imgconv/dicom/codecs.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"

namespace {

constexpr char Source_Name[] = "local_NEMA_SPI";
constexpr char Msg_Reading[] = "reading compressed data";
// Entry indices stop at 32766, so the largest index word is 0x8000 + 32766 = 0xFFFE and no entry
// can collide with the reset word 0xFFFF.
constexpr int Dict_Max = 32767;

// Gathers the values of element 0010 of the compressed groups. Strict
// (format 60): every group must be the announced one. false on failure.
bool Gather(Message_Owner window, Kest_Image* image, bool strict, std::vector<uint8_t>* bytes) {
  codec::Element_Source src;
  if (!src.Open(window, image, Source_Name)) return false;
  // Element 0011 announces the group to follow, and 0 there ends the chain. If 7F00 announces
  // 0x7F01 and 7F01 announces 0, the 0010 values of both are joined in that order. The nonzero
  // start keeps the test at the loop's end from stopping before an announcement is read.
  uint16_t expected = 0x7F00;
  for (;;) {
    uint16_t g = 0, e = 0;
    int32_t len = 0;
    if (!src.Next(&g, &e, &len)) {
      // A lenient gather ends with whatever it has. SPI_LZ_Decode decides later whether that is
      // enough, as it fails unless every pixel is produced.
      if (!strict) return true;
      Error_Fct(window, Level_Trace, "Expecting group 0x%04x got nothing", expected);
      return false;
    }
    if (strict ? g != expected : (g >> 8) != 0x7F) {
      Error_Fct(window, Level_Trace, "file:%s, line:%d", Source_Name, __LINE__);
      if (!strict) {
        Error_Fct(window, Level_Trace, "Expecting group 0x7Fxx got 0x%04x", g);
        return true;
      }
      Error_Fct(window, Level_Trace, "Expecting group 0x%04x got 0x%04x", expected, g);
      return false;
    }
    if (e == 0x0000) {
      Error_Fct(window, Level_Trace, STYLE_BOLD STYLE_BLACK "---- ---- Group %04x: ---- ----" STYLE_NORMAL STYLE_BLUE, g);
      if (!src.Skip(len)) return false;
    } else if (e == 0x0010) {
      if (!src.Append(len, bytes)) {
        if (!strict) return true;
        codec::Error(Msg_Reading);
        return false;
      }
    } else if (e == 0x0011) {
      if (!src.Read_UShort(len, &expected)) {
        codec::Error(Msg_Reading);
        return false;
      }
    } else {
      codec::Error(Msg_Reading);
      return false;
    }
    if (expected == 0) return true;
  }
}

// The buffer is zeroed, so pixels a short stream does not reach stay 0. At least one element is
// requested, so that NULL can only mean that memory failed. The caller owns the result until
// Set_Pixels takes it.
bool Alloc_Pixels(Kest_Image* image, uint16_t** out, uint32_t* count) {
  *count = static_cast<uint32_t>(image->res_x) * image->res_y;
  *out = static_cast<uint16_t*>(std::calloc(*count ? *count : 1, sizeof(uint16_t)));
  if (*out == nullptr) {
    Error_Memory(Memory_Call::Calloc, __LINE__, Source_Name, "ima->data", *count, 2);
    return false;
  }
  return true;
}

// One string of the Lempel-Ziv dictionary: its last symbol, the string it
// extends (-1 for none), its length and first symbol.
struct Lz_Node {
  // An index into the node vector rather than a pointer, so it stays valid when the vector grows.
  int32_t parent;
  int16_t symbol;
  // Kept in each node so that defining a new entry needs no walk back to the start of the string.
  int16_t first;
  uint32_t length;
};

}  // namespace

Storage_SPI* SPI_Copy_Header(Message_Owner window, const Kest_Image* image) {
  Error_Fct(window, Level_Trace_2, "in SPI_Copy_Header()");
  if (image == nullptr || image->g2.storage == nullptr) return nullptr;
  const auto* from = static_cast<const Storage_SPI*>(image->g2.storage);
  auto* copy = static_cast<Storage_SPI*>(std::calloc(1, sizeof(Storage_SPI)));
  if (copy == nullptr) {
    Error_Memory(Memory_Call::Calloc, __LINE__, Source_Name, "data", 1, static_cast<long long>(sizeof(Storage_SPI)));
    return nullptr;
  }
  *copy = *from;
  // The structure copy also copied the table's address. It is cleared so that the two records
  // never share a table, which SPI_Free_Header would otherwise free twice.
  copy->Huffman = nullptr;
  if (from->nb_huffman && from->Huffman) {
    copy->Huffman = static_cast<uint16_t*>(std::malloc(sizeof(uint16_t) * 3 * from->nb_huffman));
    if (copy->Huffman == nullptr) {
      Error_Memory(Memory_Call::Malloc, __LINE__, Source_Name, "t_comp->Huffman", from->nb_huffman, 6);
      std::free(copy);
      return nullptr;
    }
    std::memcpy(copy->Huffman, from->Huffman, sizeof(uint16_t) * 3 * from->nb_huffman);
  } else {
    // Count and pointer are kept in agreement: no table means no entries.
    copy->nb_huffman = 0;
  }
  return copy;
}

void SPI_Free_Header(Message_Owner window, Kest_Image* image) {
  Error_Fct(window, Level_Trace_2, "in SPI_Free_Header()");
  if (image == nullptr || image->g2.storage == nullptr) return;
  auto* s = static_cast<Storage_SPI*>(image->g2.storage);
  std::free(s->Huffman);
  std::free(s);
}

// Turns each code into the range of 17-bit windows that begin with it, then looks up the next 17
// bits of the stream in those ranges. The first matching range in table order gives the difference
// and the number of bits to consume. Pixels are the running sum of the differences, starting from
// 0.
uint32_t SPI_Huffman_Decode(const uint8_t* data, std::size_t size, const uint16_t* table, int entries, uint16_t* out,
                            uint32_t count) {
  struct Range {
    uint32_t min, max;
    int32_t value;
    int length;
  };
  std::vector<Range> ranges;
  for (int i = 0; i < entries; ++i) {
    const int len = table[3 * i + 1] & 0xFF;
    if (len < 1 || len > 17) continue;  // such a code can never match a 17-bit window
    const uint32_t code = table[3 * i + 2];
    // The code is aligned to the top of the window and the free low bits span the range. Code 5
    // (binary 101) of length 3 gives 5 << 14 = 0x14000 up to (6 << 14) - 1 = 0x17FFF.
    const uint32_t min = code << (17 - len);
    const uint32_t max = ((code + 1) << (17 - len)) - 1;
    ranges.push_back({min, max, static_cast<int16_t>(table[3 * i]), len});
  }
  const uint64_t total_bits = static_cast<uint64_t>(size) * 8;
  uint64_t used = 0;  // bits consumed
  uint64_t buffer = 0;
  int valid = 0;
  std::size_t pos = 0;
  int32_t sum = 0;
  uint32_t n = 0;
  for (; n < count; ++n) {
    while (valid < 17) {
      // Zeros are supplied past the end so that a short last code still gets a full window. The
      // count of used bits, not this padding, decides where decoding stops.
      const uint8_t b = pos < size ? data[pos] : 0;
      ++pos;
      buffer = ((buffer & 0x1FFFF) << 8) | b;
      valid += 8;
    }
    const uint32_t window = static_cast<uint32_t>(buffer >> (valid - 17)) & 0x1FFFF;
    int len = 17;
    bool matched = false;
    for (const Range& r : ranges)
      if (r.min <= window && window <= r.max) {
        sum += r.value;
        len = r.length;
        matched = true;
        break;
      }
    if (!matched) {
      // A window that matches no code holds the difference itself: 13 bits of magnitude below a
      // sign bit, with all 17 bits consumed. Window 0x2005 gives -5.
      const int32_t magnitude = static_cast<int32_t>(window & 0x1FFF);
      sum += (window & 0x2000) ? -magnitude : magnitude;
    }
    if (used + static_cast<uint64_t>(len) > total_bits) break;  // the data end inside this code
    used += static_cast<uint64_t>(len);
    valid -= len;
    // Only the stored pixel is cut to 15 bits; the sum keeps its full value for the next
    // difference.
    out[n] = static_cast<uint16_t>(sum & 0x7FFF);
  }
  return n;
}

// Rebuilds the differences from 16-bit words, low byte first, then undoes the prediction. A word
// with the high bit clear is a literal, one with it set names a dictionary entry, and 0xFFFF
// empties the dictionary. Each word that follows another since the last reset also defines an
// entry while there is room: the previous string plus the first symbol of the current one.
int SPI_LZ_Decode(const uint8_t* data, std::size_t size, int columns, int rows, uint16_t* out) {
  const std::size_t count = static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows);
  std::vector<int16_t> diff(count ? count : 1);
  std::vector<Lz_Node> nodes;
  std::vector<int32_t> dict;  // entry -> node
  dict.reserve(1024);
  int32_t previous = -1;
  std::size_t produced = 0;
  const std::size_t words = size / 2;
  // Writes a string (node chain) at the current position, clipped at the end.
  auto emit = [&](int32_t node) {
    const uint32_t len = nodes[static_cast<std::size_t>(node)].length;
    std::size_t at = produced + len;
    // Parents lead from the last symbol to the first, so the string is written backwards from its
    // end.
    for (int32_t k = node; k >= 0; k = nodes[static_cast<std::size_t>(k)].parent) {
      --at;
      if (at < count) diff[at] = nodes[static_cast<std::size_t>(k)].symbol;
    }
    produced += len;
  };
  auto extend = [&](int16_t k) {
    if (previous < 0 || dict.size() >= static_cast<std::size_t>(Dict_Max)) return;
    const Lz_Node& p = nodes[static_cast<std::size_t>(previous)];
    nodes.push_back({previous, k, p.first, p.length + 1});
    dict.push_back(static_cast<int32_t>(nodes.size() - 1));
  };
  for (std::size_t i = 0; i < words && produced < count; ++i) {
    const uint16_t w = static_cast<uint16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    if (w == 0xFFFF) {
      dict.clear();
      nodes.clear();
      previous = -1;
      continue;
    }
    if (w & 0x8000) {
      const std::size_t m = w & 0x7FFF;
      int16_t k;
      if (m < dict.size()) {
        k = nodes[static_cast<std::size_t>(dict[m])].first;
      } else if (m == dict.size() && previous >= 0) {
        k = nodes[static_cast<std::size_t>(previous)].first;
      } else {
        codec::Error(Msg_Reading);
        return 0;
      }
      extend(k);
      if (m >= dict.size()) {
        // The entry being defined could not be added (the dictionary is full).
        codec::Error(Msg_Reading);
        return 0;
      }
      emit(dict[m]);
      previous = dict[m];
      continue;
    }
    int16_t literal = static_cast<int16_t>(w & 0x7FFF);
    // Sign-extends the 15-bit literal: 0x7FFF becomes -1 and 0x4000 becomes -16384.
    if (literal & 0x4000) literal = static_cast<int16_t>(literal - 0x8000);
    // Must come before the literal's own node replaces `previous`, as the new entry extends the
    // string before it. The literal's node gets no dictionary index.
    extend(literal);
    nodes.push_back({-1, literal, literal, 1});
    previous = static_cast<int32_t>(nodes.size() - 1);
    emit(previous);
  }
  if (produced < count) {
    codec::Error(Msg_Reading);
    return 0;
  }
  // Each pixel is predicted as left + above - above-left, with only the left or upper neighbour
  // used on the first row and column. Left 100, above 110, above-left 105 and difference 3 give
  // 108. Sums wrap at 16 bits, and row order matters because the neighbours are read from `out`.
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) {
      const std::size_t at = static_cast<std::size_t>(r) * columns + c;
      const uint16_t d = static_cast<uint16_t>(diff[at]);
      uint16_t v;
      if (r == 0 && c == 0)
        v = d;
      else if (r == 0)
        v = static_cast<uint16_t>(out[at - 1] + d);
      else if (c == 0)
        v = static_cast<uint16_t>(out[at - columns] + d);
      else
        v = static_cast<uint16_t>(out[at - 1] + out[at - columns] - out[at - columns - 1] + d);
      out[at] = v;
    }
  return 1;
}

int SPI_Read_Image(Message_Owner window, Kest_Image* image) {
  Error_Fct(window, Level_Trace, "in SPI_Read_Image()");
  if (image == nullptr) return 0;
  Error_Fct(window, Level_Trace_2, "--> mode = %s %s", codec::Vr_Text(image->NEMA_transfert),
            codec::Endian_Text(image->NEMA_transfert));
  std::vector<uint8_t> bytes;
  if (!Gather(window, image, true, &bytes)) return 0;
  // The stream is 16-bit words stored high byte first.
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) std::swap(bytes[i], bytes[i + 1]);
  uint16_t* pixels = nullptr;
  uint32_t count = 0;
  if (!Alloc_Pixels(image, &pixels, &count)) return 0;
  const auto* s = static_cast<const Storage_SPI*>(image->g2.storage);
  // Without a table no entry is read, and every window is then taken as a literal difference.
  const int entries = (s && s->Huffman) ? s->nb_huffman : 0;
  const uint32_t n = SPI_Huffman_Decode(bytes.data(), bytes.size(), s ? s->Huffman : nullptr, entries, pixels, count);
  // A short stream is reported but still accepted: the record gets the decoded pixels followed by
  // zeros.
  if (n < count) codec::Error("%s: %u of %u pixels", Msg_Reading, n, count);
  codec::Set_Pixels(image, pixels);
  return 1;
}

int SPI_LZ_Read_Image(Message_Owner window, Kest_Image* image) {
  if (image == nullptr) return 0;
  Error_Fct(window, Level_Trace_2, "--> mode = %s %s", codec::Vr_Text(image->NEMA_transfert),
            codec::Endian_Text(image->NEMA_transfert));
  std::vector<uint8_t> bytes;
  if (!Gather(window, image, false, &bytes)) return 0;
  uint16_t* pixels = nullptr;
  uint32_t count = 0;
  if (!Alloc_Pixels(image, &pixels, &count)) return 0;
  // Unlike the Huffman reader, an incomplete image is dropped here and the record keeps its former
  // pixels.
  if (!SPI_LZ_Decode(bytes.data(), bytes.size(), image->res_x, image->res_y, pixels)) {
    std::free(pixels);
    return 0;
  }
  codec::Set_Pixels(image, pixels);
  return 1;
}
