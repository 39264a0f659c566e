// Inside the codecs: the lossless JPEG decoder state and the segment
// readers that the marker analysis shares. One state per decode or walk.
#pragma once

#include <cstddef>
#include <cstdint>

#include "imgconv/dicom/jpeg_huffman.h"
#include "imgconv/dicom/jpeg_segments.h"

namespace codec {

using Huff_Table = jpeg_huff::Table;

struct Ljpeg_Component {
  int id, h, v, tq;
};

struct Ljpeg_State {
  // Frame.
  bool frame = false;
  int precision = 0, columns = 0, rows = 0, nf = 0;
  Ljpeg_Component comp[4] = {};
  int hmax = 1, vmax = 1;
  // Huffman tables by class and destination.
  Huff_Table dc[4], ac[4];
  // Scan.
  int ns = 0;
  int cs[4] = {}, td[4] = {}, ta[4] = {};
  int ss = 0, se = 0, ah = 0, al = 0;
  int restart = 0;
  // A scan of the GE table fault (see lossless_scan.h).
  bool ge_mode = false;
  // Planes, one per frame component (owned; pixel memory).
  uint16_t* plane[4] = {};
  int plane_w[4] = {}, plane_h[4] = {};

  Ljpeg_State() = default;
  Ljpeg_State(const Ljpeg_State&) = delete;
  Ljpeg_State& operator=(const Ljpeg_State&) = delete;
  ~Ljpeg_State() { Free_Planes(); }
  void Free_Planes();
};

// The shared segment reader (jpeg_segments.h) under the codecs' rules and
// words. Each takes the segment from its length field on (`avail` bytes
// there) and answers the segment length, 0 on failure (after a warning).
int Ljpeg_SOF(Ljpeg_State& s, const uint8_t* seg, std::size_t avail);
int Ljpeg_DHT(Ljpeg_State& s, const uint8_t* seg, std::size_t avail);
int Ljpeg_SOS(Ljpeg_State& s, const uint8_t* seg, std::size_t avail);
int Ljpeg_DRI(Ljpeg_State& s, const uint8_t* seg, std::size_t avail);

using jpeg_huff::Be16;

}  // namespace codec
