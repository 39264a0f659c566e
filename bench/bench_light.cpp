// The shadow rays of the light map on the CPU device against a plain oneTBB
// loop doing the same work, on a 128^3 opacity volume in one process: a
// light straight from +z, so both walk the same columns (four rays a
// voxel column, half a voxel apart) from the top down, add the depth so far
// to each voxel's shadow sum and count it, and deepen the shadow by the
// voxel's opacity. The kernel goes through its entry clipping and integer
// analyser; the loop steps z directly.
#include <benchmark/benchmark.h>
#include <tbb/parallel_for.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "gpu/dispatch/kernels/light_launch.h"

namespace {

constexpr int kSide = 128;
constexpr std::size_t kVoxels = std::size_t(kSide) * kSide * kSide;
constexpr int kRays = 4 * kSide * kSide;

struct Volume {
  std::vector<std::uint8_t> opacity = std::vector<std::uint8_t>(kVoxels);
  std::uint8_t* d_opacity = nullptr;
  std::uint8_t* samples = nullptr;
  std::uint32_t* shadow = nullptr;
  Volume() {
    for (std::size_t i = 0; i < kVoxels; ++i) opacity[i] = std::uint8_t((std::uint32_t(i) * 2654435761u >> 13) % 40);
    if (cudaMalloc(reinterpret_cast<void**>(&d_opacity), kVoxels) != cudaSuccess ||
        cudaMemcpy(d_opacity, opacity.data(), kVoxels, cudaMemcpyHostToDevice) != cudaSuccess ||
        cudaMalloc(reinterpret_cast<void**>(&samples), kVoxels) != cudaSuccess ||
        cudaMalloc(reinterpret_cast<void**>(&shadow), kVoxels * 4) != cudaSuccess)
      std::abort();
  }
  ~Volume() {
    (void)cudaFree(d_opacity);
    (void)cudaFree(samples);
    (void)cudaFree(shadow);
  }
};

void Rate(benchmark::State& state) {
  state.counters["rays/s"] = benchmark::Counter(double(kRays) * state.iterations(), benchmark::Counter::kIsRate);
}

void BM_Light_Diffusion_Kernel(benchmark::State& state) {
  Volume v;
  Light_Args a{};
  a.count = kRays;
  for (int k = 0; k < 4; ++k) a.wrk_res[k] = kSide;
  for (int k = 0; k < 16; ++k) a.light_mat[k] = k % 5 == 0 ? 1.0f : 0.0f;  // identity: the light along +z
  a.light_dir[2] = 1.0f;
  a.ray_w = a.ray_h = 2 * kSide;
  a.off_x = a.off_y = -0.5f * kSide;
  a.opacity = v.d_opacity, a.samples = v.samples, a.shadow = v.shadow;
  const int threads = 64, blocks = (kRays + threads - 1) / threads;
  for (auto _ : state) {
    if (cudaMemset(v.samples, 0, kVoxels) != cudaSuccess || cudaMemset(v.shadow, 0, kVoxels * 4) != cudaSuccess ||
        LightMap_Diffusion_Launch(&a, 0, blocks, threads, kRays) != cudaSuccess ||
        cudaDeviceSynchronize() != cudaSuccess)
      state.SkipWithError("launch failed");
  }
  Rate(state);
}

// The same sums by columns: rays at half-voxel spacing, top slice first.
void BM_Light_Diffusion_TBB(benchmark::State& state) {
  Volume v;
  std::vector<std::atomic<std::uint32_t>> sums(kVoxels);
  std::vector<std::atomic<std::uint8_t>> counts(kVoxels);
  for (auto _ : state) {
    for (std::size_t i = 0; i < kVoxels; ++i) sums[i].store(0, std::memory_order_relaxed), counts[i].store(0, std::memory_order_relaxed);
    tbb::parallel_for(0, kRays, [&](int ray) {
      const int x = (ray % (2 * kSide)) / 2, y = (ray / (2 * kSide)) / 2;
      std::int32_t s = 0;
      for (int z = kSide - 1; z >= 0; --z) {
        const std::size_t p = (std::size_t(z) * kSide + y) * kSide + x;
        std::uint8_t c = counts[p].load(std::memory_order_relaxed);
        while (c < 255 && !counts[p].compare_exchange_weak(c, std::uint8_t(c + 1), std::memory_order_relaxed)) {
        }
        if (c < 255) sums[p].fetch_add(std::uint32_t(s), std::memory_order_relaxed);
        const int o = v.opacity[p];
        s += o > 10 ? o : -10;
        s = s < 0 ? 0 : (s > 65535 ? 65535 : s);
      }
    });
    benchmark::DoNotOptimize(sums.data());
  }
  Rate(state);
}

}  // namespace

BENCHMARK(BM_Light_Diffusion_Kernel)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Light_Diffusion_TBB)->Unit(benchmark::kMillisecond)->UseRealTime();
