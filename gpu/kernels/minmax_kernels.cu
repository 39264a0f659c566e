// The reduction kernels cuda_max and cuda_min: every thread folds two
// elements per grid-wide stride, then the block folds its threads in shared
// memory. Each accumulator starts from the array's first element, so the
// result is an element of the array (a start of 0 would answer 0 for the
// maximum of negative data and for the minimum of unsigned data).
//
// Written lock-step: thread t keeps its accumulator in shared word t from
// the start, and the stride loop is the same for every thread of the block,
// so on the CPU device each step folds the block's 2 x S contiguous
// elements in one vectorisable loop. Every thread still folds its own
// elements in the same order, and the tree is the same, so the result is
// the same one, NaNs included.
#include "gpu/kernels/minmax_launch.h"
#include "platform/device/device_kernel.h"

namespace {

template <class T>
__device__ __forceinline__ T Fold_Max(T acc, T x) {
  return acc > x ? acc : x;
}
template <class T>
__device__ __forceinline__ T Fold_Min(T acc, T x) {
  return acc < x ? acc : x;
}
template <bool Maximum, class T>
__device__ __forceinline__ T Fold(T acc, T x) {
  return Maximum ? Fold_Max(acc, x) : Fold_Min(acc, x);
}

template <class T, unsigned S, bool Pow2, bool Maximum>
__device__ __forceinline__ void Reduce(const T* __restrict__ in, T* __restrict__ out, unsigned n) {
  VORLAN_LOCKSTEP();
  VORLAN_EXTERN_SHARED(T, shared);
  T* __restrict__ acc = shared;
  const unsigned stride = S * 2 * gridDim.x;
  const T first = in[0];
  VORLAN_EACH_THREAD(t) acc[t] = first;
  // Steps in which both elements of every thread lie below n. The test is
  // written without base + 2S, which could pass 2^32 near the largest n;
  // the loop reads through pointers rather than base + t, a 32-bit index
  // that might wrap as far as the compiler knows (and then stays scalar).
  unsigned base = blockIdx.x * (S * 2);
  for (; base < n && n - base >= S * 2; base += stride) {
    const T* __restrict__ lower = in + base;
    const T* __restrict__ upper = lower + S;
    if (n - base > stride && n - base - stride >= S * 2) VORLAN_PREFETCH(lower + stride, S * 2 * sizeof(T));
    VORLAN_EACH_THREAD(t) {
      acc[t] = Fold<Maximum>(acc[t], lower[t]);
      acc[t] = Fold<Maximum>(acc[t], upper[t]);
    }
  }
  // The last step, where the block reaches past n; the power-of-two variant
  // never gets here (n is then a multiple of 2S).
  if (base < n) {
    VORLAN_EACH_THREAD(t) {
      const unsigned i = base + t;
      if (i < n) {
        acc[t] = Fold<Maximum>(acc[t], in[i]);
        if (Pow2 || i + S < n) acc[t] = Fold<Maximum>(acc[t], in[i + S]);
      }
    }
  }
  __syncthreads();
  for (unsigned s = S / 2; s > 0; s >>= 1) {
    VORLAN_EACH_THREAD(t) {
      if (t < s) acc[t] = Fold<Maximum>(acc[t], acc[t + s]);
    }
    __syncthreads();
  }
  VORLAN_EACH_THREAD(t) {
    if (t == 0) out[blockIdx.x] = acc[0];
  }
}

}  // namespace

template <class T, unsigned S, bool Pow2>
__global__ void cuda_max(const T* in, T* out, unsigned n) {
  Reduce<T, S, Pow2, true>(in, out, n);
}

template <class T, unsigned S, bool Pow2>
__global__ void cuda_min(const T* in, T* out, unsigned n) {
  Reduce<T, S, Pow2, false>(in, out, n);
}

namespace {

template <class T, unsigned S>
void Launch_Size(bool maximum, unsigned blocks, bool power_of_two, const T* in, T* out, unsigned n) {
  const std::size_t shared = (S <= 32 ? 2 * S : S) * sizeof(T);
  if (maximum) {
    if (power_of_two) {
      VORLAN_LAUNCH(blocks, S, shared, 0, cuda_max<T, S, true>)(in, out, n);
    } else {
      VORLAN_LAUNCH(blocks, S, shared, 0, cuda_max<T, S, false>)(in, out, n);
    }
  } else {
    if (power_of_two) {
      VORLAN_LAUNCH(blocks, S, shared, 0, cuda_min<T, S, true>)(in, out, n);
    } else {
      VORLAN_LAUNCH(blocks, S, shared, 0, cuda_min<T, S, false>)(in, out, n);
    }
  }
}

}  // namespace

template <class T>
cudaError_t Minmax_Launch(bool maximum, unsigned blocks, unsigned threads, bool power_of_two, const T* in, T* out,
                          unsigned n) {
  switch (threads) {
    case 512: Launch_Size<T, 512>(maximum, blocks, power_of_two, in, out, n); break;
    case 256: Launch_Size<T, 256>(maximum, blocks, power_of_two, in, out, n); break;
    case 128: Launch_Size<T, 128>(maximum, blocks, power_of_two, in, out, n); break;
    case 64: Launch_Size<T, 64>(maximum, blocks, power_of_two, in, out, n); break;
    case 32: Launch_Size<T, 32>(maximum, blocks, power_of_two, in, out, n); break;
    case 16: Launch_Size<T, 16>(maximum, blocks, power_of_two, in, out, n); break;
    case 8: Launch_Size<T, 8>(maximum, blocks, power_of_two, in, out, n); break;
    case 4: Launch_Size<T, 4>(maximum, blocks, power_of_two, in, out, n); break;
    case 2: Launch_Size<T, 2>(maximum, blocks, power_of_two, in, out, n); break;
    case 1: Launch_Size<T, 1>(maximum, blocks, power_of_two, in, out, n); break;
    default: return cudaErrorInvalidConfiguration;
  }
  return cudaGetLastError();
}

template cudaError_t Minmax_Launch<short>(bool, unsigned, unsigned, bool, const short*, short*, unsigned);
template cudaError_t Minmax_Launch<unsigned short>(bool, unsigned, unsigned, bool, const unsigned short*,
                                                   unsigned short*, unsigned);
template cudaError_t Minmax_Launch<int>(bool, unsigned, unsigned, bool, const int*, int*, unsigned);
template cudaError_t Minmax_Launch<unsigned int>(bool, unsigned, unsigned, bool, const unsigned int*, unsigned int*,
                                                 unsigned);
template cudaError_t Minmax_Launch<float>(bool, unsigned, unsigned, bool, const float*, float*, unsigned);
