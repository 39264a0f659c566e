/*
 * Checks and reads the JPEG frame, Huffman table, scan and restart segments, and finds the next
 * marker. The four readers share one course: the length field is bounded first, then the counts,
 * then the fields the counts promise, so that a byte is read only once the length is known to
 * cover it. Frame and scan headers are built in a local and copied out after the last check, while
 * Huffman tables are stored one at a time. The rules decide which checks apply and sometimes their
 * order, and the voice hears each finding.
 */
#include "imgconv/dicom/jpeg_segments.h"

namespace jpeg_seg {
namespace {

using jpeg_huff::Be16;

// The segment's length field: its value when it is at least `least` and
// the segment fits before `end`; else 0 after a fault.
unsigned Length(const uint8_t* data, std::size_t at, std::size_t end, unsigned least, Seg seg, Voice& voice) {
  if (at + 2 > end) {
    voice.Say(seg, Note::Cut, static_cast<int>(at));
    return 0;
  }
  const unsigned len = Be16(data + at);
  // The length counts its own two bytes, so it is held against end - at, which cannot wrap after
  // the check above. With at = 100 and end = 110, lengths up to 10 pass. The separate test against
  // 2 keeps 0 free to mean a fault even if `least` is set lower.
  if (len < least || len < 2 || len > end - at) {
    voice.Say(seg, Note::Length, static_cast<int>(len), static_cast<int>(at));
    return 0;
  }
  voice.Say(seg, Note::Read, static_cast<int>(len));
  return len;
}

// Also applied to DCT frames when the rule for 8 or 12 bits is off.
bool Lossless_Precision(int p) { return p >= 2 && p <= 16; }

}  // namespace

int Read_SOF(const uint8_t* data, std::size_t at, std::size_t end, int type, bool had_frame, const Rules& rules,
             Voice& voice, Frame* out) {
  voice.Say(Seg::SOF, Note::Enter);
  const unsigned len = Length(data, at, end, rules.least[0], Seg::SOF, voice);
  if (len == 0) return 0;
  const uint8_t* seg = data + at;
  if (had_frame && rules.one_frame) {
    voice.Say(Seg::SOF, Note::Second_Frame);
    return 0;
  }
  // The counts come after the length is known to hold them.
  if (rules.exact_lengths && (len < 8 || len != 8 + 3u * seg[7])) {
    voice.Say(Seg::SOF, Note::Frame_Length, static_cast<int>(len));
    return 0;
  }
  // Without exact lengths this is the only guard for the fixed fields up to seg[7].
  if (len < 8) {
    voice.Say(Seg::SOF, Note::Length, static_cast<int>(len), static_cast<int>(at));
    return 0;
  }
  Frame f;
  f.type = type;
  f.precision = seg[2];
  f.rows = static_cast<int>(Be16(seg + 3));
  f.columns = static_cast<int>(Be16(seg + 5));
  f.nf = seg[7];
  const bool dct = type != 3 && type != 0xF0;
  const bool precision_ok = rules.dct_8_or_12 && dct ? (f.precision == 8 || f.precision == 12)
                                                     : Lossless_Precision(f.precision);
  if (!precision_ok) {
    voice.Say(Seg::SOF, Note::Precision, f.precision, type);
    return 0;
  }
  // The upper limit is also the size of Frame::comp, which the loop below fills.
  if (f.nf < 1 || f.nf > 4) {
    voice.Say(Seg::SOF, Note::Components, f.nf);
    return 0;
  }
  // Three bytes follow for each component: a frame of three needs at least 8 + 9 = 17.
  if (len < 8 + 3u * static_cast<unsigned>(f.nf)) {
    voice.Say(Seg::SOF, Note::Frame_Length, static_cast<int>(len));
    return 0;
  }
  if (f.columns == 0) {
    voice.Say(Seg::SOF, Note::Width);
    return 0;
  }
  // A height of 0 means the line count comes later, so the voice is asked, starting from the first
  // byte after this header. If it answers 0 too, the frame is refused.
  if (f.rows == 0) f.rows = voice.Dnl_Height(at + len);
  if (f.rows == 0) {
    voice.Say(Seg::SOF, Note::Height);
    return 0;
  }
  for (int i = 0; i < f.nf; ++i) {
    const uint8_t* c = seg + 8 + 3 * i;
    Component& k = f.comp[i];
    k = {c[0], c[1] >> 4, c[1] & 15, c[2]};
    if (rules.unique_ids) {
      for (int j = 0; j < i; ++j)
        if (f.comp[j].id == k.id) {
          voice.Say(Seg::SOF, Note::Duplicate, k.id);
          return 0;
        }
    }
    const bool sampling_ok = k.h >= 1 && k.h <= 4 && k.v >= 1 && k.v <= 4;
    // Both orders make the same two checks; the rule only decides which fault is said when a
    // component has both.
    if (rules.quant_first && k.tq > 3) {
      voice.Say(Seg::SOF, Note::Quant_Slot, i, k.tq);
      return 0;
    }
    if (!sampling_ok) {
      voice.Say(Seg::SOF, Note::Sampling, i, k.h, k.v);
      return 0;
    }
    if (k.tq > 3) {
      voice.Say(Seg::SOF, Note::Quant_Slot, i, k.tq);
      return 0;
    }
    if (k.h > f.hmax) f.hmax = k.h;
    if (k.v > f.vmax) f.vmax = k.v;
  }
  *out = f;
  voice.Say(Seg::SOF, Note::Frame_Done, f.precision, f.rows, f.columns, f.nf);
  return static_cast<int>(len);
}

// Every table of the segment is read: T.81 allows several in one segment,
// and colour encoders write them so.
int Read_DHT(const uint8_t* data, std::size_t at, std::size_t end, const Rules& rules, Voice& voice,
             jpeg_huff::Table dc[4], jpeg_huff::Table ac[4]) {
  voice.Say(Seg::DHT, Note::Enter);
  const unsigned len = Length(data, at, end, rules.least[1], Seg::DHT, voice);
  if (len == 0) return 0;
  const uint8_t* seg = data + at;
  unsigned pos = 2;
  while (pos < len) {
    const uint8_t* t8 = seg + pos;
    const unsigned room = len - pos;
    // One byte of class and slot and sixteen counts come before the values.
    if (room < 17) {
      voice.Say(Seg::DHT, Note::Table_Short, static_cast<int>(room));
      return 0;
    }
    const int tc = t8[0] >> 4, th = t8[0] & 15;
    if (tc > 1 || th > 3) {
      voice.Say(Seg::DHT, Note::Table_Slot, t8[0], tc, th);
      return 0;
    }
    unsigned total = 0;
    for (int l = 1; l <= 16; ++l) total += t8[l];
    // The counts alone can add up to 16 × 255, so the sum is bounded before the values are copied.
    // A table of 12 values needs 29 bytes of room.
    if (total > 256 || 17 + total > room) {
      voice.Say(Seg::DHT, Note::Table_Values, static_cast<int>(total));
      return 0;
    }
    jpeg_huff::Table t;
    for (unsigned i = 0; i < total; ++i) t.huffval[i] = t8[17 + i];
    int longest = 0;
    if (!jpeg_huff::Codes(t8 + 1, t.mincode, t.maxcode, t.valptr, &longest)) {
      voice.Say(Seg::DHT, Note::Table_Codes, tc, th, longest);
      return 0;
    }
    // Some encoders use the next code of the longest length too (the
    // all-ones code of a full table). It decodes to the spare entry after
    // the last value, marked so that the scan decoder knows it met a code
    // the table does not list (it reads as a zero difference).
    if (rules.all_ones_code && longest > 0 && t.maxcode[longest] + 1 < (1 << longest)) {
      // With longest = 3 and maxcode 6, code 7 (111) becomes valid. If maxcode is already 7, no
      // code of that length is left and the table stays as it was.
      t.maxcode[longest] += 1;
      t.huffval[total] = jpeg_huff::Extra_Value;
      t.extra_code = true;
    }
    t.max_length = longest;
    t.defined = rules.empty_tables_defined || total > 0;
    jpeg_huff::Build_Lookup(t);
    if (rules.class_ignored) {
      // The flag of the table being replaced has to be taken before the next line overwrites it.
      if (tc != 0) t.defined = dc[th].defined;
      dc[th] = t;
    } else {
      (tc == 0 ? dc : ac)[th] = t;
    }
    voice.Say(Seg::DHT, Note::Table_Done, static_cast<int>(total), tc, th);
    // Cannot pass len, since 17 + total was held to the room left. A later faulty table ends the
    // read with 0, but the tables before it stay stored.
    pos += 17 + total;
  }
  return static_cast<int>(len);
}

int Read_SOS(const uint8_t* data, std::size_t at, std::size_t end, const Frame* frame, bool lossless,
             const jpeg_huff::Table dc[4], const Rules& rules, Voice& voice, Scan_Header* out) {
  voice.Say(Seg::SOS, Note::Enter);
  const unsigned len = Length(data, at, end, rules.least[2], Seg::SOS, voice);
  if (len == 0) return 0;
  const uint8_t* seg = data + at;
  if (frame == nullptr && rules.need_frame) {
    voice.Say(Seg::SOS, Note::No_Frame);
    return 0;
  }
  if (rules.exact_lengths && (len < 3 || len != 6 + 2u * seg[2])) {
    voice.Say(Seg::SOS, Note::Scan_Length, static_cast<int>(len));
    return 0;
  }
  if (len < 3) {
    voice.Say(Seg::SOS, Note::Length, static_cast<int>(len), static_cast<int>(at));
    return 0;
  }
  Scan_Header s;
  s.ns = seg[2];
  if (s.ns < 1 || s.ns > 4) {
    voice.Say(Seg::SOS, Note::Components, s.ns);
    return 0;
  }
  // Two bytes for each component and three closing bytes: three components need 12. This also
  // covers the reads through `tail`.
  if (len < 6 + 2u * static_cast<unsigned>(s.ns)) {
    voice.Say(Seg::SOS, Note::Scan_Length, static_cast<int>(len));
    return 0;
  }
  int cs[4];
  for (int i = 0; i < s.ns; ++i) {
    cs[i] = seg[3 + 2 * i];
    s.td[i] = seg[4 + 2 * i] >> 4;
    s.ta[i] = seg[4 + 2 * i] & 15;
  }
  const uint8_t* tail = seg + 3 + 2 * s.ns;
  s.ss = tail[0], s.se = tail[1], s.ah = tail[2] >> 4, s.al = tail[2] & 15;
  // Old GE encoders name DC table 1 in single-component scans while sending
  // only table 0, and code with other predictions (lossless_scan.h).
  const bool ge = s.ns == 1 && s.td[0] == 1 && !dc[1].defined && dc[0].defined && (lossless || !rules.ge_lossless_only);
  // Called at one of two places, before or after the other checks. When it runs first, the finding
  // is said even if a later check refuses the scan.
  auto take_ge = [&] {
    if (!ge) return;
    s.td[0] = 0;
    s.ge = true;
    voice.Say(Seg::SOS, Note::GE);
  };
  if (rules.ge_first) take_ge();
  if (rules.range_checks) {
    const struct {
      int which, value, top;
    } ranges[] = {{'s', s.ss, 63}, {'e', s.se, 63}, {'h', s.ah, 13}, {'l', s.al, 15}};
    for (const auto& r : ranges)
      if (r.value > r.top) {
        voice.Say(Seg::SOS, Note::Range, r.which, r.value);
        return 0;
      }
  }
  // Selectors name frame components; some encoders write positions instead.
  const int nf = frame != nullptr ? frame->nf : 0;
  // There is no early exit, so when frame components share an id the last one is taken.
  auto find = [&](int i) {
    s.comp[i] = -1;
    for (int c = 0; c < nf; ++c)
      if (frame->comp[c].id == cs[i]) s.comp[i] = c;
    return s.comp[i] >= 0;
  };
  auto tables_ok = [&](int i) {
    if (s.td[i] <= 3 && s.ta[i] <= 3) return true;
    voice.Say(Seg::SOS, Note::Table_Ref, i, s.td[i], s.ta[i]);
    return false;
  };
  // Selector and tables are checked component by component here, while the lenient branch settles
  // all selectors before any table.
  if (rules.strict_selectors) {
    for (int i = 0; i < s.ns; ++i) {
      if (!find(i)) {
        voice.Say(Seg::SOS, Note::Selector, cs[i]);
        return 0;
      }
      if (!tables_ok(i)) return 0;
    }
  } else {
    bool all = nf > 0;
    // find() stands first so that it runs for every component; the other way round, one miss would
    // leave the later entries unset.
    for (int i = 0; i < s.ns; ++i) all = find(i) && all;
    // One miss turns all selectors into positions, even those that matched. With frame ids 1, 2, 3
    // and selectors 0, 1, 2, the last two match components 0 and 1, yet positions 0, 1, 2 are
    // used. A selector of nf or more falls back to the component's own index, as does every
    // selector when there is no frame.
    if (!all) {
      for (int i = 0; i < s.ns; ++i) {
        if (s.comp[i] < 0) voice.Say(Seg::SOS, Note::Reassign, i, cs[i]);
        s.comp[i] = cs[i] >= nf ? i : cs[i];
      }
    }
    for (int i = 0; i < s.ns; ++i)
      if (!tables_ok(i)) return 0;
  }
  if (!rules.ge_first) take_ge();
  *out = s;
  voice.Say(Seg::SOS, Note::Scan_Done, s.ns, s.ss, s.al);
  return static_cast<int>(len);
}

int Read_DRI(const uint8_t* data, std::size_t at, std::size_t end, const Rules& rules, Voice& voice, int* restart) {
  voice.Say(Seg::DRI, Note::Enter);
  const unsigned len = Length(data, at, end, rules.least[3], Seg::DRI, voice);
  if (len == 0) return 0;
  if (len != 4 && rules.exact_lengths) voice.Say(Seg::DRI, Note::Restart_Length, static_cast<int>(len));
  // Too short to hold an interval: the segment is still passed over by its length, and *restart
  // keeps its value.
  if (len < 4) return static_cast<int>(len);
  *restart = static_cast<int>(Be16(data + at + 2));
  voice.Say(Seg::DRI, Note::Restart_Done, static_cast<int>(len), *restart);
  return static_cast<int>(len);
}

// For the bytes 12 FF FF D8, the first loop stops at index 1 and the second moves to index 2,
// giving *at = 2 and *code = 0xD8.
bool Next_Marker(const uint8_t* data, std::size_t end, std::size_t pos, std::size_t* at, int* code) {
  while (pos < end && data[pos] != 0xFF) ++pos;
  while (pos + 1 < end && data[pos + 1] == 0xFF) ++pos;
  // A lone 0xFF as the last byte has no code after it and counts as the end; the outputs are left
  // untouched.
  if (pos + 1 >= end) return false;
  *at = pos;
  *code = data[pos + 1];
  return true;
}

}  // namespace jpeg_seg
