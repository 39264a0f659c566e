// The gradient stage: amplitude and direction of the grey-level gradient of
// every work voxel (or of the work voxels under the refreshed box), and the
// amplitude range of the data set, measured once after new data.
#include <algorithm>
#include <cstdint>

#include "core/gpu_volume/cuda_db.h"
#include "core/gpu_volume/cuda_vars.h"
#include "core/model/geometry_types.h"
#include "core/model/model_variables.h"
#include "gpu/access/access_hold.h"
#include "gpu/access/chunked_launch.h"
#include "gpu/access/cuda_fatal.h"
#include "gpu/dispatch/kernels/gradient_launch.h"
#include "gpu/access/minmax.h"
#include "gpu/dispatch/update_box.h"
#include "gpu/dispatch/update_dispatch.h"
#include "gpu/dispatch/update_stages.h"
#include "plugin_api/names/system_gpu_names.h"
#include "plugin_api/names/vr_volume_names.h"

namespace {

constexpr const char* kName = "Cuda_Update_Gradient";
constexpr const char* kStepWork = "Cuda_Update_Gradient (work)";
constexpr const char* kStepMin = "Cuda_Update_Gradient (Grd min) ***************************";
constexpr const char* kStepMax = "Cuda_Update_Gradient (Grd max) ***************************";

Model_Variable v_border(var_names::VOXEL_BORDER);

// What this module allocated last: buffers that are not its own (or are
// gone) are replaced, since their size is unknown.
std::uint32_t allocated_count = 0;
std::uint16_t* allocated_amp = nullptr;
std::int16_t* allocated_dir = nullptr;

signed char exponent = 18;

// The box of a partial run: the refreshed region in work voxels, one voxel
// wider on every side, its far end held to size - 2 so that a partial run
// never recomputes the last slice of an axis.
Stage_Box Partial_Box(const Region_3D& refresh, const std::uint16_t res[3]) {
  Stage_Box b = Stage_Box_Of(Cuda_Car_2_Wrk(refresh), res, 1);
  for (int a = 0; a < 3; ++a) {
    const int last = std::min(b.start[a] + b.size[a] - 1, int(res[a]) - 2);
    if (b.size[a] == 0 || last < b.start[a]) return Stage_Box{};
    b.size[a] = last - b.start[a] + 1;
  }
  return b;
}

}  // namespace

float Cuda_Update_Gradient(Dispatch_Word* word) {
  Access_Cuda_Hold gpu_hold(kName);
  const cuda_vars::Volumes vol = cuda_vars::Read(gpu_hold);
  const std::uint16_t* res = vol.wrk.res;
  const float* gli = vol.wrk.Gli();
  const std::uint8_t* tag = vol.wrk.Tag();
  auto** amp = cuda_vars::grd_amp.Get();
  auto** dir = cuda_vars::grd_dir.Get();
  if (res == nullptr || gli == nullptr || tag == nullptr || amp == nullptr || dir == nullptr) return 0.0f;
  Cuda_Step_Timer timer;

  const std::uint64_t voxels = std::uint64_t{res[0]} * res[1] * res[2];
  int n = 0;
  if (!Stage_Launch_Count(voxels, kName, &n)) {
    gpu_hold.Release();
    return timer.Total(kName);
  }
  if (static_cast<std::uint32_t>(n) != allocated_count || *amp != allocated_amp || *dir != allocated_dir ||
      (n > 0 && (*amp == nullptr || *dir == nullptr))) {
    allocated_count = static_cast<std::uint32_t>(n);
    Stage_Free(amp, "cudaFree[Cuda_Grd_Amp]");
    if (n > 0) CUDA_FATAL_CHECK(cudaMalloc(reinterpret_cast<void**>(amp), voxels * 2), "cudaMalloc[Cuda_Grd_Amp]");
    Stage_Free(dir, "cudaFree[Cuda_Grd_Dir]");
    if (n > 0) CUDA_FATAL_CHECK(cudaMalloc(reinterpret_cast<void**>(dir), voxels * 6), "cudaMalloc[Cuda_Grd_Dir]");
    allocated_amp = *amp;
    allocated_dir = *dir;
  }

  const Region_3D* refresh = vol.refresh_car;
  const Stage_Box box =
      (*word & CUDA_UPDATE_REGION) && refresh != nullptr ? Partial_Box(*refresh, res) : Stage_Box_Whole(res);
  if (box.Count() > 0) {
    Gradient_Args args{};
    args.count = static_cast<std::uint32_t>(box.Count());
    for (int a = 0; a < 3; ++a) args.start[a] = box.start[a], args.size[a] = box.size[a], args.wrk[a] = res[a];
    args.gli = gli;
    args.tag = tag;
    args.amp = *amp;
    args.dir = *dir;
    const std::uint8_t* border = v_border.As<std::uint8_t>();
    const bool work = border != nullptr && *border != 0;
    // Both kernels report under one label.
    const Chunked_Step step{&exponent, work ? Gradient_Work_Launch : Gradient_Border_Launch, &args,
                            "cudaDeviceSynchronize[Gradient_Work]", kStepWork, __FILE__, __LINE__, nullptr, nullptr};
    (void)Cuda_Launch_Sliced(step, static_cast<int>(args.count));
    timer.Step(kStepWork);
  }

  // The range is measured once per data set: the reslice stage zeroes both
  // after new data. An all-zero volume leaves them at 0, to be measured again.
  auto* lo = cuda_vars::grd_min.Get();
  auto* hi = cuda_vars::grd_max.Get();
  if (lo != nullptr && hi != nullptr && *lo == 0 && *hi == 0 && n > 0) {
    *lo = Cuda_Min<unsigned short>(n, *amp);
    timer.Step(kStepMin);
    gpu_hold.Pause(kStepMin);
    *hi = Cuda_Max<unsigned short>(n, *amp);
    timer.Step(kStepMax);
    gpu_hold.Pause(kStepMax);
  }
  gpu_hold.Release();
  return timer.Total(kName);
}

int Cuda_Free_Gradient() {
  Stage_Free(cuda_vars::grd_amp.Get(), "cudaFree[Cuda_Grd_Amp]");
  Stage_Free(cuda_vars::grd_dir.Get(), "cudaFree[Cuda_Grd_Dir]");
  allocated_count = 0;
  allocated_amp = nullptr;
  allocated_dir = nullptr;
  return 1;
}
