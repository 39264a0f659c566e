// The stage dispatcher: missing-volume rule, free runs, the fixed stage
// order, the end broadcasts, the device-memory report and the run traces.
#include "gpu/dispatch/update_dispatch.h"

#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <functional>
#include <mutex>

#include "core/gpu_volume/cuda_vars.h"
#include "core/model/broadcast.h"
#include "core/model/frame_2d.h"
#include "core/model/iterators.h"
#include "core/view/vorlan_window.h"
#include "core/model/tree_2d.h"
#include "core/model/undo_ring.h"
#include "imgconv/core/kest_image.h"
#include "core/model/model_variables.h"
#include "core/model/shared_word.h"
#include "gpu/access/access_hold.h"
#include "gpu/access/held_locks.h"
#include "gpu/dispatch/dispatch_stand_in.h"
#include "gpu/dispatch/update_stages.h"
#include "platform/device/device_runtime.h"
#include "plugin_api/names/mode_load_names.h"
#include "plugin_api/names/system_gpu_names.h"
#include "plugin_api/names/system_viewport_names.h"
#include "plugin_api/names/tool_memstat_names.h"
#include "support/utilcore/messages.h"

namespace {

constexpr const char* kLockName = "Thread_Dispatch";

Model_Variable v_memory(var_names::MEMORY_CUDA_USAGE);

// One run at a time, whatever the thread: a free run must not release what a
// stage of another thread's run is working on.
std::mutex dispatch_mutex;
std::atomic<Cuda_Dispatch_Fct> stand_in_fct{nullptr};

// The run of this thread: its hold of the dispatch mutex and the flag bits
// it raised, so that a stage can give the mutex up across a modal question
// and the run takes its bits back when it resumes.
struct Run_Hold {
  std::unique_lock<std::mutex> lock;
  Cuda_Flag_Word flag_bits;
};
// Per thread, not a cache: the run this thread is inside, set for the length
// of the run.
thread_local Run_Hold* this_run = nullptr;
// Per thread, not a cache: whether this thread keeps the runs out through a
// Cuda_Dispatch_Exclusive, set for the exclusion's life.
thread_local bool this_exclusive = false;

// The dispatch mutex as one of the locks the GUI thread may wait for (a
// line it runs dispatches): held by this thread's run or exclusion.
int Dispatch_Held() { return (this_run != nullptr && this_run->lock.owns_lock()) || this_exclusive ? 1 : 0; }
int Dispatch_Leave_All() {
  int left = 0;
  if (this_run != nullptr && this_run->lock.owns_lock()) {
    this_run->lock.unlock();
    ++left;
  }
  if (this_exclusive) {
    this_exclusive = false;
    dispatch_mutex.unlock();
    ++left;
  }
  return left;
}
// The stage table, apart: stages may look at it during a run.
std::mutex table_mutex;

std::array<Cuda_Stage_Entry, static_cast<int>(Cuda_Stage::Count)>& Table() {
  static std::array<Cuda_Stage_Entry, static_cast<int>(Cuda_Stage::Count)> table = [] {
    std::array<Cuda_Stage_Entry, static_cast<int>(Cuda_Stage::Count)> t{};
    const char* names[] = {"Cuda_Update_Load",        "Cuda_Update_Reslice",     "Cuda_Update_DB",
                           "Cuda_Geom_Center",        "Cuda_Update_Filter",      "Cuda_Update_Threshold",
                           "Cuda_Update_Holes",       "Cuda_Update_Optimize",    "Cuda_Update_ROI",
                           "Cuda_Compute_Mask",       "Cuda_Update_Shell",       "Cuda_Update_Gradient",
                           "Cuda_Update_Volume",      "Cuda_Update_Light",       "Cuda_Update_Volume_Color",
                           "Cuda_Update_Preview",     "Cuda_Update_Cleanup_Set", "Cuda_Update_Cleanup_Del",
                           "Cuda_Update_Cleanup_Col"};
    for (int i = 0; i < static_cast<int>(Cuda_Stage::Count); ++i) t[i].name = names[i];
    t[static_cast<int>(Cuda_Stage::Load)] = {"Cuda_Update_Load", Cuda_Update_Load, nullptr, Cuda_Free_Load};
    t[static_cast<int>(Cuda_Stage::Reslice)] = {"Cuda_Update_Reslice", Cuda_Update_Reslice, nullptr,
                                                Cuda_Free_Reslice};
    t[static_cast<int>(Cuda_Stage::DB)] = {"Cuda_Update_DB", Cuda_Update_DB, nullptr, nullptr};
    t[static_cast<int>(Cuda_Stage::Center)] = {"Cuda_Geom_Center", Cuda_Update_Center, nullptr, nullptr};
    t[static_cast<int>(Cuda_Stage::Filter)] = {"Cuda_Update_Filter", Cuda_Update_Filter, nullptr, Cuda_Free_Filter};
    t[static_cast<int>(Cuda_Stage::Threshold)] = {"Cuda_Update_Threshold", Cuda_Update_Threshold, nullptr,
                                                  Cuda_Free_Threshold};
    t[static_cast<int>(Cuda_Stage::Holes)] = {"Cuda_Update_Holes", Cuda_Update_Holes, nullptr, nullptr};
    t[static_cast<int>(Cuda_Stage::Optimize)] = {"Cuda_Update_Optimize", Cuda_Update_Optimize, nullptr, nullptr};
    t[static_cast<int>(Cuda_Stage::ROI)] = {"Cuda_Update_ROI", Cuda_Update_ROI, nullptr, Cuda_Free_ROI};
    t[static_cast<int>(Cuda_Stage::Mask)] = {"Cuda_Compute_Mask", nullptr, Cuda_Compute_Mask, nullptr};
    t[static_cast<int>(Cuda_Stage::Shell)] = {"Cuda_Update_Shell", Cuda_Update_Shell, nullptr, Cuda_Cleanup_Shell};
    t[static_cast<int>(Cuda_Stage::Preview)] = {"Cuda_Update_Preview", Cuda_Update_Preview, nullptr,
                                                Cuda_Cleanup_Preview};
    t[static_cast<int>(Cuda_Stage::Gradient)] = {"Cuda_Update_Gradient", Cuda_Update_Gradient, nullptr,
                                                 Cuda_Free_Gradient};
    t[static_cast<int>(Cuda_Stage::Volume)] = {"Cuda_Update_Volume", Cuda_Update_Volume, nullptr, Cuda_Cleanup_Voxel};
    t[static_cast<int>(Cuda_Stage::Light)] = {"Cuda_Update_Light", Cuda_Update_Light, nullptr, Cuda_Cleanup_Light};
    t[static_cast<int>(Cuda_Stage::Shading)] = {"Cuda_Update_Volume_Color", Cuda_Update_Volume_Color, nullptr,
                                                nullptr};
    t[static_cast<int>(Cuda_Stage::Cleanup_Set)] = {"Cuda_Update_Cleanup_Set", Cuda_Update_Cleanup_Set, nullptr,
                                                    Cuda_Free_Cleanup};
    t[static_cast<int>(Cuda_Stage::Cleanup_Del)] = {"Cuda_Update_Cleanup_Del", Cuda_Update_Cleanup_Del, nullptr,
                                                    nullptr};
    t[static_cast<int>(Cuda_Stage::Cleanup_Col)] = {"Cuda_Update_Cleanup_Col", Cuda_Update_Cleanup_Col, nullptr,
                                                    nullptr};
    return t;
  }();
  return table;
}

Cuda_Stage_Entry& Entry_Ref(Cuda_Stage s) { return Table()[static_cast<int>(s)]; }
Cuda_Stage_Entry Entry(Cuda_Stage s) {
  const std::lock_guard<std::mutex> hold(table_mutex);
  return Entry_Ref(s);
}

// Flag read-modify-writes of the dispatcher, under the GPU lock.
void Flag_Change(std::uint32_t* flag, Cuda_Flag_Word on, Cuda_Flag_Word off) {
  if (flag == nullptr) return;
  Access_Cuda_Hold gpu_hold(kLockName);
  Shared_Change_Bits(flag, off, on & ~off);
}

// Runs the main function of `s`, or says that this build has none.
float Run(Cuda_Stage s, Dispatch_Word* word) {
  const Cuda_Stage_Entry e = Entry(s);
  if (e.main == nullptr) {
    Error_Fct(hwnd, Level_Trace, "%s: stage not available in this build, skipped", e.name);
    return 0.0f;
  }
  return e.main(word);
}

void Free(Cuda_Stage s) {
  const Cuda_Stage_Entry e = Entry(s);
  if (e.free != nullptr) (void)e.free();
}

struct Memory_Sample {
  std::size_t least_free = 0;
  std::size_t total = 0;
  bool valid = false;
  void Take() {
    std::size_t free_now = 0, total_now = 0;
    if (cudaMemGetInfo(&free_now, &total_now) != cudaSuccess) return;
    if (!valid || free_now < least_free) least_free = free_now;
    total = total_now;
    valid = true;
  }
};

void End_Broadcasts(Dispatch_Word word) {
  if (word & CUDA_UPDATE_REDRAW) (void)Fct_Redraw(REDRAW_3D_WINDOWS, nullptr, nullptr, nullptr);
  if (word & CUDA_UPDATE_NOTIFY) (void)Fct_Update(UPDATE_PIPELINE_DONE, nullptr, nullptr, nullptr);
}

void Free_Run(Dispatch_Word word) {
  // The host copies still due are made before the device volumes go: they
  // are what the group gets back when it is shown again.
  if (word & (CUDA_UPDATE_RESLICE | CUDA_UPDATE_CLIP_TAG | CUDA_UPDATE_CLIP_GLI)) (void)Cuda_Host_Settle();
  // Nothing else may touch the device while buffers go.
  Access_Cuda_Hold gpu_hold(kLockName);
  if (word & CUDA_UPDATE_LOAD) Free(Cuda_Stage::Load);
  if (word & CUDA_UPDATE_RESLICE) Free(Cuda_Stage::Reslice);
  if (word & CUDA_UPDATE_FILTER) Free(Cuda_Stage::Filter);
  if (word & CUDA_UPDATE_THRESHOLD) Free(Cuda_Stage::Threshold);
  if (word & (CUDA_UPDATE_CLIP_TAG | CUDA_UPDATE_CLIP_GLI)) Free(Cuda_Stage::ROI);
  if (word & CUDA_UPDATE_SHELL) Free(Cuda_Stage::Shell);
  if (word & CUDA_UPDATE_VOXEL) {
    Free(Cuda_Stage::Volume);
    Free(Cuda_Stage::Light);
  }
  if (word & CUDA_UPDATE_GRADIENT) Free(Cuda_Stage::Gradient);
  if (word & CUDA_UPDATE_COLOR) Free(Cuda_Stage::Preview);
  if (word & CUDA_UPDATE_CLEANUP_SET) Free(Cuda_Stage::Cleanup_Set);
  gpu_hold.Release();
  End_Broadcasts(word);
}

void Normal_Run(Dispatch_Word word, Run_Hold* run) {
  auto* flag = cuda_vars::flag.Get();
  run->flag_bits = CUDA_FLAG_DISPATCH;
  Flag_Change(flag, CUDA_FLAG_DISPATCH, Cuda_Flag_Word());
  Error_Fct(hwnd, Level_Trace_1, "%-32s (%08x) ***", "-> Start Dispatch", word.bits);

  {
    // Which buffers are missing, seen under the GPU lock: an editing step
    // may be replacing them on another thread.
    Access_Cuda_Hold gpu_hold(kLockName);
    const cuda_vars::Volumes vol = cuda_vars::Read(gpu_hold);
    if (vol.car.Gli() == nullptr || vol.car.Tag() == nullptr) word |= CUDA_UPDATE_LOAD;
    if (vol.flt_gli == nullptr) word |= CUDA_UPDATE_FILTER;
    if (vol.wrk.Gli() == nullptr) word |= CUDA_UPDATE_CLIP_GLI;
    if (vol.wrk.Tag() == nullptr) word |= CUDA_UPDATE_CLIP_TAG;
  }
  if (!(word & CUDA_UPDATE_REGION) && (word & (CUDA_UPDATE_FILTER | CUDA_UPDATE_THRESHOLD))) {
    run->flag_bits |= CUDA_FLAG_FILTER_RUN;
    Flag_Change(flag, CUDA_FLAG_FILTER_RUN, Cuda_Flag_Word());
  }

  Memory_Sample memory;
  memory.Take();
  float total = 0.0f;
  auto light_map = [flag] { return flag != nullptr && (Shared_Load(flag) & CUDA_FLAG_LIGHT_MAP) != 0; };

  if (word & CUDA_UPDATE_LOAD) total += Run(Cuda_Stage::Load, &word);
  if (word & CUDA_UPDATE_RESLICE) total += Run(Cuda_Stage::Reslice, &word);
  if (word & CUDA_UPDATE_LOAD) (void)Cuda_Car_2_Sav(0);
  // The host copies of what the stages rebuild are made when first asked
  // for (the 2D views, the save, the undo, another group's load), not here:
  // at full resolution they are 1 GB that nothing reads while a series opens.
  if (word & CUDA_UPDATE_RESLICE) (void)Cuda_Car_2_Loc_Later();
  if ((word & CUDA_UPDATE_DB) && !(flag != nullptr && (Shared_Load(flag) & CUDA_FLAG_VR)))
    (void)Run(Cuda_Stage::DB, &word);
  if (word & CUDA_UPDATE_CENTER) (void)Run(Cuda_Stage::Center, &word);
  if (word & CUDA_UPDATE_FILTER) total += Run(Cuda_Stage::Filter, &word);
  if (word & CUDA_UPDATE_THRESHOLD) total += Run(Cuda_Stage::Threshold, &word);
  if (word & CUDA_UPDATE_HOLES) total += Run(Cuda_Stage::Holes, &word);
  if (word & CUDA_UPDATE_OPTIMIZE) total += Run(Cuda_Stage::Optimize, &word);
  if (word & (CUDA_UPDATE_CLIP_TAG | CUDA_UPDATE_CLIP_GLI)) total += Run(Cuda_Stage::ROI, &word);
  {
    // A partial clip wrote its box only: only that goes to a current host
    // copy (a stroke's refresh keeps it current for a millisecond).
    int lo[3], hi[3];
    if ((word & CUDA_UPDATE_CLIP) && Cuda_ROI_Written_Box(lo, hi)) {
      // Either clip writes the work labels, the grey one its grey levels too.
      (void)Cuda_Wrk_2_Loc_Box(lo, hi);
      if (word & CUDA_UPDATE_CLIP_GLI) (void)Cuda_Wrk_2_Loc_Box_GLI(lo, hi);
    } else if (word & CUDA_UPDATE_CLIP_GLI) {
      // The grey clip samples the labels again too: both copies are due.
      Cuda_Wrk_2_Loc_Later(CUDA_FLAG_HOST_GLI | CUDA_FLAG_HOST_TAG);
    } else if (word & CUDA_UPDATE_CLIP_TAG) {
      Cuda_Wrk_2_Loc_Later(CUDA_FLAG_HOST_TAG);
    }
  }
  if (word & CUDA_UPDATE_SHELL) {
    const auto* display = cuda_vars::display.Get();
    const Cuda_Stage_Entry mask = Entry(Cuda_Stage::Mask);
    for (int i = 0; i < 8; ++i) {
      if (display == nullptr || !(*display & (1u << i))) continue;
      if (mask.mask != nullptr) {
        total += mask.mask(i);
      } else {
        Error_Fct(hwnd, Level_Trace, "%s: stage not available in this build, skipped", mask.name);
      }
    }
    total += Run(Cuda_Stage::Shell, &word);
    memory.Take();
  }
  if (word & CUDA_UPDATE_GRADIENT) total += Run(Cuda_Stage::Gradient, &word);
  if (word & CUDA_UPDATE_VOXEL) {
    total += Run(Cuda_Stage::Volume, &word);
    memory.Take();
  }
  if ((word & CUDA_UPDATE_LIGHT) && light_map()) total += Run(Cuda_Stage::Light, &word);
  if ((word & CUDA_UPDATE_SHADING) && !light_map()) total += Run(Cuda_Stage::Shading, &word);
  if (word & CUDA_UPDATE_COLOR) total += Run(Cuda_Stage::Preview, &word);
  if (word & CUDA_UPDATE_CLEANUP_SET) total += Run(Cuda_Stage::Cleanup_Set, &word);
  if (word & CUDA_UPDATE_CLEANUP_DEL) total += Run(Cuda_Stage::Cleanup_Del, &word);
  if (word & CUDA_UPDATE_CLEANUP_COL) total += Run(Cuda_Stage::Cleanup_Col, &word);

  // The slice frames are made before the stages that write the labels, and
  // a slice window drawn in between keeps the labels it read then (a frame
  // reads them again only when told). A whole run that wrote labels tells
  // the frames before the end broadcasts, so the slice windows draw the
  // labels no later than window 1 draws their surface. A partial run, an
  // editing mode's refresh of its stroke's box made many times a stroke, is
  // left to that mode, which tells the frames once the refresh of the
  // stroke's last step has run: telling them at every step would bring the
  // whole label copy to the host at every step (the threshold and the
  // brushes mark it due whole). A headset mode, which keeps the slice
  // frames as they are, tells them when it closes.
  if ((word & CUDA_UPDATE_LABEL_STAGES) && !(word & CUDA_UPDATE_REGION)) Cuda_Update_DB_Labels();
  End_Broadcasts(word);
  auto* usage = v_memory.As<std::uint64_t>();
  if (usage != nullptr && memory.valid) {
    const std::uint64_t used = memory.total - memory.least_free;
    if ((used >> 10) != (*usage >> 10)) {
      *usage = used;
      (void)Fct_Update(UPDATE_MEMORY, nullptr, nullptr, nullptr);
    }
  }
  Error_Fct(hwnd, Level_Trace_1, "%-32s %7.2f ms ***", "-> Total Dispatch time:", static_cast<double>(total));
  Flag_Change(flag, Cuda_Flag_Word(), CUDA_FLAG_DISPATCH | CUDA_FLAG_FILTER_RUN);
}

}  // namespace

Cuda_Stage_Entry Cuda_Stage_Set(Cuda_Stage stage, const Cuda_Stage_Entry& entry) {
  const std::lock_guard<std::mutex> hold(table_mutex);
  const Cuda_Stage_Entry previous = Entry_Ref(stage);
  Entry_Ref(stage) = entry;
  return previous;
}

Cuda_Stage_Entry Cuda_Stage_Get(Cuda_Stage stage) { return Entry(stage); }

Cuda_Dispatch_Fct Cuda_Dispatch_Stand_In(Cuda_Dispatch_Fct stand_in) { return stand_in_fct.exchange(stand_in); }

int Fct_Cuda_Dispatch(Dispatch_Word word) {
  if (const Cuda_Dispatch_Fct other = stand_in_fct.load()) return other(word);
  Run_Hold run{std::unique_lock<std::mutex>(dispatch_mutex), {}};
  // A dispatch from inside a stage's question (a handler of its modal loop)
  // is a run of its own; the paused run is this thread's again afterwards.
  Run_Hold* const paused = this_run;
  this_run = &run;
  Vorlan_2D** group = cuda_vars::group.Get();
  if (group == nullptr || Shared_Acquire(group) == nullptr) word |= CUDA_UPDATE_FREE_ALL;
  if (word & CUDA_UPDATE_FREE) {
    Free_Run(word);
  } else {
    Normal_Run(word, &run);
  }
  this_run = paused;
  return 1;
}

Cuda_Dispatch_Exclusive::Cuda_Dispatch_Exclusive() {
  if (this_run != nullptr && this_run->lock.owns_lock()) return;
  dispatch_mutex.lock();
  locked_ = true;
  this_exclusive = true;
}

Cuda_Dispatch_Exclusive::~Cuda_Dispatch_Exclusive() {
  if (!locked_ || !this_exclusive) return;
  this_exclusive = false;
  dispatch_mutex.unlock();
}

int Cuda_Undo_Catch_Up(Dispatch_Word word) {
  Undo_Box box;
  if ((word & CUDA_UPDATE_CLIP) && Undo_Changed_Box(&box)) {
    const Region_3D changed(SPACE_PATIENT, box.lo[0], box.lo[1], box.lo[2], box.hi[0], box.hi[1], box.hi[2]);
    Access_Cuda_Hold gpu_hold(kLockName);
    Region_3D* refresh = cuda_vars::refresh_car.Get();
    std::uint32_t* flag = cuda_vars::flag.Get();
    if (refresh != nullptr) {
      // A stroke's box still waiting for its refresh is kept, as its next
      // dab's would be.
      if (flag != nullptr && (Shared_Load(flag) & CUDA_FLAG_EDIT_PENDING) != 0) {
        refresh->Add(changed);
      } else {
        *refresh = changed;
      }
      word |= CUDA_UPDATE_REGION;
    }
  }
  const int done = Fct_Cuda_Dispatch(word);
  // The undo wrote labels, or grey levels whose threshold the run made
  // again: the slice frames read them again, once an undo.
  Cuda_Update_DB_Frames((word & CUDA_UPDATE_CLIP_GLI) != 0 ? UPDATE_FRAME_GREY | UPDATE_FRAME_TAGS : UPDATE_FRAME_TAGS);
  return done;
}

void Cuda_Dispatch_Attach() {
  Undo_Gpu_Dispatch_Install(Cuda_Undo_Catch_Up);
  (void)Held_Lock_Add(Held_Lock{kLockName, Dispatch_Held, Dispatch_Leave_All});
}

void Cuda_Dispatch_Detach() {
  Held_Lock_Remove(Dispatch_Held);
  if (Undo_Gpu_Dispatch_Get() == Cuda_Undo_Catch_Up) Undo_Gpu_Dispatch_Install(nullptr);
}

int Cuda_Dispatch_Released(const std::function<int()>& wait) {
  Run_Hold* const run = this_run;
  if (run == nullptr || !run->lock.owns_lock()) return wait();
  this_run = nullptr;
  run->lock.unlock();
  const int result = wait();
  run->lock.lock();
  this_run = run;
  // Runs in between cleared the bits at their ends.
  Flag_Change(cuda_vars::flag.Get(), run->flag_bits, Cuda_Flag_Word());
  return result;
}

// Step timing ---------------------------------------------------------------

Cuda_Step_Timer::Cuda_Step_Timer() {
  if (Flag_Trace < 2) return;
  cudaEvent_t a = nullptr, b = nullptr;
  if (cudaEventCreate(&a) != cudaSuccess) return;
  if (cudaEventCreate(&b) != cudaSuccess) {
    (void)cudaEventDestroy(a);
    return;
  }
  start_ = a, stop_ = b, on_ = true;
  (void)cudaEventRecord(a, nullptr);
}

Cuda_Step_Timer::~Cuda_Step_Timer() {
  if (start_ != nullptr) (void)cudaEventDestroy(static_cast<cudaEvent_t>(start_));
  if (stop_ != nullptr) (void)cudaEventDestroy(static_cast<cudaEvent_t>(stop_));
}

bool Cuda_Step_Timer::Lap(float* ms) {
  auto a = static_cast<cudaEvent_t>(start_), b = static_cast<cudaEvent_t>(stop_);
  *ms = 0.0f;
  const bool timed = cudaEventRecord(b, nullptr) == cudaSuccess && cudaEventSynchronize(b) == cudaSuccess &&
                     cudaEventElapsedTime(ms, a, b) == cudaSuccess;
  if (timed) total_ += *ms;
  (void)cudaEventRecord(a, nullptr);
  return timed;
}

void Cuda_Step_Timer::Step(const char* name) {
  float ms = 0.0f;
  if (on_ && Lap(&ms)) Error_Fct(hwnd, Level_Trace_2, "%-36s %7.2f ms", name, static_cast<double>(ms));
}

void Cuda_Step_Timer::Single(const char* name) {
  float ms = 0.0f;
  if (on_ && Lap(&ms)) Error_Fct(hwnd, Level_Trace_1, "%-40s %7.2f ms", name, static_cast<double>(ms));
}

float Cuda_Step_Timer::Total(const char* stage_name) {
  if (!on_) return 0.0f;
  char name[96];
  std::snprintf(name, sizeof name, "%s (tot)", stage_name);
  Error_Fct(hwnd, Level_Trace_1, "%-40s %7.2f ms", name, static_cast<double>(total_));
  return total_;
}

// Current group ---------------------------------------------------------------

namespace {

constexpr std::uint32_t kClassFrame = 0x2FFF;
constexpr std::uint32_t kClassSliceVolume = 0x2FFD;

Model_Variable g_window_pt(var_names::WINDOW_PT);
Model_Variable g_thickness(var_names::LOAD_FLAG_THICKNESS);

std::mutex group_mutex;
std::int32_t group_children = 0;
std::uint8_t group_thickness = 0;

Kest_Image* Record_Of(Vorlan_2D* child) {
  if (child == nullptr || child->Class_A_Get() != kClassFrame) return nullptr;
  return static_cast<Vorlan_2D_Frame*>(child)->Image;
}

// The z scale of the group's first record, from the slice positions while
// the load option asks for it, back to the header spacing when it is
// switched off.
void Z_Scale(Vorlan_2D* group, std::uint8_t thickness) {
  Kest_Image* r0 = Record_Of(group->Child_At(0));
  if (r0 == nullptr) return;
  double& zz = r0->g1.matrix[2][2];
  if (thickness != 0) {
    Kest_Image* r1 = Record_Of(group->Child_At(1));
    if (r1 == nullptr) return;
    const double d = double(r1->g1.pos_d) - double(r0->g1.pos_d);
    // Two images at one position give no spacing: a zero (2,2) would make
    // the matrix singular and every later inverse divide by zero.
    if (d == 0.0 || !std::isfinite(d)) {
      Error_Fct(hwnd, Level_Warning, "%s: images 1 and 2 are at the same position, the slice spacing is kept",
                group->Name_Get());
      return;
    }
    if (zz != 0.0 && std::fabs(zz) != std::fabs(d)) {
      zz = d;
      r0->g1.matrix_inv = !r0->g1.matrix;
    }
  } else if (group_thickness != 0 && zz != 0.0) {
    zz = double(r0->g1.normal.z) * double(r0->g1.dim.z);
    r0->g1.matrix_inv = !r0->g1.matrix;
  }
}

// Frames are ordered by their records' numbers, and a series is often
// numbered against its slice normal (written from the head down). The
// reslice reads frame k of the group as index k of the first record's
// matrix, so that matrix's slice axis must point from the first frame to the
// second; otherwise every frame but the first falls outside the volume.
void Z_Direction(Vorlan_2D* group) {
  Kest_Image* r0 = Record_Of(group->Child_At(0));
  Kest_Image* r1 = Record_Of(group->Child_At(1));
  if (r0 == nullptr || r1 == nullptr || r1 == r0) return;
  const double d = double(r1->g1.pos_d) - double(r0->g1.pos_d);
  Matrix_4x4& m = r0->g1.matrix;
  const Vector_4& n = r0->g1.normal;
  const double along = m[2][0] * double(n.x) + m[2][1] * double(n.y) + m[2][2] * double(n.z);
  if (!std::isfinite(d) || !(along * d < 0.0)) return;
  for (int j = 0; j < 3; ++j) m[2][j] = -m[2][j];
  r0->g1.matrix_inv = !m;
}

}  // namespace

int Fct_Cuda_Group() {
  const std::lock_guard<std::mutex> hold(group_mutex);
  void** windows = g_window_pt.As<void*>();
  Vorlan_2D** group = cuda_vars::group.Get();
  const auto* thickness_var = g_thickness.As<std::uint8_t>();
  const std::uint8_t thickness = thickness_var != nullptr ? *thickness_var : 0;
  if (windows == nullptr || *windows == nullptr || group == nullptr) return 0;
  const std::uint16_t slot = Iterator_Init("Fct_Cuda_Group", nullptr);
  if (slot == 0) {
    Shared_Publish(group, nullptr);
    return 1;
  }
  Vorlan_2D* frame = Iterator_Class_2D(slot, kClassFrame, Window_List_Get(0), 1);
  Iterator_End(slot);
  Vorlan_2D* parent = frame != nullptr ? frame->Parent_Get_Pt() : nullptr;
  if (parent == nullptr) {
    Shared_Publish(group, nullptr);
    return 1;
  }
  if (parent->Class_A_Get() == kClassSliceVolume) return 0;
  const std::int32_t children = parent->Child_Get_Nb();
  if (parent == Shared_Acquire(group) && thickness == group_thickness && children == group_children) return 0;
  if (children != group_children) {
    if (Vorlan_2D* above = parent->Parent_Get_Pt()) {
      (void)above->User_Delete(USER_CUDA_CAR_RES);
      (void)above->User_Delete(USER_CUDA_WRK_RES);
    }
  }
  group_children = children;
  Shared_Publish(group, parent);
  Error_Fct(hwnd, Level_Trace, "*** in Fct_Cuda_Group(Cuda_Group=%s)", parent->Name_Get());
  Z_Scale(parent, thickness);
  Z_Direction(parent);
  group_thickness = thickness;
  return 1;
}
