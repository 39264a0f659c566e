// The marker segments of a sequential JPEG stream (ITU-T T.81 Annex B): frame,
// tables, restart interval and scan headers, read into the decode's state.
#include <algorithm>
#include <new>

#include "imgconv/dicom/codec_ljpeg.h"
#include "imgconv/dicom/jpeg_state.h"

namespace jpeg {
namespace {

// T.81 Annex K tables K.1 (luminance) and K.2 (chrominance), natural order:
// a stream without its own tables is dequantised with these.
constexpr uint8_t K1[64] = {16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
                            14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
                            18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
                            49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
constexpr uint8_t K2[64] = {17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99,
                            24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99,
                            99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
                            99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

// Largest plane a stream may ask for (samples over all components).
constexpr std::size_t Plane_Limit = std::size_t{1} << 28;

unsigned Be16(const uint8_t* p) { return (static_cast<unsigned>(p[0]) << 8) | p[1]; }

// The segment after the marker at s.pos: its body (length field excluded)
// and the body's size; false (error value set) when it does not fit.
bool Segment(State& s, const char* where, const uint8_t** body, std::size_t* size) {
  if (s.pos + 2 > s.length) {
    Error(s, Err_Input, where, "Marker segment cut short at %zu.", s.pos);
    return false;
  }
  const unsigned len = Be16(s.data + s.pos);
  if (len < 2 || s.pos + len > s.length) {
    Error(s, Err_Input, where, "Bad segment length %u at %zu.", len, s.pos);
    return false;
  }
  *body = s.data + s.pos + 2;
  *size = len - 2;
  s.pos += len;
  return true;
}

void Skip(State& s) {
  const uint8_t* body;
  std::size_t size;
  Segment(s, "marker", &body, &size);
}

// The number of lines of a frame whose header gives 0: the DNL segment
// that follows the first scan's entropy-coded data (T.81 B.2.5). Walks the
// segments from s.pos (just past the frame header) without moving it; 0
// when there is none.
int Dnl_Height(const State& s) {
  std::size_t p = s.pos;
  while (p + 1 < s.length) {
    if (s.data[p] != 0xFF) {
      ++p;
      continue;
    }
    const int m = s.data[p + 1];
    if (m == 0xFF) {
      ++p;
      continue;
    }
    if (m == 0xD9) return 0;
    if (m == 0x01 || m == 0xD8 || (m >= 0xD0 && m <= 0xD7) || m == 0x00) {
      p += 2;
      continue;
    }
    if (p + 4 > s.length) return 0;
    const unsigned len = Be16(s.data + p + 2);
    if (len < 2 || p + 2 + len > s.length) return 0;
    if (m == 0xDC) return len == 4 ? static_cast<int>(Be16(s.data + p + 4)) : 0;
    p += 2 + len;
    if (m != 0xDA) continue;
    // Entropy-coded data: up to the next marker that is neither a stuffed
    // 0xFF nor a restart marker.
    while (p + 1 < s.length) {
      if (s.data[p] == 0xFF && s.data[p + 1] != 0x00 && !(s.data[p + 1] >= 0xD0 && s.data[p + 1] <= 0xD7) &&
          s.data[p + 1] != 0xFF)
        break;
      ++p;
    }
  }
  return 0;
}

void Read_Dnl(State& s) {
  const uint8_t* b;
  std::size_t n;
  if (!Segment(s, "ReadDnl", &b, &n)) return;
  // The frame took its height from this segment when it was read.
  if (n != 2) Warning("ReadDnl", "marker:ReadDnl: Bad length %zu, should be 4.", n + 2);
}

void Read_Sof(State& s, int type) {
  const uint8_t* b;
  std::size_t n;
  if (!Segment(s, "ReadSof", &b, &n)) return;
  Trace(s, 1, "ReadSof() --> Frame Length %zu\n", n + 2);
  if (s.frame) {
    Error(s, Err_Input, "ReadSof", "A second frame header in one image.");
    return;
  }
  if (n < 6 || n != 6 + 3u * b[5]) {
    Error(s, Err_Input, "ReadSof", "Bad read frame length.");
    return;
  }
  s.type = type;
  s.precision = b[0];
  s.height = static_cast<int>(Be16(b + 1));
  s.width = static_cast<int>(Be16(b + 3));
  s.nf = b[5];
  const bool lossless = type == 3;
  if (lossless ? s.precision < 2 || s.precision > 16 : s.precision != 8 && s.precision != 12) {
    Error(s, Err_Input, "ReadSof", "Sample precision %d not supported.", s.precision);
    return;
  }
  if (s.nf < 1 || s.nf > 4) {
    Error(s, Err_Input, "ReadSof", "Bad Number of Components");
    return;
  }
  if (s.width == 0) {
    Error(s, Err_Input, "ReadSof", "Bad Image Width");
    return;
  }
  if (s.height == 0) s.height = Dnl_Height(s);
  if (s.height == 0) {
    Error(s, Err_Input, "ReadSof", "Bad Image Height");
    return;
  }
  s.hmax = s.vmax = 1;
  for (int i = 0; i < s.nf; ++i) {
    Component& c = s.comp[i];
    c.id = b[6 + 3 * i];
    c.h = b[7 + 3 * i] >> 4;
    c.v = b[7 + 3 * i] & 15;
    c.tq = b[8 + 3 * i];
    for (int j = 0; j < i; ++j)
      if (s.comp[j].id == c.id) {
        Error(s, Err_Input, "ReadSof", "Component %d listed twice.", c.id);
        return;
      }
    if (c.h < 1 || c.h > 4) {
      Error(s, Err_Input, "ReadSof", "Bad Horizontal Frequency");
      return;
    }
    if (c.v < 1 || c.v > 4) {
      Error(s, Err_Input, "ReadSof", "Bad Vertical Frequency");
      return;
    }
    if (c.tq > 3) {
      Error(s, Err_Input, "ReadSof", "No quantization matrix specified!");
      return;
    }
    s.hmax = std::max(s.hmax, c.h);
    s.vmax = std::max(s.vmax, c.v);
  }
  // A lossless MDU is h × v samples, a DCT one h × v blocks; lossless
  // planes are still kept in whole 8 × 8 blocks so that they are laid out
  // alike.
  const int unit = lossless ? 1 : 8;
  s.mcux = (s.width + unit * s.hmax - 1) / (unit * s.hmax);
  s.mcuy = (s.height + unit * s.vmax - 1) / (unit * s.vmax);
  std::size_t total = 0;
  for (int i = 0; i < s.nf; ++i) {
    Component& c = s.comp[i];
    c.width = (c.h * s.width + s.hmax - 1) / s.hmax;
    c.height = (c.v * s.height + s.vmax - 1) / s.vmax;
    c.blocks_w = lossless ? (s.mcux * c.h + 7) / 8 : s.mcux * c.h;
    c.blocks_h = lossless ? (s.mcuy * c.v + 7) / 8 : s.mcuy * c.v;
    total += std::size_t(c.blocks_w) * c.blocks_h * 64;
  }
  // A frame its data cannot describe is refused before anything is
  // allocated: every lossless sample costs at least one bit of coded data;
  // every DCT block two, and a cut DCT stream still decodes (the rest zero)
  // while it holds at least a sixteenth of the blocks it claims.
  const uint64_t units = lossless ? uint64_t{static_cast<unsigned>(s.width)} * s.height * s.nf : total / 64;
  if (units > (lossless ? 8 : 64) * uint64_t{s.length}) {
    Error(s, Err_Input, "ReadSof", "Frame of %dx%d larger than its data can describe.", s.width, s.height);
    return;
  }
  if (total > Plane_Limit) {
    Error(s, Err_Memory, "ReadSof", "Cannot allocate buffer memory.");
    return;
  }
  try {
    for (int i = 0; i < s.nf; ++i)
      s.comp[i].plane.assign(std::size_t(s.comp[i].blocks_w) * s.comp[i].blocks_h * 64, 0);
  } catch (const std::bad_alloc&) {
    Error(s, Err_Memory, "ReadSof", "Cannot allocate buffer memory.");
    return;
  }
  s.frame = true;
}

void Read_Dht(State& s) {
  const uint8_t* b;
  std::size_t n;
  if (!Segment(s, "ReadDht", &b, &n)) return;
  Trace(s, 1, "ReadDht() --> Define Huffman length %zu\n", n + 2);
  std::size_t at = 0;
  while (at < n) {
    if (at + 17 > n) {
      Error(s, Err_Input, "ReadDht", "Bad DHT length.");
      return;
    }
    const int tc = b[at] >> 4, th = b[at] & 15;
    if (tc > 1 || th > 3) {
      Error(s, Err_Input, "ReadDht", "Bad Huffman table class or slot: %02x.", b[at]);
      return;
    }
    const uint8_t* counts = b + at + 1;
    int total = 0;
    for (int l = 0; l < 16; ++l) total += counts[l];
    if (total > 256 || at + 17 + total > n) {
      Error(s, Err_Input, "ReadDht", "Bad DHT length.");
      return;
    }
    Huffman& t = tc == 0 ? s.dc[th] : s.ac[th];
    t = Huffman{};
    std::copy(b + at + 17, b + at + 17 + total, t.huffval);
    if (!codec::Huffman_Codes(counts, t.mincode, t.maxcode, t.valptr, &t.max_length)) {
      Error(s, Err_Input, "ReadDht", "Huffman table %d/%d has more codes than its lengths allow.", tc, th);
      return;
    }
    t.defined = total > 0;
    at += 17 + total;
  }
}

void Read_Dqt(State& s) {
  const uint8_t* b;
  std::size_t n;
  if (!Segment(s, "ReadDqt", &b, &n)) return;
  Trace(s, 1, "ReadDqt() --> Quantization Length %zu\n", n + 2);
  std::size_t at = 0;
  while (at < n) {
    const int pq = b[at] >> 4, tq = b[at] & 15;
    if (pq > 1) {
      Error(s, Err_Precision, "ReadDqt", "Bad Precision: %d in Quantization Download", pq);
      return;
    }
    if (tq > 3) {
      Error(s, Err_Input, "ReadDqt", "Bad quantization table slot %d.", tq);
      return;
    }
    const std::size_t size = 1 + 64u * (pq + 1);
    if (at + size > n) {
      Error(s, Err_Input, "ReadDqt", "Bad DQT read length.");
      return;
    }
    int* q = s.quant[tq];
    int previous = 16;
    for (int i = 0; i < 64; ++i) {
      int value = pq ? static_cast<int>(Be16(b + at + 1 + 2 * i)) : b[at + 1 + i];
      if (value == 0) {
        Warning("ReadDqt", "marker:ReadDqt: Quantization value of zero.");
        Warning("ReadDqt", i ? "marker:ReadDqt: Changing to i-1." : "marker:ReadDqt: Changing to 16.");
        value = previous;
      }
      q[Zigzag[i]] = value;
      previous = value;
    }
    s.quant_defined[tq] = true;
    at += size;
  }
}

void Read_Dri(State& s) {
  const uint8_t* b;
  std::size_t n;
  if (!Segment(s, "ReadDri", &b, &n)) return;
  if (n != 2) {
    Warning("ReadDri", "Bad length %zu, should be 4.", n + 2);
    if (n < 2) return;
  }
  s.restart_interval = static_cast<int>(Be16(b));
}

void Read_Sos(State& s) {
  const uint8_t* b;
  std::size_t n;
  if (!Segment(s, "ReadSos", &b, &n)) return;
  Trace(s, 1, "ReadSos() --> Scan length %zu\n", n + 2);
  s.ge = false;
  if (!s.frame) {
    Error(s, Err_Input, "ReadSos", "Scan without a frame header.");
    return;
  }
  if (n < 1 || n != 4 + 2u * b[0]) {
    Error(s, Err_Input, "ReadSos", "Bad scan length.");
    return;
  }
  s.ns = b[0];
  if (s.ns < 1 || s.ns > 4) {
    Error(s, Err_Input, "ReadSos", "Bad Number of Components");
    return;
  }
  int units = 0;
  for (int i = 0; i < s.ns; ++i) {
    const int id = b[1 + 2 * i];
    int k = 0;
    while (k < s.nf && s.comp[k].id != id) ++k;
    if (k == s.nf) {
      Error(s, Err_Input, "ReadSos", "Scan component %d is not in the frame.", id);
      return;
    }
    Component& c = s.comp[k];
    c.dc_table = b[2 + 2 * i] >> 4;
    c.ac_table = b[2 + 2 * i] & 15;
    if (c.dc_table > 3 || c.ac_table > 3) {
      Error(s, Err_Input, "ReadSos", "Reference to nonexistent table %d.", std::max(c.dc_table, c.ac_table));
      return;
    }
    if (s.type == 3) {
      // A one-component lossless scan naming DC table 1 when only table 0
      // exists comes from a known encoder fault, whose predictor is also
      // off (jpeg_lossless.cpp).
      if (i == 0 && s.ns == 1 && c.dc_table == 1 && !s.dc[1].defined && s.dc[0].defined) {
        Trace(s, 1, "GE table selection bug detected - assuming predictor bug also\n");
        Warning("ReadSos", "GE JPEG bug detected.");
        c.dc_table = 0;
        s.ge = true;
      }
      if (!s.dc[c.dc_table].defined) {
        Warning("ReadSos", "Reference to nonexistent table %d.", c.dc_table);
        Error(s, Err_Input, "ReadSos", "Unreferenced decoder Huffman table.");
        return;
      }
      c.last_dc = 0;
      s.scan_comp[i] = k;
      units += c.h * c.v;
      continue;
    }
    if (!s.dc[c.dc_table].defined || !s.ac[c.ac_table].defined) {
      Warning("ReadSos", "Reference to nonexistent table %d.", s.dc[c.dc_table].defined ? c.ac_table : c.dc_table);
      Error(s, Err_Input, "ReadSos", "Unreferenced decoder Huffman table.");
      return;
    }
    if (!s.quant_defined[c.tq]) {
      Error(s, Err_Input, "ReadSos", "No quantization matrix specified!");
      return;
    }
    c.last_dc = 0;
    s.scan_comp[i] = k;
    units += c.h * c.v;
  }
  // Ss, Se, Ah and Al carry nothing for sequential scans (some encoders
  // leave Se at 0, so they are not checked); a lossless scan's Ss is its
  // predictor and Al its point transform.
  const uint8_t* tail = b + 1 + 2 * s.ns;
  s.ss = tail[0], s.se = tail[1], s.ah = tail[2] >> 4, s.al = tail[2] & 15;
  if (s.type == 3) {
    if (s.ss < 1 || s.ss > 7) {
      Trace(s, 0, "Lossless mode %d not supported.\n", s.ss);
      Error(s, Err_Input, "ReadSos", "Lossless mode %d not supported.", s.ss);
      return;
    }
    if (s.al >= s.precision) {
      Error(s, Err_Input, "ReadSos", "Point transform %d too large for %d bits.", s.al, s.precision);
      return;
    }
    // A note, not a failure: the point transform is legal in lossless
    // scans, so it is no error message (that would raise a box per frame).
    if (s.al != 0) {
      Trace(s, 1, "Point Transform specified without lossless prediction.\n");
      Trace(s, 1, "Shifting of input/output should be anticipated.\n");
    }
  }
  if (s.ns > 1 && units > 10) {
    Error(s, Err_Input, "ReadSos", "Bad Number of Components");
    return;
  }
  if (s.ns > 4 || s.hmax > 4 || s.vmax > 4) Warning("ReadSos", "JPEG++ Mode.");
  s.restart_count = 0;
  s.resync = false;
  s.acc = 0;
  s.bits = 0;
  s.stopped = false;
}

}  // namespace

void Init_Tables(State& s) {
  for (int i = 0; i < 64; ++i) {
    s.quant[0][i] = K1[i];
    s.quant[1][i] = K2[i];
  }
  s.quant_defined[0] = s.quant_defined[1] = true;
}

int Read_Markers(State& s) {
  for (;;) {
    if (s.error) return -1;
    // Fill bytes (0xFF) and stray data before a marker are passed over.
    while (s.pos < s.length && s.data[s.pos] != 0xFF) ++s.pos;
    while (s.pos + 1 < s.length && s.data[s.pos + 1] == 0xFF) ++s.pos;
    if (s.pos + 1 >= s.length) return 0;
    const int marker = s.data[s.pos + 1];
    s.pos += 2;
    switch (marker) {
      case 0xC0:
      case 0xC1:
        Read_Sof(s, marker & 15);
        break;
      case 0xC3:
        Read_Sof(s, 3);
        break;
      case 0xC2: case 0xC5: case 0xC6: case 0xC7:
        Warning("DoMarker", "Frame type %x not supported.", marker & 15);
        Error(s, Err_Input, "DoMarker", "Invalid input detected.");
        return -1;
      case 0xC4:
        Read_Dht(s);
        break;
      case 0xC8: case 0xC9: case 0xCA: case 0xCB: case 0xCC: case 0xCD: case 0xCE: case 0xCF:
        Warning("DoMarker", "Arithmetic coding not supported.");
        Error(s, Err_Input, "DoMarker", "Invalid input detected.");
        return -1;
      case 0xD0: case 0xD1: case 0xD2: case 0xD3: case 0xD4: case 0xD5: case 0xD6: case 0xD7:
      case 0xD8:
      case 0x01:
        break;
      case 0xD9:
        s.eoi = true;
        return 0;
      case 0xDA:
        Read_Sos(s);
        return s.error ? -1 : 1;
      case 0xDB:
        Read_Dqt(s);
        break;
      case 0xDD:
        Read_Dri(s);
        break;
      case 0xDC:
        Read_Dnl(s);
        break;
      case 0xDE:
      case 0xDF:
        Warning("DoMarker", "Hierarchical markers found.");
        Skip(s);
        break;
      default:
        if (marker < 0xC0) {
          Warning("DoMarker", "Bad marker byte %d.", marker);
          break;
        }
        Skip(s);  // APPn, COM, DNL and reserved segments
        break;
    }
  }
}

}  // namespace jpeg
