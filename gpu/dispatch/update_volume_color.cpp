// The voxel colour stage: every listed voxel gets the current label's
// colour with its own opacity as alpha, and while the voxel list stage asks
// for it the cut-face voxels get opaque grey levels.
#include <cstdint>

#include "core/gpu_volume/cuda_vars.h"
#include "core/model/model_variables.h"
#include "core/model/shared_word.h"
#include "gpu/access/access_hold.h"
#include "gpu/access/chunked_launch.h"
#include "gpu/dispatch/kernels/volume_color_launch.h"
#include "gpu/dispatch/update_box.h"
#include "gpu/dispatch/update_dispatch.h"
#include "gpu/dispatch/update_stages.h"
#include "gpu/dispatch/update_volume.h"
#include "gpu/dispatch/update_voxel_colour.h"
#include "plugin_api/names/system_gpu_names.h"
#include "plugin_api/names/system_label_names.h"

namespace {

constexpr const char* kName = "Cuda_Update_Shading";
// White, while the label module is not loaded.
constexpr std::uint32_t kDefaultColour = 0xFFFFFF;

Model_Variable v_tag_diffuse(var_names::TAG_DIFFUSE);

signed char exponent_cst = 18;
signed char exponent_clip = 18;

}  // namespace

float Cuda_Update_Volume_Color(Dispatch_Word* /*word*/) {
  Access_Cuda_Hold gpu_hold(kName);
  const cuda_vars::Volumes vol = cuda_vars::Read(gpu_hold);
  const std::uint16_t* res = vol.wrk.res;
  std::uint32_t* flag = vol.flag;
  if (res == nullptr || res[0] == 0 || res[1] == 0 || res[2] == 0 || flag == nullptr) return 0.0f;
  Cuda_Step_Timer timer;
  Shared_Set_Bits(flag, CUDA_FLAG_LISTS_BUSY);

  Volume_Color_Args args{};
  const std::uint32_t* nb = cuda_vars::voxel_nb.Get();
  args.count = nb != nullptr ? *nb : 0;
  args.colour = Voxel_Label_Word(v_tag_diffuse, var_names::TAG_DIFFUSE, kDefaultColour);
  args.ids = cuda_vars::voxel_id.Value();
  args.list_flags = cuda_vars::voxel_flag.Value();
  args.colours = cuda_vars::voxel_col.Value();
  args.opacity = Cuda_Volume_Opacity();
  // The list's arrays come from the voxel list stage; without them there is
  // nothing to colour.
  const bool list = args.count > 0 && args.count <= 0x7FFFFFFFu && args.ids != nullptr && args.colours != nullptr &&
                    args.opacity != nullptr;
  if (list) {
    const Chunked_Step cst{&exponent_cst, Volume_Color_Cst_Launch, &args, "cudaDeviceSynchronize[Volume_Color]",
                           "Cuda_Update_Shading (Volume_Color)", __FILE__, __LINE__, nullptr, nullptr};
    (void)Cuda_Launch_Chunked(cst, static_cast<int>(args.count));
    timer.Step("Cuda_Update_Shading (Volume_Color)");
    if (Cuda_Volume_Cut_Grey() == 1 && args.list_flags != nullptr && Voxel_Cut_Grey_Args(&args.grey)) {
      const Chunked_Step clip{&exponent_clip, Volume_Color_Clip_Launch, &args,
                              "cudaDeviceSynchronize[Volume_Clip_Color]", "Cuda_Update_Volume (clip color)",
                              __FILE__, __LINE__, nullptr, nullptr};
      (void)Cuda_Launch_Chunked(clip, static_cast<int>(args.count));
      timer.Step("Cuda_Update_Volume (clip color)");
    }
  }
  Shared_Change_Bits(flag, CUDA_FLAG_LISTS_BUSY, CUDA_FLAG_VBO_COLOR);
  gpu_hold.Release();
  return timer.Total(kName);
}
