// Entropy-coded data of lossless scans (T.81 Annex H, Huffman coding):
// predictors 1-7, point transform, restart intervals, and two encoder
// faults met in the field.
//
// - A difference of category 16 carries no extra bits (T.81 H.1.2.2), but
//   some encoders write 16: a scan that fails to decode the standard way is
//   decoded again reading them.
// - "GE" scans name DC table 1 where only table 0 exists (found by the scan
//   header reader): their first sample of a line is predicted by the sample
//   decoded just before it, and the difference is subtracted.
//
// Planes are decoded whole; the encoders' line pieces (72 samples for one
// component, else 289 / ((h + 1)(v + 1)) MDUs) only bound the working
// memory of a line-buffered decoder and change no sample.
#include <algorithm>
#include <cstddef>
#include <new>
#include <vector>

#include "imgconv/dicom/codec_ljpeg.h"
#include "imgconv/dicom/jpeg_state.h"

namespace jpeg {
namespace {

struct Grid {
  int comp = 0;        // frame component
  int h = 1, v = 1;    // samples of an MDU
  int width = 0, height = 0;
  std::vector<uint16_t> value;  // decoded samples, before the point transform
};

// One attempt over the whole scan. False when the data does not decode;
// *cat16 tells whether a category-16 difference was met on the way.
bool Attempt(State& s, std::vector<Grid>& grids, int mdus_x, int mdus_y, bool extra16, bool* cat16) {
  const int32_t initial = 1 << (s.precision - s.al - 1);
  const int total = mdus_x * mdus_y;
  bool one_d = true;   // first line of the scan or of a restart interval
  bool first = true;   // first MDU of the scan or of a restart interval
  for (int mdu = 0; mdu < total; ++mdu) {
    const int mx = mdu % mdus_x, my = mdu / mdus_x;
    if (s.restart_interval && mdu && mdu % s.restart_interval == 0) {
      Restart(s, mdu);
      if (s.error) return false;
      one_d = first = true;
    } else if (mx == 0 && mdu != 0) {
      one_d = false;
    }
    for (Grid& g : grids) {
      const Huffman& table = s.dc[s.comp[g.comp].dc_table];
      for (int v = 0; v < g.v; ++v)
        for (int h = 0; h < g.h; ++h) {
          const int x = mx * g.h + h, y = my * g.v + v;
          uint16_t* row = g.value.data() + std::size_t(y) * g.width;
          int32_t px;
          if (first) {
            px = initial;
          } else if (one_d) {
            px = x > 0 ? row[x - 1] : initial;
          } else if (x == 0) {
            px = s.ge ? row[-1] : row[x - g.width];  // the sample before it / the one above
          } else {
            px = codec::Ljpeg_Predict(s.ss, row[x - 1], row[x - g.width], row[x - g.width - 1]);
          }
          // Samples skipped while resynchronising, or whose bits would
          // come from past a marker or the end, are lost: they read as 0.
          bool lost = s.resync || s.stopped;
          int32_t diff = 0;
          if (!lost) {
            const int size = Decode(s, table);
            if (s.error) return false;
            if (size > 16) {
              Warning("DecodeHuffman", "Huffman read error: DC category %d.", size);
              s.error = Err_Huffman;
              return false;
            }
            if (size == 16) {
              *cat16 = true;
              diff = extra16 ? Extend(Bits(s, 16), 16) : 32768;
            } else {
              diff = Extend(Bits(s, size), size);
            }
            if (s.error) return false;
            lost = s.stopped;
          }
          const int32_t sample = lost ? 0 : s.ge ? px - diff : px + diff;
          row[x] = static_cast<uint16_t>(sample);
          Trace(s, 2, "JpegLosslessDecodeScan() --> Out=%4d  PX=%4d  Val=%5d\n", row[x], px, diff);
        }
    }
    first = false;
  }
  return true;
}

// After a scan: its data ended where it should, at a marker that is not a
// restart marker (or at the end of the input).
bool Ends_At_Marker(const State& s) {
  std::size_t p = s.pos;
  if (p >= s.length) return true;
  if (s.data[p] != 0xFF || p + 1 >= s.length) return false;
  const uint8_t m = s.data[p + 1];
  return m != 0x00 && !(m >= 0xD0 && m <= 0xD7);
}

}  // namespace

void Decode_Lossless_Scan(State& s) {
  Trace(s, 1, "JpegLosslessDecodeScan: predictor mode=%d\n", s.ss);
  std::vector<Grid> grids(static_cast<std::size_t>(s.ns));
  int mdus_x = s.mcux, mdus_y = s.mcuy;
  for (int i = 0; i < s.ns; ++i) {
    Grid& g = grids[static_cast<std::size_t>(i)];
    const Component& c = s.comp[s.scan_comp[i]];
    g.comp = s.scan_comp[i];
    if (s.ns == 1) {
      mdus_x = c.width;
      mdus_y = c.height;
    } else {
      g.h = c.h;
      g.v = c.v;
    }
    g.width = mdus_x * g.h;
    g.height = mdus_y * g.v;
    try {
      g.value.assign(std::size_t(g.width) * g.height, 0);
    } catch (const std::bad_alloc&) {
      Error(s, Err_Memory, "MakeIob", "Cannot allocate buffer memory.");
      return;
    }
  }
  if (s.restart_interval && s.restart_interval % mdus_x != 0) {
    Trace(s, 1, "Resync Interval not an integer multiple of MDU's wide.\n");
    Trace(s, 1, "Proceeding anyways.\n");
  }
  // Where the scan starts, for a second attempt.
  const State::Bit_Position start = s.Position();
  bool cat16 = false;
  bool ok = Attempt(s, grids, mdus_x, mdus_y, false, &cat16);
  if (cat16 && !(ok && Ends_At_Marker(s))) {
    // Decoded the standard way, the data did not end with the scan: try
    // the faulty encoders' extra bits, and keep them if they fit.
    s.Rewind(start);
    bool again = false;
    if (Attempt(s, grids, mdus_x, mdus_y, true, &again) && Ends_At_Marker(s)) {
      Warning("JpegLosslessDecodeScan", "16 extra bits after each category-16 difference (encoder fault).");
      ok = true;
    } else {
      s.Rewind(start);
      ok = Attempt(s, grids, mdus_x, mdus_y, false, &again);
    }
  }
  if (!ok && s.error == Err_None) s.error = Err_Huffman;
  if (!ok && s.error != Err_Premature_End) return;
  // The planes get the samples shifted by the point transform.
  for (const Grid& g : grids) {
    Component& c = s.comp[g.comp];
    const int stride = c.blocks_w * 8;
    const int w = std::min(g.width, stride), h = std::min(g.height, c.blocks_h * 8);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        c.plane[std::size_t(y) * stride + x] =
            static_cast<uint16_t>(g.value[std::size_t(y) * g.width + x] << s.al);
  }
  s.acc = 0;
  s.bits = 0;
  s.stopped = false;
}

}  // namespace jpeg
