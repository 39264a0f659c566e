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
// the same one, NaNs included. These loops are bound by memory and by the
// vector width: processors with AVX2 run a wide build of them (the same
// source, so the same result).
#include "gpu/access/kernels/minmax_launch.h"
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

// The steps in which both elements of every thread lie below n, from
// `base` on; answers the base of the first step that is not whole.
template <class T, unsigned S, bool Maximum>
__device__ __forceinline__ unsigned Fold_Whole_Steps(T* __restrict__ acc, const T* __restrict__ in, unsigned base,
                                                     unsigned n, unsigned stride) {
  // The tests are written without base + 2S, which could pass 2^32 near
  // the largest n; the loops read through pointers rather than base + t, a
  // 32-bit index that might wrap as far as the compiler knows (and then
  // stays scalar).
  //
  // Two strides a step: a thread's four elements fold into a register in
  // the order of two single steps, so the result is the same, and the
  // accumulator goes through shared memory once instead of twice. The
  // block's chunks lie a grid apart; the hint asks for those of the step
  // after next, since one step ahead is about one memory latency and the
  // loads then still wait.
  for (; base < n && n - base > stride && n - base - stride >= S * 2; base += 2 * stride) {
    const T* __restrict__ lower = in + base;
    const T* __restrict__ upper = lower + S;
    const T* __restrict__ next_lower = lower + stride;
    const T* __restrict__ next_upper = next_lower + S;
    if (static_cast<unsigned long long>(base) + 5ull * stride + S * 2 <= n) {
      VORLAN_PREFETCH(lower + 4ull * stride, S * 2 * sizeof(T));
      VORLAN_PREFETCH(lower + 5ull * stride, S * 2 * sizeof(T));
    }
    VORLAN_EACH_THREAD(t) {
      T a = acc[t];
      a = Fold<Maximum>(a, lower[t]);
      a = Fold<Maximum>(a, upper[t]);
      a = Fold<Maximum>(a, next_lower[t]);
      a = Fold<Maximum>(a, next_upper[t]);
      acc[t] = a;
    }
  }
  // A last whole stride.
  if (base < n && n - base >= S * 2) {
    const T* __restrict__ lower = in + base;
    const T* __restrict__ upper = lower + S;
    VORLAN_EACH_THREAD(t) {
      T a = acc[t];
      a = Fold<Maximum>(a, lower[t]);
      a = Fold<Maximum>(a, upper[t]);
      acc[t] = a;
    }
    base += stride;
  }
  return base;
}

#if VORLAN_WIDE
template <class T, unsigned S, bool Maximum>
VORLAN_WIDE_TARGET unsigned Fold_Whole_Steps_Wide(T* __restrict__ acc, const T* __restrict__ in, unsigned base,
                                                  unsigned n, unsigned stride) {
  return Fold_Whole_Steps<T, S, Maximum>(acc, in, base, n, stride);
}
#endif

template <class T, unsigned S, bool Pow2, bool Maximum>
__device__ __forceinline__ void Reduce(const T* __restrict__ in, T* __restrict__ out, unsigned n) {
  VORLAN_LOCKSTEP();
  VORLAN_EXTERN_SHARED(T, shared);
  T* __restrict__ acc = shared;
  const unsigned stride = S * 2 * gridDim.x;
  const T first = in[0];
  VORLAN_EACH_THREAD(t) acc[t] = first;
  unsigned base = blockIdx.x * (S * 2);
#if VORLAN_WIDE
  if (Device_Wide_Variants()) {
    base = Fold_Whole_Steps_Wide<T, S, Maximum>(acc, in, base, n, stride);
  } else {
    base = Fold_Whole_Steps<T, S, Maximum>(acc, in, base, n, stride);
  }
#else
  base = Fold_Whole_Steps<T, S, Maximum>(acc, in, base, n, stride);
#endif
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
