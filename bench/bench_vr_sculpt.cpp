// The headset brush's GPU step on the CPU device: calls of Cuda_VR_Edit per
// second for a sphere of radius 10 (and 50) work voxels dragged along the surface of
// a half-labelled 256³ volume (remove mode), with the time slices on (as in
// a headset session: the GPU lock given up for 1 ms after the mask
// allocation, after every chunk and after the count) and off. Beside the
// strokes a stand-in for the headset's drawing takes the GPU lock every
// 2 ms, and the longest and mean waits for it are reported: what a frame
// loses to a stroke.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

#include "gpu/access/access_hold.h"
#include "tests/vr/sculpt_step/sculpt_step_world.h"

namespace {

constexpr int N = 256;

struct Frame_Waits {
  std::atomic<bool> stop{false};
  double longest_ms = 0.0;
  double total_ms = 0.0;
  long frames = 0;
  void Run() {
    while (!stop.load()) {
      const auto t0 = std::chrono::steady_clock::now();
      {
        Access_Cuda_Hold frame("Bench_Frame");
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        longest_ms = std::max(longest_ms, ms);
        total_ms += ms;
        ++frames;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
};

void BM_VR_Stroke(benchmark::State& state) {
  vrsculpt::Step_World world(N);
  for (int z = N / 2; z < N; ++z)
    for (int y = 0; y < N; ++y)
      for (int x = 0; x < N; ++x) {
        world.car_tag[world.Car(x, y, z)] = 0x01;
        world.wrk_tag[world.Wrk(x + 1, y + 1, z + 1)] = 0x01;
      }
  world.Upload();
  world.mode = 1;
  const float radius = float(state.range(0));
  Delay_Loop = std::uint8_t(state.range(1));
  Cuda_VR_Edit_Exponents() = VR_Edit_Exponents{};
  Frame_Waits waits;
  std::thread frames([&] { waits.Run(); });
  int i = 0;
  long changed = 0;
  for (auto _ : state) {
    // A drag across the surface, a voxel a call, back and forth.
    const float x = 20.5f + float(i % 200), y = 40.5f + float((i / 200) % 150);
    ++i;
    const Region_3D* r = Cuda_VR_Edit(vrsculpt::Sphere_Tool(radius, x, y, float(N / 2)), VR_SHAPE_SPHERE,
                                      VR_EDIT_PAINT);
    if (r != nullptr) ++changed;
  }
  waits.stop = true;
  frames.join();
  Delay_Loop = 0;
  state.counters["strokes/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["changed_calls"] = double(changed);
  state.counters["edit_exponent"] = double(Cuda_VR_Edit_Exponents().edit);
  state.counters["frame_wait_max_ms"] = waits.longest_ms;
  state.counters["frame_wait_mean_ms"] = waits.frames > 0 ? waits.total_ms / double(waits.frames) : 0.0;
}
BENCHMARK(BM_VR_Stroke)
    ->ArgNames({"radius", "slices"})
    ->Args({10, 1})
    ->Args({10, 0})
    ->Args({50, 1})
    ->Args({50, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
