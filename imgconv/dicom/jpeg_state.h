// Inside the JPEG decoder: the state of one decode (frame, tables, scan,
// input position and component planes) and the stages that share it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "imgconv/dicom/jpeg_huffman.h"

namespace jpeg {

// Error values of a decode (0 while all is well).
enum : int {
  Err_None = 0,
  Err_Input = 1,
  Err_Huffman = 2,
  Err_Precision = 4,
  Err_Premature_End = 7,
  Err_Memory = 12,
  Err_No_Marker = -1,
};

// T.81 Figure A.6: zigzag position -> natural position.
inline constexpr uint8_t Zigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                       12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                       35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                       58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

using Huffman = jpeg_huff::Table;

struct Component {
  int id = 0, h = 1, v = 1, tq = 0;
  int width = 0, height = 0;     // samples
  int blocks_w = 0, blocks_h = 0;  // blocks in the padded plane
  std::vector<uint16_t> plane;   // blocks_w × 8 by blocks_h × 8 samples
  int dc_table = 0, ac_table = 0;
  int64_t last_dc = 0;  // wide: a damaged stream's DC differences can add up past int
};

struct State {
  // Input.
  const uint8_t* data = nullptr;
  std::size_t length = 0, pos = 0;
  // Bit reader of the entropy-coded data.
  uint32_t acc = 0;
  int bits = 0;
  bool stopped = false;  // a marker or the end was met inside the data
  // Messages.
  char trace = 0;
  int error = Err_None;
  // Tables.
  int quant[4][64] = {};  // natural order
  bool quant_defined[4] = {};
  Huffman dc[4], ac[4];
  // Frame.
  bool frame = false;
  int type = 0, precision = 8, width = 0, height = 0;
  int restart_interval = 0;
  int nf = 0, hmax = 1, vmax = 1, mcux = 0, mcuy = 0;
  Component comp[4];
  // Scan.
  int ns = 0;
  int scan_comp[4] = {};
  int ss = 0, se = 0, ah = 0, al = 0;  // lossless: predictor and point transform
  bool ge = false;                     // lossless scan of a GE encoder (see lossless_scan.h)
  int restart_count = 0;     // RST number expected next
  bool resync = false;
  int last_known = 0;
  bool eoi = false;

  // The reader's place in the entropy-coded data, to decode a scan again.
  struct Bit_Position {
    std::size_t pos;
    uint32_t acc;
    int bits, restart_count, last_known, error;
    bool stopped, resync;
  };
  Bit_Position Position() const { return {pos, acc, bits, restart_count, last_known, error, stopped, resync}; }
  void Rewind(const Bit_Position& p) {
    pos = p.pos, acc = p.acc, bits = p.bits, restart_count = p.restart_count, last_known = p.last_known;
    error = p.error, stopped = p.stopped, resync = p.resync;
  }
};

// Messages of the calling thread's functions; `where` names the routine.
void Error(State& s, int value, const char* where, const char* format, ...) __attribute__((format(printf, 4, 5)));
void Warning(const char* where, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Trace(const State& s, int level, const char* format, ...) __attribute__((format(printf, 3, 4)));

// Markers (jpeg_markers.cpp). Process the marker segments from the current
// position up to and including the next SOS or EOI; 1 when an SOS was read
// (the scan is set up), 0 at EOI or the end, -1 on error (error value set).
int Read_Markers(State& s);
// Pre-sets quantization slots 0 and 1 with the example tables of T.81 Annex K.
void Init_Tables(State& s);

// Scans (jpeg_scan.cpp): decodes the entropy-coded data of the scan just set up.
void Decode_Scan(State& s);
// Lossless scans (jpeg_lossless.cpp, through the shared lossless scan
// decoder), called by Decode_Scan for frame type 3.
void Decode_Lossless_Scan(State& s);

// The entropy-coded data's bit reader and Huffman decoding (jpeg_scan.cpp).
int Bits(State& s, int n);
int Decode(State& s, const Huffman& t);
int Extend(int v, int size);
// At a restart boundary before MDU `mdu`: reads the RST marker or
// resynchronises; every DC store of the scan restarts at 0.
void Restart(State& s, int mdu);

}  // namespace jpeg
