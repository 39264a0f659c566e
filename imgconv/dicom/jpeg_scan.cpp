// Entropy-coded data of sequential DCT scans (T.81 Annex F, Huffman coding):
// MDUs, restart markers and resynchronisation, dequantisation, inverse DCT.
#include <cmath>
#include <cstdint>

#include "imgconv/core/held_integer.h"
#include "imgconv/dicom/jpeg_state.h"

namespace jpeg {
namespace {

// C(u)/2 · cos((2x + 1)uπ/16), for x rows and u columns.
struct Idct_Table {
  double c[8][8];
  Idct_Table() {
    for (int x = 0; x < 8; ++x)
      for (int u = 0; u < 8; ++u)
        c[x][u] = (u == 0 ? std::sqrt(0.5) : 1.0) * 0.5 * std::cos((2 * x + 1) * u * M_PI / 16.0);
  }
};
const Idct_Table Idct;

// The next byte of entropy-coded data: 0xFF 0x00 stands for 0xFF; a marker
// or the end of the input stops the data and answers 0 from then on.
int Next_Byte(State& s) {
  if (s.stopped) return 0;
  if (s.pos >= s.length) {
    s.stopped = true;
    Warning("pgetc", "Unanticipated end of the stream.");
    s.error = Err_Premature_End;
    return 0;
  }
  const int b = s.data[s.pos];
  if (b != 0xFF) {
    ++s.pos;
    return b;
  }
  const int next = s.pos + 1 < s.length ? s.data[s.pos + 1] : -1;
  if (next == 0x00) {
    s.pos += 2;
    return 0xFF;
  }
  s.stopped = true;  // the marker stays for the restart or marker reader
  if (next == 0xD9) {
    Warning("pgetc", "Unanticipated \"End Of Image\" detected.");
    s.error = Err_Premature_End;
  } else if (!(next >= 0xD0 && next <= 0xD7) || s.restart_interval == 0) {
    // A restart marker in a scan without restart intervals ends the scan's
    // data as any other marker does: what follows is lost, so it is said.
    Warning("pgetc", "Unanticipated marker detected. %02x %02x", 0xFF, next & 0xFF);
  }
  return 0;
}

}  // namespace

static int Bit(State& s) {
  if (s.bits == 0) {
    s.acc = static_cast<uint32_t>(Next_Byte(s));
    s.bits = 8;
  }
  --s.bits;
  return static_cast<int>((s.acc >> s.bits) & 1);
}

int Bits(State& s, int n) {
  int v = 0;
  for (int i = 0; i < n; ++i) v = (v << 1) | Bit(s);
  return v;
}

// T.81 F.16.
int Decode(State& s, const Huffman& t) {
  int code = Bit(s);
  for (int l = 1; l <= 16; ++l) {
    Trace(s, 2, "DecodeHuffman() --> CurrentCode=%4d Length=%4d Dhuff->Maxcode=%4d\n", code, l, t.maxcode[l]);
    if (t.maxcode[l] >= 0 && code <= t.maxcode[l] && code >= t.mincode[l]) {
      const int k = t.valptr[l] + code - t.mincode[l];
      Trace(s, 2, "DecodeHuffman() --> HuffmanDecoded code:%4d  value:%4d\n", code, t.huffval[k & 255]);
      return t.huffval[k & 255];
    }
    if (l == t.max_length) break;
    code = (code << 1) | Bit(s);
  }
  Warning("DecodeHuffman", "Huffman read error: l=%d code=%d (max=%d) (ml=%d)", t.max_length, code,
          t.maxcode[t.max_length], t.max_length);
  s.error = Err_Huffman;
  return 0;
}

// T.81 F.12: the value of an s-bit magnitude category.
int Extend(int v, int size) { return size && v < (1 << (size - 1)) ? v - (1 << size) + 1 : v; }

namespace {

void Idct_Block(const double* in, uint16_t* out, int stride, int shift, int top) {
  double tmp[64];
  for (int y = 0; y < 8; ++y)
    for (int u = 0; u < 8; ++u) {
      double sum = 0;
      for (int v = 0; v < 8; ++v) sum += Idct.c[y][v] * in[v * 8 + u];
      tmp[y * 8 + u] = sum;
    }
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      double sum = 0;
      for (int u = 0; u < 8; ++u) sum += Idct.c[x][u] * tmp[y * 8 + u];
      // Rounded half away from zero; a damaged stream can give a sum far
      // beyond any sample, held inside int first and shifted in 64 bits,
      // so that it ends at 0 or the top.
      const int64_t value = int64_t{Held_Integer<int32_t>(std::round(sum), 0)} + shift;
      out[y * stride + x] = static_cast<uint16_t>(value < 0 ? 0 : value > top ? top : value);
    }
}

// Eight rows of eight values under a title, at trace level `level`.
template <typename T>
void Trace_Block(const State& s, int level, const char* title, const T* v, int stride) {
  if (s.trace < level) return;
  Trace(s, level, "%s\n", title);
  for (int y = 0; y < 8; ++y) {
    const T* row = v + std::size_t(y) * stride;
    Trace(s, level, "%s%6d %6d %6d %6d %6d %6d %6d %6d\n", "", int(row[0]), int(row[1]), int(row[2]), int(row[3]),
          int(row[4]), int(row[5]), int(row[6]), int(row[7]));
  }
}

// One 8 × 8 block of component c at block (bx, by) of its plane. A block
// that is not in the data (skipped while resynchronising, or decoded from
// past a marker or the end) is written as zeros: what was lost shows as
// lost, not as a plausible mid-grey.
void Block(State& s, Component& c, int bx, int by) {
  const int stride = c.blocks_w * 8;
  uint16_t* out = c.plane.data() + std::size_t(by) * 8 * stride + std::size_t(bx) * 8;
  auto zero = [&] {
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) out[y * stride + x] = 0;
  };
  if (s.resync || s.stopped) {
    zero();
    return;
  }
  int64_t coef[64] = {};
  {
    const int size = Decode(s, s.dc[c.dc_table]);
    if (size > 16) {
      Warning("DecodeHuffman", "Huffman read error: DC category %d.", size);
      s.error = Err_Huffman;
      return;
    }
    c.last_dc += Extend(Bits(s, size), size);
    coef[0] = c.last_dc;
    for (int k = 1; k < 64;) {
      const int rs = Decode(s, s.ac[c.ac_table]);
      if (s.error == Err_Huffman) return;
      const int run = rs >> 4, size_ac = rs & 15;
      if (size_ac == 0) {
        if (run != 15) break;  // end of block
        k += 16;
        continue;
      }
      k += run;
      if (k > 63) break;  // a run past the block's end ends the block
      coef[Zigzag[k]] = Extend(Bits(s, size_ac), size_ac);
      ++k;
    }
  }
  if (s.stopped) {
    zero();
    return;
  }
  Trace_Block(s, 3, "Cooked Input", coef, 8);
  const int* q = s.quant[c.tq];
  // Dequantised as doubles: a damaged stream's coefficient times a 16-bit
  // quantiser can pass int, and every product that fits one is exact.
  double natural[64];
  for (int i = 0; i < 64; ++i) natural[i] = static_cast<double>(coef[i]) * q[i];
  const int shift = s.precision > 8 ? 2048 : 128;
  Idct_Block(natural, out, stride, shift, 2 * shift - 1);
  Trace_Block(s, 2, "Raw Output", out, stride);
}

}  // namespace

// At a restart boundary: the RST marker, or a search for the next one.
void Restart(State& s, int mdu) {
  s.acc = 0;
  s.bits = 0;
  s.stopped = false;
  for (int i = 0; i < s.ns; ++i) s.comp[s.scan_comp[i]].last_dc = 0;
  if (!s.resync) {
    std::size_t p = s.pos;
    for (;;) {
      while (p + 1 < s.length && s.data[p] == 0xFF && s.data[p + 1] == 0xFF) ++p;
      if (p + 1 >= s.length || s.data[p] != 0xFF) break;
      const int m = s.data[p + 1];
      if (m >= 0xD0 && m <= 0xD7) {
        if (m - 0xD0 != s.restart_count) Warning("ReadResync", "Bad resync counter. No search done.");
        s.restart_count = (s.restart_count + 1) & 7;
        s.pos = p + 2;
        return;
      }
      if (m == 0x00 || m == 0xD9) break;
      if (m == 0xDC) {  // a DNL segment where the restart marker belongs
        p += p + 4 <= s.length ? 2 + ((std::size_t(s.data[p + 2]) << 8) | s.data[p + 3]) : 2;
        continue;
      }
      Warning("ReadResync", "Non-Resync marker found for resync.");
      Warning("ReadResync", "Trying again.");
      p += 2;
    }
    Warning("ReadResync", "Anticipated resync not found.");
    Warning("Resync", "Attempting resynchronization.");
    for (p = s.pos; p + 1 < s.length; ++p)
      if (s.data[p] == 0xFF && s.data[p + 1] >= 0xD0 && s.data[p + 1] <= 0xD7) break;
    if (p + 1 >= s.length) {
      Error(s, Err_Premature_End, "Resync", "Attempt to resync at end of file,");
      return;
    }
    s.last_known = s.data[p + 1] - 0xD0;
    s.pos = p + 2;
    s.restart_count = (s.last_known + 1) & 7;
    s.resync = true;
    Warning("Resync", "Resync successful!");
    Warning("Resync", "ResyncCount: %d  LastKnownResync: %d", s.restart_count, s.last_known);
  }
  if (s.resync && ((mdu / s.restart_interval) & 7) == ((s.last_known + 1) & 7)) s.resync = false;
}

void Decode_Scan(State& s) {
  if (s.type == 3) {
    Decode_Lossless_Scan(s);
    return;
  }
  int mdus_x, mdus_y;
  if (s.ns == 1) {
    const Component& c = s.comp[s.scan_comp[0]];
    mdus_x = (c.width + 7) / 8;
    mdus_y = (c.height + 7) / 8;
  } else {
    mdus_x = s.mcux;
    mdus_y = s.mcuy;
  }
  const int total = mdus_x * mdus_y;
  for (int mdu = 0; mdu < total; ++mdu) {
    if (s.restart_interval && mdu && mdu % s.restart_interval == 0) {
      Restart(s, mdu);
      if (s.error) return;
    }
    const int mx = mdu % mdus_x, my = mdu / mdus_x;
    if (s.ns == 1) {
      Block(s, s.comp[s.scan_comp[0]], mx, my);
    } else {
      for (int i = 0; i < s.ns; ++i) {
        Component& c = s.comp[s.scan_comp[i]];
        for (int v = 0; v < c.v; ++v)
          for (int h = 0; h < c.h; ++h) Block(s, c, mx * c.h + h, my * c.v + v);
      }
    }
    if (s.error) return;
  }
  // The data's last bits are padding; the reader moves on to the markers.
  s.acc = 0;
  s.bits = 0;
  s.stopped = false;
}

}  // namespace jpeg
