// The threshold stage: bit CUDA_TAG_THRESHOLD of every label byte of the
// GPU volume from the filtered grey levels, over the whole volume or the
// refreshed box.
#include <cstdint>

#include "core/gpu_volume/cuda_vars.h"
#include "core/model/geometry_types.h"
#include "core/model/model_variables.h"
#include "core/model/shared_word.h"
#include "gpu/access/access_hold.h"
#include "gpu/access/chunked_launch.h"
#include "gpu/dispatch/kernels/threshold_launch.h"
#include "gpu/dispatch/update_box.h"
#include "gpu/dispatch/update_dispatch.h"
#include "gpu/dispatch/update_stages.h"
#include "plugin_api/names/mode_threshold_names.h"
#include "plugin_api/names/system_gpu_names.h"

namespace {

constexpr const char* kName = "Cuda_Update_Threshold";
// The threshold mode's default, used while that mode is not loaded.
constexpr float kDefaultThreshold = 45.0f;

Model_Variable v_value(var_names::THRESHOLD_VALUE);
Model_Variable v_flip(var_names::THRESHOLD_FLIP);

signed char exponent = 18;

}  // namespace

float Cuda_Update_Threshold(Dispatch_Word* word) {
  Access_Cuda_Hold gpu_hold(kName);
  const cuda_vars::Volumes vol = cuda_vars::Read(gpu_hold);
  const std::uint16_t* res = vol.car.res;
  std::uint8_t* tag = vol.car.Tag();
  const float* flt = vol.flt_gli;
  if (res == nullptr || res[0] == 0 || res[1] == 0 || res[2] == 0 || flt == nullptr || tag == nullptr) return 0.0f;
  Cuda_Step_Timer timer;

  const Region_3D* refresh = vol.refresh_car;
  // The box is cut to the volume: a region reaching past it must not send
  // the kernel outside the arrays.
  const Stage_Box box = (*word & CUDA_UPDATE_REGION) && refresh != nullptr ? Stage_Box_Of(*refresh, res, 0)
                                                                           : Stage_Box_Whole(res);
  Threshold_Args args{};
  int count = 0;
  if (box.Count() > 0 && Stage_Launch_Count(box.Count(), kName, &count)) {
    const float* value = v_value.As<float>();
    const std::uint8_t* flip = v_flip.As<std::uint8_t>();
    args.count = static_cast<std::uint32_t>(count);
    args.threshold = value != nullptr ? *value : kDefaultThreshold;
    args.flip = flip != nullptr ? *flip : 0;
    for (int a = 0; a < 3; ++a) {
      args.size[a] = static_cast<std::uint16_t>(box.size[a]);
      args.start[a] = static_cast<std::uint16_t>(box.start[a]);
      args.res[a] = res[a];
    }
    args.flt = flt;
    args.tag = tag;
    const Chunked_Step step{&exponent,  Threshold_Launch, &args,   "cudaDeviceSynchronize[Threshold]",
                            "Cuda_Update_Threshold (work)", __FILE__, __LINE__, nullptr, nullptr};
    (void)Cuda_Launch_Chunked(step, count);
    timer.Step("Cuda_Update_Threshold (work)");
  }
  if (std::uint32_t* flag = vol.flag) Shared_Set_Bits(flag, CUDA_FLAG_HOST_TAG);
  gpu_hold.Release();
  return timer.Total(kName);
}

int Cuda_Free_Threshold() { return 1; }
