// The host path of the prefix scan, for arrays above 4,194,304 elements.
//
// With a real device the array is copied to the host, scanned by a plain
// loop and copied back. The CPU device's memory is host memory, so the scan
// runs in place, in two passes over slices of the array on all cores (the
// slice totals, then each slice from its offset): the same sums, without
// two full copies and a single-core loop.
#include "gpu/access/scan_host.h"

#include <cstdlib>
#include <cstring>

#include "gpu/access/cuda_fatal.h"
#include "support/utilcore/memory_error.h"

#if !defined(VORLAN_CUDA)
#include "platform/device/device_config.h"
#endif

void* (*Scan_Host_Malloc)(std::size_t bytes) = std::malloc;

#if defined(VORLAN_CUDA)

int Scan_Host(unsigned int* data, unsigned int count, unsigned int* total) {
  *total = 0;
  if (count == 0) return 1;
  const std::size_t bytes = std::size_t{count} * sizeof(unsigned);
  auto* copy = static_cast<unsigned*>(Scan_Host_Malloc(bytes));
  if (copy == nullptr) {
    MEMORY_ERROR_MALLOC("host_data", count, 4);
    return 0;
  }
  CUDA_FATAL_CHECK(cudaMemcpy(copy, data, bytes, cudaMemcpyDeviceToHost), "cudaMemcpy[host_data]");
  auto* result = static_cast<unsigned*>(Scan_Host_Malloc(bytes));
  if (result == nullptr) {
    MEMORY_ERROR_CALLOC("host_result", count, 4);
    std::free(copy);
    return 0;
  }
  result[0] = 0;
  for (unsigned i = 1; i < count; ++i) result[i] = result[i - 1] + copy[i - 1];
  const unsigned sum = result[count - 1] + copy[count - 1];
  CUDA_FATAL_CHECK(cudaMemcpy(data, result, bytes, cudaMemcpyHostToDevice), "cudaMemcpy[cuda_data]");
  std::free(copy);
  std::free(result);
  *total = sum;
  return 1;
}

#else

int Scan_Host(unsigned int* data, unsigned int count, unsigned int* total) {
  *total = 0;
  if (count == 0) return 1;
  const std::size_t slices = (std::size_t{count} + Scan_Host_Slice - 1) / Scan_Host_Slice;
  auto* sums = static_cast<unsigned*>(Scan_Host_Malloc(slices * sizeof(unsigned)));
  if (sums == nullptr) {
    MEMORY_ERROR_MALLOC("host_data", count, 4);
    return 0;
  }
  struct Pass {
    unsigned* data;
    unsigned* sums;
    std::size_t count;
  } pass{data, sums, count};
  Device_Parallel_For(slices, 1,
                      [](void* context, std::size_t begin, std::size_t end) {
                        const Pass& p = *static_cast<const Pass*>(context);
                        for (std::size_t s = begin; s != end; ++s) {
                          const std::size_t end = (s + 1) * Scan_Host_Slice;
                          const std::size_t last = end < p.count ? end : p.count;
                          unsigned sum = 0;
                          for (std::size_t i = s * Scan_Host_Slice; i < last; ++i) sum += p.data[i];
                          p.sums[s] = sum;
                        }
                      },
                      &pass);
  unsigned running = 0;
  for (std::size_t s = 0; s < slices; ++s) {
    const unsigned t = sums[s];
    sums[s] = running;
    running += t;
  }
  Device_Parallel_For(slices, 1,
                      [](void* context, std::size_t begin, std::size_t end) {
                        const Pass& p = *static_cast<const Pass*>(context);
                        for (std::size_t s = begin; s != end; ++s) {
                          const std::size_t end = (s + 1) * Scan_Host_Slice;
                          const std::size_t last = end < p.count ? end : p.count;
                          unsigned acc = p.sums[s];
                          for (std::size_t i = s * Scan_Host_Slice; i < last; ++i) {
                            const unsigned v = p.data[i];
                            p.data[i] = acc;
                            acc += v;
                          }
                        }
                      },
                      &pass);
  std::free(sums);
  *total = running;
  return 1;
}

#endif
