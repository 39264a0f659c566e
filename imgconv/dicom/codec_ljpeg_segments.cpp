// The DICOM codecs' reading of frame, Huffman-table, scan and restart
// segments (ITU-T T.81 B.2): the shared segment reader under the codecs'
// rules, its findings in the codecs' words. The marker analysis and the
// lossless decoder both read their segments here.
#include <cstdlib>
#include <cstring>

#include "imgconv/dicom/codec_ljpeg.h"
#include "imgconv/dicom/codec_messages.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/pixel_memory.h"
#include "support/utilcore/trace_scope.h"

namespace codec {

namespace {

constexpr char Msg_Range[] = "value out of range in JPEG header (%s=%d)";
constexpr char Msg_Length[] = "segment length %d out of range in JPEG header";

// Lenient where the encoders met in DICOM files are: lengths at least what
// the counts need, any precision from 2 to 16, selectors that are positions,
// the all-ones code of a full length, tables whatever their class; T.81's
// ranges of Ss, Se, Ah and Al.
jpeg_seg::Rules Make_Rules() {
  jpeg_seg::Rules r;
  r.least[0] = 8;
  r.least[1] = 19;
  r.least[2] = 6;
  r.least[3] = 4;
  r.all_ones_code = true;
  r.class_ignored = true;
  r.range_checks = true;
  r.quant_first = true;
  r.ge_first = true;
  return r;
}
const jpeg_seg::Rules Rules = Make_Rules();

class Voice final : public jpeg_seg::Voice {
 public:
  void Say(jpeg_seg::Seg seg, jpeg_seg::Note note, int a, int b, int c, int d) override {
    using jpeg_seg::Note;
    using jpeg_seg::Seg;
    switch (note) {
      case Note::Enter:
        if (seg == Seg::SOF) Error_Fct(hwnd, Level_Trace_3, "In JPEG_Kest_SOF()");
        if (seg == Seg::SOS) Error_Fct(hwnd, Level_Trace_3, "In JPEG_Kest_SOS()");
        return;
      case Note::Frame_Done:
        Error_Fct(hwnd, Stool_Level_Here(), "     Frame: P=" STYLE_BLUE "%d" STYLE_BLACK ", Y=" STYLE_BLUE "%d" STYLE_BLACK ", X=" STYLE_BLUE "%d" STYLE_BLACK ", Nf=" STYLE_BLUE "%d", a, b, c, d);
        return;
      case Note::Table_Done:
        Error_Fct(hwnd, Stool_Level_Here(), "        Bits number: %d values in table Tc=%d, Th=%d", a, b, c);
        return;
      case Note::Scan_Done:
        Error_Fct(hwnd, Stool_Level_Here(), "     Scan: Ns=" STYLE_BLUE "%d" STYLE_BLACK ", Ss=" STYLE_BLUE "%d" STYLE_BLACK ", Al=" STYLE_BLUE "%d", a, b, c);
        return;
      case Note::Restart_Done:
        Error_Fct(hwnd, Stool_Level_Here(), "     Restart interval length (Lh)=" STYLE_BLUE "%d" STYLE_BLACK ", Restart Interval (Ri)=" STYLE_BLUE "%d", a, b);
        return;
      case Note::GE:
        Warning("GE GEMS Predictor bug detected");
        return;
      case Note::Reassign:
        Error_Fct(hwnd, Level_Trace, "invalid value in JPEG header (Scan_Cs[%d]=%d): reassigning values", a, b);
        return;
      case Note::Length:
      case Note::Frame_Length:
      case Note::Scan_Length:
        Warning(Msg_Length, a);
        return;
      case Note::Precision: Warning(Msg_Range, "P", a); return;
      case Note::Components: Warning(Msg_Range, seg == Seg::SOF ? "Nf" : "Scan_Ns", a); return;
      case Note::Width: Warning(Msg_Range, "X", 0); return;
      case Note::Height: Warning(Msg_Range, "Y", 0); return;
      case Note::Sampling:
        Warning("value out of range in JPEG header (Frame_H[%d]=%d, V=%d)", a, b, c);
        return;
      case Note::Quant_Slot:
        Warning("value out of range in JPEG header (Frame_Tq[%d]=%d)", a, b);
        return;
      case Note::Table_Short: Warning(Msg_Range, "Lh", a); return;
      case Note::Table_Slot: Warning(Msg_Range, b > 1 ? "Tc" : "Th", b > 1 ? b : c); return;
      case Note::Table_Values: Warning(Msg_Range, "Huffman values", a); return;
      case Note::Table_Codes: Warning(Msg_Range, "Huffman codes", c); return;
      case Note::Table_Ref:
        if (b > 3)
          Warning("value out of range in JPEG header (Scan_Td[%d]=%d)", a, b);
        else
          Warning("value out of range in JPEG header (Scan_Ta[%d]=%d)", a, c);
        return;
      case Note::Range: {
        const char* name = a == 's' ? "Scan_Ss" : a == 'e' ? "Scan_Se" : a == 'h' ? "Scan_Ah" : "Scan_Al";
        Warning(Msg_Range, name, b);
        return;
      }
      default:  // a length field cut off is said by the caller; the rest are other rules' findings
        return;
    }
  }
};

}  // namespace

void Ljpeg_State::Free_Planes() {
  for (int i = 0; i < 4; ++i) {
    Pixel_Free(plane[i]);
    plane[i] = nullptr;
  }
}

int Ljpeg_SOF(Ljpeg_State& s, const uint8_t* seg, std::size_t avail) {
  Voice voice;
  jpeg_seg::Frame f;
  const int len = jpeg_seg::Read_SOF(seg, 0, avail, 3, s.frame, Rules, voice, &f);
  if (len == 0) return 0;
  s.frame = true;
  s.precision = f.precision;
  s.rows = f.rows;
  s.columns = f.columns;
  s.nf = f.nf;
  for (int i = 0; i < 4; ++i) s.comp[i] = {f.comp[i].id, f.comp[i].h, f.comp[i].v, f.comp[i].tq};
  s.hmax = f.hmax;
  s.vmax = f.vmax;
  return len;
}

int Ljpeg_DHT(Ljpeg_State& s, const uint8_t* seg, std::size_t avail) {
  Voice voice;
  return jpeg_seg::Read_DHT(seg, 0, avail, Rules, voice, s.dc, s.ac);
}

int Ljpeg_SOS(Ljpeg_State& s, const uint8_t* seg, std::size_t avail) {
  Voice voice;
  jpeg_seg::Frame f;
  f.nf = s.nf;
  for (int i = 0; i < s.nf && i < 4; ++i) f.comp[i].id = s.comp[i].id;
  jpeg_seg::Scan_Header h;
  const int len = jpeg_seg::Read_SOS(seg, 0, avail, &f, true, s.dc, Rules, voice, &h);
  if (len == 0) return 0;
  s.ns = h.ns;
  for (int i = 0; i < h.ns; ++i) {
    s.cs[i] = h.comp[i];
    s.td[i] = h.td[i];
    s.ta[i] = h.ta[i];
  }
  s.ss = h.ss;
  s.se = h.se;
  s.ah = h.ah;
  s.al = h.al;
  s.ge_mode = h.ge;
  return len;
}

int Ljpeg_DRI(Ljpeg_State& s, const uint8_t* seg, std::size_t avail) {
  Voice voice;
  return jpeg_seg::Read_DRI(seg, 0, avail, Rules, voice, &s.restart);
}

}  // namespace codec
