// The surface stage's full build on the CPU device against VTK's flying
// edges (vtkFlyingEdges3D at 0.5 and vtkDiscreteFlyingEdges3D at label 1)
// on the same 128^3, 256^3 and 512^3 label volumes, on one thread and on
// all cores, like with like: warmed, each side's timed builds after one
// untimed build in the process (BM_Shell_Full, BM_VTK_*); and fresh, each
// side's first build in a process of its own (BM_Shell_First,
// BM_VTK_*_First: this program started again for one build, reported
// apart). Beside them, for our side only: whole builds alternating between
// two label volumes (the surface moved everywhere between builds); the
// stage's update of a 20^3 box edit against its full rebuild; and the
// colour codes of the whole surface. Each reports voxels/s and its
// triangle count. The label volume is a gyroid cut to a ball: a surface of
// many sheets and handles, as busy as a vessel tree and never aligned with
// the grid.
//
// Both sides get their memory on the same terms. The CPU device maps its
// large blocks with transparent huge pages and keeps the blocks a build
// freed for the next one; VTK's filters take theirs from malloc, which by
// default maps every large array anew in 4 KiB pages, so each of its builds
// would pay first touch that ours does not. The program therefore runs
// (starting itself again when needed) with malloc told to use huge pages
// and to keep freed memory: VTK's warmed builds reuse warm pages as ours do,
// and a fresh process maps fresh pages for both alike.
//
// Thread counts go through oneTBB's global control, which both the CPU
// device and VTK's SMP back end (TBB in Debian's build) obey. (VTK 9.1's
// vtkSMPTools.h does not compile as C++20 with g++ 12, so VTK is not told
// the count itself.) Without VTK (libvtk9-dev) only our side runs.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <tbb/global_control.h>
#include <tbb/parallel_for.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_child.h"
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
// One VTK filter over the labels of one size, set up once; Build() runs it.
template <typename Filter>
class VTK_Surface {
 public:
  VTK_Surface(int side, double value) : labels_(Labels(side)) {
    image_->SetDimensions(side, side, side);
    scalars_->SetNumberOfComponents(1);
    scalars_->SetArray(labels_.data(), vtkIdType(labels_.size()), 1);  // borrowed, not copied
    image_->GetPointData()->SetScalars(scalars_);
    filter_->SetInputData(image_);
    filter_->SetValue(0, value);
    filter_->ComputeNormalsOff();
    filter_->ComputeGradientsOff();
    filter_->ComputeScalarsOff();
  }
  // The whole filter again (its output arrays made anew, as VTK does).
  void Build() {
    filter_->Modified();
    filter_->Update();
  }
  std::size_t Triangles() { return std::size_t(filter_->GetOutput()->GetNumberOfPolys()); }

 private:
  std::vector<std::uint8_t> labels_;
  vtkNew<vtkImageData> image_;
  vtkNew<vtkUnsignedCharArray> scalars_;
  vtkNew<Filter> filter_;
};

template <typename Filter>
void VTK_Run(benchmark::State& state, double value) {
  const int side = int(state.range(0));
  if (!Enough_Memory(side)) {
    state.SkipWithError("not enough memory for this size");
    return;
  }
  tbb::global_control threads(tbb::global_control::max_allowed_parallelism, std::size_t(Threads(state)));
  VTK_Surface<Filter> surface(side, value);
  // Warmed as ours is: the filter's first run in the process, and its
  // arrays' first pages, are not timed.
  surface.Build();
  for (auto _ : state) surface.Build();
  Report(state, side, surface.Triangles());
}

void BM_VTK_FlyingEdges3D(benchmark::State& state) { VTK_Run<vtkFlyingEdges3D>(state, 0.5); }
void BM_VTK_DiscreteFlyingEdges3D(benchmark::State& state) { VTK_Run<vtkDiscreteFlyingEdges3D>(state, 1.0); }
#endif

// The builders a fresh process runs.
enum Builder { Ours = 0, Flying_Edges = 1, Discrete_Flying_Edges = 2 };

// The variable that makes this program a child that builds once in a fresh
// process: "<builder> <side> <threads>".
constexpr char Fresh_Variable[] = "VORLAN_BENCH_SHELL_ONCE";

// In a child: the labels and the builder's input made (not timed), then
// one build timed; "ms <time> triangles <count>" on stdout. Exit status 0
// when it built.
int Fresh_Child(const char* task) {
  int builder = -1, side = 0, threads = 0;
  if (std::sscanf(task, "%d %d %d", &builder, &side, &threads) != 3 || side < 8 || threads < 0) return 2;
  tbb::global_control control(tbb::global_control::max_allowed_parallelism,
                              threads > 0 ? std::size_t(threads) : std::size_t(tbb::this_task_arena::max_concurrency()));
  using Clock = std::chrono::steady_clock;
  double ms = 0;
  std::size_t triangles = 0;
  auto timed = [&](auto& built) {
    const Clock::time_point start = Clock::now();
    built.Build();
    ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  };
  if (builder == Ours) {
    Shell_World world(side);
    timed(world);
    triangles = world.lists.poly_nb;
#if defined(VORLAN_BENCH_VTK)
  } else if (builder == Flying_Edges) {
    VTK_Surface<vtkFlyingEdges3D> surface(side, 0.5);
    timed(surface);
    triangles = surface.Triangles();
  } else if (builder == Discrete_Flying_Edges) {
    VTK_Surface<vtkDiscreteFlyingEdges3D> surface(side, 1.0);
    timed(surface);
    triangles = surface.Triangles();
#endif
  } else {
    return 2;
  }
  std::printf("ms %.6f triangles %zu\n", ms, triangles);
  return 0;
}

// Each iteration one build in a fresh process (this program again); the
// time is the child's build alone.
void Fresh_Run(benchmark::State& state, Builder builder) {
  const int side = int(state.range(0));
  if (!Enough_Memory(side)) {
    state.SkipWithError("not enough memory for this size");
    return;
  }
  std::size_t triangles = 0;
  for (auto _ : state) {
    // What this process keeps goes back to the system first: the child
    // needs the room.
    Device_Memory_Trim();
    (void)::malloc_trim(0);
    std::string out;
    double ms = 0;
    if (!Bench_Run_Child({std::string(Fresh_Variable) + "=" + std::to_string(int(builder)) + " " +
                          std::to_string(side) + " " + std::to_string(state.range(1))},
                         &out) ||
        std::sscanf(out.c_str(), "ms %lf triangles %zu", &ms, &triangles) != 2) {
      state.SkipWithError("the fresh process did not build");
      return;
    }
    state.SetIterationTime(ms / 1000.0);
  }
  Report(state, side, triangles);
}

void BM_Shell_First(benchmark::State& state) { Fresh_Run(state, Ours); }
#if defined(VORLAN_BENCH_VTK)
void BM_VTK_FlyingEdges3D_First(benchmark::State& state) { Fresh_Run(state, Flying_Edges); }
void BM_VTK_DiscreteFlyingEdges3D_First(benchmark::State& state) { Fresh_Run(state, Discrete_Flying_Edges); }
#endif

// Sizes 128, 256 and 512; threads 1 and 0 (all cores).
void Sizes(benchmark::internal::Benchmark* b) {
  for (int side : {128, 256, 512})
    for (int threads : {1, 0}) b->Args({side, threads});
  b->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5);
}

// The same sizes, three fresh processes each.
void Fresh_Sizes(benchmark::internal::Benchmark* b) {
  for (int side : {128, 256, 512})
    for (int threads : {1, 0}) b->Args({side, threads});
  b->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
}

// malloc's terms for both sides (see the top): huge pages where the system
// gives them on request, as the device asks for them, and freed memory kept
// in the process (no array of its own mapping, no trim), as the device
// keeps its blocks.
constexpr char Malloc_Terms[] =
    "glibc.malloc.hugetlb=1:glibc.malloc.mmap_max=0:glibc.malloc.trim_threshold=1099511627776";

}  // namespace

BENCHMARK(BM_Shell_Full)->Apply(Sizes);
BENCHMARK(BM_Shell_Full_Alternating)->Apply(Sizes);
BENCHMARK(BM_Shell_Box_Edit)->Apply(Sizes);
BENCHMARK(BM_Shell_Colour)->Apply(Sizes);
#if defined(VORLAN_BENCH_VTK)
BENCHMARK(BM_VTK_FlyingEdges3D)->Apply(Sizes);
BENCHMARK(BM_VTK_DiscreteFlyingEdges3D)->Apply(Sizes);
#endif
BENCHMARK(BM_Shell_First)->Apply(Fresh_Sizes);
#if defined(VORLAN_BENCH_VTK)
BENCHMARK(BM_VTK_FlyingEdges3D_First)->Apply(Fresh_Sizes);
BENCHMARK(BM_VTK_DiscreteFlyingEdges3D_First)->Apply(Fresh_Sizes);
#endif

// Malloc's terms are read at process start: without them the program
// starts itself again with them. A child started for one fresh build does
// that build and leaves; otherwise the benchmarks run as usual.
int main(int argc, char** argv) {
  const char* terms = std::getenv("GLIBC_TUNABLES");
  if (terms == nullptr || std::strcmp(terms, Malloc_Terms) != 0) {
    if (::setenv("GLIBC_TUNABLES", Malloc_Terms, 1) != 0) return 1;
    ::execv("/proc/self/exe", argv);
    std::perror("bench_shell: starting again with malloc's terms");
    return 1;
  }
  if (const char* task = std::getenv(Fresh_Variable)) return Fresh_Child(task);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
