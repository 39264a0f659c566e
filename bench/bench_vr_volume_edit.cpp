// The headset volume mode's GPU brush on the CPU device: calls of
// Cuda_Volume_Edit per second for a sphere of radius 10 work voxels dragged
// along the surface of a half-labelled volume (fill mode, 0x04), on the
// demo's size (128 × 128 × 96) and on 256³, time slices on as in a headset
// session. The peer in the same run is the sculpting mode's brush step
// (Cuda_VR_Edit) with the same brush over the same volume: the volume
// brush also clears its mark over the whole work volume at every call,
// which the sculpting step's box-sized mask does not.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "tests/core/gpu_volume/gpu_world.h"
#include "tests/vr/sculpt_step/sculpt_step_world.h"
#include "vr/modes/sculpt/kernels/vr_edit.h"
#include "vr/modes/volume/kernels/cuda_volume_edit.h"

namespace {

// A GPU volume of x × y × z voxels, its work volume one voxel larger on
// every side (sampling 1), the lower half in z labelled 0x01, and a voxel
// list of one entry per work voxel.
struct Bench_Volume {
  Bench_Volume(int x, int y, int z) {
    res[0] = x, res[1] = y, res[2] = z;
    for (int k = 0; k < 3; ++k) wres[k] = res[k] + 2;
    w.Use_Group();
    w.wrk_org[0] = w.wrk_org[1] = w.wrk_org[2] = -1.0f;
    const std::size_t car_n = std::size_t(x) * y * z, wrk_n = std::size_t(wres[0]) * wres[1] * wres[2];
    std::vector<std::uint8_t> car_tag(car_n, 0), wrk_tag(wrk_n, 0x40);
    for (int k = 0; k < z; ++k)
      for (int j = 0; j < y; ++j)
        for (int i = 0; i < x; ++i) {
          const std::uint8_t t = k < z / 2 ? 0x01 : 0x00;
          car_tag[(std::size_t(k) * y + j) * x + i] = t;
          wrk_tag[(std::size_t(k + 1) * wres[1] + j + 1) * wres[0] + i + 1] = t;
        }
    w.Car_Volume(std::uint16_t(x), std::uint16_t(y), std::uint16_t(z), std::vector<float>(car_n, 100.0f), car_tag);
    w.Wrk_Volume(std::uint16_t(wres[0]), std::uint16_t(wres[1]), std::uint16_t(wres[2]),
                 std::vector<float>(wrk_n, 100.0f), wrk_tag);
    gputest::Gpu_World::Device_Array(&w.car_sav, std::vector<float>(car_n, 100.0f));
    voxel_nb = std::uint32_t(wrk_n);
    std::vector<std::uint32_t> ids(wrk_n);
    for (std::size_t i = 0; i < wrk_n; ++i) ids[i] = std::uint32_t(i);
    gputest::Gpu_World::Device_Array(&voxel_id, ids);
    gputest::Gpu_World::Device_Array(&voxel_flag, std::vector<std::uint8_t>(wrk_n, 0));
    gputest::Gpu_World::Device_Array(&voxel_col, std::vector<std::uint32_t>(wrk_n, 0x7F00FF00u));
    w.vars.Add("$CUDA_EDIT_MODE", &mode);
    w.vars.Add("$CUDA_EDIT_SPEED", &speed);
    w.vars.Add("$CUDA_EDIT_PRESSURE", &pressure);
    w.vars.Add("$CUDA_WRK_MIN", &wrk_min);
    w.vars.Add("$CUDA_WRK_MAX", &wrk_max);
    w.vars.Add("$CUDA_VOXEL_NB", &voxel_nb);
    w.vars.Add("$CUDA_VOXEL_ID", &voxel_id);
    w.vars.Add("$CUDA_VOXEL_FLAG", &voxel_flag);
    w.vars.Add("$CUDA_VOXEL_COL", &voxel_col);
    w.vars.Add("$VOXEL_REJECT", &reject);
  }
  ~Bench_Volume() {
    for (void* p : {static_cast<void*>(voxel_id), static_cast<void*>(voxel_flag), static_cast<void*>(voxel_col)})
      if (p != nullptr) (void)cudaFree(p);
  }
  Bench_Volume(const Bench_Volume&) = delete;
  Bench_Volume& operator=(const Bench_Volume&) = delete;

  gputest::Gpu_World w;
  int res[3] = {}, wres[3] = {};
  std::uint16_t mode = 2;
  float speed = 1.0f, pressure = 1.0f, wrk_min = 0.0f, wrk_max = 1000.0f;
  std::uint32_t voxel_nb = 0;
  std::uint32_t* voxel_id = nullptr;
  std::uint8_t* voxel_flag = nullptr;
  std::uint32_t* voxel_col = nullptr;
  std::uint8_t reject = 0;
};

// state.range(0): 0 the demo's size, 1 256³; state.range(1): 0 the volume
// brush, 1 the sculpting brush.
void BM_Volume_Brush(benchmark::State& state) {
  const bool big = state.range(0) != 0;
  Bench_Volume v(big ? 256 : 128, big ? 256 : 128, big ? 256 : 96);
  Cuda_Thread_Block = 64;
  Delay_Loop = 1;
  Cuda_Volume_Edit_Exponents() = Volume_Edit_Exponents{};
  Cuda_VR_Edit_Exponents() = VR_Edit_Exponents{};
  const bool peer = state.range(1) != 0;
  int i = 0;
  long changed = 0;
  const int span_x = v.res[0] - 40, span_y = v.res[1] - 40;
  for (auto _ : state) {
    // A drag across the surface, a voxel a call, back and forth.
    const float x = 20.5f + float(i % span_x), y = 20.5f + float((i / span_x) % span_y);
    ++i;
    const Matrix_4x4 brush = vrsculpt::Sphere_Tool(10.0f, x, y, float(v.res[2] / 2));
    const Region_3D* r = peer ? Cuda_VR_Edit(brush, VR_SHAPE_SPHERE, VR_EDIT_PAINT)
                              : Cuda_Volume_Edit(&brush, 1, VOLUME_EDIT_PAINT);
    if (r != nullptr) ++changed;
  }
  Delay_Loop = 0;
  state.counters["calls/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["changed_calls"] = double(changed);
  // Where the time slices' adaptation left the whole-volume mark reset.
  state.counters["reset_exponent"] = double(Cuda_Volume_Edit_Exponents().reset);
}
BENCHMARK(BM_Volume_Brush)
    ->ArgNames({"big", "peer"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
