// The hole-filling kernels. Holes are the regions of background voxels
// (6-connected) that reach no face of the volume. Regions are found in the
// shape that suits a device without atomics in the hot path: each row along
// x is split into runs of background by one thread (a run reaching a face of
// the volume is the outside, label 1; the others are numbered in row order
// through a prefix scan of the per-row counts, so labels never depend on
// thread timing), then passes merge the labels of touching runs through an
// equivalence table with atomic minima until a pass sees no two touching
// labels that differ. Only the -y and -z neighbours are looked at: every
// touching pair is seen once from its upper voxel, and two background
// voxels next to each other along x always share their run.
//
// Lock-step: voxel kernels are one loop over the block's threads; the merge
// count of a block goes through a shared array to its first thread, which
// adds it with one atomic.
#include "gpu/dispatch/kernels/holes_launch.h"
#include "gpu/dispatch/kernels/label_morph.h"
#include "platform/device/device_kernel.h"

namespace {

constexpr unsigned kMaxThreads = 1024;
constexpr std::uint8_t kHole = 0x02;

// Calls run(start, end, outside) for every run of background voxels of row
// r (x from start to end - 1), outside when it touches a face.
template <typename Run>
__device__ __forceinline__ void Row_Runs(const Holes_Args& a, std::uint32_t r, Run run) {
  const std::uint32_t y = r % a.ry, z = r / a.ry;
  const bool face = y == 0 || z == 0 || y + 1 == a.ry || z + 1 == a.rz;
  const std::uint8_t* row = a.tag + std::size_t(r) * a.rx;
  std::uint32_t x = 0;
  while (x < a.rx) {
    if (Morph_Object(row[x])) {
      ++x;
      continue;
    }
    const std::uint32_t start = x;
    while (x < a.rx && !Morph_Object(row[x])) ++x;
    run(start, x, face || start == 0 || x == a.rx);
  }
}

}  // namespace

__global__ void Holes_Clear(unsigned first_block, Holes_Args a) {
  VORLAN_LOCKSTEP();
  const unsigned base = (first_block + blockIdx.x) * blockDim.x;
  VORLAN_EACH_THREAD(t) {
    const unsigned i = base + t;
    if (i < a.count) a.tag[i] = std::uint8_t(a.tag[i] & ~kHole);
  }
}

// One dilation step: a background voxel next to the object (faces only)
// joins it as a hole voxel.
__global__ void Dilatation(unsigned first_block, Holes_Args a) {
  VORLAN_LOCKSTEP();
  const unsigned base = (first_block + blockIdx.x) * blockDim.x;
  VORLAN_EACH_THREAD(t) {
    const unsigned i = base + t;
    if (i < a.count && !Morph_Object(a.dst[i])) {
      const Morph_Voxel p = Morph_Voxel_Of(i, a.rx, a.ry);
      const std::size_t sy = a.rx, sz = std::size_t(a.rx) * a.ry;
      const bool near = (p.x > 0 && Morph_Object(a.src[i - 1])) || (p.x + 1 < a.rx && Morph_Object(a.src[i + 1])) ||
                        (p.y > 0 && Morph_Object(a.src[i - sy])) || (p.y + 1 < a.ry && Morph_Object(a.src[i + sy])) ||
                        (p.z > 0 && Morph_Object(a.src[i - sz])) || (p.z + 1 < a.rz && Morph_Object(a.src[i + sz]));
      if (near) a.dst[i] = std::uint8_t(a.dst[i] | kHole);
    }
  }
}

// One erosion step that takes back only hole voxels: the object as it was
// before the closing has no hole bit, so it never shrinks.
__global__ void Erosion_Geodesique(unsigned first_block, Holes_Args a) {
  VORLAN_LOCKSTEP();
  const unsigned base = (first_block + blockIdx.x) * blockDim.x;
  VORLAN_EACH_THREAD(t) {
    const unsigned i = base + t;
    if (i < a.count && Morph_Object(a.dst[i]) &&
        Morph_Eroded(a.src, Morph_Voxel_Of(i, a.rx, a.ry), a.rx, a.ry, a.rz,
                     [](std::uint8_t v) { return Morph_Object(v); }))
      a.dst[i] = std::uint8_t(a.dst[i] & ~kHole);
  }
}

// Per row: the runs that need a label of their own.
__global__ void Holes_Runs(unsigned first_block, Holes_Args a) {
  VORLAN_LOCKSTEP();
  const unsigned base = (first_block + blockIdx.x) * blockDim.x;
  VORLAN_EACH_THREAD(t) {
    const unsigned r = base + t;
    if (r < a.count) {
      std::uint32_t n = 0;
      Row_Runs(a, r, [&n](std::uint32_t, std::uint32_t, bool outside) { n += outside ? 0u : 1u; });
      a.row_first[r] = n;
    }
  }
}

// Per row: the first region labels (the region buffer starts at 0).
__global__ void Holes_Step_1(unsigned first_block, Holes_Args a) {
  VORLAN_LOCKSTEP();
  const unsigned base = (first_block + blockIdx.x) * blockDim.x;
  VORLAN_EACH_THREAD(t) {
    const unsigned r = base + t;
    if (r < a.count) {
      std::uint32_t next = 2 + a.row_first[r];
      std::uint32_t* out = a.region + std::size_t(r) * a.rx;
      Row_Runs(a, r, [&next, out](std::uint32_t start, std::uint32_t end, bool outside) {
        const std::uint32_t label = outside ? 1u : next++;
        for (std::uint32_t x = start; x < end; ++x) out[x] = label;
      });
    }
  }
}

// One merge pass: two touching labels leave the larger's table entry at
// most the smaller.
__global__ void Holes_Step_2(unsigned first_block, Holes_Args a) {
  VORLAN_LOCKSTEP();
  __shared__ std::uint32_t seen[kMaxThreads];
  const unsigned base = (first_block + blockIdx.x) * blockDim.x;
  VORLAN_EACH_THREAD(t) {
    const unsigned i = base + t;
    std::uint32_t n = 0;
    if (i < a.count && a.region[i] != 0) {
      const std::uint32_t l = a.region[i];
      const std::uint32_t row = i / a.rx;
      const std::size_t sy = a.rx, sz = std::size_t(a.rx) * a.ry;
      const std::uint32_t below[2] = {row % a.ry > 0 ? a.region[i - sy] : 0u, row / a.ry > 0 ? a.region[i - sz] : 0u};
      for (std::uint32_t m : below) {
        if (m == 0 || m == l) continue;
        const std::uint32_t lo = m < l ? m : l, hi = m < l ? l : m;
        atomicMin(a.table + hi, lo);
        ++n;
      }
    }
    seen[t] = n;
  }
  VORLAN_EACH_THREAD(t) {
    if (t == 0) {
      std::uint32_t sum = 0;
      for (unsigned l = 0; l < blockDim.x; ++l) sum += seen[l];
      if (sum != 0) atomicAdd(a.change, sum);
    }
  }
}

__global__ void Holes_Step_4(unsigned first_block, Holes_Args a) {
  VORLAN_LOCKSTEP();
  const unsigned base = (first_block + blockIdx.x) * blockDim.x;
  VORLAN_EACH_THREAD(t) {
    const unsigned i = base + t;
    if (i < a.count) a.region[i] = a.table[a.region[i]];
  }
}

__global__ void Holes_Step_5(unsigned first_block, Holes_Args a) {
  VORLAN_LOCKSTEP();
  const unsigned base = (first_block + blockIdx.x) * blockDim.x;
  VORLAN_EACH_THREAD(t) {
    const unsigned i = base + t;
    if (i < a.count && a.table[a.region[i]] >= 2) a.tag[i] = std::uint8_t(a.tag[i] | kHole);
  }
}

#define HOLES_LAUNCH(kernel)                                                                            \
  cudaError_t kernel##_Launch(void* context, int first_block, int blocks, int threads, int /*count*/) { \
    const Holes_Args& a = *static_cast<const Holes_Args*>(context);                                     \
    VORLAN_LAUNCH(blocks, threads, 0, 0, kernel)(static_cast<unsigned>(first_block), a);                \
    return cudaGetLastError();                                                                          \
  }
HOLES_LAUNCH(Holes_Clear)
HOLES_LAUNCH(Dilatation)
HOLES_LAUNCH(Erosion_Geodesique)
HOLES_LAUNCH(Holes_Runs)
HOLES_LAUNCH(Holes_Step_1)
HOLES_LAUNCH(Holes_Step_2)
HOLES_LAUNCH(Holes_Step_4)
HOLES_LAUNCH(Holes_Step_5)
