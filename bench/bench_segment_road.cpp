// The segmentation road on the 512 x 512 x 300 phantom (at the program's
// default voxel budget and with every voxel) and on 256^3, headless,
// through the plug-ins and the GPU pipeline on the CPU device (the road
// test's own steps, tests/plugins/end_to_end/segment_road.h): every step
// timed with the peak resident memory during it, the first run in a fresh
// process beside the later ones, VTK's flying edges on the same labels
// (BM_Segment_Road, its counters listed above it); a stroke and its undo
// repeated on one series (BM_Stroke_Undo); the undo of the 2D brush and of
// the grey brushes (BM_Paint_Undo); strokes with the page-wise and the
// whole-volume undo snapshot (BM_Stroke_Start); the load's volume build
// with each stage's own total (BM_Volume_Build). The surface stage on small
// volumes (128^3) against VTK is bench_shell's.
//
// The device is given 12 GiB where every voxel is kept (the GPU volume of
// 512 x 512 x 300, its work copies and the surface's records need more than
// the default 2). VTK gets the labels with the margin of one empty voxel
// that our work volume has, so both close the surface where the spine
// leaves the volume.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench/bench_child.h"
#include "bench/bench_memory.h"
#include "platform/device/device_config.h"
#include "support/utilcore/pixel_memory.h"
#include "tests/plugins/end_to_end/segment_road.h"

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

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Ms_Since(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

const phantom::Size Sizes[2] = {{256, 256, 256}, {512, 512, 300}};

// The process's peak resident memory in MB since the last reset (VmHWM);
// 0 when the system does not say.
double Peak_Rss_Mb() {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (f == nullptr) return 0.0;
  char line[256];
  double kb = 0.0;
  while (std::fgets(line, sizeof line, f) != nullptr)
    if (std::strncmp(line, "VmHWM:", 6) == 0) kb = std::atof(line + 6);
  std::fclose(f);
  return kb / 1024.0;
}

// Starts the peak over from the memory resident now.
void Peak_Rss_Reset() {
  if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
    std::fputs("5", f);
    std::fclose(f);
  }
}

// Where the memory is at the peak of a read and build: a thread samples the
// resident memory every 2 ms and, at each new highest, notes the device's
// live blocks, its kept blocks, the pixel memory and the last line the
// program traced (the step running then).
class Peak_Watch {
 public:
  struct Sample {
    double rss_mb = 0, device_live_mb = 0, device_kept_mb = 0, pixel_mapped_mb = 0, pixel_used_mb = 0;
    std::vector<std::size_t> blocks;  // live device blocks of 1 MiB or more, largest first
    std::string step;
  };
  Peak_Watch() : thread_([this] { Run(); }) {}
  ~Peak_Watch() {
    stop_ = true;
    thread_.join();
  }
  Peak_Watch(const Peak_Watch&) = delete;
  Peak_Watch& operator=(const Peak_Watch&) = delete;
  Sample Peak() {
    std::lock_guard<std::mutex> lock(mutex_);
    return peak_;
  }
  // The peak as lines on the error stream, under `title`.
  static void Print(const char* title, const Sample& s) {
    std::fprintf(stderr, "  %s: resident %.0f MB during \"%s\"\n", title, s.rss_mb, s.step.c_str());
    std::fprintf(stderr, "    device live %.0f MB, device kept %.0f MB, pixel memory %.0f MB mapped (%.0f in use)\n",
                 s.device_live_mb, s.device_kept_mb, s.pixel_mapped_mb, s.pixel_used_mb);
    std::string list;
    for (std::size_t b : s.blocks) {
      list += ' ';
      list += std::to_string((b + (1 << 19)) >> 20);
    }
    std::fprintf(stderr, "    device blocks (MB):%s\n", list.c_str());
  }

 private:
  void Run() {
    while (!stop_) {
      const double rss = Bench_Rss_Mb();
      if (rss > peak_.rss_mb) {
        Sample s;
        s.rss_mb = rss;
        std::size_t free_bytes = 0, total = 0;
        if (cudaMemGetInfo(&free_bytes, &total) == cudaSuccess) s.device_live_mb = double(total - free_bytes) / 1048576.0;
        s.device_kept_mb = double(Device_Memory_Cached()) / 1048576.0;
        const Pixel_Memory_Figures pixel = Pixel_Memory_Get_Figures();
        s.pixel_mapped_mb = double(pixel.mapped) / 1048576.0;
        s.pixel_used_mb = double(pixel.in_use) / 1048576.0;
        s.blocks.resize(64);
        s.blocks.resize(std::min<std::size_t>(64, Device_Memory_Live_Sizes(std::size_t(1) << 20, s.blocks.data(), 64)));
        {
          std::lock_guard<std::mutex> lock(segment_road::Log().mutex);
          if (!segment_road::Log().lines.empty()) s.step = segment_road::Log().lines.back().second;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        peak_ = std::move(s);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  std::mutex mutex_;
  Sample peak_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// A scratch folder with the series written once per size, removed at exit.
struct Scratch {
  fs::path root;
  bool written[2] = {};
  Scratch() {
    char pattern[] = "/tmp/vorlan_bench_segment_XXXXXX";
    if (::mkdtemp(pattern) != nullptr) root = pattern;
  }
  ~Scratch() {
    std::error_code error;
    if (!root.empty()) fs::remove_all(root, error);
  }
  std::string Series(int which) { return (root / ("series_" + std::to_string(which))).string(); }
};
Scratch& Data() {
  static Scratch scratch;
  return scratch;
}

#if defined(VORLAN_BENCH_VTK)
// One VTK filter over the 0/1 bone labels; its milliseconds and triangles.
template <typename Filter>
double VTK_Surface(std::vector<std::uint8_t>& mask, const std::array<int, 3>& res, double value,
                   long long* triangles) {
  vtkNew<vtkImageData> image;
  image->SetDimensions(res[0], res[1], res[2]);
  vtkNew<vtkUnsignedCharArray> scalars;
  scalars->SetArray(mask.data(), vtkIdType(mask.size()), 1);  // borrowed
  image->GetPointData()->SetScalars(scalars);
  vtkNew<Filter> filter;
  filter->SetInputData(image);
  filter->SetValue(0, value);
  const Clock::time_point t0 = Clock::now();
  filter->Update();
  const double ms = Ms_Since(t0);
  *triangles = filter->GetOutput()->GetNumberOfPolys();
  return ms;
}
#endif

// The set-up of a run over phantom `which` with a device of `device_bytes`
// (0: the program's default): the series written once, the sink and the
// DICOM tables. False once the run was skipped with the reason.
bool Set_Up(benchmark::State& state, int which, std::size_t device_bytes, std::string* series) {
  const phantom::Size size = Sizes[which];
  const double voxels = double(size.nx) * size.ny * size.nz;
  const double bytes = double(sysconf(_SC_PHYS_PAGES)) * double(sysconf(_SC_PAGE_SIZE));
  Scratch& data = Data();
  const char* why = nullptr;
  if (bytes < 120.0 * voxels) {
    why = "not enough memory for this size";
  } else if (data.root.empty()) {
    why = "no scratch folder";
  } else {
    User_Error_Fct = segment_road::Keep;
    Device_Memory_Total_Set(device_bytes);
    *series = data.Series(which);
    if (DICOM_Module_Setup(nullptr, DICOMLIB_TABLES_BUILD_DIR) == nullptr) {
      why = "no DICOM tables";
    } else if (!data.written[which]) {
      if (phantom::Write_Series(nullptr, *series, size) != 1) why = "the series was not written";
      data.written[which] = why == nullptr;
    }
  }
  if (why != nullptr) {
    state.SkipWithError(why);
    return false;
  }
  state.SetLabel(std::to_string(size.nx) + "x" + std::to_string(size.ny) + "x" + std::to_string(size.nz));
  return true;
}

// What one run of the road measured: each step's milliseconds and the peak
// resident memory during it ("<step>_ms", "<step>_peak_mb"), the figures
// beside them (VTK's, the open's dispatch and surface stage, triangle
// counts), and each dab of the stroke series: its brush and its partial
// update.
struct Road_Figures {
  std::map<std::string, double> values;
  std::vector<double> brush, partial;
};

// The steps timed in order, by their counters' names without "_ms".
constexpr const char* Road_Steps[] = {"open", "threshold", "surface", "brush", "partial", "undo", "save", "reload"};

// Dabs of the stroke series after the first stroke: enough for a 99th
// percentile per run.
constexpr int Road_Dabs = 100;

// The surface stage's own total in the lines said since the log was
// cleared ("Cuda_Compute_Shell (tot)"); 0 when none was said.
double Shell_Total_Said() {
  std::lock_guard<std::mutex> lock(segment_road::Log().mutex);
  double ms = 0;
  for (const auto& [level, text] : segment_road::Log().lines)
    if (text.rfind("Cuda_Compute_Shell (tot)", 0) == 0) ms += std::atof(text.c_str() + 24);
  return ms;
}

// The stroke's place: the spine's body, in voxels of the GPU grid `r` the
// voxel budget left of `size`.
std::array<int, 2> Spine_At(const phantom::Size& size, const std::array<int, 3>& r) {
  const phantom::Geometry g = phantom::Geometry_Of(size);
  return {int(((0.0 - g.x0) / g.dx + 0.5) * r[0] / size.nx), int(((66.0 + 19.0 - g.y0) / g.dy + 0.5) * r[1] / size.ny)};
}

// The road started in `road`, the series opened, its bones labelled and
// their whole surface built; false with the benchmark told why.
bool Road_Labelled(benchmark::State& state, segment_road::Road& road, const std::string& series) {
  std::string why;
  if (!road.Install(&why) || road.Start() != 1) {
    state.SkipWithError(("not started: " + why).c_str());
    return false;
  }
  if (!road.Open(series, &why)) {
    state.SkipWithError(why.c_str());
    return false;
  }
  (void)road.Threshold(phantom::Bone_Threshold_Stored);
  (void)Fct_Cuda_Dispatch(segment_road::Full_Surface);
  return true;
}

// One run of the road over phantom `which` in the install tree under
// `dir`, on a device of the program's default size (`full` false: the
// voxel budget makes the grid coarser than the series) or of 12 GiB (every
// voxel kept). False with `why`.
bool Road_Once(int which, bool full, const std::string& series, const std::string& dir, Road_Figures* f,
               std::string* why) {
  const phantom::Size size = Sizes[which];
  auto& v = f->values;
  fs::create_directories(dir);
  segment_road::Road road(VORLAN_BENCH_BIN, dir);
  if (!road.Install(why) || road.Start() != 1) {
    *why = "not started: " + *why;
    return false;
  }
  // Step `name` timed, with the peak resident memory during it.
  const auto step = [&](const char* name, const auto& body) {
    Peak_Rss_Reset();
    const Clock::time_point t0 = Clock::now();
    body();
    v[std::string(name) + "_ms"] = Ms_Since(t0);
    v[std::string(name) + "_peak_mb"] = Peak_Rss_Mb();
  };
  {
    std::lock_guard<std::mutex> lock(segment_road::Log().mutex);
    segment_road::Log().lines.clear();
  }
  double dispatch_ms = 0;
  segment_road::Open_Way open_way;
  open_way.dispatch_ms = &dispatch_ms;
  // The stages' own totals of the load's dispatch (the first surface build
  // of the series among them); their device events cost a few ms.
  open_way.dispatch_trace = 2;
  bool opened = false;
  step("open", [&] { opened = road.Open(series, why, open_way); });
  if (!opened) return false;
  v["open_dispatch_ms"] = dispatch_ms;
  v["open_shell_ms"] = Shell_Total_Said();
  const std::array<int, 3> r = road.Car_Res();
  v["voxels"] = double(r[0]) * r[1] * r[2];
  step("threshold", [&] { (void)road.Threshold(phantom::Bone_Threshold_Stored); });
  std::vector<std::uint8_t> labels = road.Labels();
  // At full resolution the threshold labels exactly the phantom's bones.
  if (full && segment_road::Road::Solid_Count(labels) != phantom::Bone_Voxels(size)) {
    *why = "the threshold missed bones";
    return false;
  }
  v["bone_voxels"] = double(segment_road::Road::Solid_Count(labels));
  step("surface", [&] { (void)Fct_Cuda_Dispatch(segment_road::Full_Surface); });
  v["triangles"] = double(road.Triangle_Count());

#if defined(VORLAN_BENCH_VTK)
  {
    // The bone labels with a margin of one empty voxel, as our work volume
    // has: the spine runs through the volume's ends, and both surfaces
    // close it there.
    const std::array<int, 3> p{r[0] + 2, r[1] + 2, r[2] + 2};
    std::vector<std::uint8_t> mask(std::size_t(p[0]) * p[1] * p[2], 0);
    for (int z = 0; z < r[2]; ++z)
      for (int y = 0; y < r[1]; ++y)
        for (int x = 0; x < r[0]; ++x)
          mask[(std::size_t(z + 1) * p[1] + y + 1) * p[0] + x + 1] =
              segment_road::Solid(labels[(std::size_t(z) * r[1] + y) * r[0] + x]) ? 1 : 0;
    long long fe = 0, dfe = 0;
    Peak_Rss_Reset();
    v["vtk_fe_ms"] = VTK_Surface<vtkFlyingEdges3D>(mask, p, 0.5, &fe);
    v["vtk_fe_peak_mb"] = Peak_Rss_Mb();
    Peak_Rss_Reset();
    v["vtk_dfe_ms"] = VTK_Surface<vtkDiscreteFlyingEdges3D>(mask, p, 1.0, &dfe);
    v["vtk_dfe_peak_mb"] = Peak_Rss_Mb();
    v["vtk_fe_triangles"] = double(fe);
    v["vtk_dfe_triangles"] = double(dfe);
  }
#endif
  // The stroke on the spine's body at the volume's middle slice, in the
  // grid the budget left.
  const std::array<int, 2> spine = Spine_At(size, r);
  const int x = spine[0], y = spine[1];
  const Edit_Hit hit = road.Hit_At(x, y, r[2] / 2);
  // The pointer's moves before a press show the brush there, as the sculpt
  // mode marks it on every move: the press finds its marks.
  auto show_brush = [&](const Edit_Hit& at) {
    if (float* radius = road.Var<float>(var_names::CUDA_EDIT_RADIUS)) *radius = 12.0f;
    (void)Cuda_Edit_Mark_Set(at);
  };
  show_brush(hit);
  step("brush", [&] { road.Brush(hit, 12.0f); });
  step("partial", [&] { road.Refresh(); });
  if (road.Release() != 1) {
    *why = "the stroke saved no undo command";
    return false;
  }
  step("undo", [&] { (void)road.Line("undo: undo"); });
  (void)road.Line("undo: redo");
  Undo_Gpu_Dispatch_Install(Fct_Cuda_Dispatch);  // the whole catch-up
  step("undo_whole", [&] { (void)road.Line("undo: undo"); });
  Undo_Gpu_Dispatch_Install(Cuda_Undo_Catch_Up);
  // A stroke along the spine, dab after dab (the sculpt mode's refresh after
  // each), over the middle half of the slices: each dab takes the shell
  // the dab before left.
  for (int i = 0; i < Road_Dabs; ++i) {
    const Edit_Hit dab = road.Hit_At(x, y, r[2] / 4 + i * (r[2] / 2) / Road_Dabs);
    show_brush(dab);
    Clock::time_point t0 = Clock::now();
    road.Brush(dab, 12.0f);
    f->brush.push_back(Ms_Since(t0));
    t0 = Clock::now();
    road.Refresh();
    f->partial.push_back(Ms_Since(t0));
    (void)road.Release();
  }
  int saved = 0;
  step("save", [&] { saved = road.Save(); });
  if (saved != 1) {
    *why = "the save failed:\n" + segment_road::Log_Tail(8);
    return false;
  }
  road.Stop();
  if (road.Start() != 1) {
    *why = "no second start";
    return false;
  }
  step("reload", [&] { opened = road.Open(series, why); });
  if (!opened) return false;
  // The next run starts from a folder without a saved set.
  Saved_Set_Names names;
  if (road.Names(&names))
    for (const std::string& file : {names.script, names.gli, names.tag}) {
      std::error_code error;
      fs::remove(file, error);
    }
  return true;
}

// The variable that makes this program a child running the road once in a
// fresh process: "<which> <full> <series folder> <scratch folder>".
constexpr char Road_Child_Variable[] = "VORLAN_BENCH_ROAD_ONCE";

// In a child: the run, its figures on stdout as "name value" lines (every
// dab "brush_dab" and "partial_dab"). Exit status 0 when it went well.
int Road_Child(const char* task) {
  int which = -1, full = 0;
  char series[4096] = {}, dir[4096] = {};
  if (std::sscanf(task, "%d %d %4095s %4095s", &which, &full, series, dir) != 4 || which < 0 || which > 1) return 2;
  User_Error_Fct = segment_road::Keep;
  Device_Memory_Total_Set(full != 0 ? std::size_t(12) << 30 : 0);
  if (DICOM_Module_Setup(nullptr, DICOMLIB_TABLES_BUILD_DIR) == nullptr) return 3;
  Road_Figures f;
  std::string why;
  if (!Road_Once(which, full != 0, series, std::string(dir) + "/", &f, &why)) {
    std::fprintf(stderr, "the road's fresh run: %s\n", why.c_str());
    return 4;
  }
  for (const auto& [name, value] : f.values) std::printf("%s %.6f\n", name.c_str(), value);
  for (double ms : f.brush) std::printf("brush_dab %.6f\n", ms);
  for (double ms : f.partial) std::printf("partial_dab %.6f\n", ms);
  return 0;
}

// Runs the road once in a fresh process (this program again, as a child);
// false with `why`.
bool Road_Fresh_Process(int which, bool full, const std::string& series, const std::string& dir, Road_Figures* f,
                        std::string* why) {
  // The device's kept blocks and the heap's free pages go back to the
  // system first: the child needs the room.
  Device_Memory_Trim();
  (void)::malloc_trim(0);
  std::string out;
  if (!Bench_Run_Child({std::string(Road_Child_Variable) + "=" + std::to_string(which) + " " + (full ? "1" : "0") +
                        " " + series + " " + dir},
                       &out)) {
    *why = "the fresh process did not run the road";
    return false;
  }
  std::size_t at = 0;
  while (at < out.size()) {
    const std::size_t end = std::min(out.find('\n', at), out.size());
    char name[128] = {};
    double value = 0;
    if (std::sscanf(out.substr(at, end - at).c_str(), "%127s %lf", name, &value) == 2) {
      if (std::strcmp(name, "brush_dab") == 0) {
        f->brush.push_back(value);
      } else if (std::strcmp(name, "partial_dab") == 0) {
        f->partial.push_back(value);
      } else {
        f->values[name] = value;
      }
    }
    at = end + 1;
  }
  return !f->values.empty();
}

// The `p`-th percentile of `samples` (nearest rank); 0 for none.
double Percentile(std::vector<double> samples, double p) {
  if (samples.empty()) return 0.0;
  std::sort(samples.begin(), samples.end());
  const std::size_t rank = std::size_t(std::ceil(p / 100.0 * double(samples.size())));
  return samples[std::min(samples.size(), std::max<std::size_t>(rank, 1)) - 1];
}

// The counters of `f` under `prefix`: its values and its dabs' percentiles.
void Road_Counters(benchmark::State& state, const std::string& prefix, const Road_Figures& f) {
  for (const auto& [name, value] : f.values) state.counters[prefix + name] = value;
  state.counters[prefix + "partial_p50_ms"] = Percentile(f.partial, 50);
  state.counters[prefix + "partial_p99_ms"] = Percentile(f.partial, 99);
  state.counters[prefix + "partial_max_ms"] = Percentile(f.partial, 100);
  state.counters[prefix + "brush_dab_p50_ms"] = Percentile(f.brush, 50);
  state.counters[prefix + "brush_dab_p99_ms"] = Percentile(f.brush, 99);
}

// The road's steps on the 512 x 512 x 300 phantom at the program's default
// device size (argument 1/0: the voxel budget resamples it to a coarser
// grid) and with every voxel kept (1/1, a device of 12 GiB), and on 256^3
// with every voxel (0/1), each step timed with the process's peak resident
// memory during it (what the process held before the step included):
//   open_ms      the series read through its script and loaded on the GPU
//                (open_dispatch_ms of it the load's dispatch, open_shell_ms
//                the surface stage's own total in it: the first surface
//                build of the series)
//   threshold_ms the threshold mode's line: the bones labelled, their surface
//   surface_ms   a whole surface of the bone labels (clip and surface)
//   brush_ms     one stroke of the removing brush (radius 12 GPU voxels), the
//                brush shown there before the press as the pointer does
//   partial_ms   the surface's partial update after it
//   undo_ms      the undo line, the GPU copies caught up over the undo's box
//   undo_whole_ms the same undo again (after a redo) with the whole catch-up
//   save_ms      the write module's save of the data set
//   reload_ms    a new run reading the series and the saved set back
// then a stroke of 100 dabs along the spine, the brush and the partial
// update of each timed: partial_p50_ms, partial_p99_ms, partial_max_ms,
// brush_dab_p50_ms, brush_dab_p99_ms. On the same bone labels in the same
// run, VTK's vtkFlyingEdges3D (at 0.5) and vtkDiscreteFlyingEdges3D (label
// 1): vtk_fe_ms, vtk_dfe_ms, their peaks and their triangle counts beside
// ours. All cores, for ours and VTK's alike.
// The first_* counters are one run in a fresh process (this program
// started again: fresh buffers, pages first touched, the first surface
// build of the process in its open); the others are the mean of the later
// iterations of this process (peaks their most), after one uncounted run
// that leaves the process as a user's later reads find it. The steps side
// by side go to the error stream.
void BM_Segment_Road(benchmark::State& state) {
  const int which = int(state.range(0));
  const bool full = state.range(1) != 0;
  std::string series;
  if (!Set_Up(state, which, full ? std::size_t(12) << 30 : 0, &series)) return;
  state.SetLabel(std::to_string(Sizes[which].nx) + "x" + std::to_string(Sizes[which].ny) + "x" +
                 std::to_string(Sizes[which].nz) + (full ? ", every voxel" : ", default budget"));
  const std::string dir = (Data().root / "run").string() + "/";
  Road_Figures first, later;
  std::string why;
  if (!Road_Fresh_Process(which, full, series, (Data().root / "fresh").string(), &first, &why))
    return state.SkipWithError(why.c_str());
  int counted = 0;
  bool warm = false;
  for (auto _ : state) {
    Road_Figures f;
    if (!Road_Once(which, full, series, dir, &f, &why)) return state.SkipWithError(why.c_str());
    if (!warm) {
      warm = true;
      continue;
    }
    ++counted;
    for (const auto& [name, value] : f.values) {
      double& sum = later.values[name];
      const bool peak = name.size() > 8 && name.compare(name.size() - 8, 8, "_peak_mb") == 0;
      const bool ms = name.size() > 3 && name.compare(name.size() - 3, 3, "_ms") == 0;
      sum = peak ? std::max(sum, value) : ms ? sum + value : value;
    }
    later.brush.insert(later.brush.end(), f.brush.begin(), f.brush.end());
    later.partial.insert(later.partial.end(), f.partial.begin(), f.partial.end());
  }
  if (counted == 0) return state.SkipWithError("no iteration after the uncounted one");
  for (auto& [name, value] : later.values)
    if (name.size() > 3 && name.compare(name.size() - 3, 3, "_ms") == 0) value /= counted;
  Road_Counters(state, "", later);
  Road_Counters(state, "first_", first);

  const auto at = [](const Road_Figures& f, const std::string& name) {
    const auto it = f.values.find(name);
    return it != f.values.end() ? it->second : 0.0;
  };
  std::fprintf(stderr, "  BM_Segment_Road/%d/%d, grid of %.0f voxels; ms and peak MB, a fresh process | later (mean of %d)\n",
               which, full ? 1 : 0, at(later, "voxels"), counted);
  for (const char* s : Road_Steps)
    std::fprintf(stderr, "  %-14s %9.1f | %9.1f ms   %7.0f | %7.0f MB\n", s, at(first, std::string(s) + "_ms"),
                 at(later, std::string(s) + "_ms"), at(first, std::string(s) + "_peak_mb"),
                 at(later, std::string(s) + "_peak_mb"));
  for (const char* s : {"open_dispatch", "open_shell", "undo_whole", "vtk_fe", "vtk_dfe"})
    std::fprintf(stderr, "  %-14s %9.1f | %9.1f ms\n", s, at(first, std::string(s) + "_ms"),
                 at(later, std::string(s) + "_ms"));
  std::fprintf(stderr, "  dabs: partial p50 %.1f | %.1f, p99 %.1f | %.1f, max %.1f | %.1f ms\n",
               Percentile(first.partial, 50), Percentile(later.partial, 50), Percentile(first.partial, 99),
               Percentile(later.partial, 99), Percentile(first.partial, 100), Percentile(later.partial, 100));
}

BENCHMARK(BM_Segment_Road)
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({0, 1})
    ->Iterations(3)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();


// A stroke of the removing brush, then its undo and redo, repeated on one
// opened series (argument: 0 the default device and budget, 1 a device of
// 12 GiB holding every voxel of 512 x 512 x 300). Per stroke:
//   undo_ms         the ring's undo: the labels given back on the device and
//                   their host copies brought up to date
//   catch_up_ms     the pipeline's catch-up after it (work labels, surface,
//                   colours), as Ctrl+Z runs it
//   redo_ms, redo_catch_up_ms  the same for the redo
//   refresh_ms      the stroke's own catch-up (the partial update), for scale
//   entry_bytes     what the undo entry holds (its records)
//   snapshot_bytes  the device copy an undo keeps while the stroke runs (the
//                   pages the brush reached)
// The first stroke and undo of the process are the first_* counters.
void BM_Stroke_Undo(benchmark::State& state) {
  const int which = 1;
  const phantom::Size size = Sizes[which];
  std::string series;
  if (!Set_Up(state, which, state.range(0) != 0 ? std::size_t(12) << 30 : 0, &series)) return;
  const std::string dir = (Data().root / "undo").string() + "/";
  fs::create_directories(dir);
  segment_road::Road road(VORLAN_BENCH_BIN, dir);
  if (!Road_Labelled(state, road, series)) return;
  const std::array<int, 3> r = road.Car_Res();
  // The road's place on the spine's body, in the grid the budget left.
  const std::array<int, 2> spine = Spine_At(size, r);
  const int x = spine[0], y = spine[1];
  const Edit_Hit hit = road.Hit_At(x, y, r[2] / 2);
  const std::uint32_t triangles = road.Triangle_Count();
  double t[4] = {}, first[4] = {};
  double entry_bytes = 0, refresh_ms = 0, snapshot_bytes = 0;
  int n = 0;
  for (auto _ : state) {
    road.Brush(hit, 12.0f);
    const Clock::time_point t_refresh = Clock::now();
    road.Refresh();
    if (n > 0) refresh_ms += Ms_Since(t_refresh);
    snapshot_bytes = double(Undo_Voxel_Pages_TAG()) * Undo_Voxel_Page;
    Undo_Cuda_TAG* record = Undo_Voxel_Stop_TAG();
    if (record == nullptr) return state.SkipWithError("the stroke changed nothing");
    entry_bytes = double(Undo_Cuda_TAG_Size(record)) + sizeof(Undo_Cuda_TAG);
    if (Undo_Save_Command(UNDO_KIND_CUDA_TAG, record, "Edit 3D Mask-") != 1) {
      std::free(record);
      return state.SkipWithError("the undo entry was not saved");
    }
    double ms[4];
    for (int step = 0; step < 2; ++step) {
      Clock::time_point t0 = Clock::now();
      const int changed = step == 0 ? Undo_Undo_Command() : Undo_Redo_Command();
      ms[2 * step] = Ms_Since(t0);
      if (changed != 1) return state.SkipWithError("the ring applied no labels");
      t0 = Clock::now();
      (void)Undo_Gpu_Dispatch_Get()(DISPATCH_UNDO_LABELS);
      ms[2 * step + 1] = Ms_Since(t0);
      if (step == 0 && road.Triangle_Count() != triangles) return state.SkipWithError("the undo left another surface");
    }
    // Back to the threshold's labels for the next stroke.
    if (Undo_Undo_Command() != 1) return state.SkipWithError("no second undo");
    (void)Undo_Gpu_Dispatch_Get()(DISPATCH_UNDO_LABELS);
    for (int i = 0; i < 4; ++i) (n == 0 ? first : t)[i] += ms[i];
    ++n;
  }
  const double later = std::max(1, n - 1);
  const char* names[4] = {"undo_ms", "catch_up_ms", "redo_ms", "redo_catch_up_ms"};
  for (int i = 0; i < 4; ++i) {
    state.counters[names[i]] = t[i] / later;
    state.counters[std::string("first_") + names[i]] = first[i];
  }
  state.counters["refresh_ms"] = refresh_ms / later;
  state.counters["entry_bytes"] = entry_bytes;
  state.counters["snapshot_bytes"] = snapshot_bytes;
  state.counters["voxels"] = double(road.Car_Count());
  state.counters["triangles"] = double(triangles);
}

BENCHMARK(BM_Stroke_Undo)->Arg(0)->Arg(1)->Iterations(6)->Unit(benchmark::kMillisecond)->UseRealTime();
// The undo of the other brushes on the 512 x 512 x 300 series opened with
// every voxel (a device of 12 GiB), its bones labelled (argument: 0 the 2D
// brush removing labels in an axial slice window, 1 the 2D brush raising
// grey levels, 2 the 3D grey brush raising them). Per stroke:
//   undo_ms, catch_up_ms  the ring's undo (the device and host copies given
//                         back) and the pipeline's catch-up after it, as
//                         Ctrl+Z runs them
//   redo_ms, redo_catch_up_ms  the same for the redo
//   whole_catch_up_ms     the same undo again, caught up by a whole pass
//                         (the pipeline's dispatch of the same word), the
//                         peer in the same run
//   stroke_ms             the stroke itself with its release, for scale
// The first stroke and undo of the process are the first_* counters.
void BM_Paint_Undo(benchmark::State& state) {
  const int which = 1, kind = int(state.range(0));
  const phantom::Size size = Sizes[which];
  std::string series;
  if (!Set_Up(state, which, std::size_t(12) << 30, &series)) return;
  const std::string dir = (Data().root / "paint").string() + "/";
  fs::create_directories(dir);
  segment_road::Road road(VORLAN_BENCH_BIN, dir);
  if (!Road_Labelled(state, road, series)) return;
  const std::array<int, 3> r = road.Car_Res();
  // The road's place on the spine's body, at the middle slice.
  const std::array<int, 2> spine = Spine_At(size, r);
  const int x = spine[0], y = spine[1];
  const std::array<int, 3> at{x, y, r[2] / 2};
  const Dispatch_Word word = kind == 0 ? DISPATCH_UNDO_LABELS : DISPATCH_UNDO_GREY;
  const int answer = kind == 0 ? 1 : 2;
  // 200 stored units: enough for the raised bone to pass the threshold's
  // neighbours, so the surface moves.
  auto stroke = [&] {
    return kind == 2 ? road.Stroke_Grey(road.Hit_At(at[0], at[1], at[2]), 12.0f)
                     : road.Stroke_2D(at, 12.0f, kind == 1, 200.0f);
  };
  double t[5] = {}, first[5] = {}, stroke_ms = 0, first_stroke_ms = 0;
  int n = 0;
  for (auto _ : state) {
    Clock::time_point t0 = Clock::now();
    if (stroke() != 1) return state.SkipWithError("the stroke saved no undo command");
    (n == 0 ? first_stroke_ms : stroke_ms) += Ms_Since(t0);
    double ms[5];
    for (int step = 0; step < 3; ++step) {
      // The third step undoes again with the whole catch-up.
      if (step == 2) Undo_Gpu_Dispatch_Install(Fct_Cuda_Dispatch);
      t0 = Clock::now();
      const int changed = step == 1 ? Undo_Redo_Command() : Undo_Undo_Command();
      const double apply_ms = Ms_Since(t0);
      if (changed != answer) return state.SkipWithError("the ring applied another kind");
      t0 = Clock::now();
      (void)Undo_Gpu_Dispatch_Get()(word);
      const double catch_up_ms = Ms_Since(t0);
      if (step == 2) {
        Undo_Gpu_Dispatch_Install(Cuda_Undo_Catch_Up);
        ms[4] = catch_up_ms;
      } else {
        ms[2 * step] = apply_ms;
        ms[2 * step + 1] = catch_up_ms;
      }
    }
    for (int i = 0; i < 5; ++i) (n == 0 ? first : t)[i] += ms[i];
    ++n;
  }
  const double later = std::max(1, n - 1);
  const char* names[5] = {"undo_ms", "catch_up_ms", "redo_ms", "redo_catch_up_ms", "whole_catch_up_ms"};
  for (int i = 0; i < 5; ++i) {
    state.counters[names[i]] = t[i] / later;
    state.counters[std::string("first_") + names[i]] = first[i];
  }
  state.counters["stroke_ms"] = stroke_ms / later;
  state.counters["first_stroke_ms"] = first_stroke_ms;
  state.counters["voxels"] = double(road.Car_Count());
  state.counters["triangles"] = double(road.Triangle_Count());
}

BENCHMARK(BM_Paint_Undo)->Arg(0)->Arg(1)->Arg(2)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();


// The value at fraction `q` of the sorted `v` (0 when empty).
double Stroke_Quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, std::size_t(q * double(v.size() - 1) + 0.5))];
}

// Strokes of the removing brush at 512 x 512 x 300 (every voxel on a 12 GiB
// device), each of four steps moving 8 voxels along x, so that it leaves
// the box of its first step; then its undo through the ring. The strokes
// alternate the page-wise snapshot the brush modes take (page_*) with the
// whole-volume snapshot (whole_*), on the same labels in the same minutes:
//   *_start_ms   the snapshot's start alone
//   *_frame_ms   the stroke's first frame: start, marks, the brush, the
//                surface's partial update (p50 and p99 over the strokes but
//                the first of each kind, which is *_first_frame_ms)
//   *_step_ms    a later step of a stroke (marks, brush, partial update)
//   *_stop_ms    the stroke's end: the changed voxels found and listed
//   marks_ms, brush_ms, partial_ms  the parts of a step, over all steps:
//                the brush's marks set, the brush applied, the partial update
//   page_held_bytes  what the page-wise snapshot had copied at the stroke's
//                end (the whole one holds the volume: voxels)
void BM_Stroke_Start(benchmark::State& state) {
  const phantom::Size size = Sizes[1];
  std::string series;
  if (!Set_Up(state, 1, std::size_t(12) << 30, &series)) return;
  const std::string dir = (Data().root / "stroke").string() + "/";
  fs::create_directories(dir);
  segment_road::Road road(VORLAN_BENCH_BIN, dir);
  if (!Road_Labelled(state, road, series)) return;
  const std::array<int, 3> r = road.Car_Res();
  const std::array<int, 2> spine = Spine_At(size, r);
  const int x = spine[0] - 12, y = spine[1];
  constexpr int Steps = 4;
  std::vector<double> start[2], frame[2], step[2], stop[2], part[3];
  double first_frame[2] = {};
  double held = 0;
  for (auto _ : state) {
    for (int stroke = 0; stroke < 82; ++stroke) {
      const int whole = stroke % 2;
      const int z = r[2] / 2 + (stroke / 2) % 10 - 5;
      if (float* radius = road.Var<float>(var_names::CUDA_EDIT_RADIUS)) *radius = 12.0f;
      if (std::uint16_t* mode = road.Var<std::uint16_t>(var_names::CUDA_EDIT_MODE)) *mode = EDIT_MODE_REMOVE;
      // The brush shown where the press comes, as the pointer's moves do.
      (void)Cuda_Edit_Mark_Set(road.Hit_At(x, y, z));
      Clock::time_point t0 = Clock::now();
      (void)(whole != 0 ? Undo_Voxel_Start_TAG() : Undo_Voxel_Start_Lazy_TAG());
      start[whole].push_back(Ms_Since(t0));
      for (int s = 0; s < Steps; ++s) {
        if (s > 0) t0 = Clock::now();
        const Edit_Hit hit = road.Hit_At(x + 8 * s, y, z);
        Clock::time_point t1 = Clock::now();
        (void)Cuda_Edit_Mark_Set(hit);
        part[0].push_back(Ms_Since(t1));
        t1 = Clock::now();
        (void)Cuda_Edit_Sculpt(hit, EDIT_MODE_REMOVE | EDIT_MODE_LEFT);
        part[1].push_back(Ms_Since(t1));
        t1 = Clock::now();
        road.Refresh();
        part[2].push_back(Ms_Since(t1));
        // The first stroke of each kind (fresh device blocks) is apart.
        if (stroke < 2) {
          if (s == 0) first_frame[whole] = Ms_Since(t0);
        } else {
          (s == 0 ? frame : step)[whole].push_back(Ms_Since(t0));
        }
      }
      if (whole == 0) held = double(Undo_Voxel_Pages_TAG()) * Undo_Voxel_Page;
      t0 = Clock::now();
      Undo_Cuda_TAG* record = Undo_Voxel_Stop_TAG();
      stop[whole].push_back(Ms_Since(t0));
      if (record == nullptr) return state.SkipWithError("the stroke changed nothing");
      if (Undo_Save_Command(UNDO_KIND_CUDA_TAG, record, "Edit 3D Mask-") != 1) {
        std::free(record);
        return state.SkipWithError("the undo entry was not saved");
      }
      if (Undo_Undo_Command() != 1) return state.SkipWithError("the ring applied no labels");
      (void)Undo_Gpu_Dispatch_Get()(DISPATCH_UNDO_LABELS);
    }
  }
  const char* kinds[2] = {"page_", "whole_"};
  for (int k = 0; k < 2; ++k) {
    const std::string n(kinds[k]);
    state.counters[n + "start_ms"] = Stroke_Quantile(start[k], 0.5);
    state.counters[n + "start_p99_ms"] = Stroke_Quantile(start[k], 0.99);
    state.counters[n + "frame_ms"] = Stroke_Quantile(frame[k], 0.5);
    state.counters[n + "frame_p99_ms"] = Stroke_Quantile(frame[k], 0.99);
    state.counters[n + "step_ms"] = Stroke_Quantile(step[k], 0.5);
    state.counters[n + "step_p99_ms"] = Stroke_Quantile(step[k], 0.99);
    state.counters[n + "stop_ms"] = Stroke_Quantile(stop[k], 0.5);
    state.counters[n + "stop_p99_ms"] = Stroke_Quantile(stop[k], 0.99);
    state.counters[n + "first_frame_ms"] = first_frame[k];
  }
  const char* parts[3] = {"marks_ms", "brush_ms", "partial_ms"};
  for (int k = 0; k < 3; ++k) {
    state.counters[parts[k]] = Stroke_Quantile(part[k], 0.5);
    state.counters[std::string(parts[k]).insert(std::strlen(parts[k]) - 3, "_p99")] = Stroke_Quantile(part[k], 0.99);
  }
  state.counters["page_held_bytes"] = held;
  state.counters["voxels"] = double(road.Car_Count());
}

BENCHMARK(BM_Stroke_Start)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The word the load module dispatches after a read: the whole volume build,
// filter on at the filter mode's own radius.
constexpr Dispatch_Word Load_Word = CUDA_UPDATE_REDRAW | CUDA_UPDATE_COLOR | CUDA_UPDATE_SHELL | CUDA_UPDATE_LOAD;

// The volume build after the read, as the program runs it on the GUI thread
// when a series opens: build_ms is the dispatch alone (read_ms the script's
// read before it), and every stage's own total (its "(tot)" trace line) is a
// counter named after it, so a run shows where the time goes. The traces'
// device events cost a few milliseconds.
// Argument 1 picks the device: 0 the program's default size, whose voxel
// budget makes the grid coarser than the series (the interpolating reslice
// the program runs); 1 a device of 12 GiB, whose budget holds every voxel.
// Argument 2 picks the word: 0 the load word above; 1 the road's own open
// (the threshold mode's word on new data, the filter off), so the road's
// open_dispatch_ms shows its stages and steps here.
// The first iteration is the cost of a fresh process (fresh buffers, pages
// first touched): its figures are the first_* counters, and the stages'
// steps of the first and of the later iterations go to the error stream.
// peak_rss_mb is the process's peak resident memory during a read and build
// (the peak is reset before each; the most of the later iterations), what
// the process already held included. first_mapped_mb is the device memory
// the first build mapped from the system (all of it first touched there);
// closed_rss_mb and closed_kept_mb are the resident memory and the device's
// kept blocks once the last road has closed, what a process keeps between
// series (the figures after each close go to the error stream).
void BM_Volume_Build(benchmark::State& state) {
  std::string series;
  const bool full = state.range(1) != 0;
  const bool road_word = state.range(2) != 0;
  const segment_road::Open_Way way = road_word ? segment_road::Open_Way{true, segment_road::New_Data, nullptr}
                                               : segment_road::Open_Way{false, Load_Word, nullptr};
  if (!Set_Up(state, int(state.range(0)), full ? std::size_t(12) << 30 : 0, &series)) return;
  Scratch& data = Data();
  double build_ms = 0, read_ms = 0, first_build_ms = 0, first_read_ms = 0, first_peak_mb = 0, peak_mb = 0;
  std::map<std::string, double> stages, first_stages, steps, first_steps;
  int iteration = 0;
  std::array<int, 3> grid{};
  Peak_Watch::Sample first_where, later_where;
  double first_mapped_mb = 0;
  std::string closed;
  const auto note_closed = [&closed] {
    const Pixel_Memory_Figures pixel = Pixel_Memory_Get_Figures();
    closed += " " + std::to_string(int(Bench_Rss_Mb() + 0.5)) + " (device kept " +
              std::to_string(int(double(Device_Memory_Cached()) / 1048576.0 + 0.5)) + ", pixel memory " +
              std::to_string(int(double(pixel.mapped) / 1048576.0 + 0.5)) + " mapped, " +
              std::to_string(int(double(pixel.in_use) / 1048576.0 + 0.5)) + " in use)";
  };
  for (auto _ : state) {
    if (iteration > 0) note_closed();
    const bool first = iteration++ == 0;
    const std::string dir = (data.root / "build").string() + "/";
    fs::create_directories(dir);
    segment_road::Road road(VORLAN_BENCH_BIN, dir);
    std::string why;
    if (!road.Install(&why) || road.Start() != 1) return state.SkipWithError(("not started: " + why).c_str());
    {
      std::lock_guard<std::mutex> lock(segment_road::Log().mutex);
      segment_road::Log().lines.clear();
    }
    const std::int8_t trace = Flag_Trace;
    Flag_Trace = 2;
    Peak_Rss_Reset();
    double ms = 0;
    Peak_Watch::Sample where;
    const Clock::time_point t0 = Clock::now();
    bool opened = false;
    {
      Peak_Watch watch;
      segment_road::Open_Way timed = way;
      timed.dispatch_ms = &ms;
      opened = road.Open(series, &why, timed);
      where = watch.Peak();
    }
    const double open_ms = Ms_Since(t0);
    if (first) {
      first_where = where;
    } else if (where.rss_mb > later_where.rss_mb) {
      later_where = where;
    }
    Flag_Trace = trace;
    if (!opened) return state.SkipWithError(why.c_str());
    grid = road.Car_Res();
    const double peak = Peak_Rss_Mb();
    if (first) first_mapped_mb = double(Device_Memory_Mapped()) / 1048576.0;
    if (first) first_peak_mb = peak;
    else peak_mb = std::max(peak_mb, peak);
    (first ? first_build_ms : build_ms) += ms;
    (first ? first_read_ms : read_ms) += open_ms - ms;
    auto& stage = first ? first_stages : stages;
    auto& step = first ? first_steps : steps;
    std::lock_guard<std::mutex> lock(segment_road::Log().mutex);
    for (const auto& [level, text] : segment_road::Log().lines) {
      const std::size_t tot = text.find(" (tot)");
      if (tot == std::string::npos) {
        // A step of a stage: "<name padded> <ms> ms".
        const std::size_t end = text.rfind(" ms");
        const std::size_t gap = end == std::string::npos ? end : text.rfind(' ', end - 1);
        if (end != std::string::npos && end + 3 == text.size() && gap != std::string::npos && gap > 0) {
          std::string name = text.substr(0, text.find_last_not_of(' ', gap) + 1);
          step[name] += std::atof(text.c_str() + gap);
        }
        continue;
      }
      std::string name = text.substr(0, tot);
      for (const char* prefix : {"Cuda_Update_", "Cuda_"})
        if (name.rfind(prefix, 0) == 0) name.erase(0, std::strlen(prefix));
      stage[name + "_ms"] += std::atof(text.c_str() + tot + 6);
    }
  }
  if (iteration > 0) note_closed();
  const double later = std::max(1, iteration - 1);
  state.counters["first_mapped_mb"] = first_mapped_mb;
  state.counters["closed_rss_mb"] = Bench_Rss_Mb();
  state.counters["closed_kept_mb"] = double(Device_Memory_Cached()) / 1048576.0;
  state.counters["first_build_ms"] = first_build_ms;
  state.counters["first_read_ms"] = first_read_ms;
  state.counters["build_ms"] = build_ms / later;
  state.counters["read_ms"] = read_ms / later;
  state.counters["voxels"] = double(grid[0]) * grid[1] * grid[2];
  state.counters["first_peak_rss_mb"] = first_peak_mb;
  state.counters["peak_rss_mb"] = peak_mb;
  for (const auto& [name, ms] : stages) state.counters[name] = ms / later;
  for (const auto& [name, ms] : first_stages) state.counters["first_" + name] = ms;
  // The steps within the stages, per build, on the error stream.
  std::fprintf(stderr, "  grid %d x %d x %d; steps of 10 ms or more (first | later)\n", grid[0], grid[1], grid[2]);
  for (const auto& [name, ms] : first_steps) {
    const auto it = steps.find(name);
    const double rest = it != steps.end() ? it->second / later : 0.0;
    if (ms >= 10.0 || rest >= 10.0) std::fprintf(stderr, "  %-44s %9.1f | %9.1f ms\n", name.c_str(), ms, rest);
  }
  Peak_Watch::Print("first peak", first_where);
  Peak_Watch::Print("later peak", later_where);
  std::fprintf(stderr, "  resident after each close (MB):%s\n", closed.c_str());
}

BENCHMARK(BM_Volume_Build)
    ->Args({1, 0, 0})
    ->Args({1, 1, 0})
    ->Args({1, 1, 1})
    ->Iterations(3)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace

// A child started by BM_Segment_Road runs the road once and leaves;
// otherwise the benchmarks run as usual.
int main(int argc, char** argv) {
  if (const char* task = std::getenv(Road_Child_Variable)) return Road_Child(task);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
