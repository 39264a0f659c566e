/*
 * Turns the code counts of a JPEG Huffman table into decoding arrays per code length, then into a
 * table indexed by the next 9 bits. Build_Lookup reads mincode, maxcode and valptr, so they must
 * be filled first.
 */
#include "imgconv/dicom/jpeg_huffman.h"

namespace jpeg_huff {

bool Codes(const uint8_t counts[16], int32_t mincode[17], int32_t maxcode[18], int32_t valptr[17], int* longest) {
  int32_t code = 0;
  int k = 0;
  int last = 0;
  for (int l = 1; l <= 16; ++l) {
    const int count = counts[l - 1];
    if (count == 0) {
      maxcode[l] = -1;
    } else {
      valptr[l] = k;
      mincode[l] = code;
      code += count;
      k += count;
      maxcode[l] = code - 1;
      last = l;
      // Length l has room for 2^l codes: three codes of length 1 bring code to 3, above 2, and are
      // refused.
      if (code > (1 << l)) {
        if (longest != nullptr) *longest = l;
        return false;
      }
    }
    code <<= 1;
  }
  maxcode[17] = 0x7FFFFFFF;
  if (longest != nullptr) *longest = last;
  return true;
}

void Build_Lookup(Table& t) {
  for (uint16_t& e : t.look) e = 0;
  for (int l = 1; l <= 9; ++l) {
    if (t.maxcode[l] < 0) continue;
    for (int32_t c = t.mincode[l]; c <= t.maxcode[l]; ++c) {
      const int v = t.huffval[t.valptr[l] + c - t.mincode[l]];
      const int shift = 9 - l;
      // A shorter code owns every index it begins: length 7 gives shift 2, so four entries.
      for (int r = 0; r < (1 << shift); ++r) t.look[(c << shift) | r] = static_cast<uint16_t>((l << 8) | v);
    }
  }
}

}  // namespace jpeg_huff
