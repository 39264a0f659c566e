// Huffman decoding tables of JPEG streams (ITU-T T.81 C.2, F.2.2.3), one
// type for every decoder of the program: the lossless scan decoder and the
// DCT scans of the program's own decoder read the same tables.
#pragma once

#include <cstddef>
#include <cstdint>

namespace jpeg_huff {

// The value of the extra code below: no difference category, so a decoder
// that meets it knows the code came from past the table's last.
constexpr uint8_t Extra_Value = 0xFF;

struct Table {
  bool defined = false;
  int max_length = 0;      // longest code length in use
  // The code after the last one of the longest length was added (the
  // all-ones code some encoders use); it decodes to Extra_Value.
  bool extra_code = false;
  uint8_t huffval[257] = {};  // HUFFVAL, one spare entry for the extra code
  int32_t mincode[17] = {};
  int32_t maxcode[18] = {};   // -1 for lengths without codes; [17] ends the search
  int32_t valptr[17] = {};
  uint16_t look[512] = {};    // next 9 bits -> length << 8 | value; 0: longer code
};

// T.81 C.2 and F.2.2.3: the decoding arrays of a table from its code counts
// BITS[1..16] (`counts[0]` is BITS[1]): codes of each length follow each
// other. *longest (may be NULL) gets the longest length in use, or the
// length that overflowed. False when a length has more codes than it can hold.
bool Codes(const uint8_t counts[16], int32_t mincode[17], int32_t maxcode[18], int32_t valptr[17], int* longest);

// Fills t.look from the decoding arrays (codes of up to 9 bits).
void Build_Lookup(Table& t);

// The 16-bit big-endian value at p.
inline unsigned Be16(const uint8_t* p) { return (static_cast<unsigned>(p[0]) << 8) | p[1]; }

}  // namespace jpeg_huff
