// The filter kernels: the mean grey level over a ball of voxels, in which
// voxels outside the data take no part.
//
// The slow path visits the whole ball for every voxel. The run path first
// sums runs along x: level w holds, per voxel, the sum and the count of the
// usable voxels from x - w to x + w, each level built from the one before
// with two reads (all levels of a voxel in one thread). A voxel's ball is then one run per (dy, dz) offset, of the
// half-width the run-width table gives, so about pi n^2 reads instead of
// 4/3 pi r^3. The offsets are cut into four quarters, one kernel each, so
// that every thread's loop bounds come from its own distance to the faces
// and no offset is visited twice. Each thread adds its runs in the same
// order on every device, so the float sums are the same ones.
//
// Lock-step: every kernel is one loop over the block's threads with no
// barrier; the ball and pass loops are per thread, since their bounds depend
// on the voxel's place near the faces. The stage runs the four quarters and
// the mean as one row kernel (Filter_Compute_Rows), whose blocks are rows of
// the box: their bounds are the same for every thread, so the offset loops
// run once per block and the threads add each offset's runs side by side.
// On AVX2 processors the level kernel takes eight voxels of a row at once
// away from the volume's x faces (the same additions per lane, in order).
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "gpu/dispatch/kernels/box_walk.h"
#include "gpu/dispatch/kernels/filter_launch.h"
#include "platform/device/device_kernel.h"
#if VORLAN_WIDE
#include <immintrin.h>
#endif

namespace {

constexpr std::uint8_t kOutside = 0x40;

__device__ __forceinline__ std::size_t Index(const std::uint16_t* res, int x, int y, int z) {
  return (std::size_t(z) * res[1] + y) * res[0] + x;
}

// The slow path for one voxel.
__device__ __forceinline__ void Mean_Voxel(const Filter_Args& a, unsigned /*i*/, const Box_Voxel& b) {
  const int px = int(b.x) + a.origin[0], py = int(b.y) + a.origin[1], pz = int(b.z) + a.origin[2];
  const std::size_t p = Index(a.car, px, py, pz);
  if (a.tag[p] & kOutside) {
    a.flt[p] = 0.0f;
    return;
  }
  const int whole = int(a.radius);
  if (whole == 0) {
    a.flt[p] = a.gli[p];
    return;
  }
  const int reach = whole + 1;
  const float r2 = a.radius * a.radius;
  float sum = 0.0f;
  int count = 0;
  for (int dz = -reach; dz <= reach; ++dz) {
    const int z = pz + dz;
    if (z < 0 || z >= a.car[2]) continue;
    for (int dy = -reach; dy <= reach; ++dy) {
      const int y = py + dy;
      if (y < 0 || y >= a.car[1]) continue;
      const std::size_t row = Index(a.car, 0, y, z);
      for (int dx = -reach; dx <= reach; ++dx) {
        const int x = px + dx;
        if (x < 0 || x >= a.car[0]) continue;
        if (float(dx * dx + dy * dy + dz * dz) > r2) continue;
        if (a.tag[row + x] & kOutside) continue;
        sum += a.gli[row + x];
        ++count;
      }
    }
  }
  a.flt[p] = sum / float(count);
}

// Every level of the run sums of one voxel: level 0 the voxel itself when
// it is usable, level d level d - 1 with the two voxels d away along x
// that are usable, left then right.
__device__ __forceinline__ void Levels_Voxel(const Filter_Args& a, unsigned i, const Box_Voxel& b) {
  const int px = int(b.x) + a.origin[0];
  const std::size_t p = Index(a.car, px, b.y + a.origin[1], b.z + a.origin[2]);
  const bool usable = !(a.tag[p] & kOutside);
  float sum = usable ? a.gli[p] : 0.0f;
  int cnt = usable ? 1 : 0;
  const std::size_t l = a.level_base + i;
  a.sums[0][l] = sum;
  a.counts[0][l] = std::uint8_t(cnt);
  for (int d = 1; d <= a.reach; ++d) {
    if (px - d >= 0 && !(a.tag[p - d] & kOutside)) {
      sum += a.gli[p - d];
      ++cnt;
    }
    if (px + d < a.car[0] && !(a.tag[p + d] & kOutside)) {
      sum += a.gli[p + d];
      ++cnt;
    }
    a.sums[d][l] = sum;
    a.counts[d][l] = std::uint8_t(cnt);
  }
}

// The runs of one quarter of a ball, in the order the sums take them: rows
// dz = 0, 1, ... (or -1, -2, ...) and in each the offsets dy likewise, cut
// to the volume by the steps. visit(w, l) gets each run's half-width
// (its level) and the level-buffer index of its row at lx: slice lz + dz of
// the level box sits at that number modulo the ring's slices.
template <bool Up_Z, bool Up_Y, class Visit>
__device__ __forceinline__ void Quarter_Runs(const Filter_Args& a, int lx, int ly, int lz, int z_steps, int y_steps,
                                             Visit visit) {
  for (int sz = Up_Z ? 0 : 1; sz <= z_steps; ++sz) {
    const int dz = Up_Z ? sz : -sz;
    const std::size_t slice = std::size_t((lz + dz) % a.level_ring) * std::size_t(a.level_size[1]);
    for (int sy = Up_Y ? 0 : 1; sy <= y_steps; ++sy) {
      const int dy = Up_Y ? sy : -sy;
      const int w = a.shape[sz * kFilterReach + sy];
      if (w < 0) continue;
      visit(w, (slice + std::size_t(ly + dy)) * std::size_t(a.level_size[0]) + std::size_t(lx));
    }
  }
}

// One quarter of the ball for one voxel: rows dz = 0, 1, ... (or -1, -2,
// ...) and in each the offsets dy likewise, cut to the volume.
template <bool Up_Z, bool Up_Y>
__device__ __forceinline__ void Pass_Voxel(const Filter_Args& a, unsigned i, const Box_Voxel& b) {
  const int px = int(b.x) + a.origin[0], py = int(b.y) + a.origin[1], pz = int(b.z) + a.origin[2];
  const std::size_t p = Index(a.car, px, py, pz);
  const int z_steps = Up_Z ? (a.reach < a.car[2] - 1 - pz ? a.reach : a.car[2] - 1 - pz)
                           : (a.reach < pz ? a.reach : pz);
  const int y_steps = Up_Y ? (a.reach < a.car[1] - 1 - py ? a.reach : a.car[1] - 1 - py)
                           : (a.reach < py ? a.reach : py);
  const int lx = int(b.x) + a.inner[0], ly = int(b.y) + a.inner[1], lz = int(b.z) + a.inner[2];
  // The first quarter starts the sums: the filtered volume holds older
  // values (or nothing yet) until then.
  const bool first = Up_Z && Up_Y;
  float sum = first ? 0.0f : a.flt[p];
  unsigned count = first ? 0u : a.count_acc[i];
  Quarter_Runs<Up_Z, Up_Y>(a, lx, ly, lz, z_steps, y_steps, [&](int w, std::size_t l) {
    const std::uint8_t c = a.counts[w][l];
    if (c == 0) return;
    sum += a.sums[w][l];
    count += c;
  });
  a.flt[p] = sum;
  a.count_acc[i] = std::uint16_t(count);
}

// The mean, or the voxel's own grey level when its whole ball was outside.
__device__ __forceinline__ void Last_Voxel(const Filter_Args& a, unsigned i, const Box_Voxel& b) {
  const std::size_t p = Index(a.car, b.x + a.origin[0], b.y + a.origin[1], b.z + a.origin[2]);
  const unsigned count = a.count_acc[i];
  a.flt[p] = count > 0 ? a.flt[p] / float(count) : a.gli[p];
}

// The four quarters of the balls of n voxels of one row of the filter box,
// from x0 on, then their means: one block per row, so that every voxel of a
// step has the same bounds and the same run offset, and the threads add the
// runs of one offset side by side. A thread adds its runs in the order the
// four quarter kernels take, so the sums are the same floats; it adds the
// runs without usable voxels too, whose sums are exactly +0 and leave a
// sum that started at +0 as it was. The runs go to the sums four at a time,
// one after the other into a value held while they are added: the same
// additions in the same order, with a quarter of the loads and stores of
// the running sums and counts.
struct Row_Runs {
  static constexpr int kGroup = 4;
  const float* s[kGroup];
  const std::uint8_t* c[kGroup];
  int k = 0;
};

template <bool Whole>
__device__ __forceinline__ void Row_Flush(Row_Runs& g, float* __restrict__ sum, unsigned* __restrict__ count,
                                          unsigned n) {
  if (g.k == Row_Runs::kGroup) {
    const float *__restrict__ s0 = g.s[0], *__restrict__ s1 = g.s[1], *__restrict__ s2 = g.s[2],
                                 *__restrict__ s3 = g.s[3];
    const std::uint8_t *__restrict__ c0 = g.c[0], *__restrict__ c1 = g.c[1], *__restrict__ c2 = g.c[2],
                                        *__restrict__ c3 = g.c[3];
    VORLAN_EACH_THREAD(t) {
      if (Whole || t < n) {
        float v = sum[t];
        v += s0[t];
        v += s1[t];
        v += s2[t];
        v += s3[t];
        sum[t] = v;
        count[t] += unsigned(c0[t]) + unsigned(c1[t]) + unsigned(c2[t]) + unsigned(c3[t]);
      }
    }
  } else {
    for (int r = 0; r < g.k; ++r) {
      const float* __restrict__ s = g.s[r];
      const std::uint8_t* __restrict__ c = g.c[r];
      VORLAN_EACH_THREAD(t) {
        if (Whole || t < n) {
          sum[t] += s[t];
          count[t] += c[t];
        }
      }
    }
  }
  g.k = 0;
}

template <bool Up_Z, bool Up_Y, bool Whole>
__device__ __forceinline__ void Row_Quarter(const Filter_Args& a, Row_Runs& g, float* __restrict__ sum,
                                            unsigned* __restrict__ count, int lx, int ly, int lz, int z_steps,
                                            int y_steps, unsigned n) {
  Quarter_Runs<Up_Z, Up_Y>(a, lx, ly, lz, z_steps, y_steps, [&](int w, std::size_t l) {
    g.s[g.k] = a.sums[w] + l;
    g.c[g.k] = a.counts[w] + l;
    if (++g.k == Row_Runs::kGroup) Row_Flush<Whole>(g, sum, count, n);
  });
}

template <bool Whole>
__device__ __forceinline__ void Row_Means(const Filter_Args& a, float* __restrict__ sum, unsigned* __restrict__ count,
                                          int x0, int y, int z, unsigned n) {
  const int py = y + a.origin[1], pz = z + a.origin[2];
  const int up_z = a.reach < a.car[2] - 1 - pz ? a.reach : a.car[2] - 1 - pz;
  const int down_z = a.reach < pz ? a.reach : pz;
  const int up_y = a.reach < a.car[1] - 1 - py ? a.reach : a.car[1] - 1 - py;
  const int down_y = a.reach < py ? a.reach : py;
  const int lx = x0 + a.inner[0], ly = y + a.inner[1], lz = z + a.inner[2];
  VORLAN_EACH_THREAD(t) {
    sum[t] = 0.0f;
    count[t] = 0u;
  }
  Row_Runs g;
  Row_Quarter<true, true, Whole>(a, g, sum, count, lx, ly, lz, up_z, up_y, n);
  Row_Quarter<true, false, Whole>(a, g, sum, count, lx, ly, lz, up_z, down_y, n);
  Row_Quarter<false, true, Whole>(a, g, sum, count, lx, ly, lz, down_z, up_y, n);
  Row_Quarter<false, false, Whole>(a, g, sum, count, lx, ly, lz, down_z, down_y, n);
  Row_Flush<Whole>(g, sum, count, n);
  const std::size_t p = Index(a.car, x0 + a.origin[0], py, pz);
  float* __restrict__ flt = a.flt + p;
  const float* __restrict__ gli = a.gli + p;
  VORLAN_EACH_THREAD(t) {
    if (Whole || t < n) flt[t] = count[t] > 0u ? sum[t] / float(count[t]) : gli[t];
  }
}

// Rows are numbered through the slices first: the blocks a worker takes one
// after the other are the rows of one y in every slice of the box, then of
// the next y, so the level rows they read (within the reach in y and z) are
// read again from the cache while the worker moves along y, instead of once
// per slice.
__device__ __forceinline__ void Row_Block(const Filter_Args& a, float* __restrict__ sum, unsigned* __restrict__ count,
                                          unsigned row) {
  const int z = int(row % unsigned(a.size[2])), y = int(row / unsigned(a.size[2]));
  const unsigned width = blockDim.x;
  if (unsigned(a.size[0]) < width) {
    Row_Means<false>(a, sum, count, 0, y, z, unsigned(a.size[0]));
    return;
  }
  // Whole steps only: the last one ends at the row's end and takes again
  // voxels of the step before, which it gives the same bits.
  for (int x0 = 0; x0 < a.size[0]; x0 += int(width)) {
    const int start = x0 + int(width) <= a.size[0] ? x0 : a.size[0] - int(width);
    Row_Means<true>(a, sum, count, start, y, z, width);
  }
}

#if VORLAN_WIDE
VORLAN_WIDE_TARGET void Row_Block_Wide(const Filter_Args& a, float* __restrict__ sum, unsigned* __restrict__ count,
                                       unsigned row) {
  Row_Block(a, sum, count, row);
}
#endif

#if VORLAN_WIDE
#define FILTER_WIDE_INLINE __attribute__((target("avx2"), always_inline)) inline

// All ones in the lanes of the eight voxels from `tag` on that lie inside
// the data.
FILTER_WIDE_INLINE __m256 Usable_Lanes(const std::uint8_t* tag) {
  std::uint64_t bytes;
  std::memcpy(&bytes, tag, 8);
  const __m256i t = _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(static_cast<long long>(bytes)));
  return _mm256_castsi256_ps(
      _mm256_cmpeq_epi32(_mm256_and_si256(t, _mm256_set1_epi32(kOutside)), _mm256_setzero_si256()));
}

FILTER_WIDE_INLINE void Store_Level(const Filter_Args& a, int d, std::size_t l, __m256 sum, __m256i count) {
  _mm256_storeu_ps(a.sums[d] + l, sum);
  const __m128i half = _mm_packus_epi32(_mm256_castsi256_si128(count), _mm256_extracti128_si256(count, 1));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(a.counts[d] + l), _mm_packus_epi16(half, half));
}

// Levels_Voxel for the eight voxels of a row from volume index p (level
// index l) on, every one of whose neighbours within the reach lies in the
// row: the same additions per lane, in the same order; a voxel left out
// keeps the sum as it was (a blend, not an added 0, so that a -0 stays).
FILTER_WIDE_INLINE void Eight_Levels(const Filter_Args& a, std::size_t p, std::size_t l) {
  const __m256 self = Usable_Lanes(a.tag + p);
  __m256 sum = _mm256_and_ps(_mm256_loadu_ps(a.gli + p), self);
  __m256i count = _mm256_srli_epi32(_mm256_castps_si256(self), 31);
  Store_Level(a, 0, l, sum, count);
  for (int d = 1; d <= a.reach; ++d) {
    const __m256 left = Usable_Lanes(a.tag + p - d), right = Usable_Lanes(a.tag + p + d);
    sum = _mm256_blendv_ps(sum, _mm256_add_ps(sum, _mm256_loadu_ps(a.gli + p - d)), left);
    sum = _mm256_blendv_ps(sum, _mm256_add_ps(sum, _mm256_loadu_ps(a.gli + p + d)), right);
    count = _mm256_add_epi32(count, _mm256_add_epi32(_mm256_srli_epi32(_mm256_castps_si256(left), 31),
                                                     _mm256_srli_epi32(_mm256_castps_si256(right), 31)));
    Store_Level(a, d, l, sum, count);
  }
}

// The Filter_Levels block from voxel `base` of the level box on, row by
// row: eight voxels at a time away from the volume's x faces, the scalar
// rules near them and for the rest of a row.
VORLAN_WIDE_TARGET void Levels_Block_Wide(const Filter_Args& a, unsigned base) {
  const std::uint64_t first = std::uint64_t{base} + ::vorlan_device::Each_First();
  const std::uint64_t end = std::min<std::uint64_t>(std::uint64_t{base} + ::vorlan_device::Each_End(), a.count);
  for (std::uint64_t i = first; i < end;) {
    const Box_Voxel b = Box_Voxel_Of(a.size, static_cast<unsigned>(i));
    const unsigned run = static_cast<unsigned>(std::min<std::uint64_t>(end - i, unsigned(a.size[0]) - b.x));
    const int px = int(b.x) + a.origin[0];
    const std::size_t p = Index(a.car, px, int(b.y) + a.origin[1], int(b.z) + a.origin[2]);
    unsigned k = 0;
    for (; k + 8 <= run; k += 8) {
      if (px + int(k) - a.reach >= 0 && px + int(k) + 7 + a.reach < int(a.car[0])) {
        Eight_Levels(a, p + k, a.level_base + i + k);
      } else {
        for (unsigned j = k; j < k + 8; ++j) Levels_Voxel(a, unsigned(i) + j, Box_Voxel{b.x + j, b.y, b.z});
      }
    }
    for (; k < run; ++k) Levels_Voxel(a, unsigned(i) + k, Box_Voxel{b.x + k, b.y, b.z});
    i += run;
  }
}
#endif

template <void (*Work)(const Filter_Args&, unsigned, const Box_Voxel&)>
__device__ __forceinline__ void Each_Voxel(unsigned first_block, const Filter_Args& a) {
  VORLAN_LOCKSTEP();
  const unsigned base = (first_block + blockIdx.x) * blockDim.x;
  const Box_Voxel first = Box_Voxel_Of(a.size, base);
  VORLAN_EACH_THREAD(t) {
    const unsigned i = base + t;
    if (i < a.count) Work(a, i, Box_Voxel_Next(a.size, first, base, t));
  }
}

}  // namespace

__global__ void Filter_Mean_GLI(unsigned first_block, Filter_Args a) { Each_Voxel<Mean_Voxel>(first_block, a); }
__global__ void Filter_Levels(unsigned first_block, Filter_Args a) {
#if VORLAN_WIDE
  if (Device_Wide_Variants()) {
    VORLAN_LOCKSTEP();
    Levels_Block_Wide(a, (first_block + blockIdx.x) * blockDim.x);
    return;
  }
#endif
  Each_Voxel<Levels_Voxel>(first_block, a);
}
__global__ void Filter_Compute_A(unsigned first_block, Filter_Args a) {
  Each_Voxel<Pass_Voxel<true, true>>(first_block, a);
}
__global__ void Filter_Compute_B(unsigned first_block, Filter_Args a) {
  Each_Voxel<Pass_Voxel<true, false>>(first_block, a);
}
__global__ void Filter_Compute_C(unsigned first_block, Filter_Args a) {
  Each_Voxel<Pass_Voxel<false, true>>(first_block, a);
}
__global__ void Filter_Compute_D(unsigned first_block, Filter_Args a) {
  Each_Voxel<Pass_Voxel<false, false>>(first_block, a);
}
__global__ void Filter_Compute_Last(unsigned first_block, Filter_Args a) { Each_Voxel<Last_Voxel>(first_block, a); }

// One block of at most kFilterRowThreads threads per row of the filter box.
__global__ void Filter_Compute_Rows(unsigned first_block, Filter_Args a) {
  VORLAN_LOCKSTEP();
  __shared__ float sum_shared[kFilterRowThreads];
  __shared__ unsigned count_shared[kFilterRowThreads];
  const unsigned row = first_block + blockIdx.x;
  if (row >= unsigned(a.size[1]) * unsigned(a.size[2])) return;
#if VORLAN_WIDE
  if (Device_Wide_Variants()) {
    Row_Block_Wide(a, sum_shared, count_shared, row);
    return;
  }
#endif
  Row_Block(a, sum_shared, count_shared, row);
}

#define FILTER_LAUNCH(name, kernel)                                                          \
  cudaError_t name(void* context, int first_block, int blocks, int threads, int /*count*/) { \
    const Filter_Args& a = *static_cast<const Filter_Args*>(context);                        \
    VORLAN_LAUNCH(blocks, threads, 0, 0, kernel)(static_cast<unsigned>(first_block), a);     \
    return cudaGetLastError();                                                               \
  }

FILTER_LAUNCH(Filter_Mean_GLI_Launch, Filter_Mean_GLI)
FILTER_LAUNCH(Filter_Levels_Launch, Filter_Levels)
FILTER_LAUNCH(Filter_Compute_Last_Launch, Filter_Compute_Last)

cudaError_t Filter_Compute_Rows_Launch(void* context, int first_block, int blocks, int threads, int /*count*/) {
  const Filter_Args& a = *static_cast<const Filter_Args*>(context);
  if (threads > kFilterRowThreads) return cudaErrorInvalidConfiguration;
  VORLAN_LAUNCH(blocks, threads, 0, 0, Filter_Compute_Rows)(static_cast<unsigned>(first_block), a);
  return cudaGetLastError();
}

cudaError_t Filter_Compute_Launch(void* context, int first_block, int blocks, int threads, int /*count*/) {
  const Filter_Args& a = *static_cast<const Filter_Args*>(context);
  const unsigned first = static_cast<unsigned>(first_block);
  switch (a.pass) {
    case Filter_Pass::A: VORLAN_LAUNCH(blocks, threads, 0, 0, Filter_Compute_A)(first, a); break;
    case Filter_Pass::B: VORLAN_LAUNCH(blocks, threads, 0, 0, Filter_Compute_B)(first, a); break;
    case Filter_Pass::C: VORLAN_LAUNCH(blocks, threads, 0, 0, Filter_Compute_C)(first, a); break;
    case Filter_Pass::D: VORLAN_LAUNCH(blocks, threads, 0, 0, Filter_Compute_D)(first, a); break;
  }
  return cudaGetLastError();
}
