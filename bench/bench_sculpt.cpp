// Sculpt brush strokes on the CPU device over a 256³ labelled volume: one
// stroke step is what the workers run for each processed mouse move (the
// locate's ray bundle, the marks round the hit, the label edit), at the
// largest brush and at a middling one. Strokes per second is the rate.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "core/view/vorlan_window.h"
#include "gpu/edit_brush.h"
#include "tests/core/gpu_volume/gpu_world.h"

namespace {

constexpr int N = 256;

struct World {
  gputest::Gpu_World w;
  std::uint16_t mode = 2 | EDIT_MODE_LEFT;
  float radius = 10.0f, pressure = 0.5f, speed = 1.0f, wrk_min = 0.0f, wrk_max = 4095.0f;
  Region_3D refresh{SPACE_PATIENT};
  Point_2D mouse{SPACE_WINDOW, 128.5f, 120.5f};
  Vorlan_Window window;
  Vorlan_Window* windows[10] = {};
  std::int32_t window_nb = 1;

  World() {
    w.Use_Group();
    w.car_inc[0] = w.car_inc[1] = w.car_inc[2] = 1.0f;
    w.wrk_org[0] = w.wrk_org[1] = w.wrk_org[2] = -1.0f;
    std::vector<std::uint8_t> car(std::size_t(N) * N * N, 0), wrk(std::size_t(N + 2) * (N + 2) * (N + 2), 0);
    for (int z = N / 2; z < N; ++z)
      for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x) {
          car[(std::size_t(z) * N + y) * N + x] = 1;
          wrk[(std::size_t(z + 1) * (N + 2) + (y + 1)) * (N + 2) + (x + 1)] = 1;
        }
    w.Car_Volume(N, N, N, {}, car);
    w.Wrk_Volume(N + 2, N + 2, N + 2, {}, wrk);
    w.vars.Add("$CUDA_EDIT_RADIUS", &radius);
    w.vars.Add("$CUDA_EDIT_PRESSURE", &pressure);
    w.vars.Add("$CUDA_EDIT_SPEED", &speed);
    w.vars.Add("$CUDA_REFRESH_CAR", &refresh);
    w.vars.Add("$CUDA_WRK_MIN", &wrk_min);
    w.vars.Add("$CUDA_WRK_MAX", &wrk_max);
    w.vars.Add("$MOUSE_WND", &mouse);
    window.Image_W = N;
    window.Image_H = N;
    window.Model_View.init();
    (void)window.Model_View.scale(2.0 / N, 2.0 / N, 2.0 / N, COMBINE_POST);
    (void)window.Model_View.translate(-1.0, -1.0, -1.0, COMBINE_POST);
    window.Projection.init();
    windows[0] = &window;
    w.vars.Add("$WINDOW_PT", windows);
    w.vars.Add("$WINDOW_NB", &window_nb);
  }
};

void BM_Stroke_Step(benchmark::State& state) {
  World world;
  world.radius = float(state.range(0));
  int i = 0;
  for (auto _ : state) {
    world.mouse.x = 100.5f + float(i++ % 50);  // a drag across the surface
    Edit_Hit hit;
    if (Cuda_Edit_Locate(&world.window, &hit, world.mode) == 0) {
      state.SkipWithError("no hit");
      break;
    }
    (void)Cuda_Edit_Mark_Set(hit);
    (void)Cuda_Edit_Sculpt(hit, world.mode);
  }
  state.counters["strokes/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Stroke_Step)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
