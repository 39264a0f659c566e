// The largest or smallest element in one pass, for the CPU device.
//
// The kernels fold each thread's elements a grid apart (the shape a real
// device reads fastest), which on the CPU device reads 2 KiB pieces spread
// over the whole array in every block. Where the order of the folds cannot
// show in the answer, a pass over contiguous slices, a vector at a time,
// answers the same element (the kernels stay for a real device, and for
// the data below). `a > x ? a : x` (and its `<` twin) keeps the
// later of equal elements and drops a NaN at the next element, so the
// answer of a fold depends on its order only through NaNs and through
// zeros of both signs (the only equal floats that differ); integers never
// show it. The pass notes both, and hands such data to the kernels.
#include "gpu/access/minmax_host.h"

#if !defined(VORLAN_CUDA)

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <type_traits>

#include "platform/device/device_config.h"

#endif

bool Minmax_Host_On = true;

#if defined(VORLAN_CUDA)

template <class T>
int Minmax_Host(bool, unsigned, const T*, T*) {
  return 0;
}

#else

namespace {

// Elements per slice at least: 256 KiB of floats.
constexpr std::size_t Minmax_Piece = std::size_t{1} << 16;

// What a run of elements leaves: its extreme, and for floats what tells
// whether the order could show. The lowest signed and unsigned bit
// patterns give the zeros: -0 is the lowest signed one (0x80000000), +0
// the lowest unsigned one.
template <class T>
struct Minmax_Part {
  T extreme;
  std::uint32_t nan = 0;
  std::int32_t low_signed = INT32_MAX;
  std::uint32_t low_unsigned = UINT32_MAX;
};

template <bool Maximum, class T>
inline T Minmax_Fold(T acc, T x) {
  if constexpr (Maximum) {
    return x > acc ? x : acc;
  } else {
    return x < acc ? x : acc;
  }
}

// The elements [begin, end) into `part`, 32 bytes a vector (two registers
// of a build for AVX2; the compiler splits them for a plain build), in two
// chains so that the fold's latency does not bound a core.
template <class T, bool Maximum>
__attribute__((always_inline)) inline void Minmax_Run(const T* data, std::size_t begin, std::size_t end,
                                                      Minmax_Part<T>* part) {
  typedef T Vec __attribute__((vector_size(32)));
  typedef std::int32_t Signed __attribute__((vector_size(32)));
  typedef std::uint32_t Unsigned __attribute__((vector_size(32)));
  constexpr std::size_t Lanes = 32 / sizeof(T);
  Vec extreme[2];
  Signed nan[2];
  Signed low_signed[2];
  Unsigned low_unsigned[2];
  for (int c = 0; c < 2; ++c) {
    extreme[c] = Vec{} + data[begin];
    nan[c] = Signed{};
    low_signed[c] = Signed{} + INT32_MAX;
    low_unsigned[c] = Unsigned{} + UINT32_MAX;
  }
  std::size_t i = begin;
  for (; end - i >= 2 * Lanes; i += 2 * Lanes) {
    for (int c = 0; c < 2; ++c) {
      Vec x;
      std::memcpy(&x, data + i + c * Lanes, sizeof(x));
      if constexpr (Maximum) {
        extreme[c] = x > extreme[c] ? x : extreme[c];
      } else {
        extreme[c] = x < extreme[c] ? x : extreme[c];
      }
      if constexpr (std::is_floating_point_v<T>) {
        const Signed bits = reinterpret_cast<Signed>(x);
        const Unsigned u = reinterpret_cast<Unsigned>(x);
        nan[c] |= x != x;
        low_signed[c] = bits < low_signed[c] ? bits : low_signed[c];
        low_unsigned[c] = u < low_unsigned[c] ? u : low_unsigned[c];
      }
    }
  }
  T result = data[begin];
  std::uint32_t any_nan = 0;
  std::int32_t least_signed = INT32_MAX;
  std::uint32_t least_unsigned = UINT32_MAX;
  for (int c = 0; c < 2; ++c) {
    for (std::size_t k = 0; k < Lanes; ++k) result = Minmax_Fold<Maximum>(result, extreme[c][k]);
    if constexpr (std::is_floating_point_v<T>) {
      for (std::size_t k = 0; k < 32 / sizeof(std::int32_t); ++k) {
        any_nan |= static_cast<std::uint32_t>(nan[c][k]);
        least_signed = low_signed[c][k] < least_signed ? low_signed[c][k] : least_signed;
        least_unsigned = low_unsigned[c][k] < least_unsigned ? low_unsigned[c][k] : least_unsigned;
      }
    }
  }
  for (; i < end; ++i) {
    const T x = data[i];
    result = Minmax_Fold<Maximum>(result, x);
    if constexpr (std::is_floating_point_v<T>) {
      std::int32_t bits;
      std::memcpy(&bits, &x, sizeof(bits));
      any_nan |= x != x ? 1u : 0u;
      least_signed = bits < least_signed ? bits : least_signed;
      const auto u = static_cast<std::uint32_t>(bits);
      least_unsigned = u < least_unsigned ? u : least_unsigned;
    }
  }
  part->extreme = result;
  part->nan = any_nan;
  part->low_signed = least_signed;
  part->low_unsigned = least_unsigned;
}

template <class T, bool Maximum>
void Minmax_Run_Plain(const T* data, std::size_t begin, std::size_t end, Minmax_Part<T>* part) {
  Minmax_Run<T, Maximum>(data, begin, end, part);
}

#if defined(__x86_64__)
template <class T, bool Maximum>
__attribute__((target("avx2"), noinline)) void Minmax_Run_Wide(const T* data, std::size_t begin, std::size_t end,
                                                               Minmax_Part<T>* part) {
  Minmax_Run<T, Maximum>(data, begin, end, part);
}
#endif

template <class T, bool Maximum>
struct Minmax_Pass {
  const T* data;
  void (*run)(const T*, std::size_t, std::size_t, Minmax_Part<T>*);
  std::mutex lock;
  bool any = false;
  Minmax_Part<T> all{};
};

template <class T, bool Maximum>
void Minmax_Slices(void* context, std::size_t begin, std::size_t end) {
  auto& pass = *static_cast<Minmax_Pass<T, Maximum>*>(context);
  Minmax_Part<T> part{};
  pass.run(pass.data, begin, end, &part);
  const std::lock_guard<std::mutex> hold(pass.lock);
  Minmax_Part<T>& all = pass.all;
  all.extreme = pass.any ? Minmax_Fold<Maximum>(all.extreme, part.extreme) : part.extreme;
  pass.any = true;
  all.nan |= part.nan;
  all.low_signed = part.low_signed < all.low_signed ? part.low_signed : all.low_signed;
  all.low_unsigned = part.low_unsigned < all.low_unsigned ? part.low_unsigned : all.low_unsigned;
}

template <class T, bool Maximum>
int Minmax_One_Pass(unsigned count, const T* data, T* result) {
  Minmax_Pass<T, Maximum> pass;
  pass.data = data;
  pass.run = Minmax_Run_Plain<T, Maximum>;
#if defined(__x86_64__)
  if (Device_Wide_Variants()) pass.run = Minmax_Run_Wide<T, Maximum>;
#endif
  Device_Parallel_For(count, Minmax_Piece, Minmax_Slices<T, Maximum>, &pass);
  const Minmax_Part<T>& all = pass.all;
  if constexpr (std::is_floating_point_v<T>) {
    if (all.nan != 0) return 0;
    if (all.extreme == T(0)) {
      const bool negative_zero = all.low_signed == INT32_MIN;
      const bool positive_zero = all.low_unsigned == 0;
      if (negative_zero && positive_zero) return 0;
      *result = negative_zero ? -T(0) : T(0);
      return 1;
    }
  }
  *result = all.extreme;
  return 1;
}

}  // namespace

template <class T>
int Minmax_Host(bool maximum, unsigned count, const T* data, T* result) {
  if (!Minmax_Host_On || count == 0 || data == nullptr || result == nullptr) return 0;
  return maximum ? Minmax_One_Pass<T, true>(count, data, result) : Minmax_One_Pass<T, false>(count, data, result);
}

#endif

template int Minmax_Host<short>(bool, unsigned, const short*, short*);
template int Minmax_Host<unsigned short>(bool, unsigned, const unsigned short*, unsigned short*);
template int Minmax_Host<int>(bool, unsigned, const int*, int*);
template int Minmax_Host<unsigned int>(bool, unsigned, const unsigned int*, unsigned int*);
template int Minmax_Host<float>(bool, unsigned, const float*, float*);
