// The CPU device against a plain TBB loop doing the same work: a per-element
// kernel without barriers (the common GPU step), written per thread and
// lock-step, and one with barriers.
#include <benchmark/benchmark.h>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <vector>

#include "platform/device/device_kernel.h"

namespace {

constexpr unsigned N = 16u << 20;
constexpr unsigned Threads = 64;
constexpr unsigned Blocks = (N + Threads - 1) / Threads;

__global__ void saxpy(unsigned first, unsigned n, float a, const float* x, float* y) {
  const unsigned i = (first + blockIdx.x) * blockDim.x + threadIdx.x;
  if (i >= n) return;
  y[i] = a * x[i] + y[i];
}

// The same step written lock-step: on the CPU device the block's threads
// run as one loop that the compiler vectorises.
__global__ void saxpy_lockstep(unsigned first, unsigned n, float a, const float* x, float* y) {
  VORLAN_LOCKSTEP();
  const unsigned base = (first + blockIdx.x) * blockDim.x;
  if (base >= n) return;
  const unsigned count = n - base;
  const float* xb = x + base;
  float* yb = y + base;
  VORLAN_EACH_THREAD(t) {
    if (t < count) yb[t] = a * xb[t] + yb[t];
  }
}

__global__ void block_reverse(const float* x, float* y) {
  __shared__ float tile[256];
  const unsigned base = blockIdx.x * blockDim.x;
  tile[threadIdx.x] = x[base + threadIdx.x];
  __syncthreads();
  y[base + threadIdx.x] = tile[blockDim.x - 1 - threadIdx.x];
}

__global__ void block_reverse_lockstep(const float* x, float* y) {
  VORLAN_LOCKSTEP();
  __shared__ float tile[256];
  const unsigned base = blockIdx.x * blockDim.x;
  VORLAN_EACH_THREAD(t) tile[t] = x[base + t];
  __syncthreads();
  VORLAN_EACH_THREAD(t) y[base + t] = tile[blockDim.x - 1 - t];
}

struct Buffers {
  float* x = nullptr;
  float* y = nullptr;
  Buffers() {
    if (cudaMalloc(reinterpret_cast<void**>(&x), N * sizeof(float)) != cudaSuccess ||
        cudaMalloc(reinterpret_cast<void**>(&y), N * sizeof(float)) != cudaSuccess) {
      std::abort();
    }
    for (unsigned i = 0; i < N; ++i) {
      x[i] = static_cast<float>(i % 1000);
      y[i] = 1.0f;
    }
  }
  ~Buffers() {
    (void)cudaFree(x);
    (void)cudaFree(y);
  }
};

Buffers& Data() {
  static Buffers b;
  return b;
}

// Times `launch` (one grid over n elements) and the wait for it.
template <class F>
void Time_Launches(benchmark::State& state, unsigned n, F launch) {
  for (auto _ : state) {
    launch();
    if (cudaDeviceSynchronize() != cudaSuccess) state.SkipWithError("device failure");
  }
  state.SetItemsProcessed(state.iterations() * n);
}

void Device_Saxpy_NoBarrier(benchmark::State& state) {
  Buffers& b = Data();
  Time_Launches(state, N, [&] { VORLAN_LAUNCH(Blocks, Threads, 0, 0, saxpy)(0u, N, 1.0001f, b.x, b.y); });
}
BENCHMARK(Device_Saxpy_NoBarrier)->Unit(benchmark::kMillisecond)->UseRealTime();

void Device_Saxpy_Lockstep(benchmark::State& state) {
  Buffers& b = Data();
  Time_Launches(state, N, [&] { VORLAN_LAUNCH(Blocks, Threads, 0, 0, saxpy_lockstep)(0u, N, 1.0001f, b.x, b.y); });
}
BENCHMARK(Device_Saxpy_Lockstep)->Unit(benchmark::kMillisecond)->UseRealTime();

// Peer: the same arithmetic in a TBB loop.
void Peer_Tbb_Saxpy(benchmark::State& state) {
  Buffers& b = Data();
  for (auto _ : state) {
    tbb::parallel_for(tbb::blocked_range<unsigned>(0, N, 4096), [&](const tbb::blocked_range<unsigned>& r) {
      for (unsigned i = r.begin(); i != r.end(); ++i) b.y[i] = 1.0001f * b.x[i] + b.y[i];
    });
  }
  state.SetItemsProcessed(state.iterations() * N);
}
BENCHMARK(Peer_Tbb_Saxpy)->Unit(benchmark::kMillisecond)->UseRealTime();

// Peer with the kernel's own indexing: a 32-bit index computed from block
// and thread, checked against n. The index may wrap, so the compiler keeps
// this loop scalar where the plain loop above is vectorised; the distance
// to this peer is what the device layer itself costs.
void Peer_Tbb_Saxpy_Kernel_Indexing(benchmark::State& state) {
  Buffers& b = Data();
  for (auto _ : state) {
    tbb::parallel_for(tbb::blocked_range<unsigned>(0, Blocks, 64), [&](const tbb::blocked_range<unsigned>& r) {
      for (unsigned block = r.begin(); block != r.end(); ++block) {
        for (unsigned t = 0; t < Threads; ++t) {
          const unsigned i = block * Threads + t;
          if (i >= N) continue;
          b.y[i] = 1.0001f * b.x[i] + b.y[i];
        }
      }
    });
  }
  state.SetItemsProcessed(state.iterations() * N);
}
BENCHMARK(Peer_Tbb_Saxpy_Kernel_Indexing)->Unit(benchmark::kMillisecond)->UseRealTime();

// Barriers cost a fiber switch per thread and barrier.
void Device_Block_Reverse_Barrier(benchmark::State& state) {
  Buffers& b = Data();
  const unsigned n = 1u << 20;
  Time_Launches(state, n, [&] { VORLAN_LAUNCH(n / 256, 256, 0, 0, block_reverse)(b.x, b.y); });
}
BENCHMARK(Device_Block_Reverse_Barrier)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same block written lock-step: no fibers, the barrier costs nothing.
void Device_Block_Reverse_Lockstep(benchmark::State& state) {
  Buffers& b = Data();
  const unsigned n = 1u << 20;
  Time_Launches(state, n, [&] { VORLAN_LAUNCH(n / 256, 256, 0, 0, block_reverse_lockstep)(b.x, b.y); });
}
BENCHMARK(Device_Block_Reverse_Lockstep)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reuse of freed large blocks: allocate, touch and free 256 MiB.
void Device_Alloc_Touch_Free_256MiB(benchmark::State& state) {
  const std::size_t bytes = std::size_t{256} << 20;
  for (auto _ : state) {
    void* p = nullptr;
    if (cudaMalloc(&p, bytes) != cudaSuccess) {
      state.SkipWithError("allocation failed");
      break;
    }
    if (cudaMemset(p, 1, bytes) != cudaSuccess) state.SkipWithError("memset failed");
    if (cudaFree(p) != cudaSuccess) state.SkipWithError("free failed");
  }
}
BENCHMARK(Device_Alloc_Touch_Free_256MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
