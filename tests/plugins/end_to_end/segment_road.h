// The segmentation road, headless, through the program's own layers: the
// plug-ins of the read road, the GPU module, the threshold and filter modes,
// the undo history and the write module, started from an install tree of
// their own the way the host starts them, with the host's GPU parts (the GPU
// lock, the undo ring, the host copies, the pipeline's undo catch-up). The
// pipeline runs on the CPU device, the same code the program runs. Shared by
// the road test and the road benchmark, so it uses no test framework.
//
// One Road at a time per process (it owns the host's runtime). [one thread,
// which becomes the GUI thread]
#pragma once

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/gpu_volume/cuda_db.h"
#include "core/gpu_volume/saved_set.h"
#include "core/gpu_volume/undo_voxel.h"
#include "core/gpu_volume/unsaved_mark.h"
#include "core/model/critical_region.h"
#include "core/model/flag_words.h"
#include "core/model/model_ui.h"
#include "core/model/tree_2d.h"
#include "core/model/undo_pixel.h"
#include "core/model/data_buffer.h"
#include "core/model/undo_ring.h"
#include "core/services/script_engine.h"
#include "core/services/script_vars.h"
#include "core/view/vorlan_window.h"
#include "gpu/access/access_lock.h"
#include "gpu/dispatch/edit_brush.h"
#include "gpu/dispatch/update_dispatch.h"
#include "gpu/dispatch/update_load.h"
#include "host/startup/host_runtime.h"
#include "platform/device/device_runtime.h"
#include "platform/os/os_library.h"
#include "platform/window/win_platform.h"
#include "plugin_api/names/system_gpu_names.h"
#include "plugin_api/names/system_planar_names.h"
#include "plugin_api/names/system_viewport_names.h"
#include "plugin_api/plugin_contract.h"
#include "support/dicomlib/dictionary.h"
#include "support/utilcore/messages.h"
#include "tests/plugins/end_to_end/label_bits.h"
#include "tests/testkit/answering_ui.h"
#include "tools/phantom/phantom.h"

namespace segment_road {

// The words the modes dispatch: the threshold mode on new data and on a new
// threshold, the sculpt mode's refresh after a label stroke.
inline constexpr Dispatch_Word New_Data{0x410101CD};
inline constexpr Dispatch_Word Threshold_Now{0x41010188};
inline constexpr Dispatch_Word Stroke_Refresh{0xA0000140};
// The paint mode's refresh after a 2D stroke of labels, of grey levels.
inline constexpr Dispatch_Word Paint_Labels_Refresh =
    CUDA_UPDATE_REGION | CUDA_UPDATE_REDRAW | CUDA_UPDATE_SHELL | CUDA_UPDATE_CLIP_TAG;
inline constexpr Dispatch_Word Paint_Grey_Refresh = CUDA_UPDATE_REGION | CUDA_UPDATE_REDRAW | CUDA_UPDATE_SHELL |
                                                    CUDA_UPDATE_CLIP_GLI | CUDA_UPDATE_THRESHOLD | CUDA_UPDATE_FILTER;
// A whole surface from the labels as they are.
inline constexpr Dispatch_Word Full_Surface = CUDA_UPDATE_CLIP_TAG | CUDA_UPDATE_SHELL;

// What the program said, kept for waits and for a failed check's message.
struct Said {
  std::mutex mutex;
  std::vector<std::pair<int, std::string>> lines;
};
inline Said& Log() {
  static Said said;
  return said;
}
inline int Keep(Win_Handle, int level, const char* text) {
  std::lock_guard<std::mutex> lock(Log().mutex);
  Log().lines.emplace_back(level, text != nullptr ? text : "");
  return 0;
}
inline int Count_Said(int level, const std::string& text) {
  std::lock_guard<std::mutex> lock(Log().mutex);
  int n = 0;
  for (const auto& [l, t] : Log().lines) n += l == level && t == text;
  return n;
}
// How many lines the log holds: a mark for Said_Since.
inline std::size_t Said_Count() {
  std::lock_guard<std::mutex> lock(Log().mutex);
  return Log().lines.size();
}
// The lines of `level` from line `from` of the log on.
inline std::vector<std::string> Said_Since(std::size_t from, int level) {
  std::lock_guard<std::mutex> lock(Log().mutex);
  std::vector<std::string> out;
  for (std::size_t i = from; i < Log().lines.size(); ++i)
    if (Log().lines[i].first == level) out.push_back(Log().lines[i].second);
  return out;
}
inline std::string Log_Tail(std::size_t lines = 40) {
  std::lock_guard<std::mutex> lock(Log().mutex);
  std::string out;
  const std::size_t from = Log().lines.size() > lines ? Log().lines.size() - lines : 0;
  for (std::size_t i = from; i < Log().lines.size(); ++i) out += Log().lines[i].second + "\n";
  return out;
}

// The saved set's question, answered "Go ahead": the set is read back.
inline int Load_The_Saved_Set(const char*, const char*, const char*, const char* const*, short, short) { return 0; }


// How Road::Open loads the series after its read.
struct Open_Way {
  bool filter_off = true;                // the filter set to 0 first, so the threshold sees the grey levels
  Dispatch_Word code = New_Data;         // the word dispatched to load it
  double* dispatch_ms = nullptr;         // when set, gets the dispatch's own milliseconds
  std::int8_t dispatch_trace = 0;        // when not 0, the trace level during the dispatch alone
};

// A triangle as its three corners' positions.
using Triangle = std::array<float, 9>;

class Road {
 public:
  // `bin` holds the built Pomu_<Category>/ folders (ending '/'); `dir` is a
  // scratch folder of the caller's (ending '/') for the install tree.
  Road(const std::string& bin, const std::string& dir) : bin_(bin), dir_(dir) {}
  ~Road() { Stop(); }
  Road(const Road&) = delete;
  Road& operator=(const Road&) = delete;

  // A plug-in beyond the road's own for Install to copy, from `bin`'s
  // Pomu_<Category>/ (a caller that shows the road's surface adds the scene
  // and its mode).
  void Also_Install(int category, const char* name, const std::string& bin) {
    extra_.push_back(Extra{category, name, bin});
  }

  // Copies the plug-ins into the install tree; false with `why` when one is
  // not built.
  bool Install(std::string* why) {
    namespace fs = std::filesystem;
    std::vector<Extra> all;
    for (const auto& [category, name] : Plugins) all.push_back(Extra{category, name, bin_});
    all.insert(all.end(), extra_.begin(), extra_.end());
    for (const auto& [category, name, bin] : all) {
      const std::string folder = std::string("Pomu_") + Module_Category_Name[category];
      const fs::path from = fs::path(bin) / folder / (std::string(name) + ".so");
      std::error_code error;
      fs::create_directories(fs::path(dir_) / "install" / folder, error);
      fs::copy_file(from, fs::path(dir_) / "install" / folder / from.filename(), fs::copy_options::overwrite_existing,
                    error);
      if (error) {
        *why = std::string(name) + " is not built (" + error.message() + ")";
        return false;
      }
    }
    return true;
  }

  // The host's start: runtime, plug-ins, then its GPU parts. 1 or 0.
  int Start() {
    if (runtime_) return 1;
    (void)Win_Init("headless");  // this thread is the GUI thread, as the load stage's question needs
    const std::string root = dir_ + "install";
    Host_Runtime::Options options;
    options.module_root = root.c_str();
    options.sink = Keep;
    runtime_.emplace(options);
    (void)DICOM_Module_Setup(nullptr, DICOMLIB_TABLES_BUILD_DIR);
    (void)runtime_->Load_Modules();
    if (runtime_->Start_Modules() != 1) return 0;
    Access_Cuda_Create();
    Undo_Create();
    Cuda_DB_Setup();
    Cuda_Dispatch_Attach();
    Model_Ui_Install(&ui_);
    Cuda_Load_Ask = Load_The_Saved_Set;
    return 1;
  }

  // The host's end, in its shutdown's order; the group's GPU data go first.
  void Stop() {
    if (!runtime_) return;
    if (Vorlan_2D** g = Var<Vorlan_2D*>(var_names::CUDA_GROUP)) *g = nullptr;
    (void)Fct_Cuda_Dispatch(CUDA_UPDATE_FREE_ALL);
    // The window is the road's own, not the window module's to free.
    Vorlan_Window** windows = Var<Vorlan_Window*>(var_names::WINDOW_PT);
    std::uint32_t* window_nb = Var<std::uint32_t>(var_names::WINDOW_NB);
    if (windows != nullptr && windows[0] == &window_) windows[0] = nullptr;
    if (window_nb != nullptr) *window_nb = 0;
    group_ = nullptr;
    runtime_.reset();
    Cuda_Load_Ask = nullptr;
    Model_Ui_Install(nullptr);
    Cuda_Dispatch_Detach();
    Undo_Cleanup();
    Access_Cuda_Cleanup();
    Win_Shutdown();
  }

  int Line(const std::string& line) { return Script_Read_Text(line.c_str()); }

  template <class T = void>
  T* Var(const char* name) {
    return static_cast<T*>(Fct_Variable_Get(name, nullptr, nullptr, nullptr, 1));
  }

  // Opens the series of `folder` through its reading script, makes its
  // group the current GPU group (the group a window showing the series
  // gives) and loads it as the threshold mode does on new data, the filter
  // off so the threshold sees the grey levels themselves (or as `way`
  // says). False with `why`.
  bool Open(const std::string& folder, std::string* why, const Open_Way& way = Open_Way{}) {
    if (Line("read: script \"" + folder + "/" + phantom::Script_Name + "\"") != 1) {
      *why = "the series' script did not run";
      return false;
    }
    // The filter is set while the series is not yet the GPU group, as a
    // user sets it before opening one: set after, its line would load the
    // group on its own, and the load below would build it all again.
    if (way.filter_off && Line("Filter: value 0") != 1) {
      *why = "the filter line was refused";
      return false;
    }
    Vorlan_2D** root = Var<Vorlan_2D*>(var_names::DB_2D_ROOT_PT);
    group_ = root != nullptr ? Group_Of_Frames(*root) : nullptr;
    if (group_ == nullptr) {
      *why = "no group of frames after the read";
      return false;
    }
    // Window 0 shows the series (its frames selected there), so the GPU
    // group is the series' group, as in the program.
    Vorlan_Window** windows = Var<Vorlan_Window*>(var_names::WINDOW_PT);
    std::uint32_t* window_nb = Var<std::uint32_t>(var_names::WINDOW_NB);
    if (windows == nullptr || window_nb == nullptr) {
      *why = "no window list";
      return false;
    }
    window_.Class_B_Set(0);
    window_.State = 1;
    windows[0] = &window_;
    *window_nb = 1;
    group_->Child_At(0)->Flag_Set_On(FLAG_MODE_SELF | FLAG_MODE_PARENTS, &window_, FLAG_SELECTED);
    (void)Fct_Cuda_Group();
    Vorlan_2D** current = Var<Vorlan_2D*>(var_names::CUDA_GROUP);
    if (current == nullptr || *current != group_) {
      *why = "the series' group did not become the GPU group";
      return false;
    }
    const std::int8_t trace = Flag_Trace;
    if (way.dispatch_trace != 0) Flag_Trace = way.dispatch_trace;
    const auto t0 = std::chrono::steady_clock::now();
    (void)Fct_Cuda_Dispatch(way.code);
    if (way.dispatch_ms != nullptr)
      *way.dispatch_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    Flag_Trace = trace;
    if (Car_Count() == 0) {
      *why = "the group was not loaded on the GPU";
      return false;
    }
    return true;
  }

  // The threshold through the mode's script line (stored units).
  int Threshold(int stored) { return Line("Threshold: value " + std::to_string(stored)); }

  // The GPU volume's size and labels.
  std::array<int, 3> Car_Res() {
    std::uint16_t** res = Var<std::uint16_t*>(var_names::CUDA_CAR_RES);
    if (res == nullptr || *res == nullptr) return {0, 0, 0};
    return {(*res)[0], (*res)[1], (*res)[2]};
  }
  std::size_t Car_Count() {
    const std::array<int, 3> r = Car_Res();
    return std::size_t(r[0]) * r[1] * r[2];
  }
  std::vector<std::uint8_t> Labels() {
    std::vector<std::uint8_t> out(Car_Count());
    std::uint8_t** tag = Var<std::uint8_t*>(var_names::CUDA_CAR_TAG);
    if (tag == nullptr || *tag == nullptr || out.empty()) return {};
    if (cudaMemcpy(out.data(), *tag, out.size(), cudaMemcpyDeviceToHost) != cudaSuccess) return {};
    return out;
  }
  static std::int64_t Solid_Count(const std::vector<std::uint8_t>& labels) {
    return std::count_if(labels.begin(), labels.end(), Solid);
  }
  // FNV-1a over the inside test of every voxel: what the labels say.
  static std::uint64_t Checksum(const std::vector<std::uint8_t>& labels) {
    std::uint64_t h = 1469598103934665603ull;
    for (std::uint8_t t : labels) h = (h ^ (Solid(t) ? 1u : 0u)) * 1099511628211ull;
    return h;
  }

  std::uint32_t Triangle_Count() {
    const std::uint32_t* n = Var<std::uint32_t>(var_names::CUDA_POLY_NB);
    return n != nullptr ? *n : 0;
  }
  // The surface as sorted triangles.
  std::vector<Triangle> Triangles() {
    const std::uint32_t* node_nb = Var<std::uint32_t>(var_names::CUDA_NODE_NB);
    float** node_pos = Var<float*>(var_names::CUDA_NODE_POS);
    std::uint32_t** poly_ind = Var<std::uint32_t*>(var_names::CUDA_POLY_IND);
    const std::uint32_t polys = Triangle_Count();
    if (node_nb == nullptr || node_pos == nullptr || poly_ind == nullptr || polys == 0) return {};
    std::vector<float> nodes(std::size_t(*node_nb) * 3);
    std::vector<std::uint32_t> index(std::size_t(polys) * 3);
    if (cudaMemcpy(nodes.data(), *node_pos, nodes.size() * 4, cudaMemcpyDeviceToHost) != cudaSuccess ||
        cudaMemcpy(index.data(), *poly_ind, index.size() * 4, cudaMemcpyDeviceToHost) != cudaSuccess)
      return {};
    std::vector<Triangle> out(polys);
    for (std::size_t t = 0; t < polys; ++t)
      for (int c = 0; c < 3; ++c)
        for (int a = 0; a < 3; ++a) {
          const std::uint32_t node = index[3 * t + c];
          out[t][3 * c + a] = node < *node_nb ? nodes[3 * std::size_t(node) + a] : -1e30f;
        }
    std::sort(out.begin(), out.end());
    return out;
  }

  // The centre of GPU voxel (x, y, z) in the coordinates of brush hits:
  // GPU voxel v is work voxel v + 1 (the work volume's margin).
  Edit_Hit Hit_At(int x, int y, int z) {
    float** org = Var<float*>(var_names::CUDA_WRK_ORG);
    float** inc = Var<float*>(var_names::CUDA_WRK_INC);
    Edit_Hit hit;
    if (org == nullptr || inc == nullptr || *org == nullptr || *inc == nullptr) return hit;
    hit.x = (*org)[0] + (float(x + 1) + 0.5f) * (*inc)[0];
    hit.y = (*org)[1] + (float(y + 1) + 0.5f) * (*inc)[1];
    hit.z = (*org)[2] + (float(z + 1) + 0.5f) * (*inc)[2];
    return hit;
  }

  // One press-to-release stroke of the removing brush at `hit`, as the
  // sculpt mode's press, edit worker, refresh worker and release run it:
  // the undo snapshot, the sphere marked and its labels removed (Brush),
  // the surface's partial update (Refresh), the undo command saved
  // (Release, 1 when it was). `radius` is in GPU voxels.
  int Stroke(const Edit_Hit& hit, float radius) {
    Brush(hit, radius);
    Refresh();
    return Release();
  }
  void Brush(const Edit_Hit& hit, float radius) {
    if (float* r = Var<float>(var_names::CUDA_EDIT_RADIUS)) *r = radius;
    if (std::uint16_t* mode = Var<std::uint16_t>(var_names::CUDA_EDIT_MODE)) *mode = EDIT_MODE_REMOVE;
    (void)Undo_Voxel_Start_Lazy_TAG();
    Move(hit);
  }
  // A later step of the stroke under way: the brush moved to `hit`.
  void Move(const Edit_Hit& hit) {
    (void)Cuda_Edit_Mark_Set(hit);
    (void)Cuda_Edit_Sculpt(hit, EDIT_MODE_REMOVE | EDIT_MODE_LEFT);
  }
  void Refresh() {
    (void)Fct_Cuda_Dispatch(Stroke_Refresh);
    if (std::uint32_t* flag = Var<std::uint32_t>(var_names::CUDA_FLAG)) *flag &= ~CUDA_FLAG_EDIT_PENDING;
  }
  int Release() {
    Undo_Cuda_TAG* record = Undo_Voxel_Stop_TAG();
    if (record == nullptr) return 0;
    if (Undo_Save_Command(UNDO_KIND_CUDA_TAG, record, "Edit 3D Mask-") == 1) return 1;
    std::free(record);
    return 0;
  }

  // One press-to-release stroke of the grey brush raising the grey levels
  // (3D), as Stroke runs the removing brush's: the undo snapshot of the grey
  // levels, the sphere marked and raised by `dabs` dabs, the partial refresh
  // of grey levels, labels and surface, the command saved (1 when it was).
  int Stroke_Grey(const Edit_Hit& hit, float radius, int dabs = 1) {
    if (float* r = Var<float>(var_names::CUDA_EDIT_RADIUS)) *r = radius;
    if (std::uint16_t* mode = Var<std::uint16_t>(var_names::CUDA_EDIT_MODE)) *mode = EDIT_MODE_GREY_UP;
    (void)Undo_Voxel_Start_GLI();
    (void)Cuda_Edit_Mark_Set(hit);
    for (int i = 0; i < dabs; ++i) (void)Cuda_Edit_Sculpt(hit, EDIT_MODE_GREY_UP | EDIT_MODE_LEFT);
    (void)Fct_Cuda_Dispatch(DISPATCH_EDIT_GREY);
    if (std::uint32_t* flag = Var<std::uint32_t>(var_names::CUDA_FLAG)) *flag &= ~CUDA_FLAG_EDIT_PENDING;
    Undo_Cuda_GLI* record = Undo_Voxel_Stop_GLI();
    if (record == nullptr) return 0;
    if (Undo_Save_Command(UNDO_KIND_CUDA_GLI, record, "Edit 3D Grey+") == 1) return 1;
    std::free(record);
    return 0;
  }

  // One press-to-release stroke of the 2D brush in an axial slice window:
  // the disc of `radius` around GPU voxel `at` in slice at[2], removing
  // (labels) or, with `grey`, raising the grey levels by `step`. As the
  // paint mode runs it: the pixel recording started, the disc written into
  // the GPU volume's host copy (where the slice window's frame writes), and
  // at the release the changes recorded against the device, the host copy
  // uploaded (the labels' paint merge), the disc's box refreshed and the
  // command saved. 1 when it saved one.
  int Stroke_2D(const std::array<int, 3>& at, float radius, bool grey = false, float step = 10.0f) {
    const std::array<int, 3> r = Car_Res();
    const std::size_t n = Car_Count();
    // As the 2D brush does before its first dab: the host copies it writes
    // are made when first asked for.
    (void)Cuda_Car_2_Loc(0);
    const std::uint32_t* flag = Var<std::uint32_t>(var_names::CUDA_FLAG);
    Vorlan_2D* node = group_;
    if (!grey && node != nullptr && flag != nullptr && (*flag & CUDA_FLAG_SHARE_TAG) != 0) node = node->Parent_Get_Pt();
    Vorlan_Buffer* buffer = node != nullptr ? node->User_Get(grey ? USER_CUDA_CAR_GLI : USER_CUDA_CAR_TAG) : nullptr;
    if (n == 0 || buffer == nullptr || buffer->Data_Get() == nullptr || buffer->Size_Get() < n * (grey ? 4 : 1))
      return 0;
    if ((grey ? Undo_Pixel_Start_GLI() : Undo_Pixel_Start_TAG()) != 1) return 0;
    // The recording's start brought the host copy up to date: read it now.
    auto* tag = static_cast<std::uint8_t*>(buffer->Data_Get());
    auto* gli = static_cast<float*>(buffer->Data_Get());
    const float* lo_grey = Var<float>(var_names::CUDA_WRK_MIN);
    const float* hi_grey = Var<float>(var_names::CUDA_WRK_MAX);
    int lo[3] = {r[0], r[1], at[2]}, hi[3] = {-1, -1, at[2]};
    const int span = int(radius) + 1;
    for (int y = at[1] - span; y <= at[1] + span; ++y)
      for (int x = at[0] - span; x <= at[0] + span; ++x) {
        const float dx = float(x - at[0]), dy = float(y - at[1]);
        if (x < 0 || y < 0 || x >= r[0] || y >= r[1] || !(dx * dx + dy * dy < radius * radius)) continue;
        const std::size_t i = (std::size_t(at[2]) * r[1] + y) * r[0] + x;
        if (grey) {
          float g = gli[i] + step;
          if (lo_grey != nullptr && g < *lo_grey) g = *lo_grey;
          if (hi_grey != nullptr && g > *hi_grey) g = *hi_grey;
          gli[i] = g;
        } else {
          tag[i] = std::uint8_t((tag[i] & ~CUDA_TAG_FILL) | CUDA_TAG_DELETE);
        }
        lo[0] = std::min(lo[0], x), lo[1] = std::min(lo[1], y);
        hi[0] = std::max(hi[0], x), hi[1] = std::max(hi[1], y);
      }
    if (hi[0] < 0) {
      if (grey) {
        std::free(Undo_Pixel_Stop_GLI());
      } else {
        std::free(Undo_Pixel_Stop_TAG());
      }
      return 0;
    }
    // The release: what differs from the device is recorded, then uploaded.
    std::vector<std::uint8_t> mom(n * (grey ? 4 : 1));
    std::uint8_t** dev_tag = Var<std::uint8_t*>(var_names::CUDA_CAR_TAG);
    float** dev_gli = Var<float*>(var_names::CUDA_CAR_GLI);
    const void* device = grey ? static_cast<const void*>(dev_gli != nullptr ? *dev_gli : nullptr)
                              : static_cast<const void*>(dev_tag != nullptr ? *dev_tag : nullptr);
    if (device == nullptr || cudaMemcpy(mom.data(), device, mom.size(), cudaMemcpyDeviceToHost) != cudaSuccess)
      return 0;
    constexpr std::uint8_t paint = CUDA_TAG_FILL | CUDA_TAG_PROJECT | CUDA_TAG_DELETE;
    // The paint mode owns these bits of a label byte: an undo gives back
    // those only, the threshold's bit kept.
    if (!grey) Undo_Pixel_Mask_TAG(paint);
    for (std::size_t i = 0; i < n; ++i) {
      if (grey) {
        float old_value;
        std::memcpy(&old_value, &mom[4 * i], 4);
        if (gli[i] != old_value) (void)Undo_Pixel_Record_GLI(32, &gli[i], &old_value, &gli[i]);
      } else if ((tag[i] & paint) != (mom[i] & paint)) {
        (void)Undo_Pixel_Record_TAG(&tag[i], std::uint8_t(mom[i] & paint), std::uint8_t(tag[i] & paint));
      }
    }
    // Once the upload reached the device the stroke is work to save, as the
    // paint mode marks it.
    const std::uint16_t part = grey ? std::uint16_t(0x10) : std::uint16_t(0x40);
    if ((Cuda_Loc_2_Car(part) & part) != 0) Cuda_Unsaved_Raise(grey ? CUDA_FLAG_UNSAVED_GLI : CUDA_FLAG_UNSAVED_TAG);
    if (Region_3D* refresh = Var<Region_3D>(var_names::CUDA_REFRESH_CAR))
      *refresh = Region_3D(SPACE_PATIENT, lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]);
    (void)Fct_Cuda_Dispatch(grey ? Paint_Grey_Refresh : Paint_Labels_Refresh);
    if (grey) {
      Undo_Pixel_GLI* record = Undo_Pixel_Stop_GLI();
      if (record == nullptr) return 0;
      if (Undo_Save_Command(UNDO_KIND_PIXEL_GLI, record, "Edit 2D Grey +") == 1) return 1;
      std::free(record);
      return 0;
    }
    Undo_Pixel_TAG* record = Undo_Pixel_Stop_TAG();
    if (record == nullptr) return 0;
    if (Undo_Save_Command(UNDO_KIND_PIXEL_TAG, record, "Edit 2D Delete") == 1) return 1;
    std::free(record);
    return 0;
  }

  // The write module's save of the group's data set, waited for: 1 saved.
  int Save() {
    const int done_before = Count_Said(Level_Report, "\t saved: 3 files");
    const int failed_before = Count_Said(Level_Report, "\xF1\x02" "Failed");
    if (Line("write: tag") != 1) return 0;
    for (int i = 0; i < 600000; ++i) {
      if (Count_Said(Level_Report, "\t saved: 3 files") > done_before) return 1;
      if (Count_Said(Level_Report, "\xF1\x02" "Failed") > failed_before) return 0;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return 0;
  }

  // The names of the group's saved set.
  bool Names(Saved_Set_Names* names) {
    Access_Guard region("segment_road");
    return region && group_ != nullptr && Saved_Set_Names_Of_Group(group_, names);
  }

  // A save of labels all cleared, through the saved-set writer, in a child
  // process killed by SIGKILL once its volumes are staged (before the set is
  // committed). True when the child died of the signal.
  bool Save_Killed() {
    Saved_Set_Names names;
    Data_Volume volume{};
    if (!Names(&names)) return false;
    (void)Cuda_Car_2_Loc(0x30);
    {
      Access_Guard region("segment_road");
      const std::uint32_t* flag = Var<std::uint32_t>(var_names::CUDA_FLAG);
      if (!region || !Saved_Set_Volume_Of(group_, flag != nullptr ? *flag : 0, &volume)) return false;
    }
    Os_Library* writer = Saved_Set_Open_Writer();
    if (writer == nullptr) return false;
    auto write = Os_Library_Bind<Data_Write_Volume_Fn>(writer, Data_Write_Volume_Entry);
    const pid_t child = write != nullptr ? ::fork() : -1;
    if (child == 0) {
      std::vector<std::uint8_t> cleared(std::size_t(volume.res[0]) * volume.res[1] * volume.res[2], 0);
      volume.tag = cleared.data();
      (void)Saved_Set_Write_Volumes(names, Script_Save_File, [&](const char* staged) {
        const int written = write(staged, &volume);
        if (written == 2) ::raise(SIGKILL);
        return written;
      });
      ::_exit(1);  // the signal never came: the set was written whole
    }
    (void)Os_Library_Close(writer);
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  }

  Vorlan_2D* Group() const { return group_; }
  testkit::Answering_Ui& Ui() { return ui_; }

 private:
  // The first node whose children are frames.
  static Vorlan_2D* Group_Of_Frames(Vorlan_2D* node) {
    if (node == nullptr) return nullptr;
    for (int i = 0; i < node->Child_Get_Nb(); ++i) {
      Vorlan_2D* c = node->Child_At(i);
      if (c != nullptr && c->Class_A_Get() == 0x2FFF) return node;
      if (Vorlan_2D* g = Group_Of_Frames(c)) return g;
    }
    return nullptr;
  }

  static constexpr std::pair<int, const char*> Plugins[] = {
      {Category_System, "system_load"},       {Category_System, "system_planar"},
      {Category_Class_2D, "class_studygroup"}, {Category_Class_2D, "class_seriesgroup"},
      {Category_Class_2D, "class_acqgroup"},  {Category_System, "system_gpu"},
      {Category_System, "system_store"},      {Category_System, "system_ui"},
      {Category_System, "system_viewport"},   {Category_System, "system_history"},
      {Category_Mode_Geom, "mode_cutoff"},    {Category_Mode_Geom, "mode_smooth"}};

  struct Extra {
    int category;
    const char* name;
    std::string bin;
  };

  std::string bin_, dir_;
  std::vector<Extra> extra_;
  std::optional<Host_Runtime> runtime_;
  testkit::Answering_Ui ui_;
  Vorlan_Window window_;
  Vorlan_2D* group_ = nullptr;
};

}  // namespace segment_road
