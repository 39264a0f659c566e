// The projection page's steps: host side. The burn's kernel is in
// cuda_vr_project.cu; the label clear is the projection brush's own clear
// kernel of gpu_dispatch (one kernel for the desktop reset and this step).
#include "vr/modes/sculpt/kernels/vr_project.h"

#include <cstdint>
#include <limits>

#include "core/gpu_volume/cuda_vars.h"
#include "core/gpu_volume/unsaved_mark.h"
#include "core/model/model_variables.h"
#include "core/model/pipeline_words.h"
#include "core/model/shared_word.h"
#include "gpu/access/access_hold.h"
#include "gpu/access/chunked_launch.h"
#include "gpu/access/cuda_fatal.h"
#include "gpu/dispatch/kernels/project_launch.h"
#include "plugin_api/names/mode_threshold_names.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/util_hooks.h"
#include "vr/modes/sculpt/kernels/cuda_vr_project_launch.h"

namespace {

// Both steps report a failed device wait under one label.
constexpr char Project_Sync[] = "cudaDeviceSynchronize[Cuda_Car_Clear]";
constexpr char Project_Skipped[] = "%s: launch skipped (%s)";
constexpr char Project_Too_Large[] = "%s: %llu voxels are more than one launch addresses";

Model_Variable v_project_threshold(var_names::THRESHOLD_VALUE);

// The GPU volume's voxel count as the kernels address it (one 32-bit
// index); 0 when it is empty or unbound, or too large (reported).
std::uint32_t Project_Count(const cuda_vars::Volumes& v, const char* step) {
  if (!v.car_bound) return 0;
  const std::uint64_t n = cuda_vars::Count(v.car.res);
  if (n > std::uint64_t(std::numeric_limits<int>::max())) {
    Error_Fct(hwnd, Level_Warning, Project_Too_Large, step, static_cast<unsigned long long>(n));
    return 0;
  }
  return std::uint32_t(n);
}

// One launch over the whole volume, then the device wait.
// [GPU lock held]
void Project_Whole(Chunk_Launch_Fct launch, void* args, std::uint32_t n, const char* step) {
  const int threads = Cuda_Thread_Block == 0 ? 64 : Cuda_Thread_Block;
  const int blocks = int((std::uint64_t(n) + std::uint64_t(threads) - 1) / std::uint64_t(threads));
  const cudaError_t e = launch(args, 0, blocks, threads, int(n));
  if (e != cudaSuccess) {
    Error_Fct(hwnd, Level_Trace, Project_Skipped, step, cudaGetErrorString(e));
    return;
  }
  CUDA_FATAL_CHECK(cudaDeviceSynchronize(), Project_Sync);
}

// A whole-volume step changed `part` of the volume on the device.
void Project_Changed(std::uint32_t* flag, Cuda_Flag_Word part) {
  if (flag != nullptr) Cuda_Device_Edited(part, flag);
}

}  // namespace

void Cuda_Project_Burn() {
  const Access_Cuda_Hold hold("Cuda_Project_Burn");
  const cuda_vars::Volumes v = cuda_vars::Read(hold);
  const float* threshold = v_project_threshold.As<float>();
  VR_Burn_Args a;
  a.n = Project_Count(v, "Cuda_Project_Burn");
  a.labels = v.car.Tag();
  a.grey = v.car.Gli();
  if (a.n == 0 || a.labels == nullptr || a.grey == nullptr || threshold == nullptr) return;
  a.threshold = *threshold;
  Project_Whole(VR_Project_Burn_Launch, &a, a.n, "Cuda_Project_Burn");
  Project_Changed(v.flag, CUDA_FLAG_UNSAVED_GLI);
}

void Cuda_Car_TAG_Clear(std::uint8_t bits) {
  if (bits == 0) return;
  const Access_Cuda_Hold hold("Cuda_Car_TAG_Clear");
  const cuda_vars::Volumes v = cuda_vars::Read(hold);
  Project_Args a;
  a.count = Project_Count(v, "Cuda_Car_TAG_Clear");
  a.tags = v.car.Tag();
  a.clear_bits = bits;
  if (a.count == 0 || a.tags == nullptr) return;
  Project_Whole(Project_Clear_Launch, &a, a.count, "Cuda_Car_TAG_Clear");
  Project_Changed(v.flag, CUDA_FLAG_UNSAVED_TAG);
}
