// The file browser's folder scan: a folder of 2,000 generated DICOM files
// (the phantom's 32 x 32 x 2000 series, written once) scanned to the full
// set of trees the shipped sort tables give, by the DICOM browser and by
// the medical image browser. Time from the pick of the folder to the
// published trees; thumbnails are not made.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "panels/browser/browse_work_file.h"
#include "panels/browser/browse_work_sort.h"
#include "support/dicomlib/dictionary.h"
#include "support/utilcore/messages.h"
#include "tools/phantom/phantom.h"

namespace {

namespace fs = std::filesystem;

int Quiet(Message_Owner, int, const char*) { return 0; }

struct Folder {
  fs::path root;
  bool ok = false;
  Folder() {
    User_Error_Fct = Quiet;
    char pattern[] = "/tmp/vorlan_bench_browse_XXXXXX";
    if (::mkdtemp(pattern) == nullptr) return;
    root = pattern;
    if (DICOM_Module_Setup(nullptr, DICOMLIB_TABLES_BUILD_DIR) == nullptr) return;
    ok = phantom::Write_Series(nullptr, (root / "series").string(), {32, 32, 2000}) == 1;
  }
  ~Folder() {
    std::error_code error;
    if (!root.empty()) fs::remove_all(root, error);
  }
};

Folder& Data() {
  static Folder folder;
  return folder;
}

void BM_Browse_Scan(benchmark::State& state) {
  Folder& data = Data();
  if (!data.ok) {
    state.SkipWithError("the series could not be written");
    return;
  }
  const int kind = static_cast<int>(state.range(0));
  Browse_Tables tables;
  (void)tables.Define(0, "By File");
  if (!Browse_Settings_Read(tables, FILE_BROWSER_SETTINGS_BUILD_FILE, kind == 0, nullptr)) {
    state.SkipWithError("the shipped sort tables are invalid");
    return;
  }
  (void)tables.Build_Dicom();
  const std::string folder = (data.root / "series").string() + "/";
  int files = 0;
  std::size_t trees = 0;
  for (auto _ : state) {
    Browse_Store store;
    Browse_Scan_Setup setup;
    setup.flags = Browse_Kind_Flags(kind) & ~BROWSE_ICONS_AT_SCAN;
    setup.tables = &tables;
    setup.store = &store;
    setup.finished = [&files](int n) { files = n; };
    Browse_Scanner scanner(setup);
    if (scanner.Read(folder.c_str()) != 1) {
      state.SkipWithError("the scan did not start");
      return;
    }
    scanner.Wait();
    auto reader = store.Reader();
    trees = store.Trees().size();
  }
  state.counters["files"] = files;
  state.counters["trees"] = static_cast<double>(trees);
  state.SetLabel(kind == 0 ? "DICOM browser" : "medical image browser");
}
BENCHMARK(BM_Browse_Scan)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
