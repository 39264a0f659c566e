// The reslice kernels: from the original data (maybe oblique, anisotropic
// or curved) to the regular grid of cubic voxels. The label pass runs
// first; the grey-level pass skips every voxel it marked outside.
//
// Written lock-step: the per-voxel work of a block is one loop over its
// threads with no barrier, so the CPU device runs it as a plain loop. What
// every thread of a block shares is worked out once, before the loop (the
// clip box in both the forms the tests compare with, the steps between
// neighbours, the block's first voxel), and a thread finds its voxel by
// counting on from the block's first one, dividing only where a row ends
// inside the block. The arithmetic on each sample is the rules' own, in the
// same order, so the results do not depend on how the loops are cut.
//
// The stage runs both passes as one (Reslice_Both): one walk over a voxel's
// samples gives its label and its grey level, and an outside voxel's grey
// level is written as 0 instead of being left to a zeroing pass before.
// Processors with AVX2 run the blocks of that pass (Cubic and Interpolate),
// and of the Interpolate grey-level pass, built for them, eight voxels of a
// row side by side, with the same results (no contraction into FMA).
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "gpu/dispatch/kernels/reslice_launch.h"
#include "platform/device/device_kernel.h"
#if VORLAN_WIDE
#include <immintrin.h>
#endif

namespace {

constexpr std::uint8_t kOutside = 0x40;
constexpr std::int32_t kNoFill = 0x7FFFFFFF;
constexpr float kDegrees = 57.29578f;
constexpr float kHalfPi = 1.5707964f;
constexpr float kPi = 3.1415927f;

struct Q {
  float x, y, z;
};

__device__ __forceinline__ Q Apply(const float* m, float px, float py, float pz) {
  return Q{m[0] * px + m[4] * py + m[8] * pz + m[12], m[1] * px + m[5] * py + m[9] * pz + m[13],
           m[2] * px + m[6] * py + m[10] * pz + m[14]};
}

// Curvilinear coordinates of patient point p; false where the mapping has
// no value (the sweep angle at a right angle divides by cos B = 0).
__device__ __forceinline__ bool Curved(const Reslice_Args& a, float px, float py, float pz, float* out) {
  const int cx = (a.geometry >> 4) & 7, cy = (a.geometry >> 8) & 7, cz = (a.geometry >> 12) & 7;
  const bool use_x = cx == 0 || cy == 1 || cz == 1;
  const bool use_y = cx == 1 || cy == 0 || cz == 2;
  const bool use_z = cx == 2 || cy == 2 || cz == 0;
  const float qx = use_x ? 0.0f : px, qy = use_y ? 0.0f : py, qz = use_z ? 0.0f : pz;
  const float r1 = sqrtf(qy * qy + qz * qz) - a.r0;
  const bool any4 = cx == 4 || cy == 4 || cz == 4;
  const bool any5 = cx == 5 || cy == 5 || cz == 5;
  const bool any6 = cx == 6 || cy == 6 || cz == 6;
  const float r = any4 ? sqrtf(r1 * r1 + qx * qx) : 0.0f;
  float alpha = any5 ? atan2f(r1, px) : kHalfPi;
  float beta = any6 ? atan2f(pz, py) : 0.0f;
  if (a.geometry & 0x8000) {
    alpha = -alpha;
    beta = beta + kPi;
  }
  const float cos_b = cosf(beta);
  if (!(fabsf(cos_b) > 1e-6f)) return false;
  const float ry = py / cos_b - a.r0;
  const float res_x = px - r * cosf(alpha);
  const float res_y = ry - r * sinf(alpha);
  const float res_z = pz - ry * sinf(beta);
  const int codes[3] = {cx, cy, cz};
  // Residual per axis for codes 0, 1, 2.
  const float straight[3][3] = {{res_x, res_y, res_z}, {res_y, res_x, res_z}, {res_z, res_x, res_y}};
  for (int axis = 0; axis < 3; ++axis) {
    const int c = codes[axis];
    if (c == 4) {
      out[axis] = r;
    } else if (c == 5) {
      out[axis] = alpha * kDegrees;
    } else if (c == 6) {
      out[axis] = beta * kDegrees;
    } else if (c <= 2) {
      out[axis] = straight[axis][c];
    } else {
      return false;  // codes 3 and 7 carry nothing
    }
  }
  return true;
}

// The slice coordinate `z` of the matrix on a stack of uneven steps: between
// the centres of two neighbouring slices (in the order of their places), the
// lower one's index plus the share of the way to the upper one; below the
// lowest and above the highest centre, the share of that slice's slab
// beyond it, so that the slab's face lies half a slice out, as the matrix
// puts a slice of one step. Not a number stays one.
__device__ __forceinline__ float Stack_Place(const Reslice_Args& a, float z) {
  const float* t = a.stack;
  // t[1 .. n] are the centres, t[0] and t[n + 1] one slab beyond the ends.
  int lo = 0, hi = a.org[2] + 1;
  if (!(z >= t[1])) {
    hi = 1;
  } else if (z >= t[hi - 1]) {
    lo = hi - 1;
  } else {
    lo = 1, hi = hi - 1;
    // t[lo] <= z < t[hi]
    while (hi - lo > 1) {
      const int mid = (lo + hi) >> 1;
      if (t[mid] <= z) {
        lo = mid;
      } else {
        hi = mid;
      }
    }
  }
  return float(lo - 1) + (z - t[lo]) / (t[hi] - t[lo]);
}

template <bool Curve>
__device__ __forceinline__ bool Map(const Reslice_Args& a, float px, float py, float pz, Q* q) {
  if (!Curve) {
    *q = Apply(a.m, px, py, pz);
  } else {
    float c[3];
    if (!Curved(a, px, py, pz, c)) return false;
    *q = Apply(a.m, c[0], c[1], c[2]);
  }
  if (a.stack != nullptr) q->z = Stack_Place(a, q->z);
  return true;
}

__device__ __forceinline__ void Voxel_Of(const Reslice_Args& a, unsigned i, unsigned* x, unsigned* y, unsigned* z) {
  *x = i % a.car[0];
  const unsigned r = i / a.car[0];
  *y = r % a.car[1];
  *z = r / a.car[1];
}

__device__ __forceinline__ std::int32_t Org_At(const Reslice_Args& a, int x, int y, int z) {
  return a.data[(static_cast<std::size_t>(z) * a.org[1] + y) * a.org[0] + x];
}

// The clip box and the original data's layout, the same for every sample.
struct Box {
  float low_f[3], high_f[3];  // a sample is outside below low - 1 or from high on (in float,
                              // so that far samples cannot overflow an int)
  int low[3], high[3];        // a neighbour is present in [low, high) on every axis
  std::ptrdiff_t dy, dz;      // index steps to the next row and slice
  bool fill;                  // the fill value marks samples outside
};

// The clip box is held within the data, so that every voxel it holds may be
// read: a margin below 0 reaches no voxel beyond the data. A box without a
// voxel on some axis places no sample at all.
__device__ __forceinline__ Box Box_Of(const Reslice_Args& a) {
  Box b;
  bool empty = false;
  for (int axis = 0; axis < 3; ++axis) {
    const long long size = a.org[axis];
    const long long low = a.clip[2 * axis], high = size - a.clip[2 * axis + 1];
    b.low[axis] = static_cast<int>(low > 0 ? low : 0);
    b.high[axis] = static_cast<int>(high < size ? (high > 0 ? high : 0) : size);
    empty = empty || b.high[axis] <= b.low[axis];
    b.low_f[axis] = static_cast<float>(b.low[axis]);
    b.high_f[axis] = static_cast<float>(b.high[axis]);
  }
  if (empty)
    for (int axis = 0; axis < 3; ++axis) b.low[axis] = b.high[axis] = 0, b.low_f[axis] = 1.0f, b.high_f[axis] = -1.0f;
  b.dy = a.org[0];
  b.dz = static_cast<std::ptrdiff_t>(a.org[0]) * a.org[1];
  b.fill = a.fill != kNoFill;
  return b;
}

// Nearest-voxel labels.
__device__ __forceinline__ std::uint8_t Cubic_Tag(const Reslice_Args& a, unsigned x, unsigned y, unsigned z) {
  const Q q = Apply(a.m, a.origin[0] + (x + 0.5f) * a.inc, a.origin[1] + (y + 0.5f) * a.inc,
                    a.origin[2] + (z + 0.5f) * a.inc);
  const float fx = floorf(q.x), fy = floorf(q.y), fz = floorf(q.z);
  if (!(fx >= 0.0f && fx < a.org[0] && fy >= 0.0f && fy < a.org[1] && fz >= 0.0f && fz < a.org[2])) return kOutside;
  return Org_At(a, int(fx), int(fy), int(fz)) == a.fill ? kOutside : 0;
}

// Where a sample falls: its point in the original data and the floor of it.
struct Spot {
  Q q;
  float fx, fy, fz;
};

// The first step of a sample: false when it lies outside the box (or the
// mapping has no value there, or gives no number).
template <bool Curve>
__device__ __forceinline__ bool Place(const Reslice_Args& a, const Box& b, float px, float py, float pz, Spot* s) {
  if (!Map<Curve>(a, px, py, pz, &s->q)) return false;
  s->fx = floorf(s->q.x), s->fy = floorf(s->q.y), s->fz = floorf(s->q.z);
  return s->fx + 1.0f >= b.low_f[0] && s->fx < b.high_f[0] && s->fy + 1.0f >= b.low_f[1] && s->fy < b.high_f[1] &&
         s->fz + 1.0f >= b.low_f[2] && s->fz < b.high_f[2];
}

// Index `i` on `axis` held to the box: the box's first or last voxel for a
// neighbour beyond its face.
__device__ __forceinline__ int Face(const Box& b, int axis, int i) {
  return i < b.low[axis] ? b.low[axis] : i >= b.high[axis] ? b.high[axis] - 1 : i;
}

// The second: the eight neighbours of a placed sample; false when one holds
// the fill value. A neighbour beyond the box's face on an axis takes the
// value of the one at the face: the data go on as their outermost voxel, so
// a sample between that voxel's centre and the face has its value, as the
// nearest slice's, instead of a blend with a 0 that is no value of the
// data (it darkened every series' first and last layers, and a series of
// one slice whole).
__device__ __forceinline__ bool Neighbours(const Reslice_Args& a, const Box& b, const Spot& sp, std::int32_t s[8]) {
  const int ix = int(sp.fx), iy = int(sp.fy), iz = int(sp.fz);
  const std::int16_t* d = a.data;
  if (ix >= b.low[0] && ix + 1 < b.high[0] && iy >= b.low[1] && iy + 1 < b.high[1] && iz >= b.low[2] &&
      iz + 1 < b.high[2]) {
    // Inside the box with all eight neighbours: most samples of a volume.
    const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(iz) * b.dz + iy * b.dy + ix;
    s[0] = d[at], s[1] = d[at + 1], s[2] = d[at + b.dy], s[3] = d[at + b.dy + 1];
    s[4] = d[at + b.dz], s[5] = d[at + b.dz + 1], s[6] = d[at + b.dz + b.dy], s[7] = d[at + b.dz + b.dy + 1];
  } else {
    // Placed, so every axis has a voxel of the box at ix or ix + 1.
    const std::ptrdiff_t x0 = Face(b, 0, ix), x1 = Face(b, 0, ix + 1);
    const std::ptrdiff_t y0 = Face(b, 1, iy) * b.dy, y1 = Face(b, 1, iy + 1) * b.dy;
    const std::ptrdiff_t z0 = Face(b, 2, iz) * b.dz, z1 = Face(b, 2, iz + 1) * b.dz;
    s[0] = d[z0 + y0 + x0], s[1] = d[z0 + y0 + x1], s[2] = d[z0 + y1 + x0], s[3] = d[z0 + y1 + x1];
    s[4] = d[z1 + y0 + x0], s[5] = d[z1 + y0 + x1], s[6] = d[z1 + y1 + x0], s[7] = d[z1 + y1 + x1];
  }
  return !(b.fill && (s[0] == a.fill || s[1] == a.fill || s[2] == a.fill || s[3] == a.fill || s[4] == a.fill ||
                      s[5] == a.fill || s[6] == a.fill || s[7] == a.fill));
}

// The last: the trilinear interpolation.
__device__ __forceinline__ float Blend(const Spot& sp, const std::int32_t s[8]) {
  const float wx = sp.q.x - sp.fx, wy = sp.q.y - sp.fy, wz = sp.q.z - sp.fz;
  const float v0 = float(s[0]), v1 = float(s[1]), v2 = float(s[2]), v3 = float(s[3]);
  const float v4 = float(s[4]), v5 = float(s[5]), v6 = float(s[6]), v7 = float(s[7]);
  const float x00 = v0 + (v1 - v0) * wx, x10 = v2 + (v3 - v2) * wx;
  const float x01 = v4 + (v5 - v4) * wx, x11 = v6 + (v7 - v6) * wx;
  const float y0v = x00 + (x10 - x00) * wy, y1v = x01 + (x11 - x01) * wy;
  return y0v + (y1v - y0v) * wz;
}

// One sample of the interpolating variants: false when it lies outside.
// `value` gets the trilinear interpolation (neighbours beyond the box's
// faces as the voxels at them).
template <bool Curve, bool Grey>
__device__ __forceinline__ bool Sample(const Reslice_Args& a, const Box& b, float px, float py, float pz,
                                       float* value) {
  Spot sp;
  if (!Place<Curve>(a, b, px, py, pz, &sp)) return false;
  // Without a fill value a label depends on the box alone.
  if (!Grey && !b.fill) return true;
  std::int32_t s[8];
  if (!Neighbours(a, b, sp, s)) return false;
  if (Grey) *value = Blend(sp, s);
  return true;
}

// The eight samples of a voxel when n is 2, the grid of a volume cut down
// to the voxel budget: every sample placed first, then read, then blended,
// so that the samples' chains of operations overlap instead of each waiting
// for the one before. Whether the voxel is inside does not depend on the
// order of the tests, and the mean adds the values in the loops' order.
template <bool Curve>
__device__ __forceinline__ bool Eight_Samples(const Reslice_Args& a, const Box& b, unsigned x, unsigned y,
                                              unsigned z, float* mean) {
  const float step = 1.0f / a.n;
  Spot sp[8];
  bool placed = true;
  for (unsigned k = 0; k < 8; ++k) {
    const unsigned kx = k & 1, ky = (k >> 1) & 1, kz = k >> 2;
    const float pz = a.origin[2] + (z + (kz + 0.5f) * step) * a.inc;
    const float py = a.origin[1] + (y + (ky + 0.5f) * step) * a.inc;
    const float px = a.origin[0] + (x + (kx + 0.5f) * step) * a.inc;
    placed &= Place<Curve>(a, b, px, py, pz, &sp[k]);
  }
  if (!placed) return false;
  std::int32_t s[8][8];
  bool read = true;
  for (unsigned k = 0; k < 8; ++k) read &= Neighbours(a, b, sp[k], s[k]);
  if (!read) return false;
  float v[8];
  for (unsigned k = 0; k < 8; ++k) v[k] = Blend(sp[k], s[k]);
  float sum = 0.0f;
  for (unsigned k = 0; k < 8; ++k) sum += v[k];
  *mean = sum / static_cast<float>(a.n * a.n * a.n);
  return true;
}

template <bool Curve, bool Grey>
__device__ __forceinline__ bool Samples(const Reslice_Args& a, const Box& b, unsigned x, unsigned y, unsigned z,
                                        float* mean) {
  if (a.n == 1) {
    // The loops below for one sample, whose offset (0 + 0.5) x 1 and mean
    // (0 + v) / 1 come out exactly as written here.
    float v = 0.0f;
    if (!Sample<Curve, Grey>(a, b, a.origin[0] + (x + 0.5f) * a.inc, a.origin[1] + (y + 0.5f) * a.inc,
                             a.origin[2] + (z + 0.5f) * a.inc, &v))
      return false;
    if (Grey) *mean = 0.0f + v;
    return true;
  }
  if (Grey && a.n == 2) return Eight_Samples<Curve>(a, b, x, y, z, mean);
  const float step = 1.0f / a.n;
  float sum = 0.0f;
  for (unsigned kz = 0; kz < a.n; ++kz) {
    const float pz = a.origin[2] + (z + (kz + 0.5f) * step) * a.inc;
    for (unsigned ky = 0; ky < a.n; ++ky) {
      const float py = a.origin[1] + (y + (ky + 0.5f) * step) * a.inc;
      for (unsigned kx = 0; kx < a.n; ++kx) {
        const float px = a.origin[0] + (x + (kx + 0.5f) * step) * a.inc;
        float v = 0.0f;
        if (!Sample<Curve, Grey>(a, b, px, py, pz, &v)) return false;
        sum += v;
      }
    }
  }
  if (Grey) *mean = sum / static_cast<float>(a.n * a.n * a.n);
  return true;
}

// The work on one voxel, i at (x, y, z), of each pass.
using Voxel_Work = void (*)(const Reslice_Args&, const Box&, unsigned, unsigned, unsigned, unsigned);

__device__ __forceinline__ void Cubic_Tag_Voxel(const Reslice_Args& a, const Box&, unsigned i, unsigned x,
                                                unsigned y, unsigned z) {
  a.tag[i] = Cubic_Tag(a, x, y, z);
}

__device__ __forceinline__ void Cubic_Grey_Voxel(const Reslice_Args& a, const Box&, unsigned i, unsigned x,
                                                 unsigned y, unsigned z) {
  if (a.tag[i] & kOutside) return;
  const Q q = Apply(a.m, a.origin[0] + (x + 0.5f) * a.inc, a.origin[1] + (y + 0.5f) * a.inc,
                    a.origin[2] + (z + 0.5f) * a.inc);
  a.gli[i] = static_cast<float>(Org_At(a, int(floorf(q.x)), int(floorf(q.y)), int(floorf(q.z))));
}

template <bool Curve>
__device__ __forceinline__ void Sampled_Tag_Voxel(const Reslice_Args& a, const Box& box, unsigned i, unsigned x,
                                                  unsigned y, unsigned z) {
  a.tag[i] = Samples<Curve, false>(a, box, x, y, z, nullptr) ? 0 : kOutside;
}

template <bool Curve>
__device__ __forceinline__ void Sampled_Grey_Voxel(const Reslice_Args& a, const Box& box, unsigned i, unsigned x,
                                                   unsigned y, unsigned z) {
  if (a.tag[i] & kOutside) return;
  float mean = 0.0f;
  if (Samples<Curve, true>(a, box, x, y, z, &mean)) a.gli[i] = mean;
}

// Both passes in one: the label and, inside, the grey level of each voxel,
// 0 outside, from one walk over the samples.
__device__ __forceinline__ void Cubic_Both_Voxel(const Reslice_Args& a, const Box&, unsigned i, unsigned x,
                                                 unsigned y, unsigned z) {
  const Q q = Apply(a.m, a.origin[0] + (x + 0.5f) * a.inc, a.origin[1] + (y + 0.5f) * a.inc,
                    a.origin[2] + (z + 0.5f) * a.inc);
  const float fx = floorf(q.x), fy = floorf(q.y), fz = floorf(q.z);
  std::uint8_t tag = kOutside;
  float grey = 0.0f;
  if (fx >= 0.0f && fx < a.org[0] && fy >= 0.0f && fy < a.org[1] && fz >= 0.0f && fz < a.org[2]) {
    const std::int32_t v = Org_At(a, int(fx), int(fy), int(fz));
    if (v != a.fill) tag = 0, grey = static_cast<float>(v);
  }
  a.tag[i] = tag;
  a.gli[i] = grey;
}

template <bool Curve>
__device__ __forceinline__ void Sampled_Both_Voxel(const Reslice_Args& a, const Box& box, unsigned i, unsigned x,
                                                   unsigned y, unsigned z) {
  float mean = 0.0f;
  const bool inside = Samples<Curve, true>(a, box, x, y, z, &mean);
  a.tag[i] = inside ? 0 : kOutside;
  a.gli[i] = inside ? mean : 0.0f;
}

// Every voxel of the block from voxel `base` on: a thread finds its voxel
// by counting on from the block's first one, dividing only where a row ends
// inside the block.
template <Voxel_Work Work>
__device__ __forceinline__ void Voxel_Block(const Reslice_Args& a, unsigned base) {
  const Box box = Box_Of(a);
  unsigned bx, by, bz;
  Voxel_Of(a, base, &bx, &by, &bz);
  VORLAN_EACH_THREAD(t) {
    const unsigned i = base + t;
    if (i < a.count) {
      unsigned x = bx + t, y = by, z = bz;
      if (x >= a.car[0]) Voxel_Of(a, i, &x, &y, &z);
      Work(a, box, i, x, y, z);
    }
  }
}

#if VORLAN_WIDE
// The same block built for processors with AVX2.
template <Voxel_Work Work>
VORLAN_WIDE_TARGET void Voxel_Block_Wide(const Reslice_Args& a, unsigned base) {
  Voxel_Block<Work>(a, base);
}

// The Interpolate pass eight voxels of a row at a time, one vector lane a
// voxel: each sample is placed, read (four gathers of neighbour pairs) and
// blended for the eight at once, with the scalar rules' operations in their
// order (no contraction), so every lane gets the scalar bits. A sample with
// a lane near the box's edge, where neighbours go missing, is taken by the
// scalar rules for all eight lanes.
#define RESLICE_WIDE_INLINE __attribute__((target("avx2"), always_inline)) inline

// Whether the lanes may run: the box's bounds exact as floats, so that the
// float test of a lane matches the scalar one's whole-number test, and the
// data's indices within 32 bits for the gathers.
bool Rows_Fit(const Reslice_Args& a, const Box& b) {
  for (int axis = 0; axis < 3; ++axis)
    if (b.low[axis] < -65536 || b.low[axis] > 65536 || b.high[axis] < -65536 || b.high[axis] > 131072) return false;
  return std::uint64_t{a.org[0]} * a.org[1] * a.org[2] < (std::uint64_t{1} << 30);
}

struct Lanes {
  __m256 value;   // blended sample
  __m256 inside;  // all ones where the sample lies inside
};

// Signed 16-bit halves of gathered pairs, as floats.
RESLICE_WIDE_INLINE __m256 Low_Half(__m256i pair) {
  return _mm256_cvtepi32_ps(_mm256_srai_epi32(_mm256_slli_epi32(pair, 16), 16));
}
RESLICE_WIDE_INLINE __m256 High_Half(__m256i pair) { return _mm256_cvtepi32_ps(_mm256_srai_epi32(pair, 16)); }

// lo + (hi - lo) x w, as Blend writes it.
RESLICE_WIDE_INLINE __m256 Lerp(__m256 lo, __m256 hi, __m256 w) {
  return _mm256_add_ps(lo, _mm256_mul_ps(_mm256_sub_ps(hi, lo), w));
}

RESLICE_WIDE_INLINE __m256i Fill_Hit(__m256i pair, __m256i fill) {
  const __m256i low = _mm256_srai_epi32(_mm256_slli_epi32(pair, 16), 16), high = _mm256_srai_epi32(pair, 16);
  return _mm256_or_si256(_mm256_cmpeq_epi32(low, fill), _mm256_cmpeq_epi32(high, fill));
}

// The matrix's row `r` applied to eight points (px, py, pz), summed in the
// order the scalar rules sum them, so the wide and scalar paths agree to the bit.
RESLICE_WIDE_INLINE __m256 Transform_Row(const float* m, int r, __m256 px, float py, float pz) {
  return _mm256_add_ps(
      _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(_mm256_set1_ps(m[r]), px), _mm256_set1_ps(m[4 + r] * py)),
                    _mm256_set1_ps(m[8 + r] * pz)),
      _mm256_set1_ps(m[12 + r]));
}

// One sample of eight voxels whose x lanes are `px`, at py, pz.
RESLICE_WIDE_INLINE Lanes Sample_Lanes(const Reslice_Args& a, const Box& b, __m256 px, float py, float pz) {
  const __m256 qx = Transform_Row(a.m, 0, px, py, pz);
  const __m256 qy = Transform_Row(a.m, 1, px, py, pz);
  __m256 qz = Transform_Row(a.m, 2, px, py, pz);
  if (a.stack != nullptr) {
    // The scalar rules' slice coordinate, lane by lane.
    alignas(32) float z[8];
    _mm256_store_ps(z, qz);
    for (int l = 0; l < 8; ++l) z[l] = Stack_Place(a, z[l]);
    qz = _mm256_load_ps(z);
  }
  constexpr int kFloor = _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC;
  const __m256 fx = _mm256_round_ps(qx, kFloor), fy = _mm256_round_ps(qy, kFloor), fz = _mm256_round_ps(qz, kFloor);
  // All eight neighbours present: low <= f and f + 1 < high on every axis
  // (false for NaN).
  const __m256 one = _mm256_set1_ps(1.0f);
  __m256 whole = _mm256_and_ps(_mm256_cmp_ps(fx, _mm256_set1_ps(b.low_f[0]), _CMP_GE_OQ),
                               _mm256_cmp_ps(_mm256_add_ps(fx, one), _mm256_set1_ps(b.high_f[0]), _CMP_LT_OQ));
  whole = _mm256_and_ps(whole, _mm256_cmp_ps(fy, _mm256_set1_ps(b.low_f[1]), _CMP_GE_OQ));
  whole = _mm256_and_ps(whole, _mm256_cmp_ps(_mm256_add_ps(fy, one), _mm256_set1_ps(b.high_f[1]), _CMP_LT_OQ));
  whole = _mm256_and_ps(whole, _mm256_cmp_ps(fz, _mm256_set1_ps(b.low_f[2]), _CMP_GE_OQ));
  whole = _mm256_and_ps(whole, _mm256_cmp_ps(_mm256_add_ps(fz, one), _mm256_set1_ps(b.high_f[2]), _CMP_LT_OQ));
  if (_mm256_movemask_ps(whole) != 0xFF) {
    // The scalar rules, lane by lane, from the same patient points.
    alignas(32) float x[8], v[8], in[8];
    _mm256_store_ps(x, px);
    for (int l = 0; l < 8; ++l) {
      Spot sp;
      std::int32_t s[8];
      const bool ok = Place<false>(a, b, x[l], py, pz, &sp) && Neighbours(a, b, sp, s);
      v[l] = ok ? Blend(sp, s) : 0.0f;
      std::uint32_t bits = ok ? 0xFFFFFFFFu : 0u;
      std::memcpy(&in[l], &bits, 4);
    }
    return Lanes{_mm256_load_ps(v), _mm256_load_ps(in)};
  }
  const __m256i ix = _mm256_cvttps_epi32(fx), iy = _mm256_cvttps_epi32(fy), iz = _mm256_cvttps_epi32(fz);
  const __m256i dy = _mm256_set1_epi32(static_cast<int>(b.dy)), dz = _mm256_set1_epi32(static_cast<int>(b.dz));
  const __m256i at = _mm256_add_epi32(_mm256_add_epi32(_mm256_mullo_epi32(iz, dz), _mm256_mullo_epi32(iy, dy)), ix);
  // Pairs of neighbours along x: 32 bits from a 16-bit element's address.
  const int* d = reinterpret_cast<const int*>(a.data);
  const __m256i p0 = _mm256_i32gather_epi32(d, at, 2);
  const __m256i p1 = _mm256_i32gather_epi32(d, _mm256_add_epi32(at, dy), 2);
  const __m256i p2 = _mm256_i32gather_epi32(d, _mm256_add_epi32(at, dz), 2);
  const __m256i p3 = _mm256_i32gather_epi32(d, _mm256_add_epi32(_mm256_add_epi32(at, dz), dy), 2);
  __m256 inside = _mm256_castsi256_ps(_mm256_set1_epi32(-1));
  if (b.fill) {
    const __m256i fill = _mm256_set1_epi32(a.fill);
    const __m256i hit =
        _mm256_or_si256(_mm256_or_si256(Fill_Hit(p0, fill), Fill_Hit(p1, fill)),
                        _mm256_or_si256(Fill_Hit(p2, fill), Fill_Hit(p3, fill)));
    inside = _mm256_andnot_ps(_mm256_castsi256_ps(hit), inside);
  }
  const __m256 wx = _mm256_sub_ps(qx, fx), wy = _mm256_sub_ps(qy, fy), wz = _mm256_sub_ps(qz, fz);
  const __m256 v0 = Low_Half(p0), v1 = High_Half(p0), v2 = Low_Half(p1), v3 = High_Half(p1);
  const __m256 v4 = Low_Half(p2), v5 = High_Half(p2), v6 = Low_Half(p3), v7 = High_Half(p3);
  const __m256 x00 = Lerp(v0, v1, wx), x10 = Lerp(v2, v3, wx);
  const __m256 x01 = Lerp(v4, v5, wx), x11 = Lerp(v6, v7, wx);
  const __m256 y0v = Lerp(x00, x10, wy), y1v = Lerp(x01, x11, wy);
  return Lanes{Lerp(y0v, y1v, wz), inside};
}

// Voxels x0 .. x0 + 7 of row (y, z), from voxel index i on: both passes in
// one, or (Grey_Only) the grey-level pass, which leaves the voxels the
// labels marked outside, and those whose samples fail, as they were.
template <bool Grey_Only>
RESLICE_WIDE_INLINE void Eight_Voxels(const Reslice_Args& a, const Box& b, unsigned i, unsigned x0, unsigned y,
                                      unsigned z) {
  const float step = 1.0f / a.n;
  const __m256 x = _mm256_cvtepi32_ps(
      _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(x0)), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)));
  const __m256 origin = _mm256_set1_ps(a.origin[0]), inc = _mm256_set1_ps(a.inc);
  __m256 sum = _mm256_setzero_ps();
  __m256 inside = _mm256_castsi256_ps(_mm256_set1_epi32(-1));
  if (Grey_Only) {
    std::uint64_t tags;
    std::memcpy(&tags, a.tag + i, 8);
    const __m256i marked = _mm256_and_si256(_mm256_cvtepu8_epi32(_mm_cvtsi64_si128(static_cast<long long>(tags))),
                                            _mm256_set1_epi32(kOutside));
    inside = _mm256_castsi256_ps(_mm256_cmpeq_epi32(marked, _mm256_setzero_si256()));
  }
  // Until every voxel of the eight is outside.
  bool any = _mm256_movemask_ps(inside) != 0;
  for (unsigned kz = 0; kz < a.n && any; ++kz) {
    const float pz = a.origin[2] + (z + (kz + 0.5f) * step) * a.inc;
    for (unsigned ky = 0; ky < a.n && any; ++ky) {
      const float py = a.origin[1] + (y + (ky + 0.5f) * step) * a.inc;
      for (unsigned kx = 0; kx < a.n && any; ++kx) {
        const __m256 px =
            _mm256_add_ps(origin, _mm256_mul_ps(_mm256_add_ps(x, _mm256_set1_ps((kx + 0.5f) * step)), inc));
        const Lanes s = Sample_Lanes(a, b, px, py, pz);
        inside = _mm256_and_ps(inside, s.inside);
        sum = _mm256_add_ps(sum, s.value);
        any = _mm256_movemask_ps(inside) != 0;
      }
    }
  }
  const __m256 mean = _mm256_div_ps(sum, _mm256_set1_ps(static_cast<float>(a.n * a.n * a.n)));
  if (Grey_Only) {
    _mm256_maskstore_ps(a.gli + i, _mm256_castps_si256(inside), mean);
    return;
  }
  _mm256_storeu_ps(a.gli + i, _mm256_and_ps(mean, inside));
  const int mask = _mm256_movemask_ps(inside);
  for (int l = 0; l < 8; ++l) a.tag[i + l] = (mask >> l) & 1 ? 0 : kOutside;
}

// Eight voxels x0 .. x0 + 7 of row (y, z) of the Cubic pass, both in one:
// the nearest original voxel of each, from the scalar rules' float
// operations in their order. The grey level is read as the low half of 32
// bits, so a lane on the data's very last element (whose upper half lies
// past the data) is left to the scalar rules with the seven others.
RESLICE_WIDE_INLINE void Eight_Cubic(const Reslice_Args& a, const Box& b, unsigned i, unsigned x0, unsigned y,
                                     unsigned z) {
  const __m256 x = _mm256_cvtepi32_ps(
      _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(x0)), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)));
  const __m256 px = _mm256_add_ps(_mm256_set1_ps(a.origin[0]),
                                  _mm256_mul_ps(_mm256_add_ps(x, _mm256_set1_ps(0.5f)), _mm256_set1_ps(a.inc)));
  const float py = a.origin[1] + (y + 0.5f) * a.inc, pz = a.origin[2] + (z + 0.5f) * a.inc;
  const __m256 qx = Transform_Row(a.m, 0, px, py, pz);
  const __m256 qy = Transform_Row(a.m, 1, px, py, pz);
  const __m256 qz = Transform_Row(a.m, 2, px, py, pz);
  constexpr int kFloor = _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC;
  const __m256 fx = _mm256_round_ps(qx, kFloor), fy = _mm256_round_ps(qy, kFloor), fz = _mm256_round_ps(qz, kFloor);
  // 0 <= f < the data's size on every axis (false for NaN).
  const __m256 zero = _mm256_setzero_ps();
  __m256 in = _mm256_and_ps(_mm256_cmp_ps(fx, zero, _CMP_GE_OQ),
                            _mm256_cmp_ps(fx, _mm256_set1_ps(static_cast<float>(a.org[0])), _CMP_LT_OQ));
  in = _mm256_and_ps(in, _mm256_cmp_ps(fy, zero, _CMP_GE_OQ));
  in = _mm256_and_ps(in, _mm256_cmp_ps(fy, _mm256_set1_ps(static_cast<float>(a.org[1])), _CMP_LT_OQ));
  in = _mm256_and_ps(in, _mm256_cmp_ps(fz, zero, _CMP_GE_OQ));
  in = _mm256_and_ps(in, _mm256_cmp_ps(fz, _mm256_set1_ps(static_cast<float>(a.org[2])), _CMP_LT_OQ));
  const __m256i inside = _mm256_castps_si256(in);
  // Lanes outside get index 0, which every lane may read.
  const __m256i at = _mm256_and_si256(
      inside, _mm256_add_epi32(_mm256_add_epi32(_mm256_mullo_epi32(_mm256_cvttps_epi32(fz),
                                                                   _mm256_set1_epi32(static_cast<int>(b.dz))),
                                                _mm256_mullo_epi32(_mm256_cvttps_epi32(fy),
                                                                   _mm256_set1_epi32(static_cast<int>(b.dy)))),
                               _mm256_cvttps_epi32(fx)));
  const int last = static_cast<int>(std::uint64_t{a.org[0]} * a.org[1] * a.org[2] - 1);
  if (_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(at, _mm256_set1_epi32(last)))) != 0) {
    for (unsigned l = 0; l < 8; ++l) Cubic_Both_Voxel(a, b, i + l, x0 + l, y, z);
    return;
  }
  const __m256i pair = _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), reinterpret_cast<const int*>(a.data), at,
                                                   inside, 2);
  const __m256i v = _mm256_srai_epi32(_mm256_slli_epi32(pair, 16), 16);
  const __m256i kept = _mm256_andnot_si256(_mm256_cmpeq_epi32(v, _mm256_set1_epi32(a.fill)), inside);
  _mm256_storeu_ps(a.gli + i, _mm256_and_ps(_mm256_cvtepi32_ps(v), _mm256_castsi256_ps(kept)));
  const int mask = _mm256_movemask_ps(_mm256_castsi256_ps(kept));
  for (int l = 0; l < 8; ++l) a.tag[i + l] = (mask >> l) & 1 ? 0 : kOutside;
}

enum class Wide_Pass { Interpolate_Both, Interpolate_Grey, Cubic_Both };

// The block of a pass built for AVX2 from voxel `base` on, row by row:
// eight voxels at a time where a row has eight left, the last eight of a
// longer row ending at its end (voxels taken twice get the same bits
// again), and the scalar rules for a shorter one.
template <Wide_Pass P>
VORLAN_WIDE_TARGET void Reslice_Rows_Wide(const Reslice_Args& a, unsigned base) {
  constexpr Voxel_Work Scalar = P == Wide_Pass::Cubic_Both         ? Cubic_Both_Voxel
                                : P == Wide_Pass::Interpolate_Grey ? Sampled_Grey_Voxel<false>
                                                                   : Sampled_Both_Voxel<false>;
  const Box box = Box_Of(a);
  if (!Rows_Fit(a, box)) {
    Voxel_Block<Scalar>(a, base);
    return;
  }
  const std::uint64_t first = std::uint64_t{base} + ::vorlan_device::Each_First();
  const std::uint64_t end = std::min<std::uint64_t>(std::uint64_t{base} + ::vorlan_device::Each_End(), a.count);
  for (std::uint64_t i = first; i < end;) {
    unsigned x, y, z;
    Voxel_Of(a, static_cast<unsigned>(i), &x, &y, &z);
    const unsigned run = static_cast<unsigned>(std::min<std::uint64_t>(end - i, a.car[0] - x));
    const unsigned at = static_cast<unsigned>(i);
    if (run < 8) {
      for (unsigned k = 0; k < run; ++k) Scalar(a, box, at + k, x + k, y, z);
    } else {
      for (unsigned k = 0; k < run; k += 8) {
        const unsigned s = k + 8 <= run ? k : run - 8;
        if constexpr (P == Wide_Pass::Cubic_Both) {
          Eight_Cubic(a, box, at + s, x + s, y, z);
        } else {
          Eight_Voxels<P == Wide_Pass::Interpolate_Grey>(a, box, at + s, x + s, y, z);
        }
      }
    }
    i += run;
  }
}
#endif

}  // namespace

template <Voxel_Work Work>
__global__ void Reslice_Both(unsigned first_block, Reslice_Args a) {
  VORLAN_LOCKSTEP();
  const unsigned base = (first_block + blockIdx.x) * blockDim.x;
#if VORLAN_WIDE
  if (Device_Wide_Variants()) {
    Voxel_Block_Wide<Work>(a, base);
    return;
  }
#endif
  Voxel_Block<Work>(a, base);
}

__global__ void Reslice_Cubic_Both(unsigned first_block, Reslice_Args a) {
  VORLAN_LOCKSTEP();
  const unsigned base = (first_block + blockIdx.x) * blockDim.x;
#if VORLAN_WIDE
  if (Device_Wide_Variants()) {
    Reslice_Rows_Wide<Wide_Pass::Cubic_Both>(a, base);
    return;
  }
#endif
  Voxel_Block<Cubic_Both_Voxel>(a, base);
}

__global__ void Reslice_Interpolate_Both(unsigned first_block, Reslice_Args a) {
  VORLAN_LOCKSTEP();
  const unsigned base = (first_block + blockIdx.x) * blockDim.x;
#if VORLAN_WIDE
  if (Device_Wide_Variants()) {
    Reslice_Rows_Wide<Wide_Pass::Interpolate_Both>(a, base);
    return;
  }
#endif
  Voxel_Block<Sampled_Both_Voxel<false>>(a, base);
}

__global__ void Reslice_Interpolate_GLI(unsigned first_block, Reslice_Args a) {
  VORLAN_LOCKSTEP();
  const unsigned base = (first_block + blockIdx.x) * blockDim.x;
#if VORLAN_WIDE
  if (Device_Wide_Variants()) {
    Reslice_Rows_Wide<Wide_Pass::Interpolate_Grey>(a, base);
    return;
  }
#endif
  Voxel_Block<Sampled_Grey_Voxel<false>>(a, base);
}


__global__ void Reslice_Cubic_TAG(unsigned first_block, Reslice_Args a) {
  VORLAN_LOCKSTEP();
  Voxel_Block<Cubic_Tag_Voxel>(a, (first_block + blockIdx.x) * blockDim.x);
}

__global__ void Reslice_Cubic_GLI(unsigned first_block, Reslice_Args a) {
  VORLAN_LOCKSTEP();
  Voxel_Block<Cubic_Grey_Voxel>(a, (first_block + blockIdx.x) * blockDim.x);
}

template <bool Curve>
__global__ void Reslice_Sampled_TAG(unsigned first_block, Reslice_Args a) {
  VORLAN_LOCKSTEP();
  Voxel_Block<Sampled_Tag_Voxel<Curve>>(a, (first_block + blockIdx.x) * blockDim.x);
}

template <bool Curve>
__global__ void Reslice_Sampled_GLI(unsigned first_block, Reslice_Args a) {
  VORLAN_LOCKSTEP();
  Voxel_Block<Sampled_Grey_Voxel<Curve>>(a, (first_block + blockIdx.x) * blockDim.x);
}

cudaError_t Reslice_Launch(Reslice_Variant variant, bool labels, unsigned first_block, unsigned blocks,
                           unsigned threads, const Reslice_Args& args) {
  switch (variant) {
    case Reslice_Variant::Cubic:
      if (labels) {
        VORLAN_LAUNCH(blocks, threads, 0, 0, Reslice_Cubic_TAG)(first_block, args);
      } else {
        VORLAN_LAUNCH(blocks, threads, 0, 0, Reslice_Cubic_GLI)(first_block, args);
      }
      break;
    case Reslice_Variant::Interpolate:
      if (labels) {
        VORLAN_LAUNCH(blocks, threads, 0, 0, Reslice_Sampled_TAG<false>)(first_block, args);
      } else {
        VORLAN_LAUNCH(blocks, threads, 0, 0, Reslice_Interpolate_GLI)(first_block, args);
      }
      break;
    case Reslice_Variant::Spherical:
      if (labels) {
        VORLAN_LAUNCH(blocks, threads, 0, 0, Reslice_Sampled_TAG<true>)(first_block, args);
      } else {
        VORLAN_LAUNCH(blocks, threads, 0, 0, Reslice_Sampled_GLI<true>)(first_block, args);
      }
      break;
  }
  return cudaGetLastError();
}

cudaError_t Reslice_Launch_Both(Reslice_Variant variant, unsigned first_block, unsigned blocks, unsigned threads,
                                const Reslice_Args& args) {
  switch (variant) {
    case Reslice_Variant::Cubic:
      VORLAN_LAUNCH(blocks, threads, 0, 0, Reslice_Cubic_Both)(first_block, args);
      break;
    case Reslice_Variant::Interpolate:
      VORLAN_LAUNCH(blocks, threads, 0, 0, Reslice_Interpolate_Both)(first_block, args);
      break;
    case Reslice_Variant::Spherical:
      VORLAN_LAUNCH(blocks, threads, 0, 0, Reslice_Both<Sampled_Both_Voxel<true>>)(first_block, args);
      break;
  }
  return cudaGetLastError();
}
