// Lossless JPEG (ITU-T T.81 process 14: SOF3, Huffman DC tables,
// predictors 1-7, restart intervals), with the compensation of three encoder
// faults found in the field:
// - 16 extra bits after a difference of category 16 (T.81 H.1.2.2 says
//   none): tried when the standard reading fails or gives an implausible range;
// - predictors 5-7 computed on samples taken as signed 16-bit values;
// - single-component scans naming an undefined DC table ("GE" scans), which
//   predict from the left neighbour and subtract the difference.
#include <cstdlib>
#include <cstring>

#include "imgconv/dicom/codec_ljpeg.h"
#include "imgconv/dicom/codec_messages.h"
#include "imgconv/dicom/codecs.h"
#include "support/dicomlib/element.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"

namespace codec {

namespace {

constexpr char Source_Name[] = "local_JPEG_work";

// Stop codes of a bit read that met a marker or the end of the data.
enum : int { Stop_None = 0, Stop_Restart = 1, Stop_Other = 2, Stop_End = 3 };

// Entropy-coded data, most significant bit first, with byte stuffing. At a
// marker or the end of the data zero bits are fed, and a read that uses them
// fails.
class Bit_Reader {
 public:
  Bit_Reader(const uint8_t* data, std::size_t end, std::size_t pos) : data_(data), end_(end), pos_(pos) {}

  inline void Fill() {
    while (nbits_ <= 56) {
      if (!held_) {
        if (pos_ < end_ && data_[pos_] != 0xFF) {
          Push(data_[pos_++]);
          continue;
        }
        if (pos_ + 1 < end_) {
          const uint8_t next = data_[pos_ + 1];
          if (next == 0x00) {
            pos_ += 2;
            Push(0xFF);
            continue;
          }
          if (next == 0xFF) {
            ++pos_;  // fill byte before a marker
            continue;
          }
          marker_ = next;
        } else {
          marker_ = -1;
        }
        held_ = true;
      }
      fake_ += 8;
      Push(0);
    }
  }
  inline void Push(uint64_t b) {
    acc_ |= b << (56 - nbits_);
    nbits_ += 8;
  }
  inline unsigned Peek(int n) const { return static_cast<unsigned>(acc_ >> (64 - n)); }
  inline void Skip(int n) {
    acc_ <<= n;
    nbits_ -= n;
  }
  inline unsigned Get(int n) {
    const unsigned v = Peek(n);
    Skip(n);
    return v;
  }
  // True once a read used bits that are not in the data.
  inline bool Overrun() const { return fake_ != 0 && nbits_ < fake_; }
  int Marker() const { return marker_; }
  std::size_t Pos() const { return pos_; }

 private:
  const uint8_t* data_;
  std::size_t end_;
  std::size_t pos_;
  uint64_t acc_ = 0;
  int nbits_ = 0;
  int fake_ = 0;
  bool held_ = false;
  int marker_ = 0;  // -1: end of data
};

// T.81 F.2.2.3 DECODE; -1 for an invalid code.
inline int Decode(Bit_Reader& r, const Huff_Table& t) {
  const unsigned e = t.look[r.Peek(9)];
  if (e) {
    r.Skip(static_cast<int>(e >> 8));
    return static_cast<int>(e & 0xFF);
  }
  for (int l = 10; l <= 16; ++l) {
    const int32_t code = static_cast<int32_t>(r.Peek(l));
    if (t.maxcode[l] >= 0 && code <= t.maxcode[l]) {
      r.Skip(l);
      return t.huffval[t.valptr[l] + code - t.mincode[l]];
    }
  }
  return -1;
}

// One difference; false for an invalid code or category.
inline bool Difference(Bit_Reader& r, const Huff_Table& t, Ljpeg_State& s, int32_t* diff) {
  r.Fill();
  const int cat = Decode(r, t);
  if (cat <= 0) {
    *diff = 0;
    return cat == 0;
  }
  if (cat > 16) return false;
  if (cat == 16) {
    s.cat16_seen = true;
    if (s.standard_cat16) {
      *diff = 32768;
      return true;
    }
    const int32_t v = static_cast<int32_t>(r.Get(16));
    *diff = v < 32768 ? v - 65535 : v;
    return true;
  }
  const int32_t v = static_cast<int32_t>(r.Get(cat));
  *diff = v < (1 << (cat - 1)) ? v - (1 << cat) + 1 : v;
  return true;
}

inline int32_t S16(int32_t v) { return static_cast<int16_t>(static_cast<uint16_t>(v)); }

inline int32_t Predict(int ss, bool signed_pred, int32_t ra, int32_t rb, int32_t rc, int32_t previous) {
  if (signed_pred && ss >= 5 && ss <= 7) {
    ra = S16(ra);
    rb = S16(rb);
    rc = S16(rc);
  }
  if (ss == 0) return 0;
  return ss <= 7 ? Ljpeg_Predict(ss, ra, rb, rc) : previous;
}

struct Interval_Result {
  std::size_t end;  // byte position reached
  int stop;
  bool bad;         // an invalid code ended it
};

// One row of the common case. With `Checked`, a sample whose bits run past
// the data is not written, and neither is the rest of the row.
template <int Pred, bool Checked>
inline bool Row_Simple(Bit_Reader& r, const Huff_Table& t, Ljpeg_State& s, uint16_t* row, const uint16_t* up, int w,
                       bool top, int32_t first) {
  int32_t d;
  if (!Difference(r, t, s, &d)) return false;
  if (Checked && r.Overrun()) return false;
  row[0] = static_cast<uint16_t>((top ? first : static_cast<int32_t>(up[0])) + d);
  for (int x = 1; x < w; ++x) {
    if (!Difference(r, t, s, &d)) return false;
    if (Checked && r.Overrun()) return false;
    int32_t px;
    if (top || Pred == 1) {
      px = row[x - 1];
    } else {
      const int32_t ra = row[x - 1], rb = up[x], rc = up[x - 1];
      switch (Pred) {
        case 2: px = rb; break;
        case 3: px = rc; break;
        case 4: px = ra + rb - rc; break;
        case 5: px = ra + ((rb - rc) >> 1); break;
        case 6: px = rb + ((ra - rc) >> 1); break;
        default: px = (ra + rb) >> 1; break;
      }
    }
    row[x] = static_cast<uint16_t>(px + d);
  }
  return true;
}

// The common case: one component at full size, standard predictor, no
// compensation. Rows [y0, y1) of the plane. Samples that the data does not
// hold (it ran into a marker or its end) stay 0: a row that ran past is
// decoded again from its start, checking every sample.
template <int Pred>
bool Rows_Simple(Bit_Reader& r, const Huff_Table& t, Ljpeg_State& s, uint16_t* plane, int w, int y0, int y1,
                 int32_t first) {
  for (int y = y0; y < y1; ++y) {
    uint16_t* row = plane + static_cast<std::size_t>(y) * w;
    const Bit_Reader at_start = r;
    const bool ok = Row_Simple<Pred, false>(r, t, s, row, row - w, w, y == y0, first);
    if (r.Overrun()) {
      r = at_start;
      std::memset(row, 0, static_cast<std::size_t>(w) * sizeof(uint16_t));
      (void)Row_Simple<Pred, true>(r, t, s, row, row - w, w, y == y0, first);
      return false;
    }
    if (!ok) return false;
  }
  return true;
}

using Rows_Fn = bool (*)(Bit_Reader&, const Huff_Table&, Ljpeg_State&, uint16_t*, int, int, int, int32_t);
constexpr Rows_Fn Rows_Table[8] = {nullptr,           Rows_Simple<1>, Rows_Simple<2>, Rows_Simple<3>,
                                   Rows_Simple<4>,    Rows_Simple<5>, Rows_Simple<6>, Rows_Simple<7>};

// The general case of T.81 H.1: every scan component, sampling factors,
// fault modes. MCU rows [m0, m1).
bool Rows_General(Bit_Reader& r, Ljpeg_State& s, int mcu_x, int m0, int m1, int32_t first) {
  int32_t previous = 0;
  for (int i = m0; i < m1; ++i) {
    for (int j = 0; j < mcu_x; ++j) {
      for (int k = 0; k < s.ns; ++k) {
        const int c = s.cs[k];
        const int h = s.comp[c].h, v = s.comp[c].v;
        uint16_t* p = s.plane[c];
        const int w = s.plane_w[c];
        const Huff_Table& t = s.table[s.td[k]];
        for (int l = 0; l < v; ++l) {
          for (int m = 0; m < h; ++m) {
            const int x = j * h + m;
            const int y = i * v + l;
            const bool top = (i == m0 && l == 0);
            const int32_t ra = x > 0 ? p[static_cast<std::size_t>(y) * w + x - 1] : 0;
            const int32_t rb = y > 0 ? p[static_cast<std::size_t>(y - 1) * w + x] : 0;
            const int32_t rc = (x > 0 && y > 0) ? p[static_cast<std::size_t>(y - 1) * w + x - 1] : 0;
            int32_t px;
            if (top && x == 0)
              px = first;
            else if (top)
              px = ra;
            else if (x == 0)
              px = s.ge_mode ? ra : rb;
            else if (s.ss == 2 && s.ge_mode)
              px = ra;
            else
              px = Predict(s.ss, s.signed_predictors, ra, rb, rc, previous);
            previous = px;
            int32_t d;
            if (!Difference(r, t, s, &d)) return false;
            if (r.Overrun()) return false;  // not in the data: the sample stays 0
            p[static_cast<std::size_t>(y) * w + x] = static_cast<uint16_t>(s.ge_mode ? px - d : px + d);
          }
        }
      }
    }
  }
  return true;
}

// Position of the next marker from `pos` (stuffed bytes and fill skipped).
std::size_t Next_Marker(const uint8_t* data, std::size_t end, std::size_t pos) {
  while (pos + 1 < end) {
    if (data[pos] == 0xFF && data[pos + 1] != 0x00 && data[pos + 1] != 0xFF) return pos;
    ++pos;
  }
  return end;
}

Interval_Result Interval(Ljpeg_State& s, const uint8_t* data, std::size_t end, std::size_t start, int mcu_x,
                         int m0, int m1, bool simple) {
  Bit_Reader r(data, end, start);
  const int32_t first = 1 << (s.precision - s.al - 1);
  bool ok;
  if (simple) {
    const int c = s.cs[0];
    ok = Rows_Table[s.ss](r, s.table[s.td[0]], s, s.plane[c], s.plane_w[c], m0, m1, first);
  } else {
    ok = Rows_General(r, s, mcu_x, m0, m1, first);
  }
  Interval_Result res{r.Pos(), Stop_None, false};
  if (ok) return res;
  if (!r.Overrun()) {
    res.bad = true;
    return res;
  }
  const int marker = r.Marker();
  if (marker < 0) {
    Error("End of data while reading JPEG stream");
    res.stop = Stop_End;
  } else {
    Error_Fct(hwnd, Level_Trace, "Find marker in data stream %02x%02x", 0xFF, marker);
    if (marker >= 0xD0 && marker <= 0xD7) {
      res.stop = Stop_Restart;
      // Without a restart interval the marker cuts the scan: the samples
      // after it stay 0, which the reader must hear about.
      if (s.restart == 0) Warning("Unexpected \"RST%d\" marker in JPEG stream!", marker - 0xD0);
    } else if (marker == 0xD9) {
      Warning("Unexpected \"End Of Image\" in JPEG stream.");
      res.stop = Stop_End;
    } else if (marker == 0xDC) {
      Warning("Embedded DNL marker.");
      Error_Fct(hwnd, Flag_Error_Warning, "    " STYLE_BOLD "\t\t Please contact Kestrovane for assistance");
      res.stop = Stop_Restart;
    } else {
      res.stop = Stop_Other;
    }
  }
  return res;
}

// Decodes one scan from `start`: answers the bytes consumed (0: failure).
std::size_t Decode_Scan(Ljpeg_State& s, const uint8_t* data, std::size_t end, std::size_t start) {
  Error_Fct(hwnd, Level_Trace_3, "In JPEG_Lossless_Kestrovane()");
  s.cat16_seen = false;
  // Every sample costs at least one bit: a frame far larger than its data
  // could claim gigabytes for a few bytes of input.
  const uint64_t samples = static_cast<uint64_t>(s.columns) * static_cast<uint64_t>(s.rows) * static_cast<uint64_t>(s.ns);
  if (samples > 64 * static_cast<uint64_t>(end - start) + 65536) {
    Warning("JPEG stream of %u bytes too short for a frame of %dx%d", static_cast<unsigned>(end - start), s.columns,
            s.rows);
    return 0;
  }
  for (int k = 0; k < s.ns; ++k) {
    const int c = s.cs[k];
    std::free(s.plane[c]);
    s.plane[c] = nullptr;
    const int w = s.columns * s.comp[c].h / s.hmax;
    const int h = s.rows * s.comp[c].v / s.vmax;
    const std::size_t n = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    s.plane[c] = static_cast<uint16_t*>(std::calloc(n ? n : 1, sizeof(uint16_t)));
    if (s.plane[c] == nullptr) {
      Error_Memory(Memory_Call::Malloc, __LINE__, Source_Name, "Frame_Image[Scan_Cs[i]]", w, h);
      return 0;
    }
    s.plane_w[c] = w;
    s.plane_h[c] = h;
  }
  if (s.precision - s.al - 1 < 0) {
    Warning("value out of range in JPEG header (Scan_Al=%d)", s.al);
    return 0;
  }
  const int mcu_x = s.columns / s.hmax;
  const int mcu_y = s.rows / s.vmax;
  Error_Fct(hwnd, Level_Trace_4, "Lossless_SOS: scan_x=%d, scan_y=%d", mcu_x, mcu_y);
  if (mcu_x <= 0 || mcu_y <= 0) return 0;
  int per = mcu_y;
  if (s.restart != 0) {
    per = s.restart / mcu_x;
    if (per == 0 || s.restart % mcu_x != 0) {
      Warning("restart interval of %d MCUs is not a whole number of rows of %d", s.restart, mcu_x);
      return 0;
    }
  }
  const int c0 = s.cs[0];
  const bool simple = s.ns == 1 && s.plane_w[c0] == mcu_x && s.plane_h[c0] == mcu_y && s.comp[c0].h == 1 &&
                      s.comp[c0].v == 1 && !s.ge_mode && s.ss >= 1 && s.ss <= 7 &&
                      !(s.signed_predictors && s.ss >= 5);
  const int intervals = (mcu_y + per - 1) / per;
  Error_Fct(hwnd, Level_Trace_4, "JPEG_Lossless_Decode_RI: Nb_MCU=%d, y=%d restart=%d", mcu_x, mcu_y, s.restart);
  std::size_t pos = start;
  int expected = 0;
  bool warned = false;
  for (int n = 0; n < intervals; ++n) {
    const int m0 = n * per;
    const int m1 = m0 + per < mcu_y ? m0 + per : mcu_y;
    const Interval_Result res = Interval(s, data, end, pos, mcu_x, m0, m1, simple);
    if (res.end <= pos) return 0;
    if (res.stop == Stop_Other) return 0;
    if (res.stop == Stop_End) return 1;
    pos = Next_Marker(data, end, res.end);
    if (res.stop == Stop_Restart) return pos - start;
    if (s.restart != 0 && n + 1 < intervals && pos + 1 < end) {
      const int marker = data[pos + 1];
      Error_Fct(hwnd, Level_Trace_1, "JPEG_Lossless_Decode_RI: RSTn=%04x", 0xFF00 | marker);
      if (marker >= 0xD0 && marker <= 0xD7) {
        if (marker - 0xD0 == expected) {
          expected = (expected + 1) & 7;
        } else {
          expected = 0;
          if (!warned) {
            Warning("Bad Restart Interval count!");
            Error_Fct(hwnd, Flag_Error_Warning, "    " STYLE_BOLD "\t\t Unage may be corrupted");
            warned = true;
          }
        }
        pos += 2;
      }
    }
  }
  return pos > start ? pos - start : 1;
}

// The smaller of the unsigned and signed spans of the first plane.
int32_t Min_Max(const Ljpeg_State& s) {
  const int c = s.cs[0];
  const uint16_t* p = s.plane[c];
  if (p == nullptr) return 0;
  const std::size_t n = static_cast<std::size_t>(s.plane_w[c]) * static_cast<std::size_t>(s.plane_h[c]);
  int32_t umin = 65000, umax = 0, smin = 35000, smax = -35000;
  for (std::size_t i = 0; i < n; ++i) {
    const int32_t u = p[i];
    const int32_t v = static_cast<int16_t>(p[i]);
    if (u < umin) umin = u;
    if (u > umax) umax = u;
    if (v < smin) smin = v;
    if (v > smax) smax = v;
  }
  Error_Fct(hwnd, Level_Trace_3, "JPEG_Lossless_Min_Max: US: %d to %d, S: %d to %d", umin, umax, smin, smax);
  const int32_t us = umax - umin, ss = smax - smin;
  return us < ss ? us : ss;
}

// The scan was followed by a marker (its data ended where it should).
bool Ends_At_Marker(const uint8_t* data, std::size_t end, std::size_t at) {
  return at + 1 < end && data[at] == 0xFF && data[at + 1] != 0 && !(data[at + 1] >= 0xD0 && data[at + 1] <= 0xD7);
}

// One scan with the fault compensations. Answers the bytes consumed, 0 on failure.
std::size_t Scan_With_Retries(Ljpeg_State& s, const uint8_t* data, std::size_t end, std::size_t start) {
  s.standard_cat16 = true;
  std::size_t l = Decode_Scan(s, data, end, start);
  if (s.cat16_seen && s.precision == 16) {
    const bool ok1 = l != 0 && Ends_At_Marker(data, end, start + l);
    const int32_t m1 = ok1 ? Min_Max(s) : 0x7FFFFFFF;
    if (!ok1 || m1 > 10000) {
      Error_Fct(hwnd, Level_Trace, "JPEG_Lossless_Image: possible PVRG bug, the dynamic range is: %d", m1);
      s.standard_cat16 = false;
      Error_Fct(hwnd, Level_Trace, "JPEG_Lossless_Image: recompute image with PVRG_bug=%d", 1);
      const std::size_t l2 = Decode_Scan(s, data, end, start);
      const bool ok2 = l2 != 0 && Ends_At_Marker(data, end, start + l2);
      const int32_t m2 = ok2 ? Min_Max(s) : 0x7FFFFFFF;
      Error_Fct(hwnd, Level_Trace, "JPEG_Lossless_Image: new dynamic range is: %d", m2);
      if (ok2 && (!ok1 || m2 < m1)) {
        l = l2;
        Report("compensated for JPEG-PVRG 16bit compression bug");
      } else {
        Error_Fct(hwnd, Level_Trace, "JPEG_Lossless_Image: back to first PVRG_bug guess");
        s.standard_cat16 = true;
        l = Decode_Scan(s, data, end, start);
      }
    }
  }
  if (l == 0) {
    Error("Unable to decode JPEG stream");
    return 0;
  }
  const int32_t m = Min_Max(s);
  if (s.ss > 4 && m > 50000 && !s.signed_predictors) {
    Report("Possible JPEG predictor sign bug detected...");
    Error_Fct(hwnd, Level_Trace, "JPEG_Lossless_Image: possible predictor sign bug, the dynamic range is: %d", m);
    s.signed_predictors = true;
    const std::size_t l2 = Decode_Scan(s, data, end, start);
    const int32_t m2 = l2 ? Min_Max(s) : 0x7FFFFFFF;
    if (l2 != 0 && Ends_At_Marker(data, end, start + l2) && m2 <= m) {
      Error_Fct(hwnd, Level_Trace, "JPEG_Lossless_Image: new dynamic range is: %d", m2);
      Report("compensated for JPEG predictor sign bug");
      return l2;
    }
    Error_Fct(hwnd, Level_Trace, "JPEG_Lossless_Image: back to first guess");
    s.signed_predictors = false;
    l = Decode_Scan(s, data, end, start);
    if (l == 0) Error("Unable to decode JPEG stream");
  }
  return l;
}

// Builds the caller's buffer from the planes.
uint8_t* Assemble(const Ljpeg_State& s, int last_ns, int* bytes_out) {
  const int b = (s.precision + 7) / 8;
  const std::size_t x = static_cast<std::size_t>(s.columns), y = static_cast<std::size_t>(s.rows);
  const std::size_t size = static_cast<std::size_t>(s.nf) * x * y * static_cast<std::size_t>(b);
  if (last_ns >= 3 && b != 1) {
    Warning("no support for color images with pixels > 8bits per colors");
    return nullptr;
  }
  auto* out = static_cast<uint8_t*>(std::calloc(size ? size : 1, 1));
  if (out == nullptr) {
    Error_Memory(Memory_Call::Calloc, __LINE__, Source_Name, "ima_out", static_cast<long long>(size), 1);
    return nullptr;
  }
  *bytes_out = b;
  if (last_ns <= 2) {
    const uint16_t* p = s.plane[0];
    if (p == nullptr) return out;
    const std::size_t n = static_cast<std::size_t>(s.plane_w[0]) * static_cast<std::size_t>(s.plane_h[0]);
    const std::size_t m = n < x * y ? n : x * y;
    if (b == 1) {
      for (std::size_t i = 0; i < m; ++i) out[i] = static_cast<uint8_t>(p[i]);
    } else {
      std::memcpy(out, p, m * sizeof(uint16_t));
    }
    return out;
  }
  for (int k = 0; k < last_ns; ++k) {
    const int c = s.cs[k];
    const uint16_t* p = s.plane[c];
    if (p == nullptr) continue;
    const int w = s.plane_w[c], h = s.plane_h[c];
    for (std::size_t yy = 0; yy < y; ++yy) {
      const std::size_t py = yy * static_cast<std::size_t>(s.comp[c].v) / static_cast<std::size_t>(s.vmax);
      if (py >= static_cast<std::size_t>(h)) break;
      for (std::size_t xx = 0; xx < x; ++xx) {
        const std::size_t px = xx * static_cast<std::size_t>(s.comp[c].h) / static_cast<std::size_t>(s.hmax);
        if (px >= static_cast<std::size_t>(w)) break;
        out[(yy * x + xx) * static_cast<std::size_t>(last_ns) + static_cast<std::size_t>(k)] =
            static_cast<uint8_t>(p[py * static_cast<std::size_t>(w) + px]);
      }
    }
  }
  return out;
}

}  // namespace

}  // namespace codec

uint8_t* JPEG_Lossless_Image(const uint8_t* data, uint32_t length, int* columns, int* rows, int* components,
                             int* bytes) {
  using namespace codec;
  Error_Fct(hwnd, Level_Trace_1, "in JPEG_Lossless_Image()");
  if (data == nullptr) return nullptr;
  Ljpeg_State s;
  std::size_t i = 0;
  const std::size_t end = length;
  bool scan_done = false;
  int last_ns = 0;
  while (i < end) {
    if (data[i] != 0xFF) {
      ++i;
      continue;
    }
    if (i + 1 >= end) break;
    const unsigned marker = 0xFF00 | data[i + 1];
    const std::size_t at = i;
    i += 2;
    if (marker == 0xFF00) continue;
    if (marker == 0xFFFF) {
      --i;
      continue;
    }
    if (marker >= 0xFFD0 && marker <= 0xFFD7) {
      Error_Fct(hwnd, Level_Trace_1, "marker (0x%04x) at offset 0x%08x: Restart Interval %d", marker,
                static_cast<unsigned>(at), marker - 0xFFD0);
      continue;
    }
    const uint8_t* seg = data + i;
    const std::size_t avail = end - i;
    int len = 0;
    switch (marker) {
      case 0xFFD8:
        s.restart = 0;
        continue;
      case 0xFFC3:
        len = Ljpeg_SOF(s, seg, avail);
        if (len == 0) {
          Error("reading Start Of Frame");
          return nullptr;
        }
        break;
      case 0xFFC4:
        len = Ljpeg_DHT(s, seg, avail);
        if (len == 0) {
          Error("reading Huffman table definitions.");
          return nullptr;
        }
        break;
      case 0xFFDD:
        len = Ljpeg_DRI(s, seg, avail);
        if (len == 0) return nullptr;
        break;
      case 0xFFDA: {
        len = Ljpeg_SOS(s, seg, avail);
        if (len == 0) {
          Error("reading Start Of Scan");
          return nullptr;
        }
        if (!s.frame) {
          Error("reading Start Of Scan");
          return nullptr;
        }
        const std::size_t l = Scan_With_Retries(s, data, end, i + static_cast<std::size_t>(len));
        if (l == 0) return nullptr;
        scan_done = true;
        last_ns = s.ns;
        i += static_cast<std::size_t>(len) + l;
        continue;
      }
      case 0xFFCC:
      case 0xFFDB:
      case 0xFFDE:
      case 0xFFDF: {
        const char* name = marker == 0xFFCC ? "DAC" : marker == 0xFFDB ? "DQT" : marker == 0xFFDE ? "DHP" : "EXP";
        Error_Fct(hwnd, Flag_Error_Warning, STYLE_WARNING " Unexpected \"%s\" marker in JPEG stream!", name);
        break;
      }
      case 0xFFFE:
        break;
      case 0xFFD9:
        i = end + 1;
        continue;
      default:
        if ((marker >= 0xFFE0 && marker <= 0xFFEF) || (marker >= 0xFFF0 && marker <= 0xFFFD)) break;
        Error("Unrecognized marker (0x%04x) at offset 0x%08x in JPEG stream", marker, static_cast<unsigned>(at));
        i = end + 1;
        continue;
    }
    if (len == 0) {
      // A segment without its own parser: passed over by its length.
      if (avail < 2 || Be16(seg) < 2 || Be16(seg) > avail) {
        Error("End of data while decoding JPEG image");
        break;
      }
      len = static_cast<int>(Be16(seg));
    }
    i += static_cast<std::size_t>(len);
  }
  if (i == end) Error("End of data while decoding JPEG image");
  if (!s.frame || !scan_done) return nullptr;
  int b = 1;
  uint8_t* out = Assemble(s, last_ns, &b);
  if (out == nullptr) return nullptr;
  if (columns) *columns = s.columns;
  if (rows) *rows = s.rows;
  if (components) *components = last_ns >= 3 ? last_ns : 1;
  if (bytes) *bytes = b;
  return out;
}
