/*
 * Computes exclusive prefix sums in place, on the device for shorter arrays and through Scan_Host
 * for longer ones. Cuda_Scan_Checked pads the length to a power of two, scans it in segments,
 * scans the segment totals and adds each total back to its segment. Each kernel reads what the one
 * before wrote, hence the wait after each launch. The caller's array is rewritten only at the end,
 * from scratch buffers.
 */
#include "gpu/access/scan.h"

#include "gpu/access/cuda_fatal.h"
#include "gpu/access/kernels/scan_launch.h"
#include "gpu/access/scan_host.h"

namespace {

constexpr unsigned Host_Above = 4u * 1024u * 1024u;  // P > 4 x S x S with S = 1024

void Wait(const char* label) { CUDA_FATAL_CHECK(cudaDeviceSynchronize(), label); }

}  // namespace

int Cuda_Scan_Checked(unsigned int* data, unsigned int count, unsigned int* total) {
  if (total == nullptr) return 0;
  *total = 0;
  if (count == 0) return 1;
  // Padded length P and block size S.
  unsigned p = 128;
  while (p < count && p < (1u << 30)) p *= 2;
  // Keeps at least two segments of 4 * s where it can: count 1000 gives p = 1024, s = 128 and 2
  // segments. At p = 128, s stops at 32 and one segment covers everything.
  unsigned s = 1024;
  while (s > p / 8 && s > 32) s /= 2;
  // The padding loop stops at 2^30 so that p cannot wrap to 0; such counts are far above the limit
  // and leave here.
  if (p > Host_Above) return Scan_Host(data, count, total);

  unsigned* d_src = nullptr;
  unsigned* d_dst = nullptr;
  unsigned* d_buf = nullptr;
  const std::size_t bytes = std::size_t{p} * sizeof(unsigned);
  CUDA_FATAL_CHECK(cudaMalloc(reinterpret_cast<void**>(&d_src), bytes), "cudaMalloc[d_Src]");
  CUDA_FATAL_CHECK(cudaMalloc(reinterpret_cast<void**>(&d_dst), bytes), "cudaMalloc[d_Dst]");
  CUDA_FATAL_CHECK(cudaMemcpy(d_src, data, std::size_t{count} * sizeof(unsigned), cudaMemcpyDeviceToDevice),
                   "cudaMemcpy[d_Src]");
  // The kernels run over all p elements and cudaMalloc does not clear memory, so the tail is
  // filled with zeros, which add nothing.
  if (p > count) {
    CUDA_FATAL_CHECK(cudaMemset(d_src + count, 0, std::size_t{p - count} * sizeof(unsigned)), "cudaMemset[d_Src]");
  }
  CUDA_FATAL_CHECK(cudaMalloc(reinterpret_cast<void**>(&d_buf), bytes), "cudaMalloc[d_Buf]");

  const unsigned segments = p / (4 * s);
  if (p < 8 * s) {
    CUDA_FATAL_CHECK(Scan_Launch_Segments(d_dst, d_src, segments, s, p), "cudaDeviceSynchronize[scanExclusiveShared]");
    Wait("cudaDeviceSynchronize[scanExclusiveShared]");
  } else {
    CUDA_FATAL_CHECK(Scan_Launch_Segments(d_dst, d_src, segments, s, 4 * s),
                     "cudaDeviceSynchronize[scanExclusiveShared]");
    Wait("cudaDeviceSynchronize[scanExclusiveShared]");
    // An exclusive scan leaves out each segment's last element, so the totals need d_src as well
    // as d_dst. Here segments never exceeds s, so this is one block.
    CUDA_FATAL_CHECK(Scan_Launch_Totals(d_buf, d_dst, d_src, (segments + s - 1) / s, s, segments, segments, 4 * s),
                     "cudaDeviceSynchronize[scanExclusiveShared2]");
    Wait("cudaDeviceSynchronize[scanExclusiveShared2]");
    CUDA_FATAL_CHECK(Scan_Launch_Update(d_dst, d_buf, segments, s), "cudaDeviceSynchronize[uniformUpdate]");
    Wait("cudaDeviceSynchronize[uniformUpdate]");
  }
  CUDA_FATAL_CHECK(cudaFree(d_buf), "cudaFree[d_Buf]");
  unsigned last_src = 0;
  unsigned last_dst = 0;
  // The last exclusive sum plus the last input is the total: 3, 1, 4 becomes 0, 3, 4, and 4 + 4 =
  // 8.
  CUDA_FATAL_CHECK(cudaMemcpy(&last_src, d_src + count - 1, sizeof(unsigned), cudaMemcpyDeviceToHost),
                   "cudaMemcpy[d_Src]");
  CUDA_FATAL_CHECK(cudaMemcpy(&last_dst, d_dst + count - 1, sizeof(unsigned), cudaMemcpyDeviceToHost),
                   "cudaMemcpy[d_Dst]");
  CUDA_FATAL_CHECK(cudaMemcpy(data, d_dst, std::size_t{count} * sizeof(unsigned), cudaMemcpyDeviceToDevice),
                   "cudaMemcpy[d_Dst]");
  CUDA_FATAL_CHECK(cudaFree(d_src), "cudaFree[d_Src]");
  CUDA_FATAL_CHECK(cudaFree(d_dst), "cudaFree[d_Dst]");
  *total = last_dst + last_src;
  return 1;
}

unsigned int Cuda_Scan(unsigned int* data, unsigned int count) {
  unsigned total = 0;
  return Cuda_Scan_Checked(data, count, &total) ? total : 0;
}

unsigned int Cuda_Scan_In_Place(unsigned int* data, unsigned int count) {
#if defined(VORLAN_CUDA)
  return Cuda_Scan(data, count);
#else
  // Going straight to Scan_Host skips the padding and the three buffers for short arrays too.
  unsigned total = 0;
  return Scan_Host(data, count, &total) ? total : 0;
#endif
}
