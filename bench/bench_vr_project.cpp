// The headset projection burn on the CPU device: Cuda_Project_Burn (GPU
// lock, variable look-ups, one launch) against a plain oneTBB loop doing the
// same burn on the same buffers, over the demo series' volume
// (128 x 128 x 96 of the phantom, the middle half along x marked as
// projected) and a synthetic 256³ volume (every other slab of 8 voxels
// marked). "fresh" 1 gives every iteration newly allocated and uploaded
// buffers (set up outside the timing: the step's first run over memory the
// caches have not seen); 0 burns the same buffers again and again. Each
// iteration raises the threshold by one, so every projected voxel below it
// is written every time, by both sides alike.
#include <benchmark/benchmark.h>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <cstdint>
#include <vector>

#include "tests/core/gpu_volume/gpu_world.h"
#include "tools/phantom/phantom.h"
#include "vr/modes/sculpt/kernels/vr_project.h"

namespace {

struct Burn_Volume {
  std::uint16_t res[3] = {};
  std::vector<float> grey;
  std::vector<std::uint8_t> tags;
};

const Burn_Volume& Burn_Demo() {
  static const Burn_Volume v = [] {
    Burn_Volume b;
    const phantom::Size size;
    b.res[0] = std::uint16_t(size.nx), b.res[1] = std::uint16_t(size.ny), b.res[2] = std::uint16_t(size.nz);
    const std::size_t slice = std::size_t(size.nx) * size.ny, n = slice * size.nz;
    b.grey.resize(n);
    b.tags.resize(n);
    std::vector<std::uint16_t> values(slice);
    for (int k = 0; k < size.nz; ++k) {
      phantom::Slice_Values(size, k, values.data());
      for (std::size_t i = 0; i < slice; ++i) {
        const std::size_t at = std::size_t(k) * slice + i;
        const int x = int(i % std::size_t(size.nx));
        b.grey[at] = float(values[i]);
        b.tags[at] = std::uint8_t((b.grey[at] >= float(phantom::Bone_Threshold_Stored) ? 0x01 : 0x00) |
                                  (x >= size.nx / 4 && x < 3 * size.nx / 4 ? 0x08 : 0x00));
      }
    }
    return b;
  }();
  return v;
}

const Burn_Volume& Burn_Cube() {
  static const Burn_Volume v = [] {
    constexpr int n = 256;
    Burn_Volume b;
    b.res[0] = b.res[1] = b.res[2] = n;
    b.grey.resize(std::size_t(n) * n * n);
    b.tags.resize(b.grey.size());
    for (std::size_t i = 0; i < b.grey.size(); ++i) {
      const std::size_t x = i % n, y = (i / n) % n, z = i / (std::size_t(n) * n);
      b.grey[i] = float((x * 7 + y * 3 + z) % 2000);
      b.tags[i] = std::uint8_t(((z / 8) % 2 == 0 ? 0x08 : 0x00) | (b.grey[i] >= 1000.0f ? 0x01 : 0x00));
    }
    return b;
  }();
  return v;
}

const Burn_Volume& Burn_Pick(std::int64_t which) { return which == 0 ? Burn_Demo() : Burn_Cube(); }

// The peer: the same burn written plainly over the same device buffers
// (host memory on the CPU device).
void Burn_Plain(const std::uint8_t* tags, float* grey, std::size_t n, float threshold) {
  tbb::parallel_for(tbb::blocked_range<std::size_t>(0, n, 4096), [&](const tbb::blocked_range<std::size_t>& r) {
    for (std::size_t i = r.begin(); i != r.end(); ++i)
      if ((tags[i] & 0x08) != 0 && grey[i] < threshold) grey[i] = threshold;
  });
}

void Burn_Run(benchmark::State& state, bool ours) {
  const Burn_Volume& v = Burn_Pick(state.range(0));
  const bool fresh = state.range(1) != 0;
  gputest::Gpu_World world;
  world.Use_Group();
  float threshold = 1000.0f;
  world.vars.Add("$THRESHOLD_VALUE", &threshold);
  world.Car_Volume(v.res[0], v.res[1], v.res[2], v.grey, v.tags);
  const std::size_t n = v.grey.size();
  for (auto _ : state) {
    if (fresh) {
      state.PauseTiming();
      (void)cudaFree(world.car_gli);
      (void)cudaFree(world.car_tag);
      world.car_gli = nullptr;
      world.car_tag = nullptr;
      world.Car_Volume(v.res[0], v.res[1], v.res[2], v.grey, v.tags);
      state.ResumeTiming();
    }
    threshold += 1.0f;
    if (ours)
      Cuda_Project_Burn();
    else
      Burn_Plain(world.car_tag, world.car_gli, n, threshold);
  }
  state.counters["Mvoxel/s"] =
      benchmark::Counter(double(n) * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}

void BM_VR_Project_Burn(benchmark::State& state) { Burn_Run(state, true); }
void BM_Plain_TBB_Burn(benchmark::State& state) { Burn_Run(state, false); }

void Burn_Args(benchmark::internal::Benchmark* b) {
  b->ArgNames({"cube", "fresh"})->Args({0, 1})->Args({0, 0})->Args({1, 1})->Args({1, 0});
  b->Unit(benchmark::kMillisecond)->UseRealTime();
}
BENCHMARK(BM_VR_Project_Burn)->Apply(Burn_Args);
BENCHMARK(BM_Plain_TBB_Burn)->Apply(Burn_Args);

}  // namespace
