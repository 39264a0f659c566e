// Cuda_VR_Edit: the host side of the headset brush (kernels in the
// cuda_vr_edit*.cu units of this folder).
//
// Every time the step gives the GPU lock up (after the mask allocation,
// between time slices, after the preview reset and after the count) the
// update pipeline may run and replace the volumes, so the step reads the
// variables again after each yield. A work grid that changed meanwhile
// ends the step: the brush box no longer means the same voxels. The edit
// pass keeps the pipeline's surface stage waiting with CUDA_FLAG_VR_EDIT;
// the preview stops when the surface is being rebuilt.
#include "vr/modes/sculpt/kernels/vr_edit.h"

#include <cstdint>
#include <limits>

#include "core/gpu_volume/cuda_db.h"
#include "core/gpu_volume/cuda_vars.h"
#include "core/gpu_volume/unsaved_mark.h"
#include "core/model/model_variables.h"
#include "core/model/pipeline_words.h"
#include "core/model/shared_word.h"
#include "gpu/access/access_hold.h"
#include "gpu/access/cuda_fatal.h"
#include "gpu/access/scan.h"
#include "plugin_api/names/mode_threshold_names.h"
#include "support/utilcore/matrix4x4.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/util_hooks.h"
#include "vr/modes/sculpt/kernels/cuda_vr_edit_launch.h"
#include "vr/modes/sculpt/kernels/vr_edit_trace.h"

float VR_Edit_Factor = 0.0f;

namespace {

constexpr const char* kName = "Cuda_VR_Edit";
// `$CUDA_EDIT_MODE`'s brush modes (low byte).
constexpr std::uint8_t kModeRemove = 1;
constexpr std::uint8_t kModeFill = 2;
constexpr std::uint8_t kModeGreyDown = 4;
constexpr std::uint8_t kModeGreyUp = 8;
constexpr std::uint8_t kModeProject = 16;
// Changed voxels that give the full vibration.
constexpr std::uint32_t kFullFactor = 250;
// Grey range above which the amount grows with it.
constexpr float kGreyUnit = 1024.0f;

Model_Variable v_threshold(var_names::THRESHOLD_VALUE);

VR_Edit_Exponents exponents;
// The last edit to be made again (Cuda_VR_Edit_Deferred).
int deferred = 0;
const Chunk_Clock* chunk_clock = nullptr;
void (*chunk_pause)() = nullptr;

Region_3D& Result() {
  static Region_3D region = [] {
    Region_3D r;
    r.tag = 0;
    r.x_min = r.y_min = r.z_min = 100000.0f;
    r.x_max = r.y_max = r.z_max = -100000.0f;
    return r;
  }();
  return region;
}

// What the step reads of the volumes, once per hold and again after each
// yield.
struct Step_World {
  bool ok = false;
  std::uint16_t wrk_res[3] = {};
  float wrk_org[3] = {};
  float wrk_inc[3] = {};
  std::uint8_t* wrk_tag = nullptr;
  float* wrk_gli = nullptr;
  std::uint16_t car_res[3] = {};
  std::uint8_t* car_tag = nullptr;
  float* car_gli = nullptr;
  float* car_sav = nullptr;
  std::uint16_t roi_min[3] = {};
  std::uint16_t roi_max[3] = {};
  std::uint8_t sampling = 1;
  std::uint32_t* flag = nullptr;
};

Step_World Read_World(const Access_Cuda_Hold& hold) {
  Step_World w;
  const cuda_vars::Volumes v = cuda_vars::Read(hold);
  if (!v.wrk_bound || *v.wrk.tag == nullptr) return w;
  for (int k = 0; k < 3; ++k) {
    w.wrk_res[k] = v.wrk.res[k];
    w.wrk_org[k] = v.wrk.org[k];
    w.wrk_inc[k] = v.wrk.inc[k];
  }
  w.wrk_tag = *v.wrk.tag;
  w.wrk_gli = *v.wrk.gli;
  if (v.car_bound) {
    for (int k = 0; k < 3; ++k) w.car_res[k] = v.car.res[k];
    w.car_tag = *v.car.tag;
    w.car_gli = *v.car.gli;
  }
  w.car_sav = cuda_vars::car_sav.Value();
  const std::uint16_t* roi_min = cuda_vars::roi_min.Value();
  const std::uint16_t* roi_max = cuda_vars::roi_max.Value();
  for (int k = 0; k < 3; ++k) {
    w.roi_min[k] = roi_min != nullptr ? roi_min[k] : 0;
    w.roi_max[k] = roi_max != nullptr ? roi_max[k] : std::uint16_t(w.car_res[k] - 1);
  }
  const std::uint8_t* sampling = cuda_vars::roi_sampling.Get();
  w.sampling = sampling != nullptr && Shared_Load(sampling) != 0 ? Shared_Load(sampling) : 1;
  w.flag = v.flag;
  w.ok = true;
  return w;
}

bool Same_Grid(const Step_World& a, const Step_World& b) {
  if (!a.ok || !b.ok || a.wrk_tag != b.wrk_tag) return false;
  for (int k = 0; k < 3; ++k)
    if (a.wrk_res[k] != b.wrk_res[k] || a.wrk_org[k] != b.wrk_org[k] || a.wrk_inc[k] != b.wrk_inc[k]) return false;
  return true;
}

bool Has(const std::uint32_t* flag, Cuda_Flag_Word bits) {
  return flag != nullptr && Cuda_Flag_Word(Shared_Load(flag)).Meets(bits);
}

void Set_Flag(std::uint32_t* flag, Cuda_Flag_Word bits) {
  if (flag != nullptr) (void)Shared_Set_Bits(flag, bits);
}

// The GPU volume's part of the kernels' arguments: the ROI's upper corner
// held below the volume's size, so no walk and no block leaves it.
void Fill_Car(const Step_World& w, VR_Edit_Args* a) {
  for (int k = 0; k < 3; ++k) {
    a->car_res[k] = w.car_res[k];
    a->roi_min[k] = w.roi_min[k];
    a->roi_max[k] = w.roi_max[k] < w.car_res[k] ? w.roi_max[k] : std::int32_t(w.car_res[k]) - 1;
  }
  a->sampling = w.sampling;
  a->wrk_tag = w.wrk_tag;
  a->wrk_gli = w.wrk_gli;
  a->car_tag = w.car_tag;
  a->car_gli = w.car_gli;
  a->car_sav = w.car_sav;
  a->grd_amp = cuda_vars::grd_amp.Value();
  a->grd_dir = cuda_vars::grd_dir.Value();
}

class Step_Hold {
 public:
  Step_Hold() : hold(kName) {}
  // Lets the other GPU users in for a moment, then reads the volumes again.
  Step_World Yield(const char* label) {
    if (chunk_pause != nullptr) {
      hold.Pause_With(label, chunk_pause);
    } else {
      hold.Pause(label);
    }
    trace.Reset();
    return Read_World(hold);
  }
  Access_Cuda_Hold hold;
  VR_Edit_Trace trace;
};

int Block_Size() { return Cuda_Thread_Block == 0 ? 64 : Cuda_Thread_Block; }

Chunked_Step Step_Of(signed char* exponent, Chunk_Launch_Fct launch, void* context, const char* sync,
                     const char* chunk, int line) {
  Chunked_Step s{exponent, launch, context, sync, chunk, __FILE__, line, chunk_clock, chunk_pause};
  s.threads = Block_Size();
  return s;
}

// Clears every preview mark and asks for one colour refresh.
void Clear_Preview(std::uint32_t* flag, int threads) {
  VR_Edit_Args a;
  a.poly_col = cuda_vars::poly_col.Value();
  const std::uint32_t* nb = cuda_vars::poly_nb.Get();
  a.poly_nb = nb != nullptr ? Shared_Load(nb) : 0;
  if (a.poly_col != nullptr && a.poly_nb != 0) {
    CUDA_FATAL_CHECK(VR_Preview_Reset_Launch(a, threads), "cudaDeviceSynchronize[VR_Preview_Reset]");
    CUDA_FATAL_CHECK(cudaDeviceSynchronize(), "cudaDeviceSynchronize[VR_Preview_Reset]");
  }
  Set_Flag(flag, CUDA_FLAG_VBO_COLOR);
  VR_Flag_Count_Set(0);
}

// The preview pass: each chunk first checks that the surface it marks is
// still the one it began with.
struct Preview_Pass {
  VR_Edit_Args* a;
  Step_Hold* step;
  const Step_World* grid;
  std::uint32_t poly_nb;
  bool stopped = false;
};

cudaError_t Preview_Chunk(void* context, int first, int blocks, int threads, int count) {
  auto& p = *static_cast<Preview_Pass*>(context);
  if (p.stopped) return cudaSuccess;
  const Step_World w = Read_World(p.step->hold);
  const std::uint32_t* nb = cuda_vars::poly_nb.Get();
  p.a->cubes = cuda_vars::shell_vox.Value();
  p.a->poly_col = cuda_vars::poly_col.Value();
  if (Has(w.flag, CUDA_FLAG_SHELL_BUSY)) {
    VR_Flag_Count_Set(0);
    p.stopped = true;
  } else if (!Same_Grid(w, *p.grid) || nb == nullptr || Shared_Load(nb) != p.poly_nb || p.a->cubes == nullptr ||
             p.a->poly_col == nullptr) {
    p.stopped = true;
  }
  if (p.stopped) return cudaSuccess;
  return VR_Preview_Set_Launch(p.a, first, blocks, threads, count);
}

// The edit pass, in the brush's own mode from its first chunk to its last.
struct Edit_Pass {
  VR_Edit_Args* a;
  Step_Hold* step;
  const Step_World* grid;
  const cuda_vars::Edit_Brush* brush;
  float amount;  // M
  bool paint;
  bool stopped = false;
  bool labels = false;  // a label kernel ran
  bool greys = false;   // a grey-level kernel ran
};

cudaError_t Edit_Chunk(void* context, int first, int blocks, int threads, int count) {
  auto& p = *static_cast<Edit_Pass*>(context);
  if (p.stopped) return cudaSuccess;
  const Step_World w = Read_World(p.step->hold);
  if (!Same_Grid(w, *p.grid)) {
    p.stopped = true;
    return cudaSuccess;
  }
  VR_Edit_Args& a = *p.a;
  Fill_Car(w, &a);
  const std::uint16_t mode = p.brush->mode;
  const float* threshold = v_threshold.As<float>();
  a.threshold = threshold != nullptr ? *threshold : 0.0f;
  a.value = p.paint ? 1 : -1;
  Chunk_Launch_Fct launch = nullptr;
  bool labels = false;
  const bool car_tags = a.car_tag != nullptr;
  const bool car_greys = a.car_gli != nullptr && a.wrk_gli != nullptr;
  switch (mode & 0xFF) {
    case kModeRemove:
    case kModeFill:
      a.bit = (mode & 0xFF) == kModeRemove ? 0x10 : 0x04;
      if (car_tags) launch = VR_Edit_TAG_Launch, labels = true;
      break;
    case kModeGreyDown:
    case kModeGreyUp:
      // The grey levels change, or are restored from the save copy: the
      // copy is made first if it is not yet.
      (void)Cuda_Car_Sav_Make();
      a.car_sav = cuda_vars::car_sav.Value();
      if (!p.paint) {
        a.amount = 2.0f * p.amount;
        if (a.car_gli != nullptr && a.car_sav != nullptr) launch = VR_Restore_GLI_Launch;
      } else {
        a.amount = (mode & 0xFF) == kModeGreyDown ? -p.amount : p.amount;
        if ((mode & VR_EDIT_MODE_SMART) != 0) {
          const Point_3D& dir = p.brush->edit_dir;
          if (p.brush->has_edit_dir) a.dir[0] = dir.x, a.dir[1] = dir.y, a.dir[2] = dir.z;
          if (car_greys && p.brush->has_edit_dir && a.grd_amp != nullptr && a.grd_dir != nullptr)
            launch = VR_Edit_Smart_Launch;
        } else if (car_greys) {
          launch = VR_Edit_GLI_Launch;
        }
      }
      break;
    case kModeProject: {
      const Point_3D& dir = p.brush->project_dir;
      if (p.brush->has_project_dir) a.dir[0] = dir.x, a.dir[1] = dir.y, a.dir[2] = dir.z;
      if (car_tags && p.brush->has_project_dir) launch = VR_Project_TAG_Launch, labels = true;
      break;
    }
    default:
      break;
  }
  if (launch == nullptr) return cudaSuccess;
  (labels ? p.labels : p.greys) = true;
  return launch(&a, first, blocks, threads, count);
}

}  // namespace

VR_Edit_Exponents& Cuda_VR_Edit_Exponents() { return exponents; }

void Cuda_VR_Edit_Timing(const Chunk_Clock* clock, void (*pause)()) {
  chunk_clock = clock;
  chunk_pause = pause;
}

int Cuda_VR_Edit_Deferred() { return deferred; }

Region_3D* Cuda_VR_Edit(const Matrix_4x4& tool, std::uint8_t shape, std::uint8_t value) {
  cuda_vars::Edit_Brush brush = cuda_vars::Edit_Brush_Now();
  brush.shape = shape;
  return Cuda_VR_Edit(tool, brush, value);
}

Region_3D* Cuda_VR_Edit(const Matrix_4x4& tool, const cuda_vars::Edit_Brush& brush, std::uint8_t value) {
  const std::uint8_t shape = brush.shape;
  Region_3D& result = Result();
  deferred = 0;
  Step_Hold step;
  VR_Edit_Trace& trace = step.trace;
  Step_World grid = Read_World(step.hold);
  if (!grid.ok) return nullptr;
  const int threads = Block_Size();

  VR_Edit_Box box;
  const int usable = VR_Edit_Brush_Box(tool, shape, grid.wrk_org, grid.wrk_inc, grid.wrk_res, &box);
  const std::uint64_t n = usable != 0 ? std::uint64_t(box.dim[0]) * std::uint64_t(box.dim[1]) *
                                            std::uint64_t(box.dim[2])
                                      : 0;
  // A box past what one launch can count is no brush anyone holds.
  if (n == 0 || n > std::uint64_t(std::numeric_limits<int>::max())) {
    if (value == VR_EDIT_PREVIEW && VR_Flag_Count_Get() != 0) Clear_Preview(grid.flag, threads);
    return nullptr;
  }

  VR_Edit_Args a;
  for (int k = 0; k < 3; ++k) {
    a.org[k] = box.org[k];
    a.dim[k] = box.dim[k];
    a.wrk_res[k] = grid.wrk_res[k];
    a.wrk_org[k] = grid.wrk_org[k];
    a.inc[k] = grid.wrk_inc[k];
    a.centre[k] = box.centre[k];
  }
  a.r2 = box.radius * box.radius;
  for (int k = 0; k < 16; ++k) a.cylinder_mat[k] = box.inverse[k];
  a.shape = shape;
  a.n = std::uint32_t(n);

  // The mask pass.
  void* mask = nullptr;
  CUDA_FATAL_CHECK(cudaMalloc(&mask, n), "cudaMalloc[cuda_mask]");
  a.mask = static_cast<std::uint8_t*>(mask);
  trace.Step("Cuda_VR_Edit (cuda_mask)");
  Step_World w = step.Yield("Cuda_VR_Edit (cuda_mask)");
  (void)Cuda_Launch_Chunked(Step_Of(&exponents.mask, VR_Mask_Launch, &a, "cudaDeviceSynchronize[VR_Mask_Sphere]",
                                    "Cuda_VR_Edit (mark)", __LINE__),
                            int(n));
  trace.Step("Cuda_VR_Edit (mark)");
  w = Read_World(step.hold);
  auto release_mask = [&] {
    if (a.mask != nullptr) CUDA_FATAL_CHECK(cudaFree(a.mask), "cudaFree[cuda_mask]");
    a.mask = nullptr;
  };

  if (value == VR_EDIT_PREVIEW) {
    if (!Same_Grid(w, grid) || Has(w.flag, CUDA_FLAG_SHELL_BUSY)) {
      release_mask();
      trace.End("Cuda_VR_Edit (abort1)");
      return nullptr;
    }
    VR_Edit_Factor = 0.0f;
    const std::uint32_t* nb = cuda_vars::poly_nb.Get();
    a.poly_nb = nb != nullptr ? Shared_Load(nb) : 0;
    a.poly_col = cuda_vars::poly_col.Value();
    if (a.poly_col != nullptr && a.poly_nb != 0) {
      CUDA_FATAL_CHECK(VR_Preview_Reset_Launch(a, threads), "cudaDeviceSynchronize[VR_Preview_Reset]");
      CUDA_FATAL_CHECK(cudaDeviceSynchronize(), "cudaDeviceSynchronize[VR_Preview_Reset]");
    }
    trace.Step("Cuda_VR_Edit (mem)");
    (void)step.Yield("Cuda_VR_Edit (mem)");
    Preview_Pass pass{&a, &step, &grid, a.poly_nb};
    (void)Cuda_Launch_Chunked(Step_Of(&exponents.preview, Preview_Chunk, &pass,
                                      "cudaDeviceSynchronize[VR_Edit_Preview]", "Cuda_VR_Edit (prev)", __LINE__),
                              int(n));
    trace.Step("Cuda_VR_Edit (prev)");
    w = Read_World(step.hold);
    if (Has(w.flag, CUDA_FLAG_SHELL_BUSY)) VR_Flag_Count_Set(0);
    release_mask();
    const unsigned flag_count = VR_Flag_Count_Get();
    if (flag_count != 0) {
      Set_Flag(w.flag, CUDA_FLAG_VBO_COLOR);
      VR_Flag_Count_Set(flag_count - 1);
    }
    trace.Step("Cuda_VR_Edit (preview)");
    trace.End("Cuda_VR_Edit (total)");
    return nullptr;
  }

  // The edit pass. A surface being rebuilt or a grid replaced while the
  // lock was given up: the brush is for the caller to apply again.
  if (!Same_Grid(w, grid) || Has(w.flag, CUDA_FLAG_SHELL_BUSY)) {
    deferred = 1;
    release_mask();
    trace.Step("Cuda_VR_Edit (abort2)");
    trace.End("Cuda_VR_Edit (total2)");
    return nullptr;
  }
  Set_Flag(w.flag, CUDA_FLAG_VR_EDIT);
  const float* gmin = cuda_vars::Wrk_Min();
  const float* gmax = cuda_vars::Wrk_Max();
  float amount = brush.speed * brush.pressure;
  a.gmin = gmin != nullptr ? Shared_Load(gmin) : 0.0f;
  a.gmax = gmax != nullptr ? Shared_Load(gmax) : 0.0f;
  if (a.gmax - a.gmin > kGreyUnit) amount *= (a.gmax - a.gmin) / kGreyUnit;
  const std::uint32_t blocks = (a.n + std::uint32_t(threads) - 1u) / std::uint32_t(threads);
  void* counts = nullptr;
  CUDA_FATAL_CHECK(cudaMalloc(&counts, std::size_t(blocks) * sizeof(std::uint32_t)), "cudaMalloc[cuda_count]");
  CUDA_FATAL_CHECK(cudaMemset(counts, 0, std::size_t(blocks) * sizeof(std::uint32_t)), "cudaMemset[cuda_count]");
  a.count = static_cast<std::uint32_t*>(counts);
  Edit_Pass pass{&a, &step, &grid, &brush, amount, static_cast<std::int8_t>(value) > 0};
  (void)Cuda_Launch_Chunked(
      Step_Of(&exponents.edit, Edit_Chunk, &pass, "cudaDeviceSynchronize[VR_Edit]", "Cuda_VR_Edit (edit)", __LINE__),
      int(n));
  trace.Step("Cuda_VR_Edit (edit)");
  // A slice that found the grid replaced stopped the pass short.
  if (pass.stopped) deferred = 1;
  w = Read_World(step.hold);
  release_mask();
  if (std::uint32_t* flag = w.flag != nullptr ? w.flag : grid.flag) (void)Shared_Clear_Bits(flag, CUDA_FLAG_VR_EDIT);
  unsigned total = 0;
  const int scanned = Cuda_Scan_Checked(a.count, blocks, &total);
  CUDA_FATAL_CHECK(cudaFree(counts), "cudaFree[cuda_count]");
  trace.Step("Cuda_VR_Edit (Scan)");
  w = step.Yield("Cuda_VR_Edit (Scan)");
  Error_Fct(hwnd, Level_Trace, "Edit: %d voxels", int(total));
  // The count is of what the surface shows (a label state seen, a grey
  // level across the threshold); the kernels wrote the volumes whatever it
  // is, so the save and the host copies learn of every edit that ran.
  if (w.flag != nullptr && pass.labels) Cuda_Device_Edited(CUDA_FLAG_UNSAVED_TAG, w.flag);
  if (w.flag != nullptr && pass.greys) Cuda_Device_Edited(CUDA_FLAG_UNSAVED_GLI, w.flag);
  // A count that could not be summed is taken as a change: the caller then
  // refreshes the box rather than missing an edit.
  if (scanned == 0) total = 1;
  if (total == 0) {
    VR_Edit_Factor = 0.0f;
    trace.Step("Cuda_VR_Edit (no changes)");
    trace.End("Cuda_VR_Edit (total)");
    return nullptr;
  }
  VR_Edit_Factor = float(total < kFullFactor ? total : kFullFactor) / float(kFullFactor);
  result.Set(2, a.org[0], a.org[1], a.org[2], a.org[0] + a.dim[0], a.org[1] + a.dim[1], a.org[2] + a.dim[2]);
  trace.Step("Cuda_VR_Edit (end)");
  trace.End("Cuda_VR_Edit (total)");
  return &result;
}
