// Frame, Huffman-table, scan and restart segments of JPEG streams (ITU-T
// T.81 B.2), checked field by field before anything is stored.
#include <cstdlib>
#include <cstring>

#include "imgconv/dicom/codec_ljpeg.h"
#include "imgconv/dicom/codec_messages.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/trace_scope.h"

namespace codec {

namespace {

constexpr char Msg_Range[] = "value out of range in JPEG header (%s=%d)";

// The segment length, when it is at least `least` and inside the data; else 0.
int Segment_Length(const uint8_t* seg, std::size_t avail, unsigned least) {
  if (avail < 2) return 0;
  const unsigned len = Be16(seg);
  if (len < least || len > avail) {
    Warning("segment length %u out of range in JPEG header", len);
    return 0;
  }
  return static_cast<int>(len);
}

}  // namespace

void Ljpeg_State::Free_Planes() {
  for (int i = 0; i < 4; ++i) {
    std::free(plane[i]);
    plane[i] = nullptr;
  }
}

int Ljpeg_SOF(Ljpeg_State& s, const uint8_t* seg, std::size_t avail) {
  Error_Fct(hwnd, Level_Trace_3, "In JPEG_Kest_SOF()");
  const int len = Segment_Length(seg, avail, 8);
  if (len == 0) return 0;
  const int p = seg[2];
  const int y = static_cast<int>(Be16(seg + 3));
  const int x = static_cast<int>(Be16(seg + 5));
  const int nf = seg[7];
  if (p < 2 || p > 16) {
    Warning(Msg_Range, "P", p);
    return 0;
  }
  if (nf < 1 || nf > 4) {
    Warning(Msg_Range, "Nf", nf);
    return 0;
  }
  if (len < 8 + 3 * nf) {
    Warning("segment length %d out of range in JPEG header", len);
    return 0;
  }
  if (x == 0 || y == 0) {
    Warning(Msg_Range, x == 0 ? "X" : "Y", 0);
    return 0;
  }
  Ljpeg_Component comp[4] = {};
  int hmax = 1, vmax = 1;
  for (int i = 0; i < nf; ++i) {
    const uint8_t* c = seg + 8 + 3 * i;
    comp[i] = {c[0], c[1] >> 4, c[1] & 15, c[2]};
    if (comp[i].tq > 3) {
      Warning("value out of range in JPEG header (Frame_Tq[%d]=%d)", i, comp[i].tq);
      return 0;
    }
    if (comp[i].h < 1 || comp[i].h > 4 || comp[i].v < 1 || comp[i].v > 4) {
      Warning("value out of range in JPEG header (Frame_H[%d]=%d, V=%d)", i, comp[i].h, comp[i].v);
      return 0;
    }
    if (comp[i].h > hmax) hmax = comp[i].h;
    if (comp[i].v > vmax) vmax = comp[i].v;
  }
  Error_Fct(hwnd, Stool_Level_Here(), "     Frame: P=" STYLE_BLUE "%d" STYLE_BLACK ", Y=" STYLE_BLUE "%d" STYLE_BLACK ", X=" STYLE_BLUE "%d" STYLE_BLACK ", Nf=" STYLE_BLUE "%d", p, y, x, nf);
  s.frame = true;
  s.precision = p;
  s.rows = y;
  s.columns = x;
  s.nf = nf;
  std::memcpy(s.comp, comp, sizeof comp);
  s.hmax = hmax;
  s.vmax = vmax;
  return len;
}

namespace {

// One table at `t8` (Tc/Th byte first), `room` bytes left in the segment.
// Answers the bytes it took, 0 on failure.
int One_Table(Ljpeg_State& s, const uint8_t* t8, int room) {
  if (room < 17) {
    Warning(Msg_Range, "Lh", room);
    return 0;
  }
  const int tc = t8[0] >> 4;
  const int th = t8[0] & 15;
  if (tc >= 2) {
    Warning(Msg_Range, "Tc", tc);
    return 0;
  }
  if (th >= 4) {
    Warning(Msg_Range, "Th", th);
    return 0;
  }
  Huff_Table t;
  std::memset(&t, 0, sizeof t);
  int total = 0;
  for (int l = 1; l <= 16; ++l) {
    t.bits[l] = t8[l];
    total += t.bits[l];
  }
  if (total > 256 || 17 + total > room) {
    Warning(Msg_Range, "Huffman values", total);
    return 0;
  }
  std::memcpy(t.huffval, t8 + 17, static_cast<std::size_t>(total));
  int longest = 0;
  if (!Huffman_Codes(t8 + 1, t.mincode, t.maxcode, t.valptr, &longest)) {
    Warning(Msg_Range, "Huffman codes", longest);
    return 0;
  }
  // Some encoders use the next code of the longest length too (the all-ones
  // code of a full table); it decodes to the value after the last one.
  if (longest > 0 && t.maxcode[longest] + 1 < (1 << longest)) t.maxcode[longest] += 1;
  for (int l = 1; l <= 9; ++l) {
    if (t.maxcode[l] < 0) continue;
    for (int32_t c = t.mincode[l]; c <= t.maxcode[l]; ++c) {
      const int v = t.huffval[t.valptr[l] + c - t.mincode[l]];
      const int shift = 9 - l;
      for (int r = 0; r < (1 << shift); ++r)
        t.look[(c << shift) | r] = static_cast<uint16_t>((l << 8) | v);
    }
  }
  s.table[th] = t;
  s.defined[tc][th] = true;
  Error_Fct(hwnd, Stool_Level_Here(), "        Bits number: %d values in table Tc=%d, Th=%d", total, tc, th);
  return 17 + total;
}

}  // namespace

bool Huffman_Codes(const uint8_t counts[16], int32_t mincode[17], int32_t maxcode[18],
                   int32_t valptr[17], int* longest) {
  int32_t code = 0;
  int k = 0;
  int last = 0;
  for (int l = 1; l <= 16; ++l) {
    const int count = counts[l - 1];
    if (count == 0) {
      maxcode[l] = -1;
    } else {
      valptr[l] = k;
      mincode[l] = code;
      code += count;
      k += count;
      maxcode[l] = code - 1;
      last = l;
      if (code > (1 << l)) {
        if (longest != nullptr) *longest = l;
        return false;
      }
    }
    code <<= 1;
  }
  maxcode[17] = 0x7FFFFFFF;
  if (longest != nullptr) *longest = last;
  return true;
}

// Every table of the segment is read: T.81 allows several in one segment,
// and colour encoders write them so.
int Ljpeg_DHT(Ljpeg_State& s, const uint8_t* seg, std::size_t avail) {
  const int len = Segment_Length(seg, avail, 19);
  if (len == 0) return 0;
  int at = 2;
  while (at < len) {
    const int took = One_Table(s, seg + at, len - at);
    if (took == 0) return 0;
    at += took;
  }
  return len;
}

int Ljpeg_SOS(Ljpeg_State& s, const uint8_t* seg, std::size_t avail) {
  Error_Fct(hwnd, Level_Trace_3, "In JPEG_Kest_SOS()");
  const int len = Segment_Length(seg, avail, 6);
  if (len == 0) return 0;
  const int ns = seg[2];
  if (ns < 1 || ns > 4) {
    Warning(Msg_Range, "Scan_Ns", ns);
    return 0;
  }
  if (len < 6 + 2 * ns) {
    Warning("segment length %d out of range in JPEG header", len);
    return 0;
  }
  int cs[4], td[4], ta[4];
  for (int i = 0; i < ns; ++i) {
    cs[i] = seg[3 + 2 * i];
    td[i] = seg[4 + 2 * i] >> 4;
    ta[i] = seg[4 + 2 * i] & 15;
  }
  const uint8_t* tail = seg + 3 + 2 * ns;
  const int ss = tail[0], se = tail[1], ah = tail[2] >> 4, al = tail[2] & 15;
  // Old GE encoders name DC table 1 in single-component scans while sending
  // only table 0, and code with the left neighbour and subtracted differences.
  s.ge_mode = false;
  if (ns == 1 && td[0] == 1 && s.defined[0][0] && !s.defined[0][1]) {
    td[0] = 0;
    s.ge_mode = true;
    Warning("GE GEMS Predictor bug detected");
  }
  if (ss > 63) {
    Warning(Msg_Range, "Scan_Ss", ss);
    return 0;
  }
  if (se > 63) {
    Warning(Msg_Range, "Scan_Se", se);
    return 0;
  }
  if (ah > 13) {
    Warning(Msg_Range, "Scan_Ah", ah);
    return 0;
  }
  if (al > 15) {
    Warning(Msg_Range, "Scan_Al", al);
    return 0;
  }
  // Selectors name frame components; some encoders write positions instead.
  bool all = s.nf > 0;
  int pos[4] = {};
  for (int i = 0; i < ns; ++i) {
    pos[i] = -1;
    for (int c = 0; c < s.nf; ++c)
      if (s.comp[c].id == cs[i]) pos[i] = c;
    if (pos[i] < 0) all = false;
  }
  for (int i = 0; i < ns; ++i) {
    if (all) {
      cs[i] = pos[i];
      continue;
    }
    if (pos[i] < 0)
      Error_Fct(hwnd, Level_Trace, "invalid value in JPEG header (Scan_Cs[%d]=%d): reassigning values", i, cs[i]);
    if (cs[i] >= s.nf) cs[i] = i;
  }
  for (int i = 0; i < ns; ++i) {
    if (td[i] > 3) {
      Warning("value out of range in JPEG header (Scan_Td[%d]=%d)", i, td[i]);
      return 0;
    }
    if (ta[i] > 3) {
      Warning("value out of range in JPEG header (Scan_Ta[%d]=%d)", i, ta[i]);
      return 0;
    }
  }
  s.ns = ns;
  for (int i = 0; i < ns; ++i) {
    s.cs[i] = cs[i];
    s.td[i] = td[i];
    s.ta[i] = ta[i];
  }
  s.ss = ss;
  s.se = se;
  s.ah = ah;
  s.al = al;
  Error_Fct(hwnd, Stool_Level_Here(), "     Scan: Ns=" STYLE_BLUE "%d" STYLE_BLACK ", Ss=" STYLE_BLUE "%d" STYLE_BLACK ", Al=" STYLE_BLUE "%d", ns, ss, al);
  return len;
}

int Ljpeg_DRI(Ljpeg_State& s, const uint8_t* seg, std::size_t avail) {
  const int len = Segment_Length(seg, avail, 4);
  if (len == 0) return 0;
  s.restart = static_cast<int>(Be16(seg + 2));
  Error_Fct(hwnd, Stool_Level_Here(), "     Restart interval length (Lh)=" STYLE_BLUE "%d" STYLE_BLACK ", Restart Interval (Ri)=" STYLE_BLUE "%d", len,
            s.restart);
  return len;
}

}  // namespace codec
