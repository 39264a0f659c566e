// The marker segments of a sequential JPEG stream (ITU-T T.81 Annex B): frame,
// tables, restart interval and scan headers, read into the decode's state.
// Frame, Huffman-table, scan and restart segments go through the shared
// segment reader (jpeg_segments.h) under this decoder's rules and words;
// quantisation tables and DNL segments only this decoder reads.
#include <algorithm>
#include <new>

#include "imgconv/dicom/jpeg_segments.h"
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

int Dnl_Height(const State& s, std::size_t p);

// Strict where the DICOM codecs are lenient: lengths exactly what the
// counts say, DCT frames of 8 or 12 bits, one frame, distinct component ids,
// selectors that name components, no extra code; a frame of 0 lines waits
// for its DNL segment.
jpeg_seg::Rules Make_Rules() {
  jpeg_seg::Rules r;
  r.exact_lengths = true;
  r.dct_8_or_12 = true;
  r.one_frame = true;
  r.unique_ids = true;
  r.empty_tables_defined = false;
  r.need_frame = true;
  r.strict_selectors = true;
  r.ge_lossless_only = true;
  return r;
}
const jpeg_seg::Rules Rules = Make_Rules();

class Voice final : public jpeg_seg::Voice {
 public:
  explicit Voice(State& s) : s_(s) {}

  int Dnl_Height(std::size_t after) override { return jpeg::Dnl_Height(s_, after); }

  void Say(jpeg_seg::Seg seg, jpeg_seg::Note note, int a, int b, int c, int) override {
    using jpeg_seg::Note;
    using jpeg_seg::Seg;
    const char* where = seg == Seg::SOF ? "ReadSof" : seg == Seg::DHT ? "ReadDht" : seg == Seg::SOS ? "ReadSos" : "ReadDri";
    switch (note) {
      case Note::Read:
        if (seg == Seg::SOF) Trace(s_, 1, "ReadSof() --> Frame Length %d\n", a);
        if (seg == Seg::DHT) Trace(s_, 1, "ReadDht() --> Define Huffman length %d\n", a);
        if (seg == Seg::SOS) Trace(s_, 1, "ReadSos() --> Scan length %d\n", a);
        return;
      case Note::Cut: Error(s_, Err_Input, where, "Marker segment cut short at %d.", a); return;
      case Note::Length: Error(s_, Err_Input, where, "Bad segment length %d at %d.", a, b); return;
      case Note::Second_Frame: Error(s_, Err_Input, where, "A second frame header in one image."); return;
      case Note::Frame_Length: Error(s_, Err_Input, where, "Bad read frame length."); return;
      case Note::Precision: Error(s_, Err_Input, where, "Sample precision %d not supported.", a); return;
      case Note::Components: Error(s_, Err_Input, where, "Bad Number of Components"); return;
      case Note::Width: Error(s_, Err_Input, where, "Bad Image Width"); return;
      case Note::Height: Error(s_, Err_Input, where, "Bad Image Height"); return;
      case Note::Duplicate: Error(s_, Err_Input, where, "Component %d listed twice.", a); return;
      case Note::Sampling:
        Error(s_, Err_Input, where, b < 1 || b > 4 ? "Bad Horizontal Frequency" : "Bad Vertical Frequency");
        return;
      case Note::Quant_Slot: Error(s_, Err_Input, where, "No quantization matrix specified!"); return;
      case Note::Table_Short:
      case Note::Table_Values:
        Error(s_, Err_Input, where, "Bad DHT length.");
        return;
      case Note::Table_Slot: Error(s_, Err_Input, where, "Bad Huffman table class or slot: %02x.", a); return;
      case Note::Table_Codes:
        Error(s_, Err_Input, where, "Huffman table %d/%d has more codes than its lengths allow.", a, b);
        return;
      case Note::No_Frame: Error(s_, Err_Input, where, "Scan without a frame header."); return;
      case Note::Scan_Length: Error(s_, Err_Input, where, "Bad scan length."); return;
      case Note::Selector: Error(s_, Err_Input, where, "Scan component %d is not in the frame.", a); return;
      case Note::Table_Ref: Error(s_, Err_Input, where, "Reference to nonexistent table %d.", b > c ? b : c); return;
      case Note::GE:
        // Its predictor is off too (lossless_scan.h).
        Trace(s_, 1, "GE table selection bug detected - assuming predictor bug also\n");
        Warning("ReadSos", "GE JPEG bug detected.");
        return;
      case Note::Restart_Length: Warning("ReadDri", "Bad length %d, should be 4.", a); return;
      default:  // progress notes and the other rules' findings
        return;
    }
  }

 private:
  State& s_;
};

void Skip(State& s) {
  const uint8_t* body;
  std::size_t size;
  Segment(s, "marker", &body, &size);
}

// The number of lines of a frame whose header gives 0: the DNL segment
// that follows the first scan's entropy-coded data (T.81 B.2.5). Walks the
// segments from p (just past the frame header); 0 when there is none.
int Dnl_Height(const State& s, std::size_t p) {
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
  Voice voice(s);
  jpeg_seg::Frame f;
  const int len = jpeg_seg::Read_SOF(s.data, s.pos, s.length, type, s.frame, Rules, voice, &f);
  if (len == 0) return;
  s.pos += static_cast<std::size_t>(len);
  s.type = type;
  s.precision = f.precision;
  s.height = f.rows;
  s.width = f.columns;
  s.nf = f.nf;
  const bool lossless = type == 3;
  s.hmax = f.hmax;
  s.vmax = f.vmax;
  for (int i = 0; i < s.nf; ++i) {
    Component& c = s.comp[i];
    c.id = f.comp[i].id;
    c.h = f.comp[i].h;
    c.v = f.comp[i].v;
    c.tq = f.comp[i].tq;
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
  Voice voice(s);
  const int len = jpeg_seg::Read_DHT(s.data, s.pos, s.length, Rules, voice, s.dc, s.ac);
  if (len != 0) s.pos += static_cast<std::size_t>(len);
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
  Voice voice(s);
  const int len = jpeg_seg::Read_DRI(s.data, s.pos, s.length, Rules, voice, &s.restart_interval);
  if (len != 0) s.pos += static_cast<std::size_t>(len);
}

void Read_Sos(State& s) {
  Voice voice(s);
  s.ge = false;
  jpeg_seg::Frame f;
  f.nf = s.nf;
  for (int i = 0; i < s.nf; ++i) f.comp[i].id = s.comp[i].id;
  jpeg_seg::Scan_Header h;
  const int len = jpeg_seg::Read_SOS(s.data, s.pos, s.length, s.frame ? &f : nullptr, s.type == 3, s.dc, Rules,
                                     voice, &h);
  if (len == 0) return;
  s.pos += static_cast<std::size_t>(len);
  s.ns = h.ns;
  s.ge = h.ge;
  int units = 0;
  for (int i = 0; i < s.ns; ++i) {
    const int k = h.comp[i];
    Component& c = s.comp[k];
    c.dc_table = h.td[i];
    c.ac_table = h.ta[i];
    if (s.type == 3) {
      if (!s.dc[c.dc_table].defined) {
        Warning("ReadSos", "Reference to nonexistent table %d.", c.dc_table);
        Error(s, Err_Input, "ReadSos", "Unreferenced decoder Huffman table.");
        return;
      }
    } else {
      if (!s.dc[c.dc_table].defined || !s.ac[c.ac_table].defined) {
        Warning("ReadSos", "Reference to nonexistent table %d.", s.dc[c.dc_table].defined ? c.ac_table : c.dc_table);
        Error(s, Err_Input, "ReadSos", "Unreferenced decoder Huffman table.");
        return;
      }
      if (!s.quant_defined[c.tq]) {
        Error(s, Err_Input, "ReadSos", "No quantization matrix specified!");
        return;
      }
    }
    c.last_dc = 0;
    s.scan_comp[i] = k;
    units += c.h * c.v;
  }
  s.ss = h.ss, s.se = h.se, s.ah = h.ah, s.al = h.al;
  // Ss, Se, Ah and Al carry nothing for sequential scans (some encoders
  // leave Se at 0, so they are not checked); a lossless scan's Ss is its
  // predictor and Al its point transform.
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
