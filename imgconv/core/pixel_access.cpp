// Voxel access: decoding of every stored pixel type into one integer form.
#include "imgconv/core/pixel_access.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "imgconv/core/pixel_word_lanes.h"
#include "support/utilcore/fields.h"

namespace {

// Voxel index, or -1 when a coordinate is out of range.
int64_t Voxel_Index(const Kest_Image* r, int16_t x, int16_t y, int16_t z, int16_t t) {
  if (x < 0 || y < 0 || z < 0 || t < 0) return -1;
  if (x >= r->res_x || y >= r->res_y || z >= r->res_z || t >= r->res_t) return -1;
  return static_cast<int64_t>(x) +
         static_cast<int64_t>(r->res_x) *
             (y + static_cast<int64_t>(r->res_y) * (z + static_cast<int64_t>(r->res_z) * t));
}

uint16_t Word_At(const uint8_t* p) {
  uint16_t w;
  std::memcpy(&w, p, 2);
  return w;
}

uint32_t Long_At(const uint8_t* p) {
  uint32_t w;
  std::memcpy(&w, p, 4);
  return w;
}

int32_t Pack(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  return static_cast<int32_t>(static_cast<uint32_t>(r) | (static_cast<uint32_t>(g) << 8) |
                              (static_cast<uint32_t>(b) << 16) | (static_cast<uint32_t>(a) << 24));
}

// Float to int32, truncated; values a float image can hold but an integer
// cannot (NaN, beyond the range) end at the nearest bound or 0.
int32_t Float_To_Int(float v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483520.0f) return INT32_MAX;
  if (v <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// Bit window of 16-bit words: high bit and shift. A record that never stated
// its stored bits is taken as whole words.
void Window_Of(const Kest_Image* r, int* high_bit, int* shift) {
  int hb = r->g2.pix_high_bit;
  int size = r->g2.pix_size;
  if (size == 0 || hb > 15) {
    hb = 15;
    size = 16;
  }
  if (size > hb + 1) size = hb + 1;
  *high_bit = hb;
  *shift = hb - size + 1;
}

int32_t Luminance(int32_t value) {
  const uint32_t v = static_cast<uint32_t>(value);
  const double lum = 0.299 * (v & 0xFF) + 0.587 * ((v >> 8) & 0xFF) + 0.114 * ((v >> 16) & 0xFF);
  return static_cast<int32_t>(lum);
}

}  // namespace

int Kest_Image_Element_Size(uint8_t pix_type) {
  switch (pix_type) {
    case 2: case 3: case 178: return 1;
    case 4: case 5: case 180: return 2;
    case 8: case 9: case 25: case 26: case 28: case 194: return 4;
    case 32: case 196: return 8;
    case 130: return 3;
    case 132: return 6;
    case 136: return 12;
    case 200: return 16;
    default: return 0;
  }
}

void* Kest_Image_Pixel_Get(Message_Owner, const Kest_Image* record, void* buffer, uint8_t size,
                           int16_t x, int16_t y, int16_t z, int16_t t) {
  if (record == nullptr || buffer == nullptr) return nullptr;
  const int64_t i = Voxel_Index(record, x, y, z, t);
  if (i < 0) return nullptr;
  return static_cast<uint8_t*>(buffer) + i * size;
}

int32_t Kest_Image_Pixel_Get_Int(Message_Owner, const Kest_Image* r, int16_t x, int16_t y,
                                 int16_t z, int16_t t) {
  if (r == nullptr || r->data == nullptr) return 0;
  const int64_t i = Voxel_Index(r, x, y, z, t);
  if (i < 0) return r->g2.pix_fill;
  const auto* d = static_cast<const uint8_t*>(r->data);
  const int order = r->g2.pix_swap;
  switch (r->g2.pix_type) {
    case 2:
    case 178:
      return d[i];
    case 3:
      return static_cast<int8_t>(d[i]);
    case 4: {
      const uint16_t w = Word_At(d + 2 * i);
      if (static_cast<int32_t>(w) == r->g2.pix_fill) return r->g2.pix_fill;
      int hb, shift;
      Window_Of(r, &hb, &shift);
      const uint32_t kept = w & ((1u << (hb + 1)) - 1u);
      return static_cast<int32_t>(kept >> shift);
    }
    case 5: {
      const int16_t s = static_cast<int16_t>(Word_At(d + 2 * i));
      if (static_cast<int32_t>(s) == r->g2.pix_fill) return r->g2.pix_fill;
      int hb, shift;
      Window_Of(r, &hb, &shift);
      // Replace the bits above the high bit by copies of it.
      int32_t v = static_cast<uint16_t>(s) & ((1 << (hb + 1)) - 1);
      if (v & (1 << hb)) v -= (1 << (hb + 1));
      return v >> shift;
    }
    case 8:
      return static_cast<int32_t>(Long_At(d + 4 * i) >> 1);
    case 9:
      return static_cast<int32_t>(Long_At(d + 4 * i));
    case 25:
      return Float_To_Int((Get_Float(order, d + 4 * i) - r->g2.float_offset) * r->g2.float_scale);
    case 26:
      return Float_To_Int((Get_Float2(order, d + 4 * i) - r->g2.float_offset) * r->g2.float_scale);
    case 28:
      return Float_To_Int((Get_FloatVAX(order, d + 4 * i) - r->g2.float_offset) *
                          r->g2.float_scale);
    case 32:
      return Float_To_Int((static_cast<float>(Get_Double(order, d + 8 * i)) - r->g2.float_offset) *
                          r->g2.float_scale);
    case 180:
      return Word_At(d + 2 * i);
    case 130:
      return Pack(d[3 * i], d[3 * i + 1], d[3 * i + 2], 0xFF);
    case 132:
      return Pack(d[6 * i + 1], d[6 * i + 3], d[6 * i + 5], 0xFF);
    case 136:
      return Pack(d[12 * i + 3], d[12 * i + 7], d[12 * i + 11], 0xFF);
    case 194:
      return Pack(d[4 * i], d[4 * i + 1], d[4 * i + 2], d[4 * i + 3]);
    case 196:
      return Pack(d[8 * i + 1], d[8 * i + 3], d[8 * i + 5], d[8 * i + 7]);
    case 200:
      return Pack(d[16 * i + 3], d[16 * i + 7], d[16 * i + 11], d[16 * i + 15]);
    default:
      return r->g2.pix_fill;
  }
}

uint8_t Kest_Image_Pixel_Get_Tag(Message_Owner, const Kest_Image* r, int16_t x, int16_t y,
                                 int16_t z, int16_t t) {
  if (r == nullptr || r->data_TAG == nullptr) return 0;
  const int64_t i = Voxel_Index(r, x, y, z, t);
  return i < 0 ? 0 : r->data_TAG[i];
}

int Kest_Image_Pixel_Set_Int(Message_Owner, Kest_Image* r, int16_t x, int16_t y, int16_t z,
                             int16_t t, int32_t value) {
  if (r == nullptr || r->data == nullptr) return 0;
  const int64_t i = Voxel_Index(r, x, y, z, t);
  if (i < 0) return 0;
  auto* d = static_cast<uint8_t*>(r->data);
  const auto u = static_cast<uint32_t>(value);
  switch (r->g2.pix_type) {
    case 2: case 3: case 178:
      d[i] = static_cast<uint8_t>(u);
      break;
    case 4: case 5: case 180: {
      const auto w = static_cast<uint16_t>(u);
      std::memcpy(d + 2 * i, &w, 2);
      break;
    }
    case 8: case 9:
      std::memcpy(d + 4 * i, &u, 4);
      break;
    case 130:
      d[3 * i] = static_cast<uint8_t>(u);
      d[3 * i + 1] = static_cast<uint8_t>(u >> 8);
      d[3 * i + 2] = static_cast<uint8_t>(u >> 16);
      break;
    case 194:
      d[4 * i] = static_cast<uint8_t>(u);
      d[4 * i + 1] = static_cast<uint8_t>(u >> 8);
      d[4 * i + 2] = static_cast<uint8_t>(u >> 16);
      d[4 * i + 3] = static_cast<uint8_t>(u >> 24);
      break;
    default:
      return 1;  // nothing stored, nothing changed
  }
  r->flags |= Image_Flag_Grey_Changed | Image_Flag_Unsaved;
  return 1;
}

int Kest_Image_Pixel_Set_Tag(Message_Owner, Kest_Image* r, int16_t x, int16_t y, int16_t z,
                             int16_t t, uint8_t label) {
  if (r == nullptr || r->data_TAG == nullptr) return 0;
  const int64_t i = Voxel_Index(r, x, y, z, t);
  if (i < 0) return 0;
  r->data_TAG[i] = label;
  r->flags |= Image_Flag_Labels_Changed | Image_Flag_Unsaved;
  return 1;
}

float Kest_Image_Int_2_Float(int32_t value, uint8_t type, float intercept, float slope) {
  if (type & 0x80) value = Kest_Image_Int_2_Short(value, type, 0, 0);
  return (static_cast<float>(value) + 0.000001f) * slope + intercept;
}

uint16_t Kest_Image_Int_2_Short(int32_t value, uint8_t type, int32_t max, int32_t min) {
  switch (type) {
    case 2: case 178:
      return static_cast<uint8_t>(value);
    case 3:
      return static_cast<uint16_t>(static_cast<int8_t>(value) + 128);
    case 5:
      return static_cast<uint16_t>(static_cast<int16_t>(value) + 32768);
    case 8:
    case 9: {
      if (max == 0 || min == 0) {
        if (type == 9) return static_cast<uint16_t>(value >> 16);
        return static_cast<uint16_t>((static_cast<uint32_t>(value) >> 16) + 32768u);
      }
      const int64_t range = static_cast<int64_t>(max) - min;
      if (range <= 0) return 0;
      const int64_t divisor = range / 64000;
      if (divisor == 0) {
        // A series range below 64000 would give a zero divisor: scale it up
        // onto the same 0..64000 span instead.
        return static_cast<uint16_t>((static_cast<int64_t>(value) - min) * 64000 / range);
      }
      if (type == 9) return static_cast<uint16_t>((static_cast<int64_t>(value) - min) / divisor);
      return static_cast<uint16_t>(static_cast<uint32_t>(value - min) /
                                   static_cast<uint32_t>(divisor));
    }
    case 130: case 132: case 136: case 194: case 196: case 200:
      return static_cast<uint16_t>(Luminance(value));
    default:  // 4, 25, 26, 28, 32, 180 and others: the low 16 bits
      return static_cast<uint16_t>(value);
  }
}

// Built for processors with wider vectors too, like the totals below.
#if !defined(__clang__)
__attribute__((target_clones("avx2", "default")))
#endif
int Kest_Image_Pixel_Get_Row_Int(const Kest_Image* r, int16_t y, int16_t z, int16_t t,
                                 int32_t* out) {
  if (r == nullptr || r->data == nullptr || out == nullptr || r->res_x <= 0) return 0;
  const int64_t i0 = Voxel_Index(r, 0, y, z, t);
  if (i0 < 0) return 0;
  const int n = r->res_x;
  const auto* d = static_cast<const uint8_t*>(r->data);
  const int32_t fill = r->g2.pix_fill;
  switch (r->g2.pix_type) {
    case 2:
    case 178:
      for (int x = 0; x < n; ++x) out[x] = d[i0 + x];
      return 1;
    case 3:
      for (int x = 0; x < n; ++x) out[x] = static_cast<int8_t>(d[i0 + x]);
      return 1;
    case 4: {
      int hb, shift;
      Window_Of(r, &hb, &shift);
      const uint32_t mask = (1u << (hb + 1)) - 1u;
      for (int x = 0; x < n; ++x) {
        const uint16_t w = Word_At(d + 2 * (i0 + x));
        out[x] = static_cast<int32_t>(w) == fill ? fill : static_cast<int32_t>((w & mask) >> shift);
      }
      return 1;
    }
    case 5: {
      int hb, shift;
      Window_Of(r, &hb, &shift);
      const int32_t mask = (1 << (hb + 1)) - 1;
      const int32_t sign = int32_t{1} << hb;
      // Without branches, so that the compiler runs it on vectors.
      for (int x = 0; x < n; ++x) {
        const int16_t s = static_cast<int16_t>(Word_At(d + 2 * (i0 + x)));
        int32_t v = static_cast<uint16_t>(s) & mask;
        v -= (v & sign) << 1;  // the window's top bit is its sign
        out[x] = static_cast<int32_t>(s) == fill ? fill : v >> shift;
      }
      return 1;
    }
    default:
      for (int x = 0; x < n; ++x)
        out[x] = Kest_Image_Pixel_Get_Int(nullptr, r, static_cast<int16_t>(x), y, z, t);
      return 1;
  }
}

namespace {

// The running totals of the typed pass.
struct Totals_Run {
  int32_t lo = INT32_MAX, hi = INT32_MIN;
  uint64_t valid = 0;
  uint32_t sum = 0;

  // `m` values of one block. Written without branches (the fill value is
  // masked out by bit operations) so that the compiler runs it on vectors.
  void Add(const int32_t* v, uint32_t m, int32_t fill) {
    int32_t l = lo, h = hi;
    uint32_t s = sum, kept = 0;
    for (uint32_t i = 0; i < m; ++i) {
      const int32_t x = v[i];
      s += static_cast<uint32_t>(x);
      const int32_t is_fill = -static_cast<int32_t>(x == fill);  // all bits where x is the fill value
      kept += static_cast<uint32_t>(is_fill) + 1u;
      l = std::min(l, (x & ~is_fill) | (is_fill & INT32_MAX));
      h = std::max(h, (x & ~is_fill) | (is_fill & INT32_MIN));
    }
    lo = l, hi = h, sum = s, valid += kept;
  }
};

// Blocks small enough to stay in the first-level cache between the
// conversion and the totals.
constexpr uint32_t Totals_Block = 4096;

// The pass over `n` values: `convert(at, m, out)` writes the integers of
// voxels at .. at + m - 1 exactly as the row reader gives them.
template <class Convert>
Kest_Pixel_Totals Totals_Of(uint64_t n, int32_t fill, Convert convert) {
  int32_t block[Totals_Block];
  Totals_Run run;
  for (uint64_t at = 0; at < n; at += Totals_Block) {
    const auto m = static_cast<uint32_t>(std::min<uint64_t>(Totals_Block, n - at));
    convert(at, m, block);
    run.Add(block, m, fill);
  }
  Kest_Pixel_Totals t;
  t.valid = run.valid;
  t.sum = run.sum;
  if (run.valid > 0) t.min = run.lo, t.max = run.hi;
  return t;
}

// Without a fill value to leave out, 8- and 16-bit values are measured in
// lanes of their own width: two or four times the values per vector of the
// 32-bit block pass, and no block buffer in between. `value(i)` gives the
// i-th value as the row reader does, narrowed to `Lane`.
template <class Lane, class Value>
Kest_Pixel_Totals Narrow_Totals(uint64_t n, Value value) {
  Lane lo = std::numeric_limits<Lane>::max(), hi = std::numeric_limits<Lane>::lowest();
  uint32_t sum = 0;
  for (uint64_t i = 0; i < n; ++i) {
    const Lane v = value(i);
    sum += static_cast<uint32_t>(static_cast<int32_t>(v));
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  Kest_Pixel_Totals t;
  t.valid = n;
  t.sum = sum;
  if (n > 0) t.min = lo, t.max = hi;
  return t;
}

// The 16-bit types in the processor's widest vectors.
bool Lane_Totals(const Kest_Image* r, const uint8_t* d, uint64_t n, Kest_Pixel_Totals* out) {
  int hb, shift;
  Window_Of(r, &hb, &shift);
  Word_Lane_Totals lanes;
  if (!Word_Lanes_Totals(d, n, r->g2.pix_type == 5, hb, shift, r->g2.pix_fill, &lanes)) return false;
  out->valid = lanes.valid;
  out->sum = lanes.sum;
  out->min = lanes.lo;
  out->max = lanes.hi;
  return true;
}

}  // namespace

// Built for the processors with wider vectors too, chosen at load time.
// clang 14 names the chooser of the clones apart from the function, which
// then has no definition to link against: its builds (the fuzz targets)
// keep one plain version.
#if defined(__clang__)
__attribute__((flatten))
#else
__attribute__((target_clones("avx2", "default"), flatten))
#endif
bool Kest_Image_Pixel_Totals_Part(const Kest_Image* r, const void* values, uint64_t n, Kest_Pixel_Totals* out) {
  if (r == nullptr || values == nullptr || out == nullptr || Kest_Image_Pixel_Totals_Count(r) == 0) return false;
  const auto* d = static_cast<const uint8_t*>(values);
  const int32_t fill = r->g2.pix_fill;
  // No 8- or 16-bit value is a fill value outside their range (the default
  // fill is such a value).
  if (fill < INT16_MIN || fill > UINT16_MAX) {
    switch (r->g2.pix_type) {
      case 2:
      case 178:
        *out = Narrow_Totals<uint8_t>(n, [d](uint64_t k) { return d[k]; });
        return true;
      case 3:
        *out = Narrow_Totals<int8_t>(n, [d](uint64_t k) { return static_cast<int8_t>(d[k]); });
        return true;
      case 4: {
        if (Lane_Totals(r, d, n, out)) return true;
        int hb, shift;
        Window_Of(r, &hb, &shift);
        const auto mask = static_cast<uint16_t>((1u << (hb + 1)) - 1u);
        *out = Narrow_Totals<uint16_t>(n, [=](uint64_t k) {
          return static_cast<uint16_t>((Word_At(d + 2 * k) & mask) >> shift);
        });
        return true;
      }
      case 5: {
        // The window's top bit is its sign: moved to bit 15, an arithmetic
        // shift copies it over the bits above and drops the bits below.
        if (Lane_Totals(r, d, n, out)) return true;
        int hb, shift;
        Window_Of(r, &hb, &shift);
        const int up = 15 - hb;
        *out = Narrow_Totals<int16_t>(n, [=](uint64_t k) {
          const auto top = static_cast<int16_t>(static_cast<uint16_t>(Word_At(d + 2 * k) << up));
          return static_cast<int16_t>(top >> (up + shift));
        });
        return true;
      }
      default:
        break;
    }
  }
  switch (r->g2.pix_type) {
    case 2:
    case 178:
      *out = Totals_Of(n, fill, [d](uint64_t at, uint32_t m, int32_t* v) {
        for (uint32_t i = 0; i < m; ++i) v[i] = d[at + i];
      });
      return true;
    case 3:
      *out = Totals_Of(n, fill, [d](uint64_t at, uint32_t m, int32_t* v) {
        for (uint32_t i = 0; i < m; ++i) v[i] = static_cast<int8_t>(d[at + i]);
      });
      return true;
    case 4:
    case 5: {
      if (Lane_Totals(r, d, n, out)) return true;
      int hb, shift;
      Window_Of(r, &hb, &shift);
      const bool is_signed = r->g2.pix_type == 5;
      const int32_t mask = static_cast<int32_t>((1u << (hb + 1)) - 1u);
      const int32_t sign = int32_t{1} << hb;
      *out = Totals_Of(n, fill, [=](uint64_t at, uint32_t m, int32_t* v) {
        const uint8_t* words = d + 2 * at;
        if (is_signed) {
          for (uint32_t i = 0; i < m; ++i) {
            const uint16_t word = Word_At(words + 2 * i);
            const int32_t stored = static_cast<int16_t>(word);
            int32_t x = int32_t{word} & mask;
            x -= (x & sign) << 1;  // the window's top bit is its sign
            v[i] = stored == fill ? fill : x >> shift;
          }
        } else {
          for (uint32_t i = 0; i < m; ++i) {
            const int32_t w = Word_At(words + 2 * i);
            v[i] = w == fill ? fill : (w & mask) >> shift;
          }
        }
      });
      return true;
    }
    default:
      return false;
  }
}

uint64_t Kest_Image_Pixel_Totals_Count(const Kest_Image* r) {
  if (r == nullptr) return 0;
  // Coordinates past 16 bits never reach a row through the row reader.
  if (r->res_x <= 0 || r->res_y <= 0 || r->res_z <= 0 || r->res_t <= 0) return 0;
  if (r->res_x > INT16_MAX || r->res_y > INT16_MAX || r->res_z > INT16_MAX || r->res_t > INT16_MAX) return 0;
  return uint64_t{static_cast<uint32_t>(r->res_x)} * static_cast<uint32_t>(r->res_y) *
         static_cast<uint32_t>(r->res_z) * static_cast<uint32_t>(r->res_t);
}

bool Kest_Image_Pixel_Totals(const Kest_Image* r, Kest_Pixel_Totals* out) {
  if (r == nullptr || r->data == nullptr) return false;
  return Kest_Image_Pixel_Totals_Part(r, r->data, Kest_Image_Pixel_Totals_Count(r), out);
}

void Kest_Pixel_Totals_Merge(Kest_Pixel_Totals* into, const Kest_Pixel_Totals& part) {
  if (into == nullptr) return;
  into->sum += part.sum;
  if (part.valid == 0) return;
  if (into->valid == 0) {
    into->min = part.min;
    into->max = part.max;
  } else {
    into->min = std::min(into->min, part.min);
    into->max = std::max(into->max, part.max);
  }
  into->valid += part.valid;
}
