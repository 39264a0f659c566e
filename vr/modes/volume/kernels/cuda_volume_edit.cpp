// Cuda_Volume_Edit: the host side of the volume brush (kernels in the
// cuda_volume_edit_*.cu units of this folder). The brush's box is the
// headset brush's (VR_Edit_Brush_Box: clipped to 1 .. res - 2 so the
// border layer of the work volume is never edited).
#include "vr/modes/volume/kernels/cuda_volume_edit.h"

#include <cstdint>

#include "core/gpu_volume/cuda_db.h"
#include "core/gpu_volume/cuda_vars.h"
#include "core/gpu_volume/unsaved_mark.h"
#include "core/model/model_variables.h"
#include "core/model/pipeline_words.h"
#include "core/model/shared_word.h"
#include "gpu/dispatch/kernels/volume_launch.h"
#include "plugin_api/names/vr_volume_names.h"
#include "support/utilcore/matrix4x4.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/util_hooks.h"
#include "vr/modes/sculpt/kernels/vr_edit.h"
#include "vr/modes/volume/kernels/cuda_volume_timing.h"
#include "vr/modes/volume/kernels/cuda_volume_world.h"

namespace {

using volume_edit::World;

constexpr const char* kName = "Cuda_Volume_Edit";
// `$CUDA_EDIT_MODE`'s brush modes (low byte).
constexpr std::uint8_t kModeDelete = 1;
constexpr std::uint8_t kModeFill = 2;
constexpr std::uint8_t kModeGreyDown = 4;
constexpr std::uint8_t kModeGreyUp = 8;
// Grey range above which the step grows with it.
constexpr float kGreyUnit = 1024.0f;

Model_Variable v_reject(var_names::VOXEL_REJECT);

Volume_Edit_Exponents exponents;
// The last paint or erase to be made again (Cuda_Volume_Edit_Deferred).
int deferred = 0;
const Chunk_Clock* chunk_clock = nullptr;
void (*chunk_pause)() = nullptr;

Region_3D& Result() {
  static Region_3D region(2);
  return region;
}

template <class T>
T Read_Or(T* word, T otherwise) {
  return word != nullptr ? Shared_Load(word) : otherwise;
}

// The edit loop, in the brush's own mode from its first slice to its last.
struct Edit_Pass {
  Volume_Edit_Args* a;
  volume_edit::Step* step;
  const World* start;
  std::uint8_t mode;
  float amount;  // N
  bool paint;
  bool stopped = false;
  bool labels = false;  // a label kernel ran
  bool greys = false;   // a grey-level kernel ran
};

// The grey-level modes change the grey levels or restore them from the
// save copy: the copy is made first if it is not yet. Made during a pass,
// it stops the pass (the volumes the pass began with changed).
void Volume_Edit_Save_Copy(std::uint8_t mode) {
  if (mode == kModeGreyDown || mode == kModeGreyUp) (void)Cuda_Car_Sav_Make();
}

cudaError_t Edit_Chunk(void* context, int first, int blocks, int threads, int count) {
  auto& p = *static_cast<Edit_Pass*>(context);
  if (p.stopped) return cudaSuccess;
  Volume_Edit_Save_Copy(p.mode);
  const World now = volume_edit::Read(p.step->hold);
  if (!volume_edit::Same_Grid(now, *p.start)) {
    p.stopped = true;
    return cudaSuccess;
  }
  Volume_Edit_Args& a = *p.a;
  volume_edit::Fill(now, &a);
  const std::uint8_t mode = p.mode;
  a.v.value = p.paint ? 1 : -1;
  Chunk_Launch_Fct launch = nullptr;
  bool labels = false;
  switch (mode) {
    case kModeDelete:
    case kModeFill:
      a.v.bit = mode == kModeDelete ? 0x10 : 0x04;
      if (a.v.car_tag != nullptr) launch = Vol_Edit_TAG_Launch, labels = true;
      break;
    case kModeGreyDown:
    case kModeGreyUp:
      if (p.paint) {
        a.v.amount = mode == kModeGreyDown ? -p.amount : p.amount;
        if (a.v.car_gli != nullptr && a.v.wrk_gli != nullptr) launch = Vol_Edit_GLI_Launch;
      } else {
        a.v.amount = p.amount;
        if (a.v.car_gli != nullptr && a.v.car_sav != nullptr) launch = Vol_Restore_GLI_Launch;
      }
      break;
    default:
      break;
  }
  if (launch == nullptr) return cudaSuccess;
  (labels ? p.labels : p.greys) = true;
  return launch(&a, first, blocks, threads, count);
}

}  // namespace

const Chunk_Clock* Volume_Edit_Clock() { return chunk_clock; }
void (*Volume_Edit_Pause())() { return chunk_pause; }

Volume_Edit_Exponents& Cuda_Volume_Edit_Exponents() { return exponents; }

void Cuda_Volume_Edit_Timing(const Chunk_Clock* clock, void (*pause)()) {
  chunk_clock = clock;
  chunk_pause = pause;
}

std::uint32_t Cuda_Volume_Flag_Count() { return *Volume_Flag_Count(); }

void Cuda_Volume_Flag_Count_Set(std::uint32_t value) { *Volume_Flag_Count() = value; }

int Cuda_Volume_Edit_Deferred() { return deferred; }

Region_3D* Cuda_Volume_Edit(const Matrix_4x4* brush, std::uint8_t shape, std::int8_t action) {
  cuda_vars::Edit_Brush setting = cuda_vars::Edit_Brush_Now();
  setting.shape = shape;
  return Cuda_Volume_Edit(brush, setting, action);
}

Region_3D* Cuda_Volume_Edit(const Matrix_4x4* brush, const cuda_vars::Edit_Brush& setting, std::int8_t action) {
  const std::uint8_t shape = setting.shape;
  deferred = 0;
  const std::uint32_t* vox_nb = cuda_vars::voxel_nb.Get();
  if (brush == nullptr || vox_nb == nullptr || Shared_Load(vox_nb) == 0) return nullptr;
  std::uint32_t& flag_count = *Volume_Flag_Count();

  Volume_Edit_Args a;
  a.count = Volume_Flag_Count();
  a.color = Volume_Flag_Color();
  volume_edit::Step step(kName);
  if (action != VOLUME_EDIT_PREVIEW) Volume_Edit_Save_Copy(setting.Mode());
  const World start = volume_edit::Read(step.hold);
  VR_Edit_Box box;
  const bool shaped = shape == VR_SHAPE_SPHERE || shape == VR_SHAPE_DISK || shape == VR_SHAPE_CYLINDER;
  const int usable =
      start.ok && shaped ? VR_Edit_Brush_Box(*brush, shape, start.wrk_org, start.wrk_inc, start.wrk_res, &box) : 0;
  const std::uint64_t n =
      usable != 0 ? std::uint64_t(box.dim[0]) * std::uint64_t(box.dim[1]) * std::uint64_t(box.dim[2]) : 0;
  if (n == 0 || n > start.wrk_n) {
    step.hold.Release();
    // A preview shown before goes when the brush leaves the volume.
    if (action == VOLUME_EDIT_PREVIEW && flag_count != 0) (void)Cuda_Volume_Color_Reset(nullptr);
    flag_count = 0;
    return nullptr;
  }
  volume_edit::Fill(start, &a);
  for (int k = 0; k < 3; ++k) {
    a.v.org[k] = box.org[k];
    a.v.dim[k] = box.dim[k];
    a.v.centre[k] = box.centre[k];
  }
  a.v.r2 = box.radius * box.radius;
  for (int k = 0; k < 16; ++k) a.v.cylinder_mat[k] = box.inverse[k];
  a.v.shape = shape;
  a.v.n = std::uint32_t(n);

  // The mark: cleared everywhere, set inside the brush.
  volume_edit::Guarded reset{&a, &step, &start, volume_edit::Same_Grid, Vol_Mask_Reset_Launch};
  volume_edit::Run(reset, &exponents.reset, "cudaDeviceSynchronize[Vol_Mask_Reset]", "Cuda_Volume_Edit (reset)",
                   __FILE__, __LINE__, int(start.wrk_n));
  step.trace.Step("Cuda_Volume_Edit (reset)");
  volume_edit::Guarded mark{&a, &step, &start, volume_edit::Same_Grid, Vol_Mask_Launch};
  if (!reset.stopped)
    volume_edit::Run(mark, &exponents.mark, "cudaDeviceSynchronize[VR_Mask_Sphere]", "Cuda_Volume_Edit (mark)",
                     __FILE__, __LINE__, int(n));
  step.trace.Step("Cuda_Volume_Edit (mark)");
  World now = volume_edit::Read(step.hold);
  const bool same = !reset.stopped && !mark.stopped && volume_edit::Same_Grid(now, start);

  if (action == VOLUME_EDIT_PREVIEW) {
    if (!same || volume_edit::Has(now.flag, CUDA_FLAG_NEW_VOXELS.bits)) {
      step.trace.End("Cuda_Volume_Edit (abort1)");
      return nullptr;
    }
    flag_count = 1;  // preview colours may now be on screen
    step.trace.End("Cuda_Volume_Edit (preview)");
    step.hold.Release();
    std::uint32_t* copy = nullptr;
    const std::uint32_t entries = Cuda_Volume_Color_Reset(&copy);
    if (entries != 0) (void)Cuda_Volume_Color_Preview(entries, copy);
    return nullptr;
  }
  if (!same) {
    // The grid was replaced while the lock was given up: the caller brushes
    // again.
    deferred = 1;
    step.trace.End("Cuda_Volume_Edit (total)");
    return nullptr;
  }

  const float* gmin = cuda_vars::Wrk_Min();
  const float* gmax = cuda_vars::Wrk_Max();
  float amount = setting.speed * setting.pressure;
  a.v.gmin = Read_Or<const float>(gmin, 0.0f);
  a.v.gmax = Read_Or<const float>(gmax, 0.0f);
  if (a.v.gmax - a.v.gmin > kGreyUnit) amount *= (a.v.gmax - a.v.gmin) / kGreyUnit;
  flag_count = 0;
  Edit_Pass pass{&a, &step, &start, setting.Mode(), amount, action > 0};
  Chunked_Step s{&exponents.edit, Edit_Chunk, &pass, "cudaDeviceSynchronize[VR_Edit]", "Cuda_Volume_Edit (edit)",
                 __FILE__, __LINE__, chunk_clock, chunk_pause};
  s.threads = volume_edit::Block_Size();
  (void)Cuda_Launch_Chunked(s, int(n));
  step.trace.Step("Cuda_Volume_Edit (edit)");
  if (pass.stopped) deferred = 1;
  if (flag_count == 0) {
    step.trace.End("Cuda_Volume_Edit (total)");
    return nullptr;
  }
  now = volume_edit::Read(step.hold);
  std::uint8_t* reject = v_reject.As<std::uint8_t>();
  if (pass.labels) {
    if (now.flag != nullptr) Cuda_Device_Edited(CUDA_FLAG_UNSAVED_TAG, now.flag);
    if (reject != nullptr) (void)Shared_Set_Bits(reject, VOXEL_REJECT_TAG);
  }
  if (pass.greys) {
    if (now.flag != nullptr) Cuda_Device_Edited(CUDA_FLAG_UNSAVED_GLI, now.flag);
    if (reject != nullptr) (void)Shared_Set_Bits(reject, VOXEL_REJECT_GLI);
  }
  Region_3D& result = Result();
  result.Set(2, float(a.v.org[0]), float(a.v.org[1]), float(a.v.org[2]), float(a.v.org[0] + a.v.dim[0]),
             float(a.v.org[1] + a.v.dim[1]), float(a.v.org[2] + a.v.dim[2]));
  Error_Fct(hwnd, Level_Trace_2, "Cuda_Volume_Edit (end)");
  step.trace.End("Cuda_Volume_Edit (total)");
  return &result;
}
