// The filter on the CPU device against a plain oneTBB loop computing the
// same ball mean, on a 128^3 volume in one process: the slow-path kernel
// alone, and a whole run of the run path (level sums, four passes, its
// buffers and the 1 ms turns it gives other GPU users between memory steps).
#include <benchmark/benchmark.h>
#include <tbb/parallel_for.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "gpu/access/access_hold.h"
#include "gpu/dispatch/kernels/filter_launch.h"
#include "gpu/dispatch/update_filter.h"

namespace {

// Times the ball mean in three ways on one synthetic volume: a direct kernel launch, a whole call
// of Filter_Run and a loop on the host. Each benchmark builds its own Volume, whose fixed formula
// gives all three the same voxels, with device copies for the launches and host copies for the
// loop. That setup stays outside the timed loops, and Rate reports voxels per second for each.
constexpr int kSide = 128;
constexpr std::size_t kVoxels = std::size_t(kSide) * kSide * kSide;

struct Volume {
  std::vector<float> grey = std::vector<float>(kVoxels);
  std::vector<std::uint8_t> tags = std::vector<std::uint8_t>(kVoxels);
  float* gli = nullptr;
  std::uint8_t* tag = nullptr;
  float* flt = nullptr;
  Volume() {
    for (std::size_t i = 0; i < kVoxels; ++i) {
      // The product wraps at 32 bits and scatters neighbouring indices. Greys fall in 0 to 3999
      // and about one voxel in 13 is tagged: voxel 0 gets grey 0 and tag 0x40, voxel 1 gets grey
      // 444 and no tag.
      const std::uint32_t h = std::uint32_t(i) * 2654435761u;
      grey[i] = float((h >> 9) % 4000);
      tags[i] = (h >> 5) % 13 == 0 ? 0x40 : 0;
    }
    // The chain stops at the first call that fails, and the process ends, as there is nothing to
    // measure without the buffers.
    if (cudaMalloc(reinterpret_cast<void**>(&gli), kVoxels * 4) != cudaSuccess ||
        cudaMemcpy(gli, grey.data(), kVoxels * 4, cudaMemcpyHostToDevice) != cudaSuccess ||
        cudaMalloc(reinterpret_cast<void**>(&tag), kVoxels) != cudaSuccess ||
        cudaMemcpy(tag, tags.data(), kVoxels, cudaMemcpyHostToDevice) != cudaSuccess ||
        cudaMalloc(reinterpret_cast<void**>(&flt), kVoxels * 4) != cudaSuccess)
      std::abort();
  }
  ~Volume() {
    (void)cudaFree(gli);
    (void)cudaFree(tag);
    (void)cudaFree(flt);
  }
};

void Rate(benchmark::State& state) {
  state.counters["voxels/s"] = benchmark::Counter(double(kVoxels) * state.iterations(), benchmark::Counter::kIsRate);
}

void BM_Filter_Slow_Kernel(benchmark::State& state) {
  Volume v;
  Filter_Args a{};
  a.count = kVoxels;
  for (int i = 0; i < 3; ++i) a.size[i] = kSide, a.car[i] = kSide;
  a.gli = v.gli, a.tag = v.tag, a.flt = v.flt;
  a.radius = float(state.range(0)) / 2.0f;
  // Rounded up so that a last partial block would still be launched; here 2097152 / 64 is exactly
  // 32768.
  const int threads = 64, blocks = int((kVoxels + threads - 1) / threads);
  for (auto _ : state) {
    // A launch can return before the kernel has finished, so the wait belongs in the timed loop.
    if (Filter_Mean_GLI_Launch(&a, 0, blocks, threads, int(kVoxels)) != cudaSuccess ||
        cudaDeviceSynchronize() != cudaSuccess)
      state.SkipWithError("launch failed");
  }
  Rate(state);
}

void BM_Filter_Runs_Stage(benchmark::State& state) {
  Volume v;
  Access_Cuda_Create();
  // The hold is taken after the create call and released before the cleanup; keep that order.
  Access_Cuda_Hold gpu_hold("bench_filter");
  const std::uint16_t res[3] = {kSide, kSide, kSide};
  const Filter_Job job{{kSide, kSide, kSide}, v.gli,  v.tag, v.flt, Stage_Box_Whole(res),
                       float(state.range(0)) / 2.0f, Filter_Path::Runs, 0};
  for (auto _ : state) (void)Filter_Run(gpu_hold, job, nullptr);
  gpu_hold.Release();
  Access_Cuda_Cleanup();
  Rate(state);
}

// The same ball mean as a host loop over z slices.
void BM_Filter_TBB(benchmark::State& state) {
  Volume v;
  std::vector<float> out(kVoxels);
  const float r = float(state.range(0)) / 2.0f;
  // One more than the whole part, so the box covers the ball: radius 1.5 gives reach 2 and 125
  // offsets, of which the distance test keeps 19.
  const int reach = int(r) + 1;
  for (auto _ : state) {
    // Each task writes only the voxels of its own slice, so out needs no lock.
    tbb::parallel_for(0, kSide, [&](int z) {
      for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
          const std::size_t p = (std::size_t(z) * kSide + y) * kSide + x;
          if (v.tags[p]) {
            out[p] = 0.0f;
            continue;
          }
          float sum = 0.0f;
          int count = 0;
          for (int dz = -reach; dz <= reach; ++dz)
            for (int dy = -reach; dy <= reach; ++dy)
              for (int dx = -reach; dx <= reach; ++dx) {
                const int qx = x + dx, qy = y + dy, qz = z + dz;
                if (qx < 0 || qy < 0 || qz < 0 || qx >= kSide || qy >= kSide || qz >= kSide) continue;
                if (float(dx * dx + dy * dy + dz * dz) > r * r) continue;
                const std::size_t q = (std::size_t(qz) * kSide + qy) * kSide + qx;
                if (v.tags[q]) continue;
                sum += v.grey[q];
                ++count;
              }
          // count is at least 1, since the untagged centre voxel passes every test itself.
          out[p] = sum / float(count);
        }
    });
    benchmark::DoNotOptimize(out.data());
  }
  Rate(state);
}

}  // namespace

// Radii 1.5 and 6 (the filter mode's default), given as twice the radius.
BENCHMARK(BM_Filter_Slow_Kernel)->Arg(3)->Arg(12)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Filter_Runs_Stage)->Arg(3)->Arg(12)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Filter_TBB)->Arg(3)->Arg(12)->Unit(benchmark::kMillisecond)->UseRealTime();
