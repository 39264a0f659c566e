// The surface stage's full build on the CPU device against VTK's flying
// edges (vtkFlyingEdges3D at 0.5 and vtkDiscreteFlyingEdges3D at label 1)
// on the same 128^3, 256^3 and 512^3 label volumes, on one thread and on
// all cores, in one process; whole builds alternating between two label
// volumes (the surface moved everywhere between builds); the first build of
// a session (every buffer fresh from the system); the stage's update of a
// 20^3 box edit against its full rebuild; and the colour codes of the
// whole surface. Each reports
// voxels/s and its triangle count. The label volume is a gyroid cut to a
// ball: a surface of many sheets and handles, as busy as a vessel tree and
// never aligned with the grid.
//
// Thread counts go through oneTBB's global control, which both the CPU
// device and VTK's SMP back end (TBB in Debian's build) obey. (VTK 9.1's
// vtkSMPTools.h does not compile as C++20 with g++ 12, so VTK is not told
// the count itself.) Without VTK (libvtk9-dev) only our side runs.
#include <benchmark/benchmark.h>
#include <tbb/global_control.h>
#include <tbb/parallel_for.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <utility>
#include <memory>
#include <vector>

#include "core/model/geometry_types.h"
#include "gpu/dispatch/update_dispatch.h"
#include "platform/device/device_config.h"
#include "plugin_api/names/mode_threshold_names.h"
#include "plugin_api/names/system_gpu_names.h"
#include "tests/core/gpu_volume/gpu_world.h"
#include "tests/gpu/dispatch/surface_vars.h"

#if defined(VORLAN_BENCH_VTK)
#include <vtkDiscreteFlyingEdges3D.h>
#include <vtkFlyingEdges3D.h>
#include <vtkImageData.h>
#include <vtkNew.h>
#include <vtkPointData.h>
#include <vtkPolyData.h>
#include <vtkUnsignedCharArray.h>
#endif

namespace {

// One byte a voxel, 1 inside and 0 outside, made once per size; `level`
// 1 cuts the gyroid at another value (a surface moved everywhere).
const std::vector<std::uint8_t>& Labels(int side, int level = 0) {
  static std::map<std::pair<int, int>, std::vector<std::uint8_t>> cache;
  auto& v = cache[{side, level}];
  if (!v.empty()) return v;
  v.resize(std::size_t(side) * side * side);
  const double k = 2.0 * 3.14159265358979 / (side / 6.0), c = (side - 1) / 2.0, r2 = 0.45 * 0.45 * side * side;
  tbb::parallel_for(0, side, [&](int z) {
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x) {
        const double g =
            std::sin(k * x) * std::cos(k * y) + std::sin(k * y) * std::cos(k * z) + std::sin(k * z) * std::cos(k * x);
        const double d = (x - c) * (x - c) + (y - c) * (y - c) + (z - c) * (z - c);
        v[(std::size_t(z) * side + y) * side + x] = g > (level == 0 ? 0.2 : 0.4) && d < r2 ? 1 : 0;
      }
  });
  return v;
}

// A 512^3 build holds about 6 GB (records, edge maps, grey levels).
bool Enough_Memory(int side) {
  const double bytes = double(sysconf(_SC_PHYS_PAGES)) * double(sysconf(_SC_PAGE_SIZE));
  return bytes > 2.5 * 45.0 * double(side) * side * side;
}

int Threads(const benchmark::State& state) {
  return state.range(1) > 0 ? int(state.range(1)) : int(tbb::this_task_arena::max_concurrency());
}

void Report(benchmark::State& state, int side, std::size_t triangles) {
  state.counters["voxels/s"] =
      benchmark::Counter(double(side) * side * side * double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["triangles"] = double(triangles);
  state.counters["threads"] = Threads(state);
}

// The surface stage's variables over a work volume holding the labels.
class Shell_World {
 public:
  explicit Shell_World(int side) : side_(side) {
    Device_Memory_Total_Set(std::size_t(64) << 30);
    w.vars.Add(var_names::THRESHOLD_VALUE, &threshold);
    lists.Add_Surface_Vars(w.vars);
    w.vars.Add(var_names::CUDA_REFRESH_CAR, &refresh);
    const std::vector<std::uint8_t>& labels = Labels(side);
    std::vector<float> grey(labels.size());
    for (std::size_t i = 0; i < labels.size(); ++i) grey[i] = labels[i] ? 100.0f : 0.0f;
    w.Wrk_Volume(std::uint16_t(side), std::uint16_t(side), std::uint16_t(side), grey, labels);
  }
  ~Shell_World() { (void)Cuda_Stage_Get(Cuda_Stage::Shell).free(); }
  Shell_World(const Shell_World&) = delete;
  Shell_World& operator=(const Shell_World&) = delete;

  void Build() {
    Dispatch_Word word = CUDA_UPDATE_SHELL;
    (void)Cuda_Stage_Get(Cuda_Stage::Shell).main(&word);
  }
  // Clears (or restores) the labels of the 20^3 box at the centre, then
  // updates the surface there; the box is in GPU voxels, one less than
  // work voxels.
  void Edit_Box(bool clear) {
    const int lo = side_ / 2 - 10;
    const std::vector<std::uint8_t>& labels = Labels(side_);
    std::vector<std::uint8_t> row(20);
    for (int z = lo; z < lo + 20; ++z)
      for (int y = lo; y < lo + 20; ++y) {
        const std::size_t at = (std::size_t(z) * side_ + y) * side_ + lo;
        for (int x = 0; x < 20; ++x) row[x] = clear ? 0 : labels[at + x];
        if (cudaMemcpy(w.wrk_tag + at, row.data(), 20, cudaMemcpyHostToDevice) != cudaSuccess) std::abort();
      }
    refresh = Region_3D(SPACE_NONE, float(lo - 1), float(lo - 1), float(lo - 1), float(lo + 18), float(lo + 18),
                        float(lo + 18));
    Dispatch_Word word = CUDA_UPDATE_SHELL | CUDA_UPDATE_REGION;
    (void)Cuda_Stage_Get(Cuda_Stage::Shell).main(&word);
  }

  // Puts the labels of `level` into the work volume (not timed).
  void Relabel(int level) {
    const std::vector<std::uint8_t>& labels = Labels(side_, level);
    if (cudaMemcpy(w.wrk_tag, labels.data(), labels.size(), cudaMemcpyHostToDevice) != cudaSuccess) std::abort();
  }

  gputest::Gpu_World w;
  float threshold = 45.0f;
  pipetest::Surface_Vars lists;
  Region_3D refresh{SPACE_NONE};

 private:
  int side_;
};

// A timed run on a world whose buffers the first build made, so every timed
// build reuses them.
template <typename Body>
void Shell_Run(benchmark::State& state, Body body) {
  const int side = int(state.range(0));
  if (!Enough_Memory(side)) {
    state.SkipWithError("not enough memory for this size");
    return;
  }
  tbb::global_control threads(tbb::global_control::max_allowed_parallelism, std::size_t(Threads(state)));
  Shell_World world(side);
  world.Build();
  body(world);
  Report(state, side, world.lists.poly_nb);
}

void BM_Shell_Full(benchmark::State& state) {
  Shell_Run(state, [&state](Shell_World& world) {
    for (auto _ : state) world.Build();
  });
}

// Whole builds of two label volumes in turn, so that every build finds the
// surface of the other one in its records and maps (the run above rebuilds
// unchanged labels, the best case for a build that writes only changes).
void BM_Shell_Full_Alternating(benchmark::State& state) {
  Shell_Run(state, [&state](Shell_World& world) {
    int level = 0;
    for (auto _ : state) {
      state.PauseTiming();
      level = 1 - level;
      world.Relabel(level);
      state.ResumeTiming();
      world.Build();
    }
  });
}

// The first build of a session: every iteration starts from a new world
// on a device that handed its kept blocks back to the system, so the build
// maps and first touches every buffer it writes, as a fresh process does.
void BM_Shell_First(benchmark::State& state) {
  const int side = int(state.range(0));
  if (!Enough_Memory(side)) {
    state.SkipWithError("not enough memory for this size");
    return;
  }
  tbb::global_control threads(tbb::global_control::max_allowed_parallelism, std::size_t(Threads(state)));
  std::size_t triangles = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Device_Memory_Trim();
    auto world = std::make_unique<Shell_World>(side);
    state.ResumeTiming();
    world->Build();
    state.PauseTiming();
    triangles = world->lists.poly_nb;
    world.reset();
    state.ResumeTiming();
  }
  Report(state, side, triangles);
}

// A 20^3 box cleared and restored in turn, each time updated in place.
void BM_Shell_Box_Edit(benchmark::State& state) {
  Shell_Run(state, [&state](Shell_World& world) {
    bool clear = true;
    for (auto _ : state) {
      world.Edit_Box(clear);
      clear = !clear;
    }
  });
}

// The colour codes of a whole surface (the stage that runs after each build
// and edit), on the built lists.
void BM_Shell_Colour(benchmark::State& state) {
  Shell_Run(state, [&state](Shell_World&) {
    Dispatch_Word word = CUDA_UPDATE_COLOR;
    for (auto _ : state) (void)Cuda_Stage_Get(Cuda_Stage::Preview).main(&word);
  });
}

#if defined(VORLAN_BENCH_VTK)
template <typename Filter>
void VTK_Run(benchmark::State& state, double value) {
  const int side = int(state.range(0));
  const int n = Threads(state);
  tbb::global_control threads(tbb::global_control::max_allowed_parallelism, std::size_t(n));
  std::vector<std::uint8_t> labels = Labels(side);
  vtkNew<vtkImageData> image;
  image->SetDimensions(side, side, side);
  vtkNew<vtkUnsignedCharArray> scalars;
  scalars->SetNumberOfComponents(1);
  scalars->SetArray(labels.data(), vtkIdType(labels.size()), 1);  // borrowed, not copied
  image->GetPointData()->SetScalars(scalars);
  vtkNew<Filter> filter;
  filter->SetInputData(image);
  filter->SetValue(0, value);
  filter->ComputeNormalsOff();
  filter->ComputeGradientsOff();
  filter->ComputeScalarsOff();
  for (auto _ : state) {
    filter->Modified();
    filter->Update();
  }
  Report(state, side, std::size_t(filter->GetOutput()->GetNumberOfPolys()));
}

void BM_VTK_FlyingEdges3D(benchmark::State& state) { VTK_Run<vtkFlyingEdges3D>(state, 0.5); }
void BM_VTK_DiscreteFlyingEdges3D(benchmark::State& state) { VTK_Run<vtkDiscreteFlyingEdges3D>(state, 1.0); }
#endif

// Sizes 128, 256 and 512; threads 1 and 0 (all cores).
void Sizes(benchmark::internal::Benchmark* b) {
  for (int side : {128, 256, 512})
    for (int threads : {1, 0}) b->Args({side, threads});
  b->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5);
}

}  // namespace

BENCHMARK(BM_Shell_Full)->Apply(Sizes);
BENCHMARK(BM_Shell_Full_Alternating)->Apply(Sizes);
BENCHMARK(BM_Shell_First)->Apply(Sizes);
BENCHMARK(BM_Shell_Box_Edit)->Apply(Sizes);
BENCHMARK(BM_Shell_Colour)->Apply(Sizes);
#if defined(VORLAN_BENCH_VTK)
BENCHMARK(BM_VTK_FlyingEdges3D)->Apply(Sizes);
BENCHMARK(BM_VTK_DiscreteFlyingEdges3D)->Apply(Sizes);
#endif
