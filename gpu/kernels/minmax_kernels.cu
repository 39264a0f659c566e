// The reduction kernels cuda_max and cuda_min: every thread folds two
// elements per grid-wide stride, then the block folds its threads in shared
// memory. Each accumulator starts from the array's first element, so the
// result is an element of the array (a start of 0 would answer 0 for the
// maximum of negative data and for the minimum of unsigned data).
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

template <class T, unsigned S, bool Pow2, bool Maximum>
__device__ __forceinline__ void Reduce(const T* in, T* out, unsigned n) {
  VORLAN_EXTERN_SHARED(T, shared);
  const unsigned t = threadIdx.x;
  unsigned i = blockIdx.x * (S * 2) + t;
  const unsigned stride = S * 2 * gridDim.x;
  T acc = in[0];
  while (i < n) {
    acc = Maximum ? Fold_Max(acc, in[i]) : Fold_Min(acc, in[i]);
    if (Pow2 || i + S < n) acc = Maximum ? Fold_Max(acc, in[i + S]) : Fold_Min(acc, in[i + S]);
    i += stride;
  }
  shared[t] = acc;
  __syncthreads();
  for (unsigned s = S / 2; s > 0; s >>= 1) {
    if (t < s) {
      acc = Maximum ? Fold_Max(acc, shared[t + s]) : Fold_Min(acc, shared[t + s]);
      shared[t] = acc;
    }
    __syncthreads();
  }
  if (t == 0) out[blockIdx.x] = acc;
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
