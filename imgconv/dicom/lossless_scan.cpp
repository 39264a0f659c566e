// Entropy-coded data of lossless scans (T.81 Annex H, Huffman coding).
//
// The common case (one full-size component, a standard predictor, no fault
// compensation, intervals of whole rows) runs a row loop specialised per
// predictor; everything else runs the MDU loop of T.81 H.1. Both read the
// data through a 64-bit bit reader that feeds zero bits at a marker or the
// end: a sample whose bits came from there is not written (it stays 0), and
// what the reader met is said through the voice.
//
// Prediction follows T.81 H.1.2.1: the first sample of the scan and of each
// restart interval is predicted by 2^(P-Pt-1), the rest of its first line
// from the left, the first sample of every later line from above, the rest
// by the selection value. An interval that starts inside a line makes the
// rest of that line its first line.
#include "imgconv/dicom/lossless_scan.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace ljpeg {
namespace {

// Most significant bit first, with byte stuffing. At a marker or the end of the data zero bits are fed,
// and a read that used them shows in Overrun().
class Bit_Reader {
 public:
  // `skip_fill`: fill bytes (0xFF before 0xFF) are passed over to the
  // marker after them; else the first one counts as the marker.
  Bit_Reader(const uint8_t* data, std::size_t end, std::size_t pos, bool skip_fill)
      : data_(data), end_(end), pos_(pos), skip_fill_(skip_fill) {}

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
          if (next == 0xFF && skip_fill_) {
            ++pos_;  // fill byte before a marker
            continue;
          }
          marker_ = next;
        } else {
          // A last byte 0xFF: the end of the data, or a fill byte.
          marker_ = !skip_fill_ && pos_ < end_ ? 0xFF : -1;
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
  // Whether taking n more bits would use bits that are not in the data.
  bool Would_Overrun(int n) const { return fake_ != 0 && nbits_ - n < fake_; }
  // The marker code met, -1 for the end of the data.
  int Marker() const { return marker_; }
  // How far the reader has read ahead (a marker is never passed).
  std::size_t Pos() const { return pos_; }
  // The byte after the last one a read took bits from: the bytes read
  // ahead and not used, and fill bytes, are given back.
  std::size_t Used() const {
    std::size_t p = pos_;
    while (skip_fill_ && p > 0 && data_[p - 1] == 0xFF) --p;  // a data 0xFF is always stuffed: these are fill bytes
    int whole = (nbits_ > fake_ ? nbits_ - fake_ : 0) / 8;
    for (; whole > 0 && p > 0; --whole) p -= (p >= 2 && data_[p - 1] == 0x00 && data_[p - 2] == 0xFF) ? 2 : 1;
    return p;
  }

 private:
  const uint8_t* data_;
  std::size_t end_;
  std::size_t pos_;
  bool skip_fill_;
  uint64_t acc_ = 0;
  int nbits_ = 0;
  int fake_ = 0;
  bool held_ = false;
  int marker_ = 0;
};

// T.81 F.2.2.3 DECODE; -1 for an invalid code (nothing taken).
inline int Decode_Code(Bit_Reader& r, const jpeg_huff::Table& t) {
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

// The same, saying every length tried and the code found (for the dumps).
int Decode_Code_Traced(Bit_Reader& r, const jpeg_huff::Table& t, Voice& voice) {
  for (int l = 1; l <= 16; ++l) {
    const int32_t code = static_cast<int32_t>(r.Peek(l));
    voice.Say(Event::Huffman_Try, code, l, t.maxcode[l]);
    if (t.maxcode[l] >= 0 && code <= t.maxcode[l] && code >= t.mincode[l]) {
      r.Skip(l);
      const int value = t.huffval[t.valptr[l] + code - t.mincode[l]];
      voice.Say(Event::Huffman_Code, code, value);
      return value;
    }
    if (l == t.max_length) break;
  }
  return -1;
}

enum class Step { Ok, Bad_Code, Bad_Category, Overrun };

struct Attempt {
  bool extra16 = false;     // 16 extra bits after category 16
  bool signed_pred = false;  // predictors 5-7 on signed samples
  bool cat16_seen = false;
  bool cat16_real_code = false;
  bool extra_code = false;  // the code after the table's last was read
  int bad_category = 0;     // of Step::Bad_Category
  const jpeg_huff::Table* bad_table = nullptr;  // of Step::Bad_Code
};

// One difference (T.81 H.1.2.2, F.12); `dumps` (may be NULL) hears the
// Huffman steps.
inline Step Difference(Bit_Reader& r, const jpeg_huff::Table& t, Attempt& a, int32_t* diff, Voice* dumps = nullptr) {
  r.Fill();
  const int cat = dumps != nullptr ? Decode_Code_Traced(r, t, *dumps) : Decode_Code(r, t);
  if (cat <= 0) {
    *diff = 0;
    if (cat == 0) return Step::Ok;
    a.bad_table = &t;
    return Step::Bad_Code;
  }
  if (cat > 16) {
    if (cat == jpeg_huff::Extra_Value && t.extra_code) {
      // The code after the table's last: a zero difference for the encoders
      // that use it; whether the reading holds together is judged once the
      // scan is read (Result::extra_code).
      a.extra_code = true;
      *diff = 0;
      return Step::Ok;
    }
    a.bad_category = cat;
    return Step::Bad_Category;
  }
  if (cat == 16) {
    // With `cat16_real_code`, a code read from past the end of the data or
    // EOI does not count.
    if (!a.cat16_real_code || !r.Overrun() || (r.Marker() >= 0 && r.Marker() != 0xD9)) a.cat16_seen = true;
    if (!a.extra16) {
      *diff = 32768;
      return Step::Ok;
    }
    const int32_t v = static_cast<int32_t>(r.Get(16));
    *diff = v < 32768 ? v - 65535 : v;
    return Step::Ok;
  }
  const int32_t v = static_cast<int32_t>(r.Get(cat));
  *diff = v < (1 << (cat - 1)) ? v - (1 << cat) + 1 : v;
  return Step::Ok;
}

inline int32_t S16(int32_t v) { return static_cast<int16_t>(static_cast<uint16_t>(v)); }

// T.81 Table H.1; selection 0 predicts 0 and values above 7 repeat the
// previous prediction (only the DICOM decoder lets them through).
inline int32_t Predict(int ss, bool signed_pred, int32_t ra, int32_t rb, int32_t rc, int32_t previous) {
  if (signed_pred && ss >= 5 && ss <= 7) {
    ra = S16(ra);
    rb = S16(rb);
    rc = S16(rc);
  }
  switch (ss) {
    case 0: return 0;
    case 1: return ra;
    case 2: return rb;
    case 3: return rc;
    case 4: return ra + rb - rc;
    case 5: return ra + ((rb - rc) >> 1);
    case 6: return rb + ((ra - rc) >> 1);
    case 7: return (ra + rb) >> 1;
    default: return previous;
  }
}

// Zeros samples [from, to) of a row: those a stopped row never reached.
inline void Zero(uint16_t* row, int from, int to) {
  if (from < to) std::memset(row + from, 0, static_cast<std::size_t>(to - from) * sizeof(uint16_t));
}

// One row of the common case. With `Checked`, a sample whose bits run past
// the data is not written. A row that stops early has the rest of it zeroed,
// so that every sample of the row is defined whatever happened.
template <int Pred, bool Checked>
inline Step Row_Simple(Bit_Reader& r, const jpeg_huff::Table& t, Attempt& a, uint16_t* row, const uint16_t* up,
                       int w, bool top, int32_t first) {
  int32_t d;
  Step st = Difference(r, t, a, &d);
  if (st == Step::Ok && Checked && r.Overrun()) st = Step::Overrun;
  if (st != Step::Ok) {
    Zero(row, 0, w);
    return st;
  }
  row[0] = static_cast<uint16_t>((top ? first : static_cast<int32_t>(up[0])) + d);
  for (int x = 1; x < w; ++x) {
    st = Difference(r, t, a, &d);
    if (st == Step::Ok && Checked && r.Overrun()) st = Step::Overrun;
    if (st != Step::Ok) {
      Zero(row, x, w);
      return st;
    }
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
  return Step::Ok;
}

// Rows [y0, y1) of the common case; on return every sample of them is
// written, with 0 for those the data does not hold. A row whose bits ran
// past the data is decoded again from its start, checking every sample.
template <int Pred>
Step Rows_Simple(Bit_Reader& r, const jpeg_huff::Table& t, Attempt& a, uint16_t* plane, int w, int y0, int y1,
                 int32_t first) {
  for (int y = y0; y < y1; ++y) {
    uint16_t* row = plane + static_cast<std::size_t>(y) * w;
    const Bit_Reader at_start = r;
    const bool seen = a.cat16_seen;
    Step st = Row_Simple<Pred, false>(r, t, a, row, row - w, w, y == y0, first);
    if (r.Overrun()) {
      r = at_start;
      if (a.cat16_real_code) a.cat16_seen = seen;  // only what the checked pass reads counts
      const Step again = Row_Simple<Pred, true>(r, t, a, row, row - w, w, y == y0, first);
      st = again == Step::Ok ? Step::Overrun : again;
    }
    if (st != Step::Ok) {
      const std::size_t after = static_cast<std::size_t>(y + 1) * w;
      std::memset(plane + after, 0, static_cast<std::size_t>(y1 - y - 1) * w * sizeof(uint16_t));
      return st;
    }
  }
  return Step::Ok;
}

using Rows_Fn = Step (*)(Bit_Reader&, const jpeg_huff::Table&, Attempt&, uint16_t*, int, int, int, int32_t);
constexpr Rows_Fn Rows_Table[8] = {nullptr,        Rows_Simple<1>, Rows_Simple<2>, Rows_Simple<3>,
                                   Rows_Simple<4>, Rows_Simple<5>, Rows_Simple<6>, Rows_Simple<7>};

// MDUs [m0, m1) of every scan component, an interval starting at m0.
// `stopped` (may be NULL) gets the MDU where a failure stopped it.
Step Mdus_General(Bit_Reader& r, const Scan& sc, const Rules& ru, Voice& voice, Attempt& a, int m0, int m1,
                  int32_t first, int* stopped = nullptr) {
  const int my0 = m0 / sc.mdus_x;
  int32_t previous = 0;
  for (int mdu = m0; mdu < m1; ++mdu) {
    const int mx = mdu % sc.mdus_x, my = mdu / sc.mdus_x;
    for (int k = 0; k < sc.ns; ++k) {
      const Plane& p = sc.plane[k];
      const int w = p.width;
      for (int l = 0; l < p.v; ++l) {
        const int y = my * p.v + l;
        uint16_t* row = p.samples + static_cast<std::size_t>(y) * w;
        const bool top = my == my0 && l == 0;
        for (int m = 0; m < p.h; ++m) {
          const int x = mx * p.h + m;
          int32_t px;
          if (top && mdu == m0 && m == 0)
            px = first;
          else if (top)
            px = row[x - 1];
          else if (x == 0)
            px = !sc.ge ? row[x - w] : ru.ge_first_column_zero ? 0 : row[-1];
          else if (sc.ge && ru.ge_ss2_left && sc.ss == 2)
            px = row[x - 1];
          else
            px = Predict(sc.ss, a.signed_pred, row[x - 1], row[x - w], row[x - w - 1], previous);
          previous = px;
          int32_t d;
          Step st = Difference(r, *p.table, a, &d, voice.samples ? &voice : nullptr);
          if (st == Step::Ok && r.Overrun()) st = Step::Overrun;  // not in the data: the sample is not written
          if (st != Step::Ok) {
            if (stopped != nullptr) *stopped = mdu;
            return st;
          }
          row[x] = static_cast<uint16_t>(sc.ge ? px - d : px + d);
          if (voice.samples) voice.Say(Event::Sample, row[x], px, d);
        }
      }
    }
  }
  return Step::Ok;
}

bool Is_Rst(int m) { return m >= 0xD0 && m <= 0xD7; }

// Position of the next marker from `pos` (stuffed bytes and fill skipped).
std::size_t Next_Marker(const uint8_t* data, std::size_t end, std::size_t pos) {
  while (pos + 1 < end) {
    if (data[pos] == 0xFF && data[pos + 1] != 0x00 && data[pos + 1] != 0xFF) return pos;
    ++pos;
  }
  return end;
}

// Coded bytes from `used` (the byte after the last one whose bits a reading
// took) up to `marker` (Next_Marker's answer), the fill bytes before the
// marker not counted; 0 when no marker follows. An encoder pads the last
// byte of an interval with one bits and goes on with the marker: bytes in
// between are data no sample was read from.
std::size_t Left_Over(const uint8_t* data, std::size_t end, std::size_t used, std::size_t marker) {
  if (marker + 1 >= end) return 0;
  while (marker > used && data[marker - 1] == 0xFF) --marker;
  return marker > used ? marker - used : 0;
}

// The invalid code or category a reading stopped at.
void Say_Invalid(const Bit_Reader& r, const Attempt& a, Step st, Voice& voice) {
  if (st == Step::Bad_Code) {
    const jpeg_huff::Table& t = *a.bad_table;
    const int ml = t.max_length > 0 ? t.max_length : 1;
    voice.Say(Event::Bad_Code, ml, static_cast<int>(r.Peek(ml)), t.maxcode[ml]);
  } else {
    voice.Say(Event::Bad_Category, a.bad_category);
  }
}

// A code the table does not hold, read from bits that run past the data:
// the data stopped there (a cut stream), the code is not the damage.
bool Code_Cut_Off(const Bit_Reader& r, const Attempt& a, Step st) {
  if (st != Step::Bad_Code) return false;
  const int ml = a.bad_table->max_length > 0 ? a.bad_table->max_length : 1;
  return r.Would_Overrun(ml);
}

// Holds the findings of the reading under way (see Voice); the other
// events go through at once.
class Findings final : public Voice {
 public:
  explicit Findings(Voice& out) : out_(out) { samples = out.samples; }
  bool Hears(Event e) const override { return out_.Hears(e); }
  void Say(Event e, int a = 0, int b = 0, int c = 0, int d = 0) override {
    if (Held(e))
      held_.push_back({e, a, b, c, d});
    else
      out_.Say(e, a, b, c, d);
  }
  // A new reading starts: the last one's findings go with it.
  void Forget() { held_.clear(); }
  // The reading kept: its findings are said.
  void Release() {
    for (const Said& f : held_) out_.Say(f.e, f.a, f.b, f.c, f.d);
    held_.clear();
  }

 private:
  struct Said {
    Event e;
    int a, b, c, d;
  };
  static bool Held(Event e) {
    switch (e) {
      case Event::Stopped:
      case Event::Bad_Code:
      case Event::Bad_Category:
      case Event::Data_Left:
      case Event::Restart_Marker:
      case Event::Restart_Count:
      case Event::Resync_Counter:
      case Event::Resync_Other:
      case Event::Resync_Search:
      case Event::Resync_At_End:
      case Event::Resync_Found:
        return true;
      default:
        return false;
    }
  }
  Voice& out_;
  std::vector<Said> held_;
};

class Decoder {
 public:
  Decoder(const Scan& sc, const Rules& ru, Findings& v)
      : sc_(sc), ru_(ru), voice_(v), first_(1 << (sc.precision - sc.al - 1)) {
    const Plane& p = sc.plane[0];
    simple_ = sc.ns == 1 && p.h == 1 && p.v == 1 && p.width == sc.mdus_x && !sc.ge && sc.ss >= 1 && sc.ss <= 7 &&
              !v.samples && (sc.restart == 0 || sc.restart % sc.mdus_x == 0);
  }

  Result Run(Attempt& a) {
    voice_.Forget();
    a.extra_code = false;
    // A cut scan of one plain component writes every sample of the rows it
    // reaches (0 where the data ends or breaks): only the rows after them
    // are zeroed, once the scan has stopped. Other scans may pass over
    // samples anywhere (lost intervals, several components), so their
    // planes start from 0.
    const bool whole_rows = simple_ && ru_.restart == Restart_Rule::Cut;
    if (!whole_rows) {
      for (int k = 0; k < sc_.ns; ++k) {
        const Plane& p = sc_.plane[k];
        std::memset(p.samples, 0, static_cast<std::size_t>(p.width) * p.height * sizeof(uint16_t));
      }
    }
    rows_done_ = 0;
    Result res = ru_.restart == Restart_Rule::Cut ? Run_Cut(a) : Run_Resync(a);
    res.extra_code = a.extra_code;
    if (whole_rows) {
      const Plane& p = sc_.plane[0];
      const std::size_t from = static_cast<std::size_t>(rows_done_) * p.width;
      std::memset(p.samples + from, 0, (static_cast<std::size_t>(p.width) * p.height - from) * sizeof(uint16_t));
    }
    return res;
  }

 private:
  // Rows [y0, y1) of MDUs: the row loop when it applies. With one plain
  // component every sample of the rows is written on return.
  Step Rows(Bit_Reader& r, Attempt& a, int y0, int y1) {
    if (!simple_) return Mdus_General(r, sc_, ru_, voice_, a, y0 * sc_.mdus_x, y1 * sc_.mdus_x, first_);
    uint16_t* samples = sc_.plane[0].samples;
    const int w = sc_.plane[0].width;
    if (!(a.signed_pred && sc_.ss >= 5)) return Rows_Table[sc_.ss](r, *sc_.plane[0].table, a, samples, w, y0, y1, first_);
    // One sample an MDU here: an MDU's number is its sample's place.
    int stopped = y1 * w;
    const Step st = Mdus_General(r, sc_, ru_, voice_, a, y0 * w, y1 * w, first_, &stopped);
    if (st != Step::Ok)
      std::memset(samples + stopped, 0, static_cast<std::size_t>(y1 * w - stopped) * sizeof(uint16_t));
    return st;
  }

  Result Run_Cut(Attempt& a) {
    const int per = sc_.restart != 0 ? sc_.restart / sc_.mdus_x : sc_.mdus_y;
    const int intervals = (sc_.mdus_y + per - 1) / per;
    const uint8_t* data = sc_.data;
    const std::size_t end = sc_.end;
    std::size_t pos = sc_.start;
    int expected = 0;
    bool warned = false;
    int left_marker = -1;  // the marker after the first bytes left over
    Result res;
    for (int n = 0; n < intervals; ++n) {
      const int y0 = n * per;
      const int y1 = y0 + per < sc_.mdus_y ? y0 + per : sc_.mdus_y;
      Bit_Reader r(data, end, pos, true);
      const Step st = Rows(r, a, y0, y1);
      rows_done_ = y1;
      res.used = r.Used();
      enum { None, Restart, Other, End } stop = None;
      if (st != Step::Ok && (r.Overrun() || Code_Cut_Off(r, a, st))) {
        const int marker = r.Marker();
        voice_.Say(Event::Stopped, marker, sc_.restart);
        stop = marker < 0 || marker == 0xD9 ? End : (Is_Rst(marker) || marker == 0xDC) ? Restart : Other;
      } else if (st != Step::Ok) {
        res.bad_code = true;
        Say_Invalid(r, a, st, voice_);
      }
      if (r.Pos() <= pos || stop == Other) return res;
      if (stop == End) {
        res.status = Status::Cut_Short;
        res.end = sc_.start + 1;
        return res;
      }
      pos = Next_Marker(data, end, r.Pos());
      if (st == Step::Ok) {
        const std::size_t left = Left_Over(data, end, res.used, pos);
        if (left != 0 && res.left == 0) left_marker = data[pos + 1];
        res.left += left;
      }
      if (stop == Restart) break;
      if (sc_.restart != 0 && n + 1 < intervals && pos + 1 < end) {
        const int marker = data[pos + 1];
        voice_.Say(Event::Restart_Marker, marker);
        if (Is_Rst(marker)) {
          if (marker - 0xD0 == expected) {
            expected = (expected + 1) & 7;
          } else {
            expected = 0;
            if (!warned) voice_.Say(Event::Restart_Count);
            warned = true;
          }
          pos += 2;
        }
      }
    }
    if (res.left != 0) voice_.Say(Event::Data_Left, static_cast<int>(res.left), left_marker);
    res.status = Status::Decoded;
    res.end = pos > sc_.start ? pos : sc_.start + 1;
    return res;
  }

  // At the boundary before interval n: the RST marker at `pos`, or a search
  // for the next one. False when the search reached the end.
  bool Boundary(int n, std::size_t& pos, int& count, bool& resync, int& last_known) {
    const uint8_t* data = sc_.data;
    const std::size_t end = sc_.end;
    if (!resync) {
      std::size_t p = pos;
      for (;;) {
        while (p + 1 < end && data[p] == 0xFF && data[p + 1] == 0xFF) ++p;
        if (p + 1 >= end || data[p] != 0xFF) break;
        const int m = data[p + 1];
        if (Is_Rst(m)) {
          if (m - 0xD0 != count) voice_.Say(Event::Resync_Counter);
          count = (count + 1) & 7;
          pos = p + 2;
          return true;
        }
        if (m == 0x00 || m == 0xD9) break;
        if (m == 0xDC) {  // a DNL segment where the restart marker belongs
          p += p + 4 <= end ? 2 + ((std::size_t(data[p + 2]) << 8) | data[p + 3]) : 2;
          continue;
        }
        voice_.Say(Event::Resync_Other);
        p += 2;
      }
      voice_.Say(Event::Resync_Search);
      for (p = pos; p + 1 < end; ++p)
        if (data[p] == 0xFF && Is_Rst(data[p + 1])) break;
      if (p + 1 >= end) {
        voice_.Say(Event::Resync_At_End);
        return false;
      }
      last_known = data[p + 1] - 0xD0;
      pos = p + 2;
      count = (last_known + 1) & 7;
      resync = true;
      voice_.Say(Event::Resync_Found, count, last_known);
    }
    if (resync && (n & 7) == ((last_known + 1) & 7)) resync = false;
    return true;
  }

  Result Run_Resync(Attempt& a) {
    const int total = sc_.mdus_x * sc_.mdus_y;
    const int ri = sc_.restart;
    const int intervals = ri != 0 ? (total + ri - 1) / ri : 1;
    std::size_t pos = sc_.start;
    int count = 0, last_known = 0;
    bool resync = false;
    Result res;
    for (int n = 0; n < intervals; ++n) {
      if (n > 0 && !Boundary(n, pos, count, resync, last_known)) {
        res.status = Status::Cut_Short;
        res.end = pos;
        return res;
      }
      if (resync) continue;  // lost: its samples stay 0
      const int m0 = ri != 0 ? n * ri : 0;
      const int m1 = ri != 0 && m0 + ri < total ? m0 + ri : total;
      Bit_Reader r(sc_.data, sc_.end, pos, false);
      const Step st = simple_ ? Rows(r, a, m0 / sc_.mdus_x, m1 / sc_.mdus_x)
                              : Mdus_General(r, sc_, ru_, voice_, a, m0, m1, first_);
      if (st == Step::Ok) {
        pos = r.Used();
        continue;
      }
      if (st == Step::Overrun) {
        const int marker = r.Marker();
        voice_.Say(Event::Stopped, marker, ri);
        if (marker < 0 || marker == 0xD9) {
          res.status = Status::Cut_Short;
          res.end = r.Used();
          return res;
        }
        pos = r.Used();  // the rest of the interval is lost
        continue;
      }
      // An invalid code or category fails the scan; the bits it took (the
      // longest code's, for an invalid one) may have run past the data.
      if (st == Step::Bad_Code ? Code_Cut_Off(r, a, st) : r.Overrun()) voice_.Say(Event::Stopped, r.Marker(), ri);
      Say_Invalid(r, a, st, voice_);
      res.end = r.Used();
      return res;
    }
    // Bytes between the last interval's last sample and the marker after it.
    if (!resync) {
      const std::size_t marker = Next_Marker(sc_.data, sc_.end, pos);
      res.left = Left_Over(sc_.data, sc_.end, pos, marker);
      if (res.left != 0) voice_.Say(Event::Data_Left, static_cast<int>(res.left), sc_.data[marker + 1]);
    }
    res.status = Status::Decoded;
    res.end = pos;
    res.used = pos;
    return res;
  }

  const Scan& sc_;
  const Rules& ru_;
  Findings& voice_;
  const int32_t first_;
  bool simple_ = false;
  int rows_done_ = 0;  // cut scans: rows [0, rows_done_) are written
};

// The smaller of the unsigned and signed spans of the first plane.
int32_t Span(const Scan& sc, Voice& voice) {
  const Plane& p = sc.plane[0];
  const std::size_t n = static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height);
  int32_t umin = 65000, umax = 0, smin = 35000, smax = -35000;
  for (std::size_t i = 0; i < n; ++i) {
    const int32_t u = p.samples[i];
    const int32_t v = static_cast<int16_t>(p.samples[i]);
    if (u < umin) umin = u;
    if (u > umax) umax = u;
    if (v < smin) smin = v;
    if (v > smax) smax = v;
  }
  voice.Say(Event::Range, umin, umax, smin, smax);
  const int32_t us = umax - umin, ss = smax - smin;
  return us < ss ? us : ss;
}

// The reading ended where it should: every interval read, no invalid code,
// no coded bytes left after an interval's last sample, and the byte after
// the last bits used (the end of the data counting as a marker for the
// scan-end rule) a marker that is not a restart marker. Reading ahead past
// unused bytes to a marker does not count.
bool Ends_At_Marker(const Scan& sc, const Rules& ru, const Result& r) {
  if (r.status != Status::Decoded || r.bad_code || r.left != 0) return false;
  const std::size_t at = ru.cat16 == Cat16_Rule::Scan_End ? r.end : r.used;
  if (ru.cat16 == Cat16_Rule::Scan_End && at >= sc.end) return true;
  if (at + 1 >= sc.end || sc.data[at] != 0xFF) return false;
  const uint8_t m = sc.data[at + 1];
  return m != 0x00 && !Is_Rst(m);
}

constexpr int32_t No_Span = 0x7FFFFFFF;

// The first difference of a 16-bit scan: true when it is of category 16 and
// its 16 extra bits, extended to a difference, lie more than 6000 from the
// first prediction. An encoder that writes them after category 16 writes
// -32768 or 32768 there (a first sample of 0); in a standard stream they are
// the codes of the next samples.
bool First_Value_Is_Standard(const Scan& sc, Voice& voice) {
  Bit_Reader r(sc.data, sc.end, sc.start, true);
  r.Fill();
  const int cat = Decode_Code(r, *sc.plane[0].table);
  if (r.Overrun()) return false;
  voice.Say(Event::Cat16_First_Code, cat);
  if (cat != 16) return false;
  const int32_t v = static_cast<int32_t>(r.Get(16));
  if (r.Overrun()) return false;
  const int32_t e = v < 32768 ? v - 65535 : v;
  const int32_t f = int32_t{1} << (sc.precision - sc.al - 1);
  const int32_t delta = std::abs(std::abs(e) - f);
  voice.Say(Event::Cat16_First_Value, sc.precision, e, f, delta);
  if (delta <= 6000) return false;
  voice.Say(Event::Cat16_Detected);
  return true;
}

Result Decode_First_Value(const Scan& sc, const Rules& ru, Voice& voice, Decoder& dec) {
  Attempt a;
  a.extra16 = !(sc.precision == 16 && First_Value_Is_Standard(sc, voice));
  auto run = [&]() {
    a.cat16_seen = false;
    const Result r = dec.Run(a);
    if (r.status == Status::Failed) voice.Say(Event::Attempt_Failed);
    return r;
  };
  auto standard = [&]() { return a.extra16 ? 0 : 1; };
  Result r = run();
  if (a.cat16_seen) {
    const bool first_extra = a.extra16;
    if (Ends_At_Marker(sc, ru, r)) {
      const int32_t m = Span(sc, voice);
      voice.Say(Event::Cat16_Suspect, m);
      if (m > 10000) {
        a.extra16 = !a.extra16;
        voice.Say(Event::Cat16_Retry, standard());
        const Result r2 = run();
        const bool ok2 = Ends_At_Marker(sc, ru, r2);
        const int32_t m2 = ok2 ? Span(sc, voice) : No_Span;
        if (ok2) voice.Say(Event::Cat16_New_Range, m2);
        if (!ok2 || m2 > m) {
          voice.Say(Event::Cat16_Back);
          a.extra16 = first_extra;
          r = run();
        } else {
          r = r2;
        }
      }
    } else {
      // The other reading, kept when its scan ends at a marker; when it
      // does not either, the first reading (the first difference chose it)
      // stands.
      voice.Say(Event::Cat16_Not_Ended, standard());
      if (r.status == Status::Failed) {
        if (a.extra16) voice.Say(Event::Cat16_Possible);
        voice.Say(Event::Cat16_Second);
      }
      a.extra16 = !a.extra16;
      const Result r2 = run();
      if (r.status == Status::Failed || Ends_At_Marker(sc, ru, r2)) {
        r = r2;
      } else {
        voice.Say(Event::Cat16_Back);
        a.extra16 = first_extra;
        r = run();
      }
    }
  }
  r.extra16 = a.extra16;
  if (r.status == Status::Failed) return r;
  if (!a.extra16) voice.Say(Event::Cat16_Standard);
  if (!ru.signed_retry) return r;
  // Only predictors 5-7 look at the range; for the others it is measured
  // for the trace line alone, a whole pass over the plane.
  if (sc.ss <= 4 && !voice.Hears(Event::Range)) return r;
  const int32_t m = Span(sc, voice);
  if (sc.ss > 4 && m > 50000) {
    // The category-16 reading chosen above is kept for both readings.
    voice.Say(Event::Signed_Suspect, m);
    a.signed_pred = true;
    Result r2 = dec.Run(a);
    const int32_t m2 = r2.status != Status::Failed ? Span(sc, voice) : No_Span;
    if (r2.status != Status::Failed) voice.Say(Event::Signed_New_Range, m2);
    if (Ends_At_Marker(sc, ru, r2) && m2 <= m) {
      voice.Say(Event::Signed_Kept);
      r2.extra16 = a.extra16;
      r2.signed_pred = true;
      return r2;
    }
    voice.Say(Event::Signed_Back);
    a.signed_pred = false;
    r = dec.Run(a);
    r.extra16 = a.extra16;
  }
  return r;
}

Result Decode_Scan_End(const Scan& sc, const Rules& ru, Voice& voice, Decoder& dec) {
  Attempt a;
  a.cat16_real_code = true;
  Result r = dec.Run(a);
  if (a.cat16_seen && !Ends_At_Marker(sc, ru, r)) {
    a.extra16 = true;
    Result r2 = dec.Run(a);
    if (Ends_At_Marker(sc, ru, r2)) {
      voice.Say(Event::Cat16_Kept);
      r2.extra16 = true;
      return r2;
    }
    a.extra16 = false;
    r = dec.Run(a);
  }
  return r;
}

}  // namespace

Result Decode(const Scan& sc, const Rules& ru, Voice& voice) {
  if (sc.ns < 1 || sc.ns > 4 || sc.mdus_x <= 0 || sc.mdus_y <= 0 || sc.precision - sc.al - 1 < 0) return {};
  for (int k = 0; k < sc.ns; ++k) {
    const Plane& p = sc.plane[k];
    if (p.samples == nullptr || p.table == nullptr || p.width != sc.mdus_x * p.h || p.height != sc.mdus_y * p.v)
      return {};
    // Samples and MDUs are counted in int.
    if (static_cast<uint64_t>(p.width) * static_cast<uint64_t>(p.height) > INT32_MAX) return {};
  }
  if (sc.restart != 0 && sc.restart % sc.mdus_x != 0) {
    voice.Say(Event::Not_Whole_Rows, sc.restart, sc.mdus_x);
    if (ru.restart == Restart_Rule::Cut) return {};
  }
  Findings findings(voice);
  Decoder dec(sc, ru, findings);
  Result r = ru.cat16 == Cat16_Rule::First_Value ? Decode_First_Value(sc, ru, findings, dec)
                                                  : Decode_Scan_End(sc, ru, findings, dec);
  r.whole = Ends_At_Marker(sc, ru, r);
  findings.Release();
  return r;
}

}  // namespace ljpeg
