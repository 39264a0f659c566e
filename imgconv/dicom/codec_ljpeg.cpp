// The DICOM lossless JPEG decoder (ITU-T T.81 process 14: SOF3, Huffman DC
// tables, predictors 1-7, restart intervals): the frame's segments, its
// scans through the shared lossless scan decoder under this decoder's rules
// and messages, and the planes put together, scaled back by the point
// transform. It compensates three encoder faults found in the field: 16
// extra bits after a difference of category 16 (read so unless the first
// difference of a 16-bit scan shows a standard stream; the other reading is
// tried when a scan does not end at a marker or spans an implausible
// range), predictors 5-7 computed on samples taken as signed 16-bit values,
// and single-component scans naming an undefined DC table ("GE" scans),
// which subtract their differences.
#include <cstdlib>
#include <cstring>
#include <utility>

#include "imgconv/dicom/codec_ljpeg.h"
#include "imgconv/dicom/codec_messages.h"
#include "imgconv/dicom/codecs.h"
#include "imgconv/dicom/lossless_scan.h"
#include "support/dicomlib/element.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/messages_off.h"
#include "support/utilcore/pixel_memory.h"

namespace codec {

namespace {

constexpr char Source_Name[] = "local_JPEG_work";

// The DICOM decoder's rules: restart intervals of whole rows, a damaged
// interval cut where it breaks, the category-16 reading chosen by the first
// difference, the signed predictors judged by the dynamic range, and GE
// scans predicting their first column by 0.
constexpr ljpeg::Rules Rules = {ljpeg::Restart_Rule::Cut, ljpeg::Cat16_Rule::First_Value, true, true, true};

class Voice final : public ljpeg::Voice {
 public:
  bool Hears(ljpeg::Event e) const override { return e != ljpeg::Event::Range || !Error_Fct_Drops(Level_Trace_3); }
  void Say(ljpeg::Event e, int a, int b, int c, int d) override {
    using ljpeg::Event;
    switch (e) {
      case Event::Stopped:
        if (a < 0) {
          Error("End of data while reading JPEG stream");
          return;
        }
        Error_Fct(hwnd, Level_Trace, "Find marker in data stream %02x%02x", 0xFF, a);
        if (a >= 0xD0 && a <= 0xD7) {
          // Without a restart interval the marker cuts the scan: the samples
          // after it stay 0, which the reader must hear about.
          if (b == 0) Warning("Unexpected \"RST%d\" marker in JPEG stream!", a - 0xD0);
        } else if (a == 0xD9) {
          Warning("Unexpected \"End Of Image\" in JPEG stream.");
        } else if (a == 0xDC) {
          Warning("Embedded DNL marker.");
          Error_Fct(hwnd, Flag_Error_Warning, "    " STYLE_BOLD "\t\t Please contact Kestrovane for assistance");
        }
        return;
      case Event::Not_Whole_Rows:
        Warning("restart interval of %d MCUs is not a whole number of rows of %d", a, b);
        return;
      case Event::Restart_Marker:
        Error_Fct(hwnd, Level_Trace_1, "JPEG_Lossless_Decode_RI: RSTn=%04x", 0xFF00 | a);
        return;
      case Event::Restart_Count:
        Warning("Bad Restart Interval count!");
        Error_Fct(hwnd, Flag_Error_Warning, "    " STYLE_BOLD "\t\t Unage may be corrupted");
        return;
      case Event::Range:
        Error_Fct(hwnd, Level_Trace_3, "JPEG_Lossless_Min_Max: US: %d to %d, S: %d to %d", a, b, c, d);
        return;
      case Event::Attempt_Failed:
        Warning("JPEG Lossless Decode failed");
        return;
      case Event::Bad_Code:
        Warning("Huffman code 0x%x of %d bits is not in its table (longest code 0x%x)", b, a, c);
        return;
      case Event::Bad_Category:
        Warning("Huffman table value %d is no difference category", a);
        return;
      case Event::Data_Left:
        // What follows the last sample was coded as samples: the stream is
        // longer than the picture it gives, which is how a damaged code
        // that still decodes shows.
        Warning("%d bytes of coded data after the last sample, before marker 0x%02x: the picture may be wrong", a,
                b);
        return;
      case Event::Cat16_First_Code:
        Error_Fct(hwnd, Level_Trace_3, "JPEG_Lossless_Decode: PVRG prediction, first T=%d", a);
        return;
      case Event::Cat16_First_Value:
        Error_Fct(hwnd, Level_Trace_3, "JPEG_Lossless_Decode: PVRG prediction, precision:%d first value=%d, px=%d delta=%d",
                  a, b, c, d);
        return;
      case Event::Cat16_Detected:
        Warning("Possible JPEG-PVRG 16bit compression bug detected...");
        return;
      case Event::Cat16_Suspect:
        Error_Fct(hwnd, Level_Trace, "JPEG_Lossless_Image: possible PVRG bug, the dynamic range is: %d", a);
        return;
      case Event::Cat16_Retry:
        Error_Fct(hwnd, Level_Trace, "JPEG_Lossless_Image: recompute image with PVRG_bug=%d", a);
        return;
      case Event::Cat16_New_Range:
      case Event::Signed_New_Range:
        Error_Fct(hwnd, Level_Trace, "JPEG_Lossless_Image: new dynamic range is: %d", a);
        return;
      case Event::Cat16_Back:
        Error_Fct(hwnd, Level_Trace, "JPEG_Lossless_Image: back to first PVRG_bug guess");
        return;
      case Event::Cat16_Not_Ended:
        Error_Fct(hwnd, Level_Trace, "JPEG_Lossless_Image: Failed to read the image with PVRG_bug=%d", a);
        return;
      case Event::Cat16_Possible:
        Report("Possible JPEG 16bit compression bug");
        return;
      case Event::Cat16_Second:
        Report("2nd Attempt to decompress JPEG stream...");
        return;
      case Event::Cat16_Standard:
        Report("compensated for JPEG-PVRG 16bit compression bug");
        return;
      case Event::Signed_Suspect:
        Report("Possible JPEG predictor sign bug detected...");
        Error_Fct(hwnd, Level_Trace, "JPEG_Lossless_Image: possible predictor sign bug, the dynamic range is: %d", a);
        return;
      case Event::Signed_Kept:
        Report("compensated for JPEG predictor sign bug");
        return;
      case Event::Signed_Back:
        Error_Fct(hwnd, Level_Trace, "JPEG_Lossless_Image: back to first guess");
        return;
      default:  // the events of other rules
        return;
    }
  }
};

// Sets up and decodes one scan from `start`: answers the bytes consumed
// (0: failure, said).
std::size_t Decode_Scan(Ljpeg_State& s, const uint8_t* data, std::size_t end, std::size_t start) {
  Error_Fct(hwnd, Level_Trace_3, "In JPEG_Lossless_Kestrovane()");
  Error_Fct(hwnd, Level_Trace_3, "JPEG_Lossless_Decode: PVRG prediction, precision:%d", s.precision);
  // Every sample costs at least one bit: a frame far larger than its data
  // could claim gigabytes for a few bytes of input.
  const uint64_t samples = static_cast<uint64_t>(s.columns) * static_cast<uint64_t>(s.rows) * static_cast<uint64_t>(s.ns);
  if (samples > 64 * static_cast<uint64_t>(end - start) + 65536) {
    Warning("JPEG stream of %u bytes too short for a frame of %dx%d", static_cast<unsigned>(end - start), s.columns,
            s.rows);
    Error("Unable to decode JPEG stream");
    return 0;
  }
  // T.81 A.2: an interleaved scan runs over MCUs of h x v samples of each
  // component, a single-component scan over the component's own samples.
  ljpeg::Scan sc = ljpeg::Make_Scan(data, start, end, s.precision, s.al, s.ss, s.restart, s.ns, s.ge_mode);
  if (s.ns == 1) {
    const Ljpeg_Component& c = s.comp[s.cs[0]];
    sc.mdus_x = (s.columns * c.h + s.hmax - 1) / s.hmax;
    sc.mdus_y = (s.rows * c.v + s.vmax - 1) / s.vmax;
  } else {
    sc.mdus_x = (s.columns + s.hmax - 1) / s.hmax;
    sc.mdus_y = (s.rows + s.vmax - 1) / s.vmax;
  }
  for (int k = 0; k < s.ns; ++k) {
    const int c = s.cs[k];
    Pixel_Free(s.plane[c]);
    s.plane[c] = nullptr;
    ljpeg::Plane& p = sc.plane[k];
    p.h = s.ns == 1 ? 1 : s.comp[c].h;
    p.v = s.ns == 1 ? 1 : s.comp[c].v;
    p.width = sc.mdus_x * p.h;
    p.height = sc.mdus_y * p.v;
    p.table = &s.dc[s.td[k]];
    const std::size_t n = static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height);
    // Not zeroed: the scan decoder writes every sample of a decode that does not fail.
    s.plane[c] = static_cast<uint16_t*>(Pixel_Alloc((n ? n : 1) * sizeof(uint16_t)));
    if (s.plane[c] == nullptr) {
      Error_Memory(Memory_Call::Malloc, __LINE__, Source_Name, "Frame_Image[Scan_Cs[i]]", p.width, p.height);
      Error("Unable to decode JPEG stream");
      return 0;
    }
    p.samples = s.plane[c];
    s.plane_w[c] = p.width;
    s.plane_h[c] = p.height;
  }
  if (s.precision - s.al - 1 < 0) {
    Warning("value out of range in JPEG header (Scan_Al=%d)", s.al);
    Error("Unable to decode JPEG stream");
    return 0;
  }
  Error_Fct(hwnd, Level_Trace_4, "Lossless_SOS: scan_x=%d, scan_y=%d", sc.mdus_x, sc.mdus_y);
  if (s.restart % sc.mdus_x == 0)
    Error_Fct(hwnd, Level_Trace_4, "JPEG_Lossless_Decode_RI: Nb_MCU=%d, y=%d restart=%d", sc.mdus_x, sc.mdus_y,
              s.restart);
  Voice voice;
  const ljpeg::Result r = ljpeg::Decode(sc, Rules, voice);
  // A code the table does not hold is damage: what was decoded after it is
  // not the picture. The code after the table's last, which some encoders
  // use, is taken only in a reading that holds together (every sample read
  // from the scan's data and nothing left over), and said even then, since a
  // damaged code can read so too; in any other reading it is damage.
  if (r.status != ljpeg::Status::Failed && !r.bad_code && r.extra_code) {
    if (r.whole)
      Warning("Huffman code past the last of its table read as a zero difference: the picture may be wrong");
    else
      Warning("Huffman code past the last of its table in a scan that does not end with its data");
  }
  if (r.status == ljpeg::Status::Failed || r.bad_code || (r.extra_code && !r.whole)) {
    Error("Unable to decode JPEG stream");
    return 0;
  }
  // The point transform divided every sample by 2^Pt before coding: the
  // samples go back to the scale of the frame's precision.
  if (s.al > 0)
    for (int k = 0; k < s.ns; ++k) {
      uint16_t* p = s.plane[s.cs[k]];
      const std::size_t n = static_cast<std::size_t>(s.plane_w[s.cs[k]]) * static_cast<std::size_t>(s.plane_h[s.cs[k]]);
      for (std::size_t i = 0; i < n; ++i) p[i] = static_cast<uint16_t>(p[i] << s.al);
    }
  return r.end - start;
}

// Builds the caller's buffer from the planes. A single 16-bit plane as wide
// as the image is that buffer already and is handed over, not copied.
uint8_t* Assemble(Ljpeg_State& s, int last_ns, int* bytes_out) {
  const int b = (s.precision + 7) / 8;
  const std::size_t x = static_cast<std::size_t>(s.columns), y = static_cast<std::size_t>(s.rows);
  const std::size_t size = static_cast<std::size_t>(s.nf) * x * y * static_cast<std::size_t>(b);
  if (last_ns >= 3 && b != 1) {
    Warning("no support for color images with pixels > 8bits per colors");
    return nullptr;
  }
  if (last_ns <= 2 && b == 2 && s.nf == 1 && s.plane[0] != nullptr && s.plane_w[0] == s.columns &&
      s.plane_h[0] >= s.rows) {
    *bytes_out = b;
    return reinterpret_cast<uint8_t*>(std::exchange(s.plane[0], nullptr));
  }
  auto* out = static_cast<uint8_t*>(Pixel_Alloc(size ? size : 1));
  if (out == nullptr) {
    Error_Memory(Memory_Call::Calloc, __LINE__, Source_Name, "ima_out", static_cast<long long>(size), 1);
    return nullptr;
  }
  *bytes_out = b;
  if (last_ns <= 2) {
    // One plane: rows and columns it does not cover, and any further
    // components of the frame, are 0.
    const uint16_t* p = s.plane[0];
    const std::size_t w = p != nullptr ? static_cast<std::size_t>(s.plane_w[0]) : 0;
    const std::size_t cols = w < x ? w : x;
    const std::size_t h = p != nullptr ? static_cast<std::size_t>(s.plane_h[0]) : 0;
    const std::size_t lines = h < y ? h : y;
    const std::size_t line = x * static_cast<std::size_t>(b);
    for (std::size_t yy = 0; yy < lines; ++yy) {
      const uint16_t* from = p + yy * w;
      uint8_t* to = out + yy * line;
      if (b == 1) {
        for (std::size_t xx = 0; xx < cols; ++xx) to[xx] = static_cast<uint8_t>(from[xx]);
      } else {
        std::memcpy(to, from, cols * sizeof(uint16_t));
      }
      if (cols < x) std::memset(to + cols * b, 0, (x - cols) * b);
    }
    std::memset(out + lines * line, 0, size - lines * line);
    return out;
  }
  // Several components: samples a plane does not reach stay 0.
  std::memset(out, 0, size);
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
          Error("reading Huffman table Specs.");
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
        const std::size_t l = Decode_Scan(s, data, end, i + static_cast<std::size_t>(len));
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
