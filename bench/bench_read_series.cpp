// Opening a series through "Read:" lines, headless, the way the workstation
// does: the demo phantom (128 x 128 x 96), a CT phantom of 512 x 512 x 1,000
// (the cases named 512x512x300 read its first 300 slices), a series of 2,000
// small slices (32 x 32) and the first 100 slices of the CT series as
// lossless JPEG, RLE and JPEG 2000 (made by gdcmconv when it is installed)
// are written once into a temporary folder; each iteration starts the read
// module, the 2D database and the three grouping levels from a private
// install tree, runs one read line a slice and reports
//   first_open_ms   every file in the tree, the first iteration of the case
//                   (memory the process has not used yet: the pages of the
//                   pixels are new; the first open in the process only when
//                   the case runs first, BM_First_Open has it for sure),
//   full_tree_ms    every file in the tree, the mean of the later iterations
//                   (the first one when there is only one),
//   first_frame_ms  the first file read, grouped and its frame chosen (mean),
//   start_ms        loading the plug-ins and their Init (not in the above),
//   tree_cpu_all_ms the CPU time of every thread while the files go to the
//                   tree, mean of every iteration,
//   first_open_cpu_ms the same for the first iteration alone: on a loaded
//                   machine first_open_ms is mostly waiting for a core,
//   tree_cpu_gui_ms the CPU time of the thread that runs the lines (the GUI
//                   thread's part) in the later iterations: near
//                   full_tree_ms when that thread is what the tree waits for,

//   rss_closed_mb   the memory the process holds once the last series is
//                   closed (what it keeps for the next one),
// with the lines run alone (ahead 0) or the files announced to the read
// module's pool first (ahead 1). BM_Tree_Scaling gives the same figures for
// the first 250 to 2,000 files of the series of small slices (the phantom
// writes at most 2,048 slices a series).
// BM_Read_Files_Raw reads each file's bytes alone with one pread into pixel
// memory (kept or dropped as below), nothing parsed: the floor of any read.
// The plain file read (header, orientation, pixels; no tree), one file after
// the other and all files on every core, is measured against GDCM's
// ImageReader on the same files when GDCM is present, each either dropping a
// file's pixels once it is read (keep 0) or keeping every file's pixels until
// the whole series is read and then freeing them (keep 1; what a viewer does,
// and what the tree does with ours); cpu_all_ms is the CPU time of every
// thread per iteration (the column "CPU" counts the main thread alone), what
// the read costs the machine whatever else runs on it, faults_per_file the
// page faults a file costs, first_pass_ms the first iteration alone and
// later_ms the mean of the others.
// BM_Series_Against_GDCM reads the first 100, 300 and 1,000 slices of the
// CT series, BM_Coded_Against_GDCM the compressed copies, ours and GDCM's
// in turn every round (comment above them).
// BM_First_Open opens the first 300 slices (100 and 1,000 for the plain
// reads that keep every slice) once in each of several fresh
// processes (this program started again on the data already written) and
// gives the median and the worst of them: the first open a user sees after
// starting the workstation, the one that pays for new memory. The kinds are
// ours into the whole tree (ahead), our plain read keeping every slice, and
// GDCM's ImageReader keeping every slice or dropping each; on all cores the
// process may use (run the program under taskset to pin it: children
// inherit the CPU set). The children follow each other closely, so one may
// get memory the last one gave back; on a virtual machine memory that has
// been free for a while (handed back to the host) costs more on its first
// touch, which is what the worst of them shows.
// Figures of a case depend on what ran before it in the process: the C
// allocator keeps freed blocks of a size for later only after it has given
// one such block back, so GDCM's first pass after our reads (which use
// pixel memory, not the C allocator) gets fresh pages where it did not
// before; BM_First_Open has no such history. The C allocator is set as the
// program sets it (Heap_Tune_For_Images) from the start, for both sides.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <tbb/parallel_for.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bench/bench_child.h"
#include "bench/bench_memory.h"
#include "core/model/tree_2d.h"
#include "core/services/read_ahead.h"
#include "core/services/script_engine.h"
#include "core/services/script_vars.h"
#include "plugin_api/names/system_planar_names.h"
#include "plugin_api/plugin_contract.h"
#include "host/startup/host_runtime.h"
#include "host/plugins/plugin_host.h"
#include "imgconv/core/codec_threads.h"
#include "imgconv/core/format_detect.h"
#include "imgconv/core/header_read.h"
#include "imgconv/core/image_read.h"
#include "imgconv/core/image_record.h"
#include "imgconv/core/orientation.h"
#include "support/dicomlib/dictionary.h"
#include "support/utilcore/byte_source.h"
#include "support/utilcore/heap_tuning.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/pixel_memory.h"
#include "tools/phantom/phantom.h"

#ifdef VORLAN_BENCH_GDCM
#include <gdcmImage.h>
#include <gdcmImageReader.h>
#endif

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A child started by BM_First_Open finds the folder of the data written by
// its parent here, and the kind of open to time in the second variable.
constexpr const char* Data_Variable = "VORLAN_BENCH_READ_DATA";
constexpr const char* Kind_Variable = "VORLAN_BENCH_FIRST_OPEN";

int Quiet(Message_Owner, int, const char*) { return 0; }

double Ms(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

// CPU time of every thread of the process so far (user and system), in ms:
// on a shared machine the wall time says little about what the read costs.
// CPU time of the calling thread alone.
double Thread_Cpu_Ms() {
  timespec t{};
  if (::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t) != 0) return 0;
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double Process_Cpu_Ms() {
  struct rusage u {};
  if (::getrusage(RUSAGE_SELF, &u) != 0) return 0;
  const auto ms = [](const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
  return ms(u.ru_utime) + ms(u.ru_stime);
}

// Page faults of every thread so far: on a virtual machine each one costs
// more than reading the 4 KiB it makes room for.
double Process_Faults() {
  struct rusage u {};
  return ::getrusage(RUSAGE_SELF, &u) == 0 ? double(u.ru_minflt) + double(u.ru_majflt) : 0;
}

// A file's pixels as a reader hands them over; freed by whoever keeps them.
struct Pixels {
  virtual ~Pixels() = default;
};

// Reads one file, returning its pixels (kept by the caller when the series
// keeps them) or nothing when the file did not read.
using Read_Fct = std::unique_ptr<Pixels> (*)(const std::string&);

// One pass over every file: one after the other or spread over every core,
// every file's pixels kept until the end of the pass or dropped at once.
// The pixels kept are freed at the end, the way a series is closed, within
// the time of the pass.
bool Read_Pass(const std::vector<std::string>& files, bool all_cores, bool keep, Read_Fct read) {
  std::vector<std::unique_ptr<Pixels>> kept(files.size());
  std::atomic<bool> ok = true;
  const auto one = [&](std::size_t i) {
    // Files side by side on every core are each decoded on one thread, as
    // the program's read-ahead does; one after the other, a large JPEG 2000
    // frame takes threads of its decoder's own.
    std::optional<Kest_Codec_Single_Thread> single;
    if (all_cores) single.emplace();
    std::unique_ptr<Pixels> pixels = read(files[i]);
    if (!pixels) ok = false;
    if (keep) kept[i] = std::move(pixels);
  };
  if (all_cores)
    tbb::parallel_for(std::size_t(0), files.size(), one);
  else
    for (std::size_t i = 0; i < files.size() && ok; ++i) one(i);
  return ok;
}

// Runs Read_Pass every iteration and reports the counters described at the
// top; false when a file did not read.
bool Read_Every_File(benchmark::State& state, const std::vector<std::string>& files, bool all_cores, bool keep,
                     Read_Fct read) {
  const double cpu0 = Process_Cpu_Ms();
  const double faults0 = Process_Faults();
  double first_ms = 0, later_ms = 0;
  for (auto _ : state) {
    const Clock::time_point t0 = Clock::now();
    if (!Read_Pass(files, all_cores, keep, read)) return false;
    (first_ms == 0 ? first_ms : later_ms) += Ms(t0, Clock::now());
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["cpu_all_ms"] = (Process_Cpu_Ms() - cpu0) / iterations;
  state.counters["faults_per_file"] = (Process_Faults() - faults0) / iterations / static_cast<double>(files.size());
  state.counters["first_pass_ms"] = first_ms;
  state.counters["later_ms"] = iterations > 1 ? later_ms / (iterations - 1) : first_ms;
  return true;
}

// The two series and the install tree, made once and removed at exit; a
// child of BM_First_Open takes them from the folder its parent made.
struct Data {
  fs::path root;
  // demo, the first 300 slices of the CT series, long, the first 100 of
  // the CT series as lossless JPEG, RLE and JPEG 2000, and the whole CT
  // series (1,000 slices)
  std::vector<std::string> files[7];
  bool ok = false;
  bool owner = false;

  Data() {
    User_Error_Fct = Quiet;
    if (DICOM_Module_Setup(nullptr, DICOMLIB_TABLES_BUILD_DIR) == nullptr) return;
    const phantom::Size sizes[3] = {{128, 128, 96}, {512, 512, Ct_Slices}, {32, 32, 2000}};
    const char* names[3] = {"demo", "large", "long"};
    if (const char* given = std::getenv(Data_Variable)) {
      root = given;
    } else {
      char pattern[] = "/tmp/vorlan_bench_read_XXXXXX";
      if (::mkdtemp(pattern) == nullptr) return;
      root = pattern;
      owner = true;
    }
    for (int s = 0; s < 3; ++s) {
      const std::string folder = (root / names[s]).string();
      if (owner && !phantom::Write_Series(nullptr, folder, sizes[s])) return;
      for (int k = 0; k < sizes[s].nz; ++k) files[s].push_back(folder + "/" + phantom::Slice_Name(k));
    }
    files[6] = files[1];
    files[1].resize(300);
    for (int c = 0; c < 3; ++c) {
      const Coded& coded = Codings[c];
      if (owner) Make_Coded(coded);
      std::vector<std::string>& list = files[3 + c];
      for (int k = 0; k < 100 && fs::exists(root / coded.folder / phantom::Slice_Name(k)); ++k)
        list.push_back((root / coded.folder / phantom::Slice_Name(k)).string());
      if (list.size() != 100) list.clear();
    }
    ok = !owner || Make_Install();
  }
  static constexpr int Ct_Slices = 1000;

  ~Data() {
    std::error_code error;
    if (owner && !root.empty()) fs::remove_all(root, error);
  }

  // A compressed copy of the large series' first 100 slices.
  struct Coded {
    const char* folder;
    const char* option;  // of gdcmconv
  };
  static constexpr Coded Codings[3] = {{"jpeg", "--jpeg"}, {"rle", "--rle"}, {"j2k", "--j2k"}};

  // The series coded as `coded` says, when gdcmconv is there to make it.
  void Make_Coded(const Coded& coded) const {
    if (!fs::exists("/usr/bin/gdcmconv")) return;
    const fs::path folder = root / coded.folder;
    fs::create_directories(folder);
    for (int k = 0; k < 100; ++k) {
      const std::string to = (folder / phantom::Slice_Name(k)).string();
      const std::string command =
          std::string("/usr/bin/gdcmconv ") + coded.option + " '" + files[1][k] + "' '" + to + "' >/dev/null 2>&1";
      const int status = std::system(command.c_str());
      if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) break;
    }
  }

  bool Make_Install() const {
    // The computer module is there as in the program: it holds the time-out
    // every entry of a model region reads, which without it is looked up
    // by name again at each entry.
    const char* plugins[][2] = {{"System", "system_load"},       {"System", "system_planar"},
                                {"System", "system_host"},       {"Class_2D", "class_studygroup"},
                                {"Class_2D", "class_seriesgroup"}, {"Class_2D", "class_acqgroup"}};
    for (const auto& p : plugins) {
      const fs::path folder = root / "install" / (std::string("Pomu_") + p[0]);
      const fs::path source = fs::path(VORLAN_BENCH_BIN) / (std::string("Pomu_") + p[0]) / (std::string(p[1]) + ".so");
      std::error_code error;
      fs::create_directories(folder, error);
      fs::copy_file(source, folder / source.filename(), fs::copy_options::overwrite_existing, error);
      if (error) return false;
    }
    return true;
  }
};

const char* Label(int64_t which) {
  static const char* labels[6] = {"demo 128x128x96",          "512x512x300",
                                  "2000 small 32x32",         "512x512x100 lossless JPEG",
                                  "512x512x100 RLE",          "512x512x100 JPEG 2000"};
  return labels[which];
}

Data& Series() {
  static Data data;
  return data;
}

// Frames under `node`, counted through every level.
int Frames(const Vorlan_2D* node) {
  if (node == nullptr) return 0;
  if (node->Class_A_Get() == 0x2FFF) return 1;
  int n = 0;
  for (int i = 0; i < node->Child_Get_Nb(); ++i) n += Frames(node->Child_At(i));
  return n;
}

int Tree_Frames() {
  auto** root = static_cast<Vorlan_2D**>(Fct_Variable_Get(var_names::DB_2D_ROOT_PT, nullptr, nullptr, nullptr, 1));
  return root ? Frames(*root) : 0;
}

// The times of one open of a series into the tree.
struct Open_Times {
  double start_ms = 0, first_ms = 0, full_ms = 0, cpu_ms = 0, gui_cpu_ms = 0;
};

// The plug-ins started, one read line a file, the tree counted and the
// plug-ins ended, as the host's shutdown does, before the next start; false
// with `error` set when it went wrong.
bool Open_Into_Tree(const Data& data, const std::vector<std::string>& files, bool ahead, Open_Times& times,
                    const char*& error) {
  const std::string install = (data.root / "install").string();
  Host_Runtime::Options options;
  options.module_root = install.c_str();
  const Clock::time_point t0 = Clock::now();
  Clock::time_point t1, t2, t3;
  int frames = 0;
  double cpu = 0, gui_cpu = 0;
  {
    Host_Runtime runtime(options);
    (void)runtime.Load_Modules();
    if (runtime.Start_Modules() != 1) {
      error = "the plug-ins did not start";
      return false;
    }
    t1 = Clock::now();
    t2 = t1;
    cpu -= Process_Cpu_Ms();
    gui_cpu -= Thread_Cpu_Ms();
    {
      std::optional<Read_Ahead_Scope> scope;
      if (ahead) scope.emplace(files);
      for (std::size_t i = 0; i < files.size(); ++i) {
        (void)Script_Read_Text(("read: image \"" + files[i] + "\"").c_str());
        if (i == 0) t2 = Clock::now();
      }
    }
    t3 = Clock::now();
    cpu += Process_Cpu_Ms();
    gui_cpu += Thread_Cpu_Ms();
    frames = Tree_Frames();
  }
  if (frames != static_cast<int>(files.size())) {
    error = "not every slice became a frame";
    return false;
  }
  times = {Ms(t0, t1), Ms(t1, t2), Ms(t1, t3), cpu, gui_cpu};
  return true;
}

// Every iteration one open; the figures described at the top.
void Read_Into_Tree(benchmark::State& state, const Data& data, const std::vector<std::string>& files, bool ahead) {
  Open_Times sum, first;
  bool is_first = true;
  for (auto _ : state) {
    Open_Times t;
    const char* error = nullptr;
    if (!Open_Into_Tree(data, files, ahead, t, error)) return state.SkipWithError(error);
    if (is_first) {
      first = t;
      is_first = false;
    } else {
      sum.full_ms += t.full_ms;
      sum.gui_cpu_ms += t.gui_cpu_ms;
    }
    sum.start_ms += t.start_ms;
    sum.first_ms += t.first_ms;
    sum.cpu_ms += t.cpu_ms;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["start_ms"] = (sum.start_ms + first.start_ms) / n;
  state.counters["first_frame_ms"] = (sum.first_ms + first.first_ms) / n;
  state.counters["first_open_ms"] = first.full_ms;
  state.counters["first_open_cpu_ms"] = first.cpu_ms;
  state.counters["full_tree_ms"] = n > 1 ? sum.full_ms / (n - 1) : first.full_ms;
  state.counters["tree_cpu_all_ms"] = (sum.cpu_ms + first.cpu_ms) / n;
  state.counters["tree_cpu_gui_ms"] = n > 1 ? sum.gui_cpu_ms / (n - 1) : first.gui_cpu_ms;
  state.counters["files"] = static_cast<double>(files.size());
  state.counters["rss_closed_mb"] = Bench_Rss_Mb();
}

void BM_Read_Series(benchmark::State& state) {
  Data& data = Series();
  if (!data.ok) return state.SkipWithError("the series or the install tree could not be made");
  const std::vector<std::string>& files = data.files[state.range(0)];
  if (files.empty()) return state.SkipWithError("no such series (gdcmconv missing?)");
  const bool ahead = state.range(1) != 0;
  state.SetLabel(std::string(Label(state.range(0))) + (ahead ? ", ahead" : ""));
  Read_Into_Tree(state, data, files, ahead);
}
BENCHMARK(BM_Read_Series)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(4);

// How the whole tree grows with the length of a series of small slices:
// its first n files, the lines alone.
void BM_Tree_Scaling(benchmark::State& state) {
  Data& data = Series();
  if (!data.ok) return state.SkipWithError("the series or the install tree could not be made");
  const std::vector<std::string>& longest = data.files[2];
  const std::size_t n = static_cast<std::size_t>(state.range(0));
  if (longest.size() < n) return state.SkipWithError("the series is shorter than asked");
  const std::vector<std::string> files(longest.begin(), longest.begin() + static_cast<std::ptrdiff_t>(n));
  state.SetLabel(std::to_string(n) + " small 32x32");
  Read_Into_Tree(state, data, files, false);
}
BENCHMARK(BM_Tree_Scaling)->Arg(250)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(2);

// The records of one file, freed with them.
struct Our_Pixels : Pixels {
  Kest_Image** list = nullptr;
  ~Our_Pixels() override {
    if (list) Kest_Image_Header_Free_List(nullptr, list);
  }
};

// One file as the read module opens it, without plug-ins or tree; nothing
// when it does not read.
std::unique_ptr<Pixels> Read_One_File(const std::string& file) {
  Byte_Source_Session session;
  const Image_Format_Id format = Kest_Image_Format_Get(nullptr, 0, file.c_str());
  auto pixels = std::make_unique<Our_Pixels>();
  pixels->list = Image_Format_Number(format) > 2 ? Kest_Image_Header_Read(nullptr, 0, file.c_str(), format) : nullptr;
  if (pixels->list == nullptr) return nullptr;
  for (Kest_Image** r = pixels->list; *r; ++r)
    if (!Kest_Image_Header_Orient(nullptr, *r) || !Kest_Image_Image_Read(nullptr, *r)) return nullptr;
  benchmark::DoNotOptimize(pixels->list[0]->data);
  return pixels;
}

// Every file as the read module opens it, without plug-ins or tree: one
// after the other (arg 1 = 0) or spread over every core (1), each file's
// pixels dropped (arg 2 = 0) or kept until all are read (1).
void BM_Read_Files_Ours(benchmark::State& state) {
  Data& data = Series();
  if (!data.ok) return state.SkipWithError("the series could not be made");
  const std::vector<std::string>& files = data.files[state.range(0)];
  if (files.empty()) return state.SkipWithError("no such series (gdcmconv missing?)");
  const bool all_cores = state.range(1) != 0;
  const bool keep = state.range(2) != 0;
  state.SetLabel(std::string(Label(state.range(0))) + (all_cores ? ", all cores" : ", one thread") +
                 (keep ? ", kept" : ""));
  if (!Read_Every_File(state, files, all_cores, keep, Read_One_File)) state.SkipWithError("a file did not read");
}
BENCHMARK(BM_Read_Files_Ours)->ArgsProduct({{0, 1, 3, 4, 5}, {0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);

// What no reader of these files can go below: each file's bytes read
// whole with one pread into a buffer of pixel memory, as our read places
// plain pixels, and nothing parsed or measured. Kept, it is the copy from
// the page cache into memory that stays: the floor of a read that keeps
// every slice, as the tree does.
struct Raw_Bytes : Pixels {
  void* bytes = nullptr;
  ~Raw_Bytes() override { Pixel_Free(bytes); }
};

std::unique_ptr<Pixels> Read_One_File_Raw(const std::string& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st {};
  auto raw = std::make_unique<Raw_Bytes>();
  bool ok = ::fstat(fd, &st) == 0 && st.st_size > 0;
  if (ok) raw->bytes = Pixel_Alloc(static_cast<std::size_t>(st.st_size));
  ok = ok && raw->bytes != nullptr &&
       ::pread(fd, raw->bytes, static_cast<std::size_t>(st.st_size), 0) == static_cast<ssize_t>(st.st_size);
  ::close(fd);
  if (!ok) return nullptr;
  benchmark::DoNotOptimize(raw->bytes);
  return raw;
}

void BM_Read_Files_Raw(benchmark::State& state) {
  Data& data = Series();
  if (!data.ok) return state.SkipWithError("the series could not be made");
  const std::vector<std::string>& files = data.files[state.range(0)];
  const bool all_cores = state.range(1) != 0;
  const bool keep = state.range(2) != 0;
  state.SetLabel(std::string(Label(state.range(0))) + ", bytes alone" + (all_cores ? ", all cores" : ", one thread") +
                 (keep ? ", kept" : ""));
  if (!Read_Every_File(state, files, all_cores, keep, Read_One_File_Raw)) state.SkipWithError("a file did not read");
}
BENCHMARK(BM_Read_Files_Raw)->ArgsProduct({{1}, {0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);

#ifdef VORLAN_BENCH_GDCM
// GDCM's pixels of a file in a buffer of the caller's own, as a viewer
// built on its ImageReader holds them: the reader and its copy of the file
// go once the buffer is filled.
struct Gdcm_Pixels : Pixels {
  std::vector<char> buffer;
};

std::unique_ptr<Pixels> Read_One_File_GDCM(const std::string& file) {
  gdcm::ImageReader reader;
  reader.SetFileName(file.c_str());
  if (!reader.Read()) return nullptr;
  const gdcm::Image& image = reader.GetImage();
  auto pixels = std::make_unique<Gdcm_Pixels>();
  pixels->buffer.resize(image.GetBufferLength());
  if (!image.GetBuffer(pixels->buffer.data())) return nullptr;
  benchmark::DoNotOptimize(pixels->buffer.data());
  return pixels;
}

void BM_Read_Files_GDCM(benchmark::State& state) {
  Data& data = Series();
  if (!data.ok) return state.SkipWithError("the series could not be made");
  const std::vector<std::string>& files = data.files[state.range(0)];
  if (files.empty()) return state.SkipWithError("no such series (gdcmconv missing?)");
  const bool all_cores = state.range(1) != 0;
  const bool keep = state.range(2) != 0;
  state.SetLabel(std::string(Label(state.range(0))) + (all_cores ? ", all cores" : ", one thread") +
                 (keep ? ", kept" : ""));
  if (!Read_Every_File(state, files, all_cores, keep, Read_One_File_GDCM))
    state.SkipWithError("GDCM did not read a file");
}
BENCHMARK(BM_Read_Files_GDCM)->ArgsProduct({{0, 1, 3, 4, 5}, {0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);
#endif

#ifdef VORLAN_BENCH_GDCM
// Ours and GDCM's plain read of a series in turn (the first 100, 300 and
// 1,000 slices of the CT series; the compressed copies), the order swapped
// every round, every slice kept until
// the series is read and then freed (what a viewer does); one thread, or
// all cores. The first round is the first read of a series of that length
// in this process (what memory earlier cases left to each side is theirs
// to use: the pool's kept regions, the C allocator's free lists); the
// rounds after it are later opens of the same series. Reported per file:
// each side's first read, the median of its later ones and their page
// faults, and the median of the per-round ratios ours/GDCM.
void Against_GDCM(benchmark::State& state, const std::vector<std::string>& files, bool all_cores) {
  enum { Ours, Gdcm, Sides };
  const Read_Fct reads[Sides] = {Read_One_File, Read_One_File_GDCM};
  double first[Sides] = {}, first_faults[Sides] = {};
  std::vector<double> later[Sides], faults[Sides], ratio;
  int round = 0;
  const double n = static_cast<double>(files.size());
  for (auto _ : state) {
    double ms[Sides] = {};
    for (int k = 0; k < Sides; ++k) {
      const int side = (round + k) % Sides;
      const double faults0 = Process_Faults();
      const Clock::time_point t0 = Clock::now();
      if (!Read_Pass(files, all_cores, true, reads[side])) return state.SkipWithError("a file did not read");
      ms[side] = Ms(t0, Clock::now()) / n;
      const double f = (Process_Faults() - faults0) / n;
      if (round == 0) {
        first[side] = ms[side];
        first_faults[side] = f;
      } else {
        later[side].push_back(ms[side]);
        faults[side].push_back(f);
      }
    }
    if (round++ > 0) ratio.push_back(ms[Ours] / ms[Gdcm]);
  }
  const auto median = [](std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  state.counters["ours_first_ms"] = first[Ours];
  state.counters["gdcm_first_ms"] = first[Gdcm];
  state.counters["ours_first_faults"] = first_faults[Ours];
  state.counters["gdcm_first_faults"] = first_faults[Gdcm];
  state.counters["ours_later_ms"] = median(later[Ours]);
  state.counters["gdcm_later_ms"] = median(later[Gdcm]);
  state.counters["ours_later_faults"] = median(faults[Ours]);
  state.counters["gdcm_later_faults"] = median(faults[Gdcm]);
  state.counters["ours/gdcm_later"] = median(ratio);
}

void BM_Series_Against_GDCM(benchmark::State& state) {
  Data& data = Series();
  if (!data.ok) return state.SkipWithError("the series could not be made");
  const std::size_t slices = static_cast<std::size_t>(state.range(0));
  const bool all_cores = state.range(1) != 0;
  if (data.files[6].size() < slices) return state.SkipWithError("the series is shorter than asked");
  const std::vector<std::string> files(data.files[6].begin(), data.files[6].begin() + std::ptrdiff_t(slices));
  state.SetLabel("512x512x" + std::to_string(slices) + (all_cores ? ", all cores" : ", one thread") + ", kept");
  Against_GDCM(state, files, all_cores);
}
BENCHMARK(BM_Series_Against_GDCM)
    ->ArgsProduct({{100, 300, Data::Ct_Slices}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(6);

// The same for the 100 compressed slices: lossless JPEG, RLE, JPEG 2000.
void BM_Coded_Against_GDCM(benchmark::State& state) {
  Data& data = Series();
  if (!data.ok) return state.SkipWithError("the series could not be made");
  const std::vector<std::string>& files = data.files[state.range(0)];
  if (files.empty()) return state.SkipWithError("no such series (gdcmconv missing?)");
  const bool all_cores = state.range(1) != 0;
  state.SetLabel(std::string(Label(state.range(0))) + (all_cores ? ", all cores" : ", one thread") + ", kept");
  Against_GDCM(state, files, all_cores);
}
BENCHMARK(BM_Coded_Against_GDCM)->ArgsProduct({{3, 4, 5}, {0, 1}})->Unit(benchmark::kMillisecond)->Iterations(6);
#endif

// The kinds of first open BM_First_Open times, by its argument.
enum First_Kind { Ours_Tree, Ours_Kept, Gdcm_Kept, Gdcm_Dropped, First_Kinds };

const char* First_Label(int kind) {
  static const char* labels[First_Kinds] = {"ours, whole tree, ahead", "ours, plain read, kept",
                                            "GDCM, plain read, kept", "GDCM, plain read, dropped"};
  return labels[kind];
}

// In a child: the one open of the large series, on every core the process
// may use; its wall and CPU time on stdout. The exit status says whether it
// went well.
int First_Open_Child(int kind, int slices) {
  Data& data = Series();
  if (!data.ok || kind < 0 || kind >= First_Kinds || slices < 1 || slices > Data::Ct_Slices) return 2;
  const std::vector<std::string> files(data.files[6].begin(), data.files[6].begin() + slices);
  const double cpu0 = Process_Cpu_Ms();
  const Clock::time_point t0 = Clock::now();
  bool ok = false;
  if (kind == Ours_Tree) {
    Open_Times times;
    const char* error = nullptr;
    ok = Open_Into_Tree(data, files, true, times, error);
    if (ok) {
      std::printf("%.3f %.3f\n", times.full_ms, times.cpu_ms);
      return 0;
    }
  } else if (kind == Ours_Kept) {
    ok = Read_Pass(files, true, true, Read_One_File);
  } else {
#ifdef VORLAN_BENCH_GDCM
    ok = Read_Pass(files, true, kind == Gdcm_Kept, Read_One_File_GDCM);
#endif
  }
  if (!ok) return 3;
  std::printf("%.3f %.3f\n", Ms(t0, Clock::now()), Process_Cpu_Ms() - cpu0);
  return 0;
}

// Starts this program again as a child timing one first open; false when
// it could not start or did not report.
bool Run_First_Open_Child(const Data& data, int kind, int slices, double& ms, double& cpu_ms) {
  std::string out;
  if (!Bench_Run_Child({std::string(Data_Variable) + "=" + data.root.string(),
                       std::string(Kind_Variable) + "=" + std::to_string(kind) + " " + std::to_string(slices)},
                      &out))
    return false;
  return std::sscanf(out.c_str(), "%lf %lf", &ms, &cpu_ms) == 2;
}

// The first open of the large series in fresh processes: median and worst
// of the iterations (one process each).
void BM_First_Open(benchmark::State& state) {
  Data& data = Series();
  if (!data.ok) return state.SkipWithError("the series or the install tree could not be made");
  const int kind = static_cast<int>(state.range(0));
  const int slices = static_cast<int>(state.range(1));
#ifndef VORLAN_BENCH_GDCM
  if (kind == Gdcm_Kept || kind == Gdcm_Dropped) return state.SkipWithError("GDCM is not there");
#endif
  state.SetLabel("512x512x" + std::to_string(slices) + ", " + First_Label(kind));
  std::vector<double> wall, cpu;
  for (auto _ : state) {
    double ms = 0, cpu_ms = 0;
    if (!Run_First_Open_Child(data, kind, slices, ms, cpu_ms))
      return state.SkipWithError("a child did not open the series");
    wall.push_back(ms);
    cpu.push_back(cpu_ms);
  }
  if (wall.empty()) return;
  std::sort(wall.begin(), wall.end());
  std::sort(cpu.begin(), cpu.end());
  state.counters["first_open_median_ms"] = wall[wall.size() / 2];
  state.counters["first_open_worst_ms"] = wall.back();
  state.counters["first_open_best_ms"] = wall.front();
  state.counters["cpu_all_median_ms"] = cpu[cpu.size() / 2];
}
BENCHMARK(BM_First_Open)
    ->Args({Ours_Tree, 300})
    ->Args({Gdcm_Dropped, 300})
    ->ArgsProduct({{Ours_Kept, Gdcm_Kept}, {100, 300, Data::Ct_Slices}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(7);

}  // namespace

// A child started by BM_First_Open times its one open and leaves; otherwise
// the benchmarks run as usual.
int main(int argc, char** argv) {
  // The C allocator set as the program sets it, for GDCM's reads as for ours.
  (void)Heap_Tune_For_Images();
  if (const char* kind = std::getenv(Kind_Variable)) {
    int k = -1, slices = 0;
    return std::sscanf(kind, "%d %d", &k, &slices) == 2 ? First_Open_Child(k, slices) : 2;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
