// The prefix scan's kernels: each block scans segments of 4 x S elements in
// shared memory (a doubling scan over the threads' four-element totals).
//
// Written lock-step, so that on the CPU device a block runs as loops over
// its threads instead of a fiber switch per thread and barrier: what a
// thread carries across a barrier lives in shared memory, and the four
// elements are read again for the final sums instead of kept in registers.
#include "gpu/access/kernels/scan_launch.h"
#include "platform/device/device_kernel.h"

namespace {

constexpr unsigned Shared_Words = 2048;

// Thread j's word in a segment of m threads (m a power of two): each
// segment owns 2m words, the lower m zero, the upper m its running sums.
__device__ __forceinline__ unsigned Slot(unsigned j, unsigned m) { return 2 * j - (j & (m - 1)) + m; }

// Inclusive doubling scan, over each segment of m threads, of the values
// the threads left in next[j], which then holds the sums. With one segment
// per block (m equal to the block size, the usual case) slot j is j + m
// and every step is a loop over contiguous words; pointers stand in for
// j + m, a 32-bit index that might wrap as far as the compiler knows.
__device__ __forceinline__ void Scan_Segments(unsigned* words, unsigned* next, unsigned m) {
  const bool contiguous = m >= blockDim.x;
  unsigned* sums = words + m;
  if (contiguous) {
    VORLAN_EACH_THREAD(j) {
      words[j] = 0;
      sums[j] = next[j];
    }
  } else {
    VORLAN_EACH_THREAD(j) {
      const unsigned p = Slot(j, m);
      words[p - m] = 0;
      words[p] = next[j];
    }
  }
  for (unsigned d = 1; d < m; d <<= 1) {
    __syncthreads();
    if (contiguous) {
      const unsigned* back = sums - d;
      VORLAN_EACH_THREAD(j) next[j] = sums[j] + back[j];
    } else {
      VORLAN_EACH_THREAD(j) {
        const unsigned p = Slot(j, m);
        next[j] = words[p] + words[p - d];
      }
    }
    __syncthreads();
    if (contiguous) {
      VORLAN_EACH_THREAD(j) sums[j] = next[j];
    } else {
      VORLAN_EACH_THREAD(j) words[Slot(j, m)] = next[j];
    }
  }
}

}  // namespace

__global__ void scanExclusiveShared(uint4* dst, const uint4* src, unsigned size) {
  VORLAN_LOCKSTEP();
  __shared__ unsigned words[Shared_Words];
  __shared__ unsigned next[Shared_Words / 2];
  const uint4* in = src + blockIdx.x * blockDim.x;
  uint4* out = dst + blockIdx.x * blockDim.x;
  VORLAN_EACH_THREAD(j) {
    const uint4 v = in[j];
    next[j] = v.x + v.y + v.z + v.w;
  }
  Scan_Segments(words, next, size / 4);
  VORLAN_EACH_THREAD(j) {
    const uint4 v = in[j];
    const unsigned x = v.x;
    const unsigned xy = x + v.y;
    const unsigned xyz = xy + v.z;
    const unsigned e = next[j] - (xyz + v.w);
    out[j] = make_uint4(e, e + x, e + xy, e + xyz);
  }
}

__global__ void scanExclusiveShared2(unsigned* offsets, const unsigned* dst, const unsigned* src, unsigned n,
                                     unsigned length, unsigned stride) {
  VORLAN_LOCKSTEP();
  __shared__ unsigned words[Shared_Words];
  __shared__ unsigned next[Shared_Words / 2];
  const unsigned base = blockIdx.x * blockDim.x;
  VORLAN_EACH_THREAD(j) {
    const unsigned i = base + j;
    next[j] = i < n ? dst[(i + 1) * stride - 1] + src[(i + 1) * stride - 1] : 0;
  }
  Scan_Segments(words, next, length);
  VORLAN_EACH_THREAD(j) {
    const unsigned i = base + j;
    if (i < n) offsets[i] = next[j] - (dst[(i + 1) * stride - 1] + src[(i + 1) * stride - 1]);
  }
}

__global__ void uniformUpdate(uint4* data, const unsigned* offsets) {
  VORLAN_LOCKSTEP();
  __shared__ unsigned offset;
  VORLAN_EACH_THREAD(t) {
    if (t == 0) offset = offsets[blockIdx.x];
  }
  __syncthreads();
  const unsigned o = offset;
  uint4* block = data + blockIdx.x * blockDim.x;
  VORLAN_EACH_THREAD(t) {
    uint4 d = block[t];
    d.x += o;
    d.y += o;
    d.z += o;
    d.w += o;
    block[t] = d;
  }
}

cudaError_t Scan_Launch_Segments(unsigned* dst, const unsigned* src, unsigned blocks, unsigned threads,
                                 unsigned size) {
  VORLAN_LAUNCH(blocks, threads, 0, 0, scanExclusiveShared)
  (reinterpret_cast<uint4*>(dst), reinterpret_cast<const uint4*>(src), size);
  return cudaGetLastError();
}

cudaError_t Scan_Launch_Totals(unsigned* offsets, const unsigned* dst, const unsigned* src, unsigned blocks,
                               unsigned threads, unsigned n, unsigned length, unsigned stride) {
  VORLAN_LAUNCH(blocks, threads, 0, 0, scanExclusiveShared2)(offsets, dst, src, n, length, stride);
  return cudaGetLastError();
}

cudaError_t Scan_Launch_Update(unsigned* data, const unsigned* offsets, unsigned blocks, unsigned threads) {
  VORLAN_LAUNCH(blocks, threads, 0, 0, uniformUpdate)(reinterpret_cast<uint4*>(data), offsets);
  return cudaGetLastError();
}
