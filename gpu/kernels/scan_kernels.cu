// The prefix scan's kernels: each block scans segments of 4 x S elements in
// shared memory (a doubling scan over the threads' four-element totals).
#include "gpu/kernels/scan_launch.h"
#include "platform/device/device_kernel.h"

namespace {

constexpr unsigned Shared_Words = 2048;

// Inclusive doubling scan of `value` over the m threads of each segment;
// every segment owns 2m words, the lower m zero.
__device__ unsigned Scan_Segment(unsigned* words, unsigned value, unsigned m) {
  const unsigned j = threadIdx.x;
  unsigned p = 2 * j - (j & (m - 1));
  words[p] = 0;
  p += m;
  words[p] = value;
  for (unsigned d = 1; d < m; d <<= 1) {
    __syncthreads();
    const unsigned u = words[p] + words[p - d];
    __syncthreads();
    words[p] = u;
  }
  return words[p];
}

}  // namespace

__global__ void scanExclusiveShared(uint4* dst, const uint4* src, unsigned size) {
  __shared__ unsigned words[Shared_Words];
  const unsigned i = blockIdx.x * blockDim.x + threadIdx.x;
  const uint4 in = src[i];
  const unsigned x = in.x;
  const unsigned xy = x + in.y;
  const unsigned xyz = xy + in.z;
  const unsigned t = xyz + in.w;
  const unsigned v = Scan_Segment(words, t, size / 4);
  const unsigned e = v - t;
  dst[i] = make_uint4(e, e + x, e + xy, e + xyz);
}

__global__ void scanExclusiveShared2(unsigned* offsets, const unsigned* dst, const unsigned* src, unsigned n,
                                     unsigned length, unsigned stride) {
  __shared__ unsigned words[Shared_Words];
  const unsigned i = blockIdx.x * blockDim.x + threadIdx.x;
  unsigned value = 0;
  if (i < n) value = dst[(i + 1) * stride - 1] + src[(i + 1) * stride - 1];
  const unsigned v = Scan_Segment(words, value, length);
  if (i < n) offsets[i] = v - value;
}

__global__ void uniformUpdate(uint4* data, const unsigned* offsets) {
  __shared__ unsigned offset;
  if (threadIdx.x == 0) offset = offsets[blockIdx.x];
  __syncthreads();
  const unsigned i = blockIdx.x * blockDim.x + threadIdx.x;
  uint4 d = data[i];
  d.x += offset;
  d.y += offset;
  d.z += offset;
  d.w += offset;
  data[i] = d;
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
