// The headset rotation's resampling on the CPU device against a plain
// oneTBB loop doing the same trilinear resampling (grey levels trilinear,
// labels nearest, through the same sampling functions), for the demo
// volume (128 x 128 x 96) and a 256³ one turned 30 degrees about z and 20
// about x; and the whole step as the rotation page's worker runs it (turn,
// trim, copy into place, the resets), the volume put back between
// iterations outside the timing.
#include <benchmark/benchmark.h>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "gpu/dispatch/kernels/rotate_launch.h"
#include "gpu/dispatch/kernels/rotate_sample.h"
#include "support/utilcore/matrix4x4.h"
#include "tests/core/gpu_volume/gpu_world.h"
#include "vr/modes/sculpt/kernels/vr_rotate.h"

namespace {

struct Rotate_Size {
  std::uint16_t n[3];
};
const Rotate_Size Rotate_Sizes[] = {{{128, 128, 96}}, {{256, 256, 256}}};

Matrix_4x4 Rotate_Turn() {
  Matrix_4x4 m;
  (void)m.rot_z(30.0 * 0.017453292519943295, COMBINE_POST);
  (void)m.rot_x(20.0 * 0.017453292519943295, COMBINE_POST);
  return m;
}

// A ball of label 1 in grey levels that vary, in the volume of `n`.
void Rotate_Fill(const std::uint16_t n[3], std::vector<float>* grey, std::vector<std::uint8_t>* tags) {
  const std::size_t count = std::size_t(n[0]) * n[1] * n[2];
  grey->resize(count);
  tags->resize(count);
  const float r = 0.45f * float(std::min({n[0], n[1], n[2]}));
  std::size_t i = 0;
  for (int z = 0; z < n[2]; ++z)
    for (int y = 0; y < n[1]; ++y)
      for (int x = 0; x < n[0]; ++x, ++i) {
        const float dx = x - n[0] / 2.0f, dy = y - n[1] / 2.0f, dz = z - n[2] / 2.0f;
        (*grey)[i] = float((x * 7 + y * 13 + z * 3) % 1000);
        (*tags)[i] = dx * dx + dy * dy + dz * dz < r * r ? 1 : 0;
      }
}

// The source, the turned grid and the inverse's 3x3 both sides sample with.
struct Rotate_Case {
  Rotate_Volume source{}, target{};
  float m[9] = {};
  std::vector<float> grey, out_grey;
  std::vector<std::uint8_t> tags, out_tags;

  explicit Rotate_Case(const std::uint16_t n[3]) {
    Rotate_Fill(n, &grey, &tags);
    const Matrix_4x4 turn = Rotate_Turn();
    const Matrix_4x4 back = !turn;
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) m[3 * r + c] = float(back[r][c]);
    for (int a = 0; a < 3; ++a) {
      double lo = 0.0, hi = 0.0;
      for (int c = 0; c < 8; ++c) {
        const double p[3] = {(c & 1) ? n[0] : 0.0, (c & 2) ? n[1] : 0.0, (c & 4) ? n[2] : 0.0};
        const double v = p[0] * turn[0][a] + p[1] * turn[1][a] + p[2] * turn[2][a];
        lo = c == 0 ? v : std::min(lo, v);
        hi = c == 0 ? v : std::max(hi, v);
      }
      target.n[a] = std::uint16_t(std::ceil(hi) - std::floor(lo));
      source.n[a] = n[a];
    }
    const std::size_t out = std::size_t(target.n[0]) * target.n[1] * target.n[2];
    // Both outputs are touched before the timing.
    out_grey.assign(out, 0.0f);
    out_tags.assign(out, 0);
  }
};

void BM_Rotate_Resample_Device(benchmark::State& state) {
  Rotate_Case c(Rotate_Sizes[state.range(0)].n);
  const std::size_t in = c.grey.size(), out = c.out_grey.size();
  if (cudaMalloc(reinterpret_cast<void**>(&c.source.gli), in * 4) != cudaSuccess ||
      cudaMalloc(reinterpret_cast<void**>(&c.source.tag), in) != cudaSuccess ||
      cudaMalloc(reinterpret_cast<void**>(&c.target.gli), out * 4) != cudaSuccess ||
      cudaMalloc(reinterpret_cast<void**>(&c.target.tag), out) != cudaSuccess ||
      cudaMemcpy(c.source.gli, c.grey.data(), in * 4, cudaMemcpyHostToDevice) != cudaSuccess ||
      cudaMemcpy(c.source.tag, c.tags.data(), in, cudaMemcpyHostToDevice) != cudaSuccess ||
      cudaMemset(c.target.gli, 0, out * 4) != cudaSuccess || cudaMemset(c.target.tag, 0, out) != cudaSuccess) {
    state.SkipWithError("device memory");
    return;
  }
  for (auto _ : state) {
    if (Rotate_Interpolate_Launch(c.source, c.target, c.m) != cudaSuccess || cudaDeviceSynchronize() != cudaSuccess)
      state.SkipWithError("launch failed");
  }
  state.counters["voxels/s"] = benchmark::Counter(double(out) * double(state.iterations()), benchmark::Counter::kIsRate);
  for (void* p : {static_cast<void*>(c.source.gli), static_cast<void*>(c.source.tag), static_cast<void*>(c.target.gli),
                  static_cast<void*>(c.target.tag)})
    (void)cudaFree(p);
}

// The same pull resampling, row by row under oneTBB: each voxel centre of
// the turned grid, about its centre, through the inverse to the source.
void BM_Rotate_Resample_Plain_Tbb(benchmark::State& state) {
  Rotate_Case c(Rotate_Sizes[state.range(0)].n);
  c.source.gli = c.grey.data();
  c.source.tag = c.tags.data();
  const Rotate_Volume src = c.source;
  const std::uint16_t* tn = c.target.n;
  float* out_g = c.out_grey.data();
  std::uint8_t* out_t = c.out_tags.data();
  const float* m = c.m;
  const float hx = src.n[0] * 0.5f - 0.5f, hy = src.n[1] * 0.5f - 0.5f, hz = src.n[2] * 0.5f - 0.5f;
  for (auto _ : state) {
    tbb::parallel_for(tbb::blocked_range<int>(0, int(tn[1]) * tn[2]), [&](const tbb::blocked_range<int>& rows) {
      for (int row = rows.begin(); row != rows.end(); ++row) {
        const int y = row % tn[1], z = row / tn[1];
        const float cy = float(y) + 0.5f - tn[1] * 0.5f, cz = float(z) + 0.5f - tn[2] * 0.5f;
        const std::size_t at = std::size_t(row) * tn[0];
        for (int x = 0; x < tn[0]; ++x) {
          const float cx = float(x) + 0.5f - tn[0] * 0.5f;
          const float sx = cx * m[0] + cy * m[3] + cz * m[6] + hx;
          const float sy = cx * m[1] + cy * m[4] + cz * m[7] + hy;
          const float sz = cx * m[2] + cy * m[5] + cz * m[8] + hz;
          out_g[at + x] = Interpolate_GLI(src, sx, sy, sz);
          out_t[at + x] = Interpolate_TAG(src, sx, sy, sz);
        }
      }
    });
    benchmark::DoNotOptimize(out_g);
    benchmark::ClobberMemory();
  }
  state.counters["voxels/s"] =
      benchmark::Counter(double(c.out_grey.size()) * double(state.iterations()), benchmark::Counter::kIsRate);
}

// The page worker's whole step over a group's GPU volume.
void BM_Rotate_Step_Device(benchmark::State& state) {
  const std::uint16_t* n = Rotate_Sizes[state.range(0)].n;
  std::vector<float> grey;
  std::vector<std::uint8_t> tags;
  Rotate_Fill(n, &grey, &tags);
  gputest::Gpu_World w;
  unsigned budget = 0xFFFFFFFFu;
  std::uint8_t overlay = 0;
  w.vars.Add("$RESLICE_VOXEL_CUDA", &budget);
  w.vars.Add("$VR_OVERLAY", &overlay);
  w.Use_Group();
  w.car_inc[0] = w.car_inc[1] = w.car_inc[2] = 1.0f;
  const Matrix_4x4 turn = Rotate_Turn();
  std::size_t out = 0;
  for (auto _ : state) {
    state.PauseTiming();
    w.Car_Volume(n[0], n[1], n[2], grey, tags);
    state.ResumeTiming();
    if (Rotate_Cuda_Compute(turn) != 1) {
      state.SkipWithError("not turned");
      break;
    }
    out = std::size_t(w.car_res[0]) * w.car_res[1] * w.car_res[2];
  }
  state.counters["voxels"] = double(out);
}

void Rotate_Args(benchmark::internal::Benchmark* b) {
  b->ArgName("volume")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_Rotate_Resample_Device)->Apply(Rotate_Args);
BENCHMARK(BM_Rotate_Resample_Plain_Tbb)->Apply(Rotate_Args);
BENCHMARK(BM_Rotate_Step_Device)->Apply(Rotate_Args);

}  // namespace
