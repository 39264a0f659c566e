// The ray-cast preview at the volume rendering tool's export size 800 × 600
// on the CPU device, over the demo series' volume (the phantom of `make
// run`, 128 x 128 x 96, thresholded at the bone level as the pipeline's
// threshold stage marks it) seen straight along z with the default lights
// and background: the surface and the volume picture, one call each per
// iteration (buffers, dilation, rays and the copy back included).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/model/geometry_types.h"
#include "core/view/vorlan_window.h"
#include "gpu/access/access_lock.h"
#include "gpu/dispatch/draw_ray_cast.h"
#include "bench/bench_work_grid.h"
#include "platform/device/device_runtime.h"
#include "tests/core/model/fake_variables.h"
#include "tools/phantom/phantom.h"

namespace {

constexpr int W = 800, H = 600;

struct Scene {
  coretest::Fake_Variables vars;
  Bench_Work_Grid grid;
  float* gli = nullptr;
  std::uint8_t* tag = nullptr;
  float threshold = float(phantom::Bone_Threshold_Stored);
  std::uint32_t corners[4] = {0xA00000, 0xA00000, 0x200000, 0x200000};
  std::uint32_t* corners_pt = corners;
  std::uint16_t light_nb = 2;
  std::uint8_t state[2] = {3, 1};
  std::uint32_t colour[2] = {0x303030, 0xA0A0A0};
  Point_3D dir[2] = {Point_3D(SPACE_NONE, 0.0f, 0.0f, 0.0f), Point_3D(SPACE_NONE, 0.369f, 0.3535f, 0.8595f)};
  std::uint8_t* state_pt = state;
  std::uint32_t* colour_pt = colour;
  Point_3D* dir_pt = dir;
  Vorlan_Window window;

  Scene() {
    const phantom::Size size;
    grid.Centre(size);
    const std::size_t n = std::size_t(size.nx) * size.ny * size.nz, slice = std::size_t(size.nx) * size.ny;
    std::vector<float> grey(n);
    std::vector<std::uint8_t> flags(n);
    std::vector<std::uint16_t> values(slice);
    for (int k = 0; k < size.nz; ++k) {
      phantom::Slice_Values(size, k, values.data());
      for (std::size_t i = 0; i < slice; ++i) {
        const std::size_t at = std::size_t(k) * slice + i;
        grey[at] = float(values[i]);
        flags[at] = grey[at] >= threshold ? 0x01 : 0x00;
      }
    }
    float extent = 0.0f;
    for (int a = 0; a < 3; ++a) extent = std::max(extent, float(grid.res[a]));
    if (cudaMalloc(reinterpret_cast<void**>(&gli), n * 4) != cudaSuccess ||
        cudaMemcpy(gli, grey.data(), n * 4, cudaMemcpyHostToDevice) != cudaSuccess ||
        cudaMalloc(reinterpret_cast<void**>(&tag), n) != cudaSuccess ||
        cudaMemcpy(tag, flags.data(), n, cudaMemcpyHostToDevice) != cudaSuccess)
      std::abort();
    grid.Register(vars);
    vars.Add("$CUDA_WRK_GLI", &gli);
    vars.Add("$CUDA_WRK_TAG", &tag);
    vars.Add("$THRESHOLD_VALUE", &threshold);
    vars.Add("$BACKGROUND_CORNER", &corners_pt);
    vars.Add("$LIGHT_NB", &light_nb);
    vars.Add("$LIGHT_STATE", &state_pt);
    vars.Add("$LIGHT_COLOR", &colour_pt);
    vars.Add("$LIGHT_DIR", &dir_pt);
    Access_Cuda_Create();
    // Screen to volume: x and y over the volume's extent, z from -extent to
    // +extent, so every ray crosses the whole volume.
    window.Image_W = W;
    window.Image_H = H;
    const double s = 0.6 * extent;
    window.Projection[0][0] = 1.0 / s;
    window.Projection[1][1] = 1.0 / s;
    window.Projection[2][2] = 1.0 / (2.0 * s);
  }
  ~Scene() {
    (void)cudaFree(gli);
    (void)cudaFree(tag);
    Access_Cuda_Cleanup();
  }
};

void BM_Ray_Cast_800x600(benchmark::State& state) {
  Scene scene;
  std::vector<std::uint32_t> out(std::size_t(W) * H);
  const bool surface = state.range(0) == 1;
  for (auto _ : state) {
    const int done = surface ? Cuda_Ray_Surface(&scene.window, W, H, out.data())
                             : Cuda_Ray_Volume(&scene.window, W, H, out.data(), 20.0f);
    if (done != 1) state.SkipWithError("nothing rendered");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetLabel(surface ? "surface" : "volume");
  state.counters["rays/s"] = benchmark::Counter(double(W) * H * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Ray_Cast_800x600)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
