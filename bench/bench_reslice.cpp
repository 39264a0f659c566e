// The reslice kernels on the CPU device against a plain oneTBB loop doing
// the same trilinear resampling, on a 256^3 volume in one process. The
// stage runs two passes (labels, then the grey levels inside); the plain
// loop does the grey levels only, so compare it with the grey pass alone.
#include <benchmark/benchmark.h>
#include <tbb/parallel_for.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "gpu/dispatch/kernels/reslice_launch.h"

namespace {

constexpr unsigned kSide = 256;
constexpr unsigned kVoxels = kSide * kSide * kSide;

struct Volume {
  std::int16_t* data = nullptr;
  float* gli = nullptr;
  std::uint8_t* tag = nullptr;
  Reslice_Args args{};
  Volume() {
    std::vector<std::int16_t> host(kVoxels);
    for (unsigned i = 0; i < kVoxels; ++i) host[i] = static_cast<std::int16_t>((i * 7u) % 4000u);
    if (cudaMalloc(reinterpret_cast<void**>(&data), kVoxels * 2) != cudaSuccess ||
        cudaMemcpy(data, host.data(), kVoxels * 2, cudaMemcpyHostToDevice) != cudaSuccess ||
        cudaMalloc(reinterpret_cast<void**>(&gli), kVoxels * 4) != cudaSuccess ||
        cudaMalloc(reinterpret_cast<void**>(&tag), kVoxels) != cudaSuccess ||
        // The stage zero-fills the grey levels before its kernels; touching
        // both outputs here keeps first-touch page faults out of the timing,
        // as the plain loop's output is touched before its timing.
        cudaMemset(gli, 0, kVoxels * 4) != cudaSuccess || cudaMemset(tag, 0, kVoxels) != cudaSuccess)
      std::abort();
    args.count = kVoxels;
    for (int a = 0; a < 3; ++a) args.car[a] = args.org[a] = kSide, args.origin[a] = 0.0f;
    args.n = 1;
    args.data = data, args.gli = gli, args.tag = tag;
    args.inc = 1.0f;
    // A slightly scaled grid: every sample interpolates.
    for (int i = 0; i < 16; ++i) args.m[i] = 0.0f;
    args.m[0] = args.m[5] = args.m[10] = 0.97f;
    args.m[15] = 1.0f;
    args.fill = 0x7FFFFFFF;
  }
  ~Volume() {
    (void)cudaFree(data);
    (void)cudaFree(gli);
    (void)cudaFree(tag);
  }
};

enum Passes { Labels = 1, Grey = 2, Both = 3 };

// The stage's passes: labels, then the grey levels of the voxels inside.
void Run(benchmark::State& state, Reslice_Variant v, Passes passes) {
  Volume vol;
  const unsigned threads = 64, blocks = (kVoxels + threads - 1) / threads;
  if (Reslice_Launch(v, true, 0, blocks, threads, vol.args) != cudaSuccess) state.SkipWithError("launch failed");
  for (auto _ : state) {
    if (((passes & Labels) && Reslice_Launch(v, true, 0, blocks, threads, vol.args) != cudaSuccess) ||
        ((passes & Grey) && Reslice_Launch(v, false, 0, blocks, threads, vol.args) != cudaSuccess) ||
        cudaDeviceSynchronize() != cudaSuccess)
      state.SkipWithError("launch failed");
  }
  state.counters["voxels/s"] = benchmark::Counter(double(kVoxels) * state.iterations(), benchmark::Counter::kIsRate);
}

void BM_Reslice_Interpolate_Device(benchmark::State& state) { Run(state, Reslice_Variant::Interpolate, Both); }
// The grey-level pass alone: the same work as the plain loop below.
void BM_Reslice_Interpolate_Device_Grey(benchmark::State& state) {
  Run(state, Reslice_Variant::Interpolate, Grey);
}
void BM_Reslice_Interpolate_Device_Labels(benchmark::State& state) {
  Run(state, Reslice_Variant::Interpolate, Labels);
}
void BM_Reslice_Cubic_Device(benchmark::State& state) { Run(state, Reslice_Variant::Cubic, Both); }

// The stage's one pass giving labels and grey levels together, with
// range(0) samples per axis (2: the grid of a volume cut to the budget).
void BM_Reslice_Interpolate_Device_One_Pass(benchmark::State& state) {
  Volume vol;
  vol.args.n = static_cast<std::uint16_t>(state.range(0));
  const unsigned threads = 64, blocks = (kVoxels + threads - 1) / threads;
  for (auto _ : state) {
    if (Reslice_Launch_Both(Reslice_Variant::Interpolate, 0, blocks, threads, vol.args) != cudaSuccess ||
        cudaDeviceSynchronize() != cudaSuccess)
      state.SkipWithError("launch failed");
  }
  state.counters["voxels/s"] = benchmark::Counter(double(kVoxels) * state.iterations(), benchmark::Counter::kIsRate);
}

// The same work written as a host loop over z slices.
void BM_Reslice_Interpolate_TBB(benchmark::State& state) {
  std::vector<std::int16_t> data(kVoxels);
  for (unsigned i = 0; i < kVoxels; ++i) data[i] = static_cast<std::int16_t>((i * 7u) % 4000u);
  std::vector<float> gli(kVoxels);
  const float s = 0.97f;
  auto at = [&](int x, int y, int z) -> float {
    if (x < 0 || y < 0 || z < 0 || x >= int(kSide) || y >= int(kSide) || z >= int(kSide)) return 0.0f;
    return data[(std::size_t(z) * kSide + y) * kSide + x];
  };
  for (auto _ : state) {
    tbb::parallel_for(0u, kSide, [&](unsigned z) {
      for (unsigned y = 0; y < kSide; ++y)
        for (unsigned x = 0; x < kSide; ++x) {
          const float qx = (x + 0.5f) * s, qy = (y + 0.5f) * s, qz = (z + 0.5f) * s;
          const int ix = int(std::floor(qx)), iy = int(std::floor(qy)), iz = int(std::floor(qz));
          const float wx = qx - ix, wy = qy - iy, wz = qz - iz;
          const float x00 = at(ix, iy, iz) + (at(ix + 1, iy, iz) - at(ix, iy, iz)) * wx;
          const float x10 = at(ix, iy + 1, iz) + (at(ix + 1, iy + 1, iz) - at(ix, iy + 1, iz)) * wx;
          const float x01 = at(ix, iy, iz + 1) + (at(ix + 1, iy, iz + 1) - at(ix, iy, iz + 1)) * wx;
          const float x11 = at(ix, iy + 1, iz + 1) + (at(ix + 1, iy + 1, iz + 1) - at(ix, iy + 1, iz + 1)) * wx;
          const float y0 = x00 + (x10 - x00) * wy, y1 = x01 + (x11 - x01) * wy;
          gli[(std::size_t(z) * kSide + y) * kSide + x] = y0 + (y1 - y0) * wz;
        }
    });
    benchmark::DoNotOptimize(gli.data());
  }
  state.counters["voxels/s"] = benchmark::Counter(double(kVoxels) * state.iterations(), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_Reslice_Cubic_Device)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Reslice_Interpolate_Device)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Reslice_Interpolate_Device_Labels)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Reslice_Interpolate_Device_Grey)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Reslice_Interpolate_Device_One_Pass)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Reslice_Interpolate_TBB)->Unit(benchmark::kMillisecond)->UseRealTime();
