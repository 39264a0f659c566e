// The hollowing stage: the optimize bit of every label byte of the GPU
// volume is cleared and, with a mode on, set again on the object's voxels
// deeper than the wall thickness, less the chamber walls or frame beams
// that stay standing in the hollow.
#include <cstdint>

#include "core/gpu_volume/cuda_vars.h"
#include "core/gpu_volume/unsaved_mark.h"
#include "core/model/model_variables.h"
#include "core/model/shared_word.h"
#include "gpu/access/access_hold.h"
#include "gpu/access/chunked_launch.h"
#include "gpu/access/cuda_fatal.h"
#include "gpu/dispatch/kernels/optimize_launch.h"
#include "gpu/dispatch/update_box.h"
#include "gpu/dispatch/update_dispatch.h"
#include "gpu/dispatch/update_shell.h"
#include "gpu/dispatch/update_stages.h"
#include "plugin_api/names/mode_optimize_names.h"
#include "plugin_api/names/system_gpu_names.h"
#include "support/utilcore/messages.h"

namespace {

constexpr const char* kName = "Cuda_Update_Optimize";
constexpr std::uint8_t kChambers = 2, kFrame = 3;

Model_Variable v_mode(var_names::OPTIMIZE_MODE);
Model_Variable v_thickness(var_names::OPTIMIZE_THICKNESS);
Model_Variable v_size(var_names::OPTIMIZE_SIZE);
Model_Variable v_support(var_names::OPTIMIZE_SUPPORT);

signed char exp_clear = 18, exp_init = 18, exp_eros = 18, exp_shape = 18, exp_retag = 18;

std::uint8_t Byte(Model_Variable& v) {
  const auto* p = v.As<std::uint8_t>();
  return p != nullptr ? *p : 0;
}

}  // namespace

float Cuda_Update_Optimize(Dispatch_Word* /*word*/) {
  Access_Cuda_Hold gpu_hold(kName);
  const cuda_vars::Volumes vol = cuda_vars::Read(gpu_hold);
  const std::uint16_t* res = vol.car.res;
  std::uint8_t* tag = vol.car.Tag();
  if (res == nullptr || res[0] == 0 || res[1] == 0 || res[2] == 0 || tag == nullptr) return 0.0f;
  int count = 0;
  if (!Stage_Launch_Count(std::uint64_t(res[0]) * res[1] * res[2], kName, &count)) return 0.0f;
  const std::uint8_t mode = Byte(v_mode);
  const std::uint8_t size = Byte(v_size);
  // Supports repeat every `size` voxels: no period, no supports. Refused
  // before anything changes rather than hollowed without them.
  if ((mode == kChambers || mode == kFrame) && size == 0) {
    gpu_hold.Release();
    Error_Fct(hwnd, Level_Warning, "%s: a structure size of 0 gives no supports, the object is left as it was", kName);
    return 0.0f;
  }
  Cuda_Step_Timer timer;
  Optimize_Args a{};
  a.count = static_cast<std::uint32_t>(count);
  a.rx = res[0], a.ry = res[1], a.rz = res[2];
  a.tag = tag;
  Stage_Sliced(&exp_clear, Optimize_Clear_Launch, &a, "cudaDeviceSynchronize[Optimize_Clear]",
               "Cuda_Update_Optimize (clear)", a.count);
  timer.Step("Cuda_Update_Optimize (clear)");
  if (mode != 0) {
    const std::size_t n = a.count;
    std::uint8_t* optimize_buffer = Shell_Alloc<std::uint8_t>(n, "cudaMalloc[optimize_buffer]");
    gpu_hold.Pause("Cuda_Update_Optimize (mem1)");
    a.dst = optimize_buffer;
    Stage_Sliced(&exp_init, Optimize_Init_Launch, &a, "cudaDeviceSynchronize[Optimize_Init]",
                 "Cuda_Update_Optimize (init)", a.count);
    timer.Step("Cuda_Update_Optimize (init)");
    std::uint8_t* mom_work = Shell_Alloc<std::uint8_t>(n, "cudaMalloc[mom_work]");
    CUDA_FATAL_CHECK(cudaMemcpy(mom_work, optimize_buffer, n, cudaMemcpyDeviceToDevice), "cudaMemcpy[mom_work]");
    gpu_hold.Pause("Cuda_Update_Optimize (mem2)");
    a.src = optimize_buffer;
    a.dst = mom_work;
    for (unsigned k = 0, steps = Byte(v_thickness); k < steps; ++k) {
      Stage_Sliced(&exp_eros, Erosion_Launch, &a, "cudaDeviceSynchronize[Erosion]", "Cuda_Update_Optimize (eros)",
                   a.count);
      CUDA_FATAL_CHECK(cudaMemcpy(optimize_buffer, mom_work, n, cudaMemcpyDeviceToDevice),
                       "cudaMemcpy[optimize_buffer]");
    }
    timer.Step("Cuda_Update_Optimize (eros)");
    Stage_Free(&mom_work, "cudaFree[mom_work]");
    a.src = nullptr;
    a.dst = optimize_buffer;
    if (mode == kChambers || mode == kFrame) {
      a.mode = mode;
      a.size = size;
      a.support = Byte(v_support);
      Stage_Sliced(
          &exp_shape, Optimize_Support_Launch, &a,
          mode == kChambers ? "cudaDeviceSynchronize[Optimize_Chamber]" : "cudaDeviceSynchronize[Optimize_Frame]",
          "Cuda_Update_Optimize (shape)", a.count);
    } else {
      gpu_hold.Pause("Cuda_Update_Optimize (shape)");
    }
    timer.Step("Cuda_Update_Optimize (shape)");
    Stage_Sliced(&exp_retag, Optimize_Retag_Launch, &a, "cudaDeviceSynchronize[Optimize_Retag]",
                 "Cuda_Update_Optimize (retag)", a.count);
    timer.Step("Cuda_Update_Optimize (retag)");
    Stage_Free(&optimize_buffer, "cudaFree[optimize_buffer]");
  }
  // The clear alone rewrote every label's hollowing bit, which no load makes
  // again (only the saved set gives it back): unsaved, host copy due.
  if (std::uint32_t* flag = vol.flag) Cuda_Device_Edited(CUDA_FLAG_UNSAVED_TAG, flag);
  gpu_hold.Release();
  return timer.Total(kName);
}
