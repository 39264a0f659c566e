// Opening a series through "Read:" lines, headless, the way the workstation
// does: the demo phantom (128 x 128 x 96), a 512 x 512 x 300 phantom, a
// series of 2,000 small slices (32 x 32) and the first 100 slices of the
// large one as lossless JPEG (made by gdcmconv when it is installed) are
// written once into a temporary folder; each iteration starts the read
// module, the 2D database and the three grouping levels from a private
// install tree, runs one read line a slice and reports
//   first_frame_ms  the first file read, grouped and its frame chosen,
//   full_tree_ms    every file in the tree,
//   start_ms        loading the plug-ins and their Init (not in the above),
//   tree_cpu_all_ms the CPU time of every thread while the files go to the tree,
// with the lines run alone (ahead 0) or the files announced to the read
// module's pool first (ahead 1). BM_Tree_Scaling gives the same figures for
// the first 250 to 2,000 files of the series of small slices (the phantom
// writes at most 2,048 slices a series).
// The plain file read (header, orientation, pixels; no tree), one file after
// the other and all files on every core, is measured against GDCM's
// ImageReader on the same files when GDCM is present; cpu_all_ms is the CPU
// time of every thread per iteration (the column "CPU" counts the main
// thread alone), what the read costs the machine whatever else runs on it,
// and faults_per_file the page faults a file costs.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <tbb/parallel_for.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "core/model/tree_2d.h"
#include "core/services/read_ahead.h"
#include "core/services/script_engine.h"
#include "core/services/script_vars.h"
#include "plugin_api/names/system_planar_names.h"
#include "plugin_api/plugin_contract.h"
#include "host/startup/host_runtime.h"
#include "host/plugins/plugin_host.h"
#include "imgconv/core/format_detect.h"
#include "imgconv/core/header_read.h"
#include "imgconv/core/image_read.h"
#include "imgconv/core/image_record.h"
#include "imgconv/core/orientation.h"
#include "support/dicomlib/dictionary.h"
#include "support/utilcore/byte_source.h"
#include "support/utilcore/messages.h"
#include "tools/phantom/phantom.h"

#ifdef VORLAN_BENCH_GDCM
#include <gdcmImage.h>
#include <gdcmImageReader.h>
#endif

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

int Quiet(Message_Owner, int, const char*) { return 0; }

double Ms(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

// CPU time of every thread of the process so far (user and system), in ms:
// on a shared machine the wall time says little about what the read costs.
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

// Runs `read` on every file, one after the other or spread over every core,
// and reports the CPU time of every thread per iteration; false when a file
// did not read.
template <class Read>
bool Read_Every_File(benchmark::State& state, const std::vector<std::string>& files, bool all_cores, Read read) {
  const double cpu0 = Process_Cpu_Ms();
  const double faults0 = Process_Faults();
  for (auto _ : state) {
    std::atomic<bool> ok = true;
    if (all_cores)
      tbb::parallel_for(std::size_t(0), files.size(), [&](std::size_t i) {
        if (!read(files[i])) ok = false;
      });
    else
      for (const std::string& file : files) ok = ok && read(file);
    if (!ok) return false;
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["cpu_all_ms"] = (Process_Cpu_Ms() - cpu0) / iterations;
  state.counters["faults_per_file"] = (Process_Faults() - faults0) / iterations / static_cast<double>(files.size());
  return true;
}

// The two series and the install tree, made once and removed at exit.
struct Data {
  fs::path root;
  std::vector<std::string> files[4];  // demo, large, long, lossless JPEG
  bool ok = false;

  Data() {
    User_Error_Fct = Quiet;
    char pattern[] = "/tmp/vorlan_bench_read_XXXXXX";
    if (::mkdtemp(pattern) == nullptr) return;
    root = pattern;
    if (DICOM_Module_Setup(nullptr, DICOMLIB_TABLES_BUILD_DIR) == nullptr) return;
    const phantom::Size sizes[3] = {{128, 128, 96}, {512, 512, 300}, {32, 32, 2000}};
    const char* names[3] = {"demo", "large", "long"};
    for (int s = 0; s < 3; ++s) {
      const std::string folder = (root / names[s]).string();
      if (!phantom::Write_Series(nullptr, folder, sizes[s])) return;
      for (int k = 0; k < sizes[s].nz; ++k) files[s].push_back(folder + "/" + phantom::Slice_Name(k));
    }
    // The lossless JPEG series, when gdcmconv is there to make it.
    if (fs::exists("/usr/bin/gdcmconv")) {
      const fs::path folder = root / "jpeg";
      fs::create_directories(folder);
      for (int k = 0; k < 100; ++k) {
        const std::string to = (folder / phantom::Slice_Name(k)).string();
        const std::string command = "/usr/bin/gdcmconv --jpeg '" + files[1][k] + "' '" + to + "' >/dev/null 2>&1";
        const int status = std::system(command.c_str());
        if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) break;
        files[3].push_back(to);
      }
      if (files[3].size() != 100) files[3].clear();
    }
    const char* plugins[][2] = {{"System", "system_load"},       {"System", "system_planar"},
                                {"Class_2D", "class_studygroup"}, {"Class_2D", "class_seriesgroup"},
                                {"Class_2D", "class_acqgroup"}};
    for (const auto& p : plugins) {
      const fs::path folder = root / "install" / (std::string("Pomu_") + p[0]);
      const fs::path source = fs::path(VORLAN_BENCH_BIN) / (std::string("Pomu_") + p[0]) / (std::string(p[1]) + ".so");
      std::error_code error;
      fs::create_directories(folder, error);
      fs::copy_file(source, folder / source.filename(), fs::copy_options::overwrite_existing, error);
      if (error) return;
    }
    ok = true;
  }
  ~Data() {
    std::error_code error;
    if (!root.empty()) fs::remove_all(root, error);
  }
};

const char* Label(int64_t which) {
  static const char* labels[4] = {"demo 128x128x96", "512x512x300", "2000 small 32x32",
                                  "512x512x100 lossless JPEG"};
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

// Every iteration: the plug-ins started, one read line a file, the tree
// counted; the figures described at the top.
void Read_Into_Tree(benchmark::State& state, const Data& data, const std::vector<std::string>& files, bool ahead) {
  double start_ms = 0, first_ms = 0, full_ms = 0, cpu = 0;
  const std::string install = (data.root / "install").string();
  Host_Runtime::Options options;
  options.module_root = install.c_str();
  for (auto _ : state) {
    const Clock::time_point t0 = Clock::now();
    Clock::time_point t1, t2, t3;
    int frames = 0;
    {
      Host_Runtime runtime(options);  // ended, as the host's shutdown does, before the next start
      (void)runtime.Load_Modules();
      if (runtime.Start_Modules() != 1) return state.SkipWithError("the plug-ins did not start");
      t1 = Clock::now();
      t2 = t1;
      cpu -= Process_Cpu_Ms();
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
      frames = Tree_Frames();
    }
    if (frames != static_cast<int>(files.size())) return state.SkipWithError("not every slice became a frame");
    start_ms += Ms(t0, t1);
    first_ms += Ms(t1, t2);
    full_ms += Ms(t1, t3);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["start_ms"] = start_ms / n;
  state.counters["first_frame_ms"] = first_ms / n;
  state.counters["full_tree_ms"] = full_ms / n;
  state.counters["tree_cpu_all_ms"] = cpu / n;
  state.counters["files"] = static_cast<double>(files.size());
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
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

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

// One file as the read module opens it, without plug-ins or tree; false
// when it does not read.
bool Read_One_File(const std::string& file) {
  Byte_Source_Session session;
  const Image_Format_Id format = Kest_Image_Format_Get(nullptr, 0, file.c_str());
  Kest_Image** list =
      Image_Format_Number(format) > 2 ? Kest_Image_Header_Read(nullptr, 0, file.c_str(), format) : nullptr;
  if (list == nullptr) return false;
  bool ok = true;
  for (Kest_Image** r = list; *r && ok; ++r)
    ok = Kest_Image_Header_Orient(nullptr, *r) && Kest_Image_Image_Read(nullptr, *r);
  benchmark::DoNotOptimize(list[0]->data);
  Kest_Image_Header_Free_List(nullptr, list);
  return ok;
}

// Every file as the read module opens it, without plug-ins or tree: one
// after the other (arg 1 = 0) or spread over every core (1).
void BM_Read_Files_Ours(benchmark::State& state) {
  Data& data = Series();
  if (!data.ok) return state.SkipWithError("the series could not be made");
  const std::vector<std::string>& files = data.files[state.range(0)];
  if (files.empty()) return state.SkipWithError("no such series (gdcmconv missing?)");
  const bool all_cores = state.range(1) != 0;
  state.SetLabel(std::string(Label(state.range(0))) + (all_cores ? ", all cores" : ", one thread"));
  if (!Read_Every_File(state, files, all_cores, Read_One_File)) state.SkipWithError("a file did not read");
}
BENCHMARK(BM_Read_Files_Ours)->ArgsProduct({{0, 1, 3}, {0, 1}})->Unit(benchmark::kMillisecond);

#ifdef VORLAN_BENCH_GDCM
bool Read_One_File_GDCM(const std::string& file) {
  gdcm::ImageReader reader;
  reader.SetFileName(file.c_str());
  if (!reader.Read()) return false;
  const gdcm::Image& image = reader.GetImage();
  std::vector<char> buffer(image.GetBufferLength());
  if (!image.GetBuffer(buffer.data())) return false;
  benchmark::DoNotOptimize(buffer.data());
  return true;
}

void BM_Read_Files_GDCM(benchmark::State& state) {
  Data& data = Series();
  if (!data.ok) return state.SkipWithError("the series could not be made");
  const std::vector<std::string>& files = data.files[state.range(0)];
  if (files.empty()) return state.SkipWithError("no such series (gdcmconv missing?)");
  const bool all_cores = state.range(1) != 0;
  state.SetLabel(std::string(Label(state.range(0))) + (all_cores ? ", all cores" : ", one thread"));
  if (!Read_Every_File(state, files, all_cores, Read_One_File_GDCM)) state.SkipWithError("GDCM did not read a file");
}
BENCHMARK(BM_Read_Files_GDCM)->ArgsProduct({{0, 1, 3}, {0, 1}})->Unit(benchmark::kMillisecond);
#endif

}  // namespace
