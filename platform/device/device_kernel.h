// The one way device code is written: kernel sources use the toolkit's names
// (__global__, __shared__, threadIdx, __syncthreads, atomicAdd, ...) and
// launch with VORLAN_LAUNCH in place of the triple-chevron syntax:
//
//   VORLAN_LAUNCH(grid, block, shared_bytes, stream, kernel)(arg1, arg2);
//   VORLAN_LAUNCH(blocks, threads, 0, 0, cuda_max<T, 256, true>)(in, out, n);
//
// and take their dynamic shared memory with VORLAN_EXTERN_SHARED(T, name).
// nvcc compiles them for the device; g++ compiles them for the CPU device,
// where the threads of a block run with real barrier semantics and blocks
// run in parallel. Launches are checked with cudaGetLastError as usual.
//
// On the CPU device, __shared__ variables are per block (one block runs on
// one worker thread at a time), the kernel arguments are copied once per
// launch, and a launch returns when the grid has run.
//
// Lock-step kernels. A kernel whose first statement is VORLAN_LOCKSTEP();
// and whose per-thread work sits in VORLAN_EACH_THREAD(t) { ... } loops runs
// on the CPU device once per block, each such loop running over all threads
// of the block (t = 0 .. blockDim.x - 1), so that the compiler can vectorise
// across threads and __syncthreads between the loops costs nothing. On the
// GPU (and on the CPU when the block is not one-dimensional) each thread
// runs its own iteration, t = threadIdx.x, as ordinary device code:
//
//   __global__ void add_neighbour(const int* in, int* out) {
//     VORLAN_LOCKSTEP();
//     __shared__ int tile[256];
//     VORLAN_EACH_THREAD(t) tile[t] = in[blockIdx.x * 256 + t];
//     __syncthreads();
//     VORLAN_EACH_THREAD(t) out[blockIdx.x * 256 + t] = tile[t] + tile[(t + 1) % 256];
//   }
//
// Rules: code outside the loops runs once per block on the CPU and on every
// thread on the GPU, so it must be the same for every thread (a store there
// is guarded with `if (t == 0)` inside a loop); values that one thread
// carries across a barrier live in shared memory indexed by t; threadIdx is
// not read (use t); no return, warp vote or counting barrier inside a loop
// (a vote in a lock-step block ends the launch with a sticky error).
#pragma once

#include "platform/device/device_runtime.h"

#if defined(__CUDACC__)

#define VORLAN_LAUNCH(grid, block, shmem, stream, ...) __VA_ARGS__<<<(grid), (block), (shmem), (stream)>>>
#define VORLAN_LOCKSTEP() ((void)0)
#define VORLAN_EACH_THREAD(t) \
  for (unsigned t = threadIdx.x, vorlan_once_##t = 1u; vorlan_once_##t != 0u; vorlan_once_##t = 0u)
#define VORLAN_EXTERN_SHARED(T, name)                                  \
  extern __shared__ __align__(16) unsigned char vorlan_dynamic_shared_[]; \
  T* name = reinterpret_cast<T*>(vorlan_dynamic_shared_)
// A GPU hides memory latency with its other warps: the hint is for the CPU.
#define VORLAN_PREFETCH(pointer, bytes) ((void)0)
#define VORLAN_WIDE 0
#define VORLAN_WIDE_TARGET

#else  // CPU device

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <tuple>
#include <type_traits>

#include "platform/device/device_config.h"

// Kernels are launched from the file that defines them. Hidden, they bind
// within their library, so the compiler may inline them into the block
// loop instead of calling them through the PLT once per thread.
#define __global__ __attribute__((visibility("hidden")))
#define __device__
#define __host__
#define __constant__
#define __managed__
#define __forceinline__ inline __attribute__((always_inline))
#define __noinline__ __attribute__((noinline))
#define __align__(n) alignas(n)
#define __launch_bounds__(...)
// One block runs on one worker thread from start to end, so a per-thread
// static is exactly one block's shared copy.
// Not a cache: a block's shared arrays, written by the block before it reads
// them.
#define __shared__ static thread_local

namespace vorlan_device {

struct Block_Run;

// Where the current thread of the current block is. Written by the block
// runner before every switch between the threads of a block.
struct Thread_State {
  uint3 thread_idx;
  uint3 block_idx;
  dim3 block_dim;
  dim3 grid_dim;
  void* dynamic_shared;
  Block_Run* block;
  // Set once a thread of the block waited at a barrier: the remaining
  // threads then run as fibers instead of in the plain loop. A bool, not a
  // char: the kernel's stores through char-sized pointers could alias a
  // char, and the plain loop could then not keep this test out of its body.
  bool fibered;
  // Set when thread 0 of a lock-step kernel took the whole block on itself:
  // the plain loop then runs no further thread and barriers are no-ops.
  bool lockstep;
};

// constinit: with no dynamic initialisation to run, kernel code reads it
// directly instead of calling the thread-local wrapper at every access.
// Per thread, not a cache (device_block.cpp).
extern thread_local constinit Thread_State State __attribute__((tls_model("initial-exec")));

enum Wait_Kind : int {
  Wait_Sync = 0,
  Wait_Count = 1,
  Wait_And = 2,
  Wait_Or = 3,
  Wait_Ballot = 4,
  Wait_Warp = 5,
};

// [kernel threads] Waits at the block barrier (Sync..Or) or at the warp
// barrier of the lanes in `mask` (Ballot, Warp); answers the combined value.
int Block_Wait(Wait_Kind kind, int value, unsigned mask);
// [kernel threads] Ends the launch with a sticky illegal-instruction error.
void Trap();

struct Launch_Shape {
  dim3 grid;
  dim3 block;
  std::size_t shared;
};

// Runs every thread of the current block in a plain loop, stopping when the
// block turns to fibers; and runs the current thread only.
using Block_Fn = void (*)(const void* launch);
using Thread_Fn = void (*)(const void* launch);

// [any thread] Runs the grid; records launch errors for cudaGetLastError.
void Launch_Grid(const Launch_Shape& shape, const void* launch, Block_Fn block, Thread_Fn thread);

template <class F, class... A>
struct Launch {
  F fn;
  std::tuple<A...> args;

  static void Plain_Block(const void* p) {
    const auto& self = *static_cast<const Launch*>(p);
    // Local copies of the arguments: a store of the kernel through one of
    // its pointers cannot reach them, so they stay in registers across the
    // threads of the block instead of being reloaded after every store.
    const F fn = self.fn;
    const std::tuple<A...> args = self.args;
    Thread_State& st = State;
    const dim3 bd = st.block_dim;
    // Thread 0 on its own: a lock-step kernel takes the whole block there,
    // and this copy of the kernel knows that its thread loops start at 0,
    // which lets the compiler vectorise them.
    st.thread_idx = uint3{0, 0, 0};
    std::apply(fn, args);
    if (st.fibered | st.lockstep) [[unlikely]] return;
    unsigned x0 = 1;
    for (unsigned z = 0; z < bd.z; ++z) {
      for (unsigned y = 0; y < bd.y; ++y) {
        st.thread_idx = uint3{0, y, z};
        for (unsigned x = x0; x < bd.x; ++x) {
          st.thread_idx.x = x;
          std::apply(fn, args);
          if (st.fibered) [[unlikely]] return;
        }
        x0 = 0;
      }
    }
  }
  static void One_Thread(const void* p) {
    const auto& self = *static_cast<const Launch*>(p);
    std::apply(self.fn, self.args);
  }
};

template <class F>
struct Launcher {
  Launch_Shape shape;
  F fn;
  template <class... A>
  void operator()(A... args) const {
    const Launch<F, A...> launch{fn, std::tuple<A...>(args...)};
    Launch_Grid(shape, &launch, &Launch<F, A...>::Plain_Block, &Launch<F, A...>::One_Thread);
  }
};

template <class F>
Launcher<F> Make_Launcher(dim3 grid, dim3 block, std::size_t shared, cudaStream_t, F fn) {
  return Launcher<F>{Launch_Shape{grid, block, shared}, fn};
}

// [kernel threads] The first statement of a lock-step kernel: thread 0 of a
// one-dimensional block that has not waited yet runs the block alone.
__forceinline__ void Lockstep_Enter() {
  Thread_State& st = State;
  if (!st.fibered && st.thread_idx.x == 0 && st.block_dim.y == 1 && st.block_dim.z == 1) st.lockstep = true;
}
// The threads one VORLAN_EACH_THREAD loop stands for: all of the block in a
// lock-step block, else the calling thread.
__forceinline__ unsigned Each_First() {
  const Thread_State& st = State;
  return st.lockstep ? 0u : st.thread_idx.x;
}
__forceinline__ unsigned Each_End() {
  const Thread_State& st = State;
  return st.lockstep ? st.block_dim.x : st.thread_idx.x + 1u;
}

template <class T>
__forceinline__ T Atomic_Update_Min(T* address, T value) {
  std::atomic_ref<T> ref(*address);
  T old = ref.load();
  while (value < old && !ref.compare_exchange_weak(old, value)) {
  }
  return old;
}
template <class T>
__forceinline__ T Atomic_Update_Max(T* address, T value) {
  std::atomic_ref<T> ref(*address);
  T old = ref.load();
  while (value > old && !ref.compare_exchange_weak(old, value)) {
  }
  return old;
}

}  // namespace vorlan_device

#define VORLAN_LAUNCH(grid, block, shmem, stream, ...)                      \
  ::vorlan_device::Make_Launcher(dim3(grid), dim3(block), (shmem), (stream), \
                                 [](auto... vorlan_args_) { __VA_ARGS__(vorlan_args_...); })
#define VORLAN_EXTERN_SHARED(T, name) T* name = static_cast<T*>(::vorlan_device::State.dynamic_shared)
#define VORLAN_LOCKSTEP() ::vorlan_device::Lockstep_Enter()
// Asks for the cache lines of `bytes` bytes from `pointer` ahead of their
// use: a block that strides through an array a grid apart leaves the
// hardware prefetcher too little of each page to follow.
#define VORLAN_PREFETCH(pointer, bytes)                                                           \
  do {                                                                                           \
    const char* vorlan_p_ = reinterpret_cast<const char*>(pointer);                              \
    for (std::size_t vorlan_i_ = 0; vorlan_i_ < std::size_t(bytes); vorlan_i_ += 64) \
      __builtin_prefetch(vorlan_p_ + vorlan_i_);                                                 \
  } while (0)
// Wide variants. A lock-step loop bound by its vector width can be built a
// second time for processors with AVX2: a function marked VORLAN_WIDE_TARGET
// calls the __forceinline__ function that holds the loop, and the kernel
// calls it where Device_Wide_Variants() says so, else the plain one. Both
// run the same source, so they answer the same; the choice costs one call
// a block. clang builds (the fuzz targets) keep the plain loops only.
#if defined(__x86_64__) && !defined(__clang__)
#define VORLAN_WIDE 1
#define VORLAN_WIDE_TARGET __attribute__((target("avx2"), noinline))
#else
#define VORLAN_WIDE 0
#define VORLAN_WIDE_TARGET
#endif
#define VORLAN_EACH_THREAD(t)                                                                     \
  for (unsigned t = ::vorlan_device::Each_First(), vorlan_end_##t = ::vorlan_device::Each_End(); \
       t < vorlan_end_##t; ++t)

#define threadIdx (static_cast<const uint3&>(::vorlan_device::State.thread_idx))
#define blockIdx (static_cast<const uint3&>(::vorlan_device::State.block_idx))
#define blockDim (static_cast<const dim3&>(::vorlan_device::State.block_dim))
#define gridDim (static_cast<const dim3&>(::vorlan_device::State.grid_dim))
constexpr int warpSize = 32;

// Barriers and votes.
inline void __syncthreads() {
  if (!::vorlan_device::State.lockstep) (void)::vorlan_device::Block_Wait(::vorlan_device::Wait_Sync, 0, 0);
}
inline int __syncthreads_count(int p) { return ::vorlan_device::Block_Wait(::vorlan_device::Wait_Count, p != 0, 0); }
inline int __syncthreads_and(int p) { return ::vorlan_device::Block_Wait(::vorlan_device::Wait_And, p != 0, 0); }
inline int __syncthreads_or(int p) { return ::vorlan_device::Block_Wait(::vorlan_device::Wait_Or, p != 0, 0); }
inline unsigned __ballot_sync(unsigned mask, int p) {
  return static_cast<unsigned>(::vorlan_device::Block_Wait(::vorlan_device::Wait_Ballot, p != 0, mask));
}
inline int __all_sync(unsigned mask, int p) { return (__ballot_sync(mask, !p) & mask) == 0; }
inline int __any_sync(unsigned mask, int p) { return __ballot_sync(mask, p) != 0; }
inline void __syncwarp(unsigned mask = 0xffffffffu) {
  if (!::vorlan_device::State.lockstep) (void)::vorlan_device::Block_Wait(::vorlan_device::Wait_Warp, 0, mask);
}
inline void __threadfence() { std::atomic_thread_fence(std::memory_order_seq_cst); }
inline void __threadfence_block() { std::atomic_thread_fence(std::memory_order_seq_cst); }
inline void __trap() { ::vorlan_device::Trap(); }

// Bit operations.
__forceinline__ int __popc(unsigned x) { return __builtin_popcount(x); }
__forceinline__ int __popcll(unsigned long long x) { return __builtin_popcountll(x); }
__forceinline__ int __ffs(int x) { return __builtin_ffs(x); }
__forceinline__ int __clz(int x) { return x == 0 ? 32 : __builtin_clz(static_cast<unsigned>(x)); }
__forceinline__ unsigned __brev(unsigned x) {
  x = ((x >> 1) & 0x55555555u) | ((x & 0x55555555u) << 1);
  x = ((x >> 2) & 0x33333333u) | ((x & 0x33333333u) << 2);
  x = ((x >> 4) & 0x0F0F0F0Fu) | ((x & 0x0F0F0F0Fu) << 4);
  x = ((x >> 8) & 0x00FF00FFu) | ((x & 0x00FF00FFu) << 8);
  return (x >> 16) | (x << 16);
}
__forceinline__ int __float_as_int(float f) { int i; std::memcpy(&i, &f, 4); return i; }
__forceinline__ unsigned __float_as_uint(float f) { unsigned i; std::memcpy(&i, &f, 4); return i; }
__forceinline__ float __int_as_float(int i) { float f; std::memcpy(&f, &i, 4); return f; }
__forceinline__ float __uint_as_float(unsigned i) { float f; std::memcpy(&f, &i, 4); return f; }
template <class T>
__forceinline__ T __ldg(const T* p) { return *p; }

// Fast-math intrinsics: exact versions on the CPU.
__forceinline__ float __fdividef(float a, float b) { return a / b; }
__forceinline__ float __expf(float x) { return std::exp(x); }
__forceinline__ float __logf(float x) { return std::log(x); }
__forceinline__ float __sinf(float x) { return std::sin(x); }
__forceinline__ float __cosf(float x) { return std::cos(x); }
__forceinline__ float __powf(float a, float b) { return std::pow(a, b); }
__forceinline__ float rsqrtf(float x) { return 1.0f / std::sqrt(x); }
__forceinline__ float __saturatef(float x) { return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x); }
__forceinline__ int __float2int_rn(float x) { return static_cast<int>(std::nearbyint(x)); }
__forceinline__ int __float2int_rz(float x) { return static_cast<int>(x); }
__forceinline__ int __float2int_rd(float x) { return static_cast<int>(std::floor(x)); }
__forceinline__ int __float2int_ru(float x) { return static_cast<int>(std::ceil(x)); }

// min and max over mixed arithmetic types, as device code has them.
template <class A, class B, class = std::enable_if_t<std::is_arithmetic_v<A> && std::is_arithmetic_v<B>>>
__forceinline__ constexpr std::common_type_t<A, B> min(A a, B b) {
  using C = std::common_type_t<A, B>;
  return static_cast<C>(b) < static_cast<C>(a) ? static_cast<C>(b) : static_cast<C>(a);
}
template <class A, class B, class = std::enable_if_t<std::is_arithmetic_v<A> && std::is_arithmetic_v<B>>>
__forceinline__ constexpr std::common_type_t<A, B> max(A a, B b) {
  using C = std::common_type_t<A, B>;
  return static_cast<C>(a) < static_cast<C>(b) ? static_cast<C>(b) : static_cast<C>(a);
}

// Atomics: real atomics on the shared memory of the process.
template <class T>
__forceinline__ T atomicAdd(T* address, T value) { return std::atomic_ref<T>(*address).fetch_add(value); }
template <class T>
__forceinline__ T atomicSub(T* address, T value) { return std::atomic_ref<T>(*address).fetch_sub(value); }
template <class T>
__forceinline__ T atomicExch(T* address, T value) { return std::atomic_ref<T>(*address).exchange(value); }
template <class T>
__forceinline__ T atomicAnd(T* address, T value) { return std::atomic_ref<T>(*address).fetch_and(value); }
template <class T>
__forceinline__ T atomicOr(T* address, T value) { return std::atomic_ref<T>(*address).fetch_or(value); }
template <class T>
__forceinline__ T atomicXor(T* address, T value) { return std::atomic_ref<T>(*address).fetch_xor(value); }
template <class T>
__forceinline__ T atomicMin(T* address, T value) { return ::vorlan_device::Atomic_Update_Min(address, value); }
template <class T>
__forceinline__ T atomicMax(T* address, T value) { return ::vorlan_device::Atomic_Update_Max(address, value); }
template <class T>
__forceinline__ T atomicCAS(T* address, T compare, T value) {
  std::atomic_ref<T>(*address).compare_exchange_strong(compare, value);
  return compare;
}
__forceinline__ unsigned atomicInc(unsigned* address, unsigned limit) {
  std::atomic_ref<unsigned> ref(*address);
  unsigned old = ref.load();
  while (!ref.compare_exchange_weak(old, old >= limit ? 0u : old + 1u)) {
  }
  return old;
}
__forceinline__ unsigned atomicDec(unsigned* address, unsigned limit) {
  std::atomic_ref<unsigned> ref(*address);
  unsigned old = ref.load();
  while (!ref.compare_exchange_weak(old, (old == 0u || old > limit) ? limit : old - 1u)) {
  }
  return old;
}

#endif  // CPU device
