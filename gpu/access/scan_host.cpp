// The host path of the prefix scan, for arrays above 4,194,304 elements.
//
// With a real device the array is copied to the host, scanned by a plain
// loop and copied back. The CPU device's memory is host memory, so the scan
// runs in place on all cores, needing no host memory: the device's parallel
// scan over slices, each slice summed and scanned by vector loops.
#include "gpu/access/scan_host.h"

#include <cstdlib>
#include <cstring>

#include "gpu/access/cuda_fatal.h"
#include "support/utilcore/memory_error.h"

#if !defined(VORLAN_CUDA)
#include "platform/device/device_config.h"
#if defined(__x86_64__)
#include <immintrin.h>
#endif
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

namespace {

// The slices' loops. The sums of a slice are a serial chain, one element a
// step in the plain loop; the wide one (processors with AVX2) scans eight
// elements in a register in three shifts and carries the total a vector at
// a time, which on this machine halves the time of a core. Sums modulo 2^32
// do not depend on the order of the additions, so both answer the same.
unsigned Sum_Plain(void* context, std::size_t begin, std::size_t end) {
  const unsigned* data = static_cast<const unsigned*>(context);
  unsigned sum = 0;
  for (std::size_t i = begin; i < end; ++i) sum += data[i];
  return sum;
}

unsigned Scan_Plain(void* context, std::size_t begin, std::size_t end, unsigned carry) {
  unsigned* data = static_cast<unsigned*>(context);
  for (std::size_t i = begin; i < end; ++i) {
    const unsigned v = data[i];
    data[i] = carry;
    carry += v;
  }
  return carry;
}

#if defined(__x86_64__)

__attribute__((target("avx2"))) unsigned Sum_Wide(void* context, std::size_t begin, std::size_t end) {
  return Sum_Plain(context, begin, end);
}

// The inclusive sums of the eight lanes of `x`: within each half, then the
// lower half's total onto the upper half.
__attribute__((target("avx2"))) inline __m256i Scan_Wide_Lanes(__m256i x) {
  x = _mm256_add_epi32(x, _mm256_slli_si256(x, 4));
  x = _mm256_add_epi32(x, _mm256_slli_si256(x, 8));
  const __m256i top = _mm256_shuffle_epi32(x, 0xFF);
  return _mm256_add_epi32(x, _mm256_permute2x128_si256(top, top, 0x08));
}

__attribute__((target("avx2"))) unsigned Scan_Wide(void* context, std::size_t begin, std::size_t end,
                                                   unsigned carry) {
  unsigned* data = static_cast<unsigned*>(context);
  std::size_t i = begin;
  // Two vectors a step, so that the chain through `c` is one add and one
  // lane broadcast per sixteen elements.
  __m256i c = _mm256_set1_epi32(static_cast<int>(carry));
  const __m256i last = _mm256_set1_epi32(7);
  for (; end - i >= 16; i += 16) {
    auto* p = reinterpret_cast<__m256i*>(data + i);
    const __m256i v0 = _mm256_loadu_si256(p);
    const __m256i v1 = _mm256_loadu_si256(p + 1);
    const __m256i s0 = Scan_Wide_Lanes(v0);
    const __m256i s1 = _mm256_add_epi32(Scan_Wide_Lanes(v1), _mm256_permutevar8x32_epi32(s0, last));
    _mm256_storeu_si256(p, _mm256_add_epi32(c, _mm256_sub_epi32(s0, v0)));
    _mm256_storeu_si256(p + 1, _mm256_add_epi32(c, _mm256_sub_epi32(s1, v1)));
    c = _mm256_add_epi32(c, _mm256_permutevar8x32_epi32(s1, last));
  }
  return Scan_Plain(context, i, end, static_cast<unsigned>(_mm256_cvtsi256_si32(c)));
}

#endif

}  // namespace

int Scan_Host(unsigned int* data, unsigned int count, unsigned int* total) {
  *total = 0;
  if (count == 0) return 1;
  unsigned (*sum)(void*, std::size_t, std::size_t) = Sum_Plain;
  unsigned (*scan)(void*, std::size_t, std::size_t, unsigned) = Scan_Plain;
#if defined(__x86_64__)
  if (Device_Wide_Variants()) {
    sum = Sum_Wide;
    scan = Scan_Wide;
  }
#endif
  *total = Device_Parallel_Scan(count, Scan_Host_Slice, sum, scan, data);
  return 1;
}

#endif
