// Sculpt brush strokes on the CPU device over a 256³ labelled volume: one
// stroke step is what the workers run for each processed mouse move (the
// locate's ray bundle, the marks round the hit, the label edit), at the
// largest brush and at a middling one. Strokes per second is the rate.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "gpu/dispatch/edit_brush.h"
#include "tests/modes/surface_world.h"

namespace {

constexpr int N = 256;

void BM_Stroke_Step(benchmark::State& state) {
  modetest::Surface_World world(N);
  world.mode = 2 | EDIT_MODE_LEFT;
  world.radius = float(state.range(0));
  int i = 0;
  for (auto _ : state) {
    world.mouse.x = 100.0f + float(i++ % 50);  // a drag across the surface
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
