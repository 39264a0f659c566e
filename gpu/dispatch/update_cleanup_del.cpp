// Surface cleanup, the deletion: the verdicts of the voxels the surfaces
// pass through (keep or delete, by the selection and its mode) flood the
// inside of the work volume until no pass adds a deletion, and every GPU
// voxel of a work voxel to delete gets the delete bit. An empty selection
// deletes nothing: with mode 0 it would delete everything reachable.
#include <cstdint>
#include <utility>

#include "core/gpu_volume/cuda_vars.h"
#include "core/gpu_volume/unsaved_mark.h"
#include "core/model/model_variables.h"
#include "core/model/shared_word.h"
#include "gpu/access/access_hold.h"
#include "gpu/access/chunked_launch.h"
#include "gpu/access/cuda_fatal.h"
#include "gpu/dispatch/kernels/cleanup_launch.h"
#include "gpu/dispatch/update_box.h"
#include "gpu/dispatch/update_cleanup.h"
#include "gpu/dispatch/update_dispatch.h"
#include "gpu/dispatch/update_shell.h"
#include "gpu/dispatch/update_stages.h"
#include "plugin_api/names/mode_cleanup_names.h"
#include "plugin_api/names/system_gpu_names.h"
#include "support/utilcore/messages.h"

namespace {

constexpr const char* kName = "Cuda_Update_Cleanup_Del";

signed char exp_mark = 16, exp_flood = 14, exp_apply = 16;

// Why a deletion cannot run, or NULL.
const char* Refusal(const cuda_vars::Volumes& vol, std::uint64_t voxels) {
  const auto* sel_nb = cuda_vars::cleanup_sel_nb.Get();
  const auto* sampling = cuda_vars::roi_sampling.Get();
  auto** sel_list = cuda_vars::cleanup_sel_list.Get();
  if (sel_nb == nullptr || *sel_nb == 0 || sel_list == nullptr || *sel_list == nullptr)
    return "no surface is selected, nothing deleted";
  if (cuda_vars::cleanup_srf_work.Value() == nullptr || Cleanup_State().wrk_capacity != voxels)
    return "the surfaces were not located in this work volume, nothing deleted";
  if (vol.wrk.Tag() == nullptr || vol.car.Tag() == nullptr || vol.car.res == nullptr ||
      cuda_vars::roi_min.Value() == nullptr || vol.wrk.res == nullptr)
    return "the labels are not on the device, nothing deleted";
  if (sampling == nullptr || *sampling == 0) return "the sampling step is 0, nothing deleted";
  return nullptr;
}

}  // namespace

float Cuda_Update_Cleanup_Del(Dispatch_Word* /*word*/) {
  Access_Cuda_Hold gpu_hold(kName);
  const cuda_vars::Volumes vol = cuda_vars::Read(gpu_hold);
  const std::uint16_t* wrk_res = vol.wrk.res;
  const std::uint16_t* car_res = vol.car.res;
  const std::uint64_t voxels = cuda_vars::Count(wrk_res);
  int count = 0;
  if (voxels == 0 || !Stage_Launch_Count(voxels, kName, &count)) return 0.0f;
  Cuda_Step_Timer timer;
  if (const char* why = Refusal(vol, voxels)) {
    gpu_hold.Release();
    Error_Fct(hwnd, Level_Warning, "%s: %s", kName, why);
    return 0.0f;
  }
  Cleanup_Args a{};
  a.count = static_cast<std::uint32_t>(count);
  a.rx = wrk_res[0], a.ry = wrk_res[1], a.rz = wrk_res[2];
  const std::uint16_t* roi_min = cuda_vars::roi_min.Value();
  for (int c = 0; c < 3; ++c) a.car_res[c] = car_res[c], a.roi_min[c] = roi_min[c];
  a.sampling = *cuda_vars::roi_sampling.Get();
  const auto* mode = cuda_vars::cleanup_sel_mode.Get();
  a.sel_mode = mode != nullptr ? *mode : 0;
  a.srf_wrk = cuda_vars::cleanup_srf_work.Value();
  a.wrk_tag = vol.wrk.Tag();
  a.car_tag = vol.car.Tag();
  a.selection = Cleanup_Selection(&a.sel_nb);
  std::int8_t* flags[2] = {Shell_Alloc<std::int8_t>(voxels, "cudaMalloc[cuda_wrk_flag]"),
                           Shell_Alloc<std::int8_t>(voxels, "cudaMalloc[cuda_wrk_flag]")};
  CUDA_FATAL_CHECK(cudaMemset(flags[0], 0, voxels), "cudaMemset[cuda_wrk_flag]");
  a.change = Shell_Alloc<std::uint32_t>(1, "cudaMalloc[Cleanup_Change]");
  a.verdict = flags[0];
  Stage_Sliced(&exp_mark, Cleanup_Del_Mark_Launch, &a, "cudaDeviceSynchronize[Cleanup_Del_Mark]",
               "Cuda_Update_Cleanup_Set (Cleanup_Del_Mark)", a.count);
  auto* selection = const_cast<std::uint32_t*>(a.selection);
  Stage_Free(&selection, "cudaFree[cuda_selection_id]");
  a.selection = nullptr;
  timer.Step("Cuda_Update_Cleanup_Del (mark)");

  // Each pass that deletes decides at least one more voxel, so the flood
  // ends; a piece is deleted whole however far it reaches from its surface.
  unsigned passes = 0;
  for (std::uint32_t change = 1; change != 0; ++passes) {
    CUDA_FATAL_CHECK(cudaMemset(a.change, 0, 4), "cudaMemset[Cleanup_Change]");
    a.verdict_in = flags[0];
    a.verdict = flags[1];
    Stage_Sliced(&exp_flood, Cleanup_Del_Flood_Launch, &a, "cudaDeviceSynchronize[Cleanup_Del_Flood]",
                 "Cuda_Update_Cleanup_Set (Cleanup_Del_Flood)", a.count);
    CUDA_FATAL_CHECK(cudaMemcpy(&change, a.change, 4, cudaMemcpyDeviceToHost), "cudaMemcpy[Cleanup_Change]");
    std::swap(flags[0], flags[1]);
  }
  Error_Fct(hwnd, Level_Trace_1, "%s: %u flood passes", kName, passes);
  timer.Step("Cuda_Update_Cleanup_Del (flood)");
  a.verdict = flags[0];
  a.verdict_in = nullptr;
  Stage_Sliced(&exp_apply, Cleanup_Del_Work_Launch, &a, "cudaDeviceSynchronize[Cleanup_Del_Work]",
               "Cuda_Update_Cleanup_Set (Cleanup_Del_Work)", a.count);
  timer.Step("Cuda_Update_Cleanup_Del (apply)");
  Stage_Free(&flags[0], "cudaFree[cuda_wrk_flag]");
  Stage_Free(&flags[1], "cudaFree[cuda_wrk_flag]");
  Stage_Free(&a.change, "cudaFree[Cleanup_Change]");
  if (std::uint32_t* flag = vol.flag) Cuda_Device_Edited(CUDA_FLAG_UNSAVED_TAG, flag);
  gpu_hold.Release();
  return timer.Total(kName);
}
