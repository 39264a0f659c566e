// Inside the codecs: the lossless JPEG decoder state and the segment
// parsers that the marker analysis shares. One state per decode or walk.
#pragma once

#include <cstddef>
#include <cstdint>

namespace codec {

struct Huff_Table {
  uint8_t bits[17];        // BITS[1..16]
  uint8_t huffval[257];    // HUFFVAL, one spare zero entry for the extra code
  int32_t mincode[17];
  int32_t maxcode[18];     // -1 for lengths without codes
  int32_t valptr[17];
  uint16_t look[512];      // next 9 bits -> length << 8 | value; 0: longer code
};

struct Ljpeg_Component {
  int id, h, v, tq;
};

struct Ljpeg_State {
  // Frame.
  bool frame = false;
  int precision = 0, columns = 0, rows = 0, nf = 0;
  Ljpeg_Component comp[4] = {};
  int hmax = 1, vmax = 1;
  // Tables: stored under their destination; defined per class and destination.
  Huff_Table table[4] = {};
  bool defined[2][4] = {};
  // Scan.
  int ns = 0;
  int cs[4] = {}, td[4] = {}, ta[4] = {};
  int ss = 0, se = 0, ah = 0, al = 0;
  int restart = 0;
  // Mode flags.
  bool cat16_seen = false;
  bool standard_cat16 = true;
  bool signed_predictors = false;
  bool ge_mode = false;
  // Planes, one per frame component (owned; C allocator).
  uint16_t* plane[4] = {};
  int plane_w[4] = {}, plane_h[4] = {};

  Ljpeg_State() = default;
  Ljpeg_State(const Ljpeg_State&) = delete;
  Ljpeg_State& operator=(const Ljpeg_State&) = delete;
  ~Ljpeg_State() { Free_Planes(); }
  void Free_Planes();
};

// Each parser takes the segment from its length field on (`avail` bytes
// there) and answers the segment length, 0 on failure (after a warning).
int Ljpeg_SOF(Ljpeg_State& s, const uint8_t* seg, std::size_t avail);
int Ljpeg_DHT(Ljpeg_State& s, const uint8_t* seg, std::size_t avail);
int Ljpeg_SOS(Ljpeg_State& s, const uint8_t* seg, std::size_t avail);
int Ljpeg_DRI(Ljpeg_State& s, const uint8_t* seg, std::size_t avail);

// T.81 C.2 and F.2.2.3: the decoding arrays of a Huffman table from its code
// counts BITS[1..16] (`counts[0]` is BITS[1]): codes of each length follow
// each other. maxcode is -1 for lengths without codes and maxcode[17] ends
// the search; *longest (may be NULL) gets the longest length in use. False
// when a length has more codes than it can hold. Both JPEG decoders build
// their tables with it and keep their own messages.
bool Huffman_Codes(const uint8_t counts[16], int32_t mincode[17], int32_t maxcode[18],
                   int32_t valptr[17], int* longest);

// T.81 Table H.1: the prediction of selection value 1-7 from the samples
// left (Ra), above (Rb) and above-left (Rc); shifts are arithmetic.
inline int32_t Ljpeg_Predict(int ss, int32_t ra, int32_t rb, int32_t rc) {
  switch (ss) {
    case 1: return ra;
    case 2: return rb;
    case 3: return rc;
    case 4: return ra + rb - rc;
    case 5: return ra + ((rb - rc) >> 1);
    case 6: return rb + ((ra - rc) >> 1);
    default: return (ra + rb) >> 1;
  }
}

// The 16-bit big-endian value at p.
inline unsigned Be16(const uint8_t* p) { return (static_cast<unsigned>(p[0]) << 8) | p[1]; }

}  // namespace codec
