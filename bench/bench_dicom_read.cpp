// Whole-process read of a lossless JPEG series: a 200-slice 512 × 512
// 16-bit series is written as plain DICOM and compressed with GDCM's own
// encoder (`gdcmconv --jpeg`, process 14) into a temporary folder during the
// set-up; then each slice is decoded by one process of ours
// (read_one_helper) and by one `gdcmconv --raw`, both started with
// fork/exec, so start-up and file output count for both. Nothing is kept.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

// Both benchmarks draw on one compressed series that is built on first use and shared, so the
// set-up falls outside the timed loops. Pixels come from a formula of the slice number, get
// wrapped in a hand-written DICOM file and go through gdcmconv; our side must reproduce slice 0
// bit for bit before its timing starts. A set-up failure is kept as text in the series, and both
// benchmarks then skip with it. Output folders lie inside the series folder, so its destructor
// clears them too.
extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int Slices = 200;
constexpr int N = 512;
constexpr char Gdcmconv[] = "/usr/bin/gdcmconv";

// Runs `argv` (argv[0] a full path) and waits; true when it exits with 0.
bool Run(const std::vector<std::string>& args) {
  // The pointers refer into the strings of `args`, which outlive the wait. posix_spawn does not
  // search PATH, hence the full path in argv[0].
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  // A child ended by a signal fails WIFEXITED and counts as a failure, like a non-zero status.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Little-endian explicit VR element writer, enough for a CT image.
struct Writer {
  std::string b;
  void u16(uint16_t v) { b.append({static_cast<char>(v), static_cast<char>(v >> 8)}); }
  void u32(uint32_t v) { u16(static_cast<uint16_t>(v)), u16(static_cast<uint16_t>(v >> 16)); }
  // Padding comes before the length is written, because DICOM values have even length and the
  // length field counts the pad. The 11 characters of "2.999.1.7.1" become 12 with a NUL; text is
  // padded with a space.
  void el(uint16_t g, uint16_t e, const char* vr, std::string v) {
    if (v.size() % 2) v.push_back(vr[0] == 'U' && vr[1] == 'I' ? '\0' : ' ');
    u16(g), u16(e), b.append(vr, 2);
    // OB and OW take two reserved bytes and a 32-bit length, the other types used here a 16-bit
    // one. A slice of 512 * 512 * 2 = 524288 bytes would not fit in 16 bits.
    if (std::strcmp(vr, "OB") == 0 || std::strcmp(vr, "OW") == 0) {
      u16(0), u32(static_cast<uint32_t>(v.size()));
    } else {
      u16(static_cast<uint16_t>(v.size()));
    }
    b += v;
  }
  void us(uint16_t g, uint16_t e, uint16_t v) { el(g, e, "US", std::string{static_cast<char>(v), static_cast<char>(v >> 8)}); }
};

// Slice z of a head-sized phantom: skull ring, brain texture, noise-like
// dither, 12 bits stored.
std::string Slice_Pixels(int z) {
  std::string p(std::size_t(N) * N * 2, '\0');
  // Seeding from z alone makes a slice repeatable, which lets the lossless check build it again
  // instead of keeping a copy.
  uint32_t seed = 12345u + static_cast<uint32_t>(z);
  for (int y = 0; y < N; ++y)
    for (int x = 0; x < N; ++x) {
      const double dx = (x - 256.0) / 200.0, dy = (y - 256.0) / 230.0;
      const double r = std::sqrt(dx * dx + dy * dy);
      seed = seed * 1664525u + 1013904223u;
      // The top four bits give 0 to 15, so the dither runs from -8 to 7. The seed advances in the
      // air as well, where the dither is not used.
      const int dither = static_cast<int>(seed >> 28) - 8;
      int v = 0;
      if (r < 0.92) v = 1030 + static_cast<int>(30 * std::sin(x * 0.07 + z * 0.05) * std::cos(y * 0.05)) + dither;
      else if (r < 1.0) v = 2400 + static_cast<int>(300 * std::sin(y * 0.02 + z * 0.03)) + dither;
      // The clamp keeps values within the 12 bits that the header declares as stored.
      const uint16_t w = static_cast<uint16_t>(v < 0 ? 0 : v > 4095 ? 4095 : v);
      p[2 * (std::size_t(y) * N + x)] = static_cast<char>(w);
      p[2 * (std::size_t(y) * N + x) + 1] = static_cast<char>(w >> 8);
    }
  return p;
}

std::string Plain_File(int z, const std::string& pixels) {
  const std::string instance = "2.999.1.7." + std::to_string(z + 1);
  // The meta group is built apart because its byte count has to be written ahead of it, in element
  // (0002,0000).
  Writer meta;
  // The explicit length 2 is needed: the literal starts with a NUL and would otherwise give an
  // empty string.
  meta.el(0x0002, 0x0001, "OB", std::string("\x00\x01", 2));
  meta.el(0x0002, 0x0002, "UI", "1.2.840.10008.5.1.4.1.1.2");
  meta.el(0x0002, 0x0003, "UI", instance);
  meta.el(0x0002, 0x0010, "UI", "1.2.840.10008.1.2.1");
  meta.el(0x0002, 0x0012, "UI", "2.999.1.7");
  Writer w;
  w.b = std::string(128, '\0') + "DICM";
  w.u16(0x0002), w.u16(0x0000), w.b += "UL", w.u16(4), w.u32(static_cast<uint32_t>(meta.b.size()));
  w.b += meta.b;
  w.el(0x0008, 0x0016, "UI", "1.2.840.10008.5.1.4.1.1.2");
  w.el(0x0008, 0x0018, "UI", instance);
  w.el(0x0008, 0x0060, "CS", "CT");
  w.el(0x0010, 0x0010, "PN", "Bench^Series");
  w.el(0x0020, 0x000D, "UI", "2.999.1.7.1");
  w.el(0x0020, 0x000E, "UI", "2.999.1.7.2");
  w.el(0x0020, 0x0013, "IS", std::to_string(z + 1));
  w.el(0x0020, 0x0032, "DS", "-128\\-128\\" + std::to_string(z));
  w.el(0x0020, 0x0037, "DS", "1\\0\\0\\0\\1\\0");
  w.us(0x0028, 0x0002, 1);
  w.el(0x0028, 0x0004, "CS", "MONOCHROME2");
  w.us(0x0028, 0x0010, N);
  w.us(0x0028, 0x0011, N);
  w.el(0x0028, 0x0030, "DS", "0.5\\0.5");
  w.us(0x0028, 0x0100, 16);
  w.us(0x0028, 0x0101, 12);
  // The high bit is the stored bits less one: 12 - 1 = 11.
  w.us(0x0028, 0x0102, 11);
  w.us(0x0028, 0x0103, 0);
  w.el(0x7FE0, 0x0010, "OW", pixels);
  return w.b;
}

struct Series {
  bool ok = false;
  std::string why;
  fs::path folder;
  std::vector<std::string> files;  // lossless JPEG
  uint64_t compressed = 0;
  ~Series() {
    std::error_code ec;
    if (!folder.empty()) fs::remove_all(folder, ec);
  }
};

const Series& The_Series() {
  // Runs once, for whichever benchmark asks first; a failed result is kept and not tried again.
  static Series s = [] {
    Series out;
    if (access(Gdcmconv, X_OK) != 0) {
      out.why = "gdcmconv not installed (Debian package libgdcm-tools)";
      return out;
    }
    // mkdtemp writes the final name into this array, so it cannot be a constant literal.
    char tmpl[] = "/tmp/vorlan_bench_dicom_XXXXXX";
    if (mkdtemp(tmpl) == nullptr) {
      out.why = "no temporary folder";
      return out;
    }
    out.folder = tmpl;
    fs::create_directories(out.folder / "jpeg");
    for (int z = 0; z < Slices; ++z) {
      const fs::path plain = out.folder / ("plain_" + std::to_string(z) + ".dcm");
      const fs::path jpeg = out.folder / "jpeg" / (std::to_string(z) + ".dcm");
      // The temporary stream closes at the end of this statement, so the file is flushed before
      // gdcmconv opens it.
      std::ofstream(plain, std::ios::binary) << Plain_File(z, Slice_Pixels(z));
      if (!Run({Gdcmconv, "--jpeg", plain.string(), jpeg.string()})) {
        out.why = "gdcmconv --jpeg failed";
        return out;
      }
      fs::remove(plain);
      out.compressed += fs::file_size(jpeg);
      out.files.push_back(jpeg.string());
    }
    out.ok = true;
    return out;
  }();
  return s;
}

// Looks beside the running program, so the current directory does not matter.
std::string Helper() { return (fs::canonical("/proc/self/exe").parent_path() / "read_one_helper").string(); }

// The first slice as ours decodes it equals the pixels it was made from.
bool Ours_Is_Lossless(const Series& s, const fs::path& out) {
  if (!Run({Helper(), out.string(), s.files[0]})) return false;
  std::ifstream in(out / "0.raw", std::ios::binary);
  const std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Comparing whole strings also catches a missing, short or overlong output file.
  return got == Slice_Pixels(0);
}

void Counters(benchmark::State& state, const Series& s) {
  state.counters["slices"] = Slices;
  state.counters["compressed_MB"] = static_cast<double>(s.compressed) / 1e6;
  double load[3] = {};
  if (getloadavg(load, 3) >= 1) state.counters["load_1min"] = load[0];
}

void BM_Series_Ours(benchmark::State& state) {
  const Series& s = The_Series();
  if (!s.ok) {
    state.SkipWithError(s.why.c_str());
    return;
  }
  const fs::path out = s.folder / "ours";
  fs::create_directories(out);
  if (!Ours_Is_Lossless(s, out)) {
    state.SkipWithError("our decode differs from the source pixels");
    return;
  }
  const std::string helper = Helper();
  for (auto _ : state) {
    // One iteration covers all 200 slices, so the reported time is for the series; divide by 200
    // for one process.
    for (int z = 0; z < Slices; ++z)
      if (!Run({helper, out.string(), s.files[static_cast<std::size_t>(z)]})) state.SkipWithError("read failed");
  }
  Counters(state, s);
}

void BM_Series_Gdcmconv_Raw(benchmark::State& state) {
  const Series& s = The_Series();
  if (!s.ok) {
    state.SkipWithError(s.why.c_str());
    return;
  }
  const fs::path out = s.folder / "gdcm";
  fs::create_directories(out);
  for (auto _ : state) {
    for (int z = 0; z < Slices; ++z)
      if (!Run({Gdcmconv, "--raw", s.files[static_cast<std::size_t>(z)], (out / (std::to_string(z) + ".dcm")).string()}))
        state.SkipWithError("gdcmconv --raw failed");
  }
  Counters(state, s);
}

// Wall time is used because the work happens in child processes, whose CPU time the benchmark's
// own thread does not show.
BENCHMARK(BM_Series_Ours)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Series_Gdcmconv_Raw)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
