// The clip and sampling stage: the work volume is the region of interest of
// the GPU volume reduced by the sampling factor, with a one-voxel outside
// layer; its descriptors, its buffers and the clip kernels over the whole
// work volume or the work voxels under the refreshed box.
#include <cstdint>

#include "core/gpu_volume/cuda_db.h"
#include "core/gpu_volume/cuda_vars.h"
#include "core/model/geometry_types.h"
#include "core/model/model_variables.h"
#include "gpu/access/access_hold.h"
#include "gpu/access/chunked_launch.h"
#include "gpu/access/cuda_fatal.h"
#include "gpu/dispatch/kernels/clip_launch.h"
#include "gpu/dispatch/update_box.h"
#include "gpu/dispatch/update_dispatch.h"
#include "gpu/dispatch/update_stages.h"
#include "plugin_api/names/system_gpu_names.h"
#include "support/utilcore/messages.h"

namespace {

constexpr const char* kName = "Cuda_Update_ROI";

signed char exponent = 18;

// What this module allocated last. The host copies may replace the work
// buffers (restoring a group's work volume); buffers that are not the
// module's own are replaced at the next run, since their size is unknown.
std::uint32_t allocated_count = 0;
float* allocated_gli = nullptr;
std::uint8_t* allocated_tag = nullptr;

// The box of the last partial run, so that only it goes to the host copy.
// [dispatching thread: the runs are one at a time]
struct Written_Box {
  bool partial = false;
  int lo[3] = {}, hi[3] = {};
} written;

// A region of interest left from a larger volume may start past this one:
// it would clamp to nothing and leave the previous work volume on show.
// It then covers the whole volume again.
void Roi_Fit(std::uint16_t* lo, std::uint16_t* hi, const std::uint16_t* res) {
  bool stale = false;
  for (int a = 0; a < 3; ++a) stale = stale || lo[a] > res[a] - 1;
  if (stale) {
    Error_Fct(hwnd, Level_Warning,
              "Cuda_Update_ROI: the region of interest (from %d %d %d) lies outside the volume (%dx%dx%d); it now "
              "covers the whole volume",
              lo[0], lo[1], lo[2], res[0], res[1], res[2]);
    for (int a = 0; a < 3; ++a) lo[a] = 0, hi[a] = static_cast<std::uint16_t>(res[a] - 1);
  }
  for (int a = 0; a < 3; ++a)
    if (hi[a] > res[a] - 1) hi[a] = static_cast<std::uint16_t>(res[a] - 1);
}

}  // namespace

float Cuda_Update_ROI(Dispatch_Word* word) {
  written.partial = false;
  Access_Cuda_Hold gpu_hold(kName);
  const cuda_vars::Volumes vol = cuda_vars::Read(gpu_hold);
  const std::uint16_t* res = vol.car.res;
  const float* car_org = vol.car.org;
  const float* car_inc = vol.car.inc;
  const std::uint8_t* car_tag = vol.car.Tag();
  std::uint16_t* lo = cuda_vars::roi_min.Value();
  std::uint16_t* hi = cuda_vars::roi_max.Value();
  std::uint16_t* wrk_res = vol.wrk.res;
  float* wrk_org = vol.wrk.org;
  float* wrk_inc = vol.wrk.inc;
  float** wrk_gli = vol.wrk.gli;
  std::uint8_t** wrk_tag = vol.wrk.tag;
  if (res == nullptr || res[0] == 0 || res[1] == 0 || res[2] == 0) return 0.0f;
  if (car_org == nullptr || car_inc == nullptr || car_tag == nullptr || lo == nullptr || hi == nullptr ||
      wrk_res == nullptr || wrk_org == nullptr || wrk_inc == nullptr || wrk_gli == nullptr || wrk_tag == nullptr)
    return 0.0f;
  Cuda_Step_Timer timer;

  // A factor of 0 reads as 1, as the region conversions of the GPU copies do.
  const std::uint8_t* sampling = cuda_vars::roi_sampling.Get();
  const int s = sampling == nullptr || *sampling == 0 ? 1 : *sampling;
  Roi_Fit(lo, hi, res);
  bool empty = false;
  for (int a = 0; a < 3; ++a) empty = empty || hi[a] < lo[a];
  if (empty) {
    gpu_hold.Release();
    return timer.Total(kName);
  }

  std::uint16_t new_res[3];
  bool resized = false;
  for (int a = 0; a < 3; ++a) {
    new_res[a] = static_cast<std::uint16_t>((hi[a] - lo[a]) / s + 3);
    resized = resized || new_res[a] != wrk_res[a];
    wrk_res[a] = new_res[a];
    wrk_org[a] = float(int(lo[a]) - s) * car_inc[a] + car_org[a];
    wrk_inc[a] = float(s) * car_inc[a];
  }
  const std::uint64_t voxels = std::uint64_t{new_res[0]} * new_res[1] * new_res[2];
  int count = 0;
  if (!Stage_Launch_Count(voxels, kName, &count)) {
    gpu_hold.Release();
    return timer.Total(kName);
  }
  const bool fresh = static_cast<std::uint32_t>(count) != allocated_count || *wrk_gli != allocated_gli ||
                     *wrk_tag != allocated_tag || *wrk_gli == nullptr || *wrk_tag == nullptr;
  if (fresh) {
    allocated_count = static_cast<std::uint32_t>(count);
    Stage_Free(wrk_gli, "cudaFree[Cuda_Wrk_GLI]");
    Stage_Free(wrk_tag, "cudaFree[Cuda_Wrk_TAG]");
    CUDA_FATAL_CHECK(cudaMalloc(reinterpret_cast<void**>(wrk_gli), voxels * 4), "cudaMalloc[Cuda_Wrk_GLI]");
    CUDA_FATAL_CHECK(cudaMalloc(reinterpret_cast<void**>(wrk_tag), voxels), "cudaMalloc[Cuda_Wrk_TAG]");
    allocated_gli = *wrk_gli;
    allocated_tag = *wrk_tag;
    // New buffers hold nothing yet: both halves are computed over the whole
    // volume, and the dispatcher then copies both to the host.
    *word |= CUDA_UPDATE_CLIP_GLI;
  }

  const Region_3D* refresh = vol.refresh_car;
  const bool partial = (*word & CUDA_UPDATE_REGION) && refresh != nullptr && !fresh && !resized;
  const Stage_Box box = partial ? Stage_Box_Of(Cuda_Car_2_Wrk(*refresh), new_res, 0) : Stage_Box_Whole(new_res);
  written.partial = partial;
  for (int a = 0; a < 3; ++a) {
    written.lo[a] = box.start[a];
    written.hi[a] = box.start[a] + box.size[a] - 1;
  }
  const float* flt = vol.flt_gli;
  // Without filtered grey levels only the labels can be made.
  const bool grey = (*word & CUDA_UPDATE_CLIP_GLI) && flt != nullptr;
  if (box.Count() > 0) {
    gpu_hold.Pause("Cuda_Update_ROI (0)");
    Clip_Args args{};
    args.count = static_cast<std::uint32_t>(box.Count());
    for (int a = 0; a < 3; ++a) {
      args.size[a] = box.size[a];
      args.start[a] = box.start[a];
      args.wrk[a] = new_res[a];
      args.car[a] = res[a];
      args.roi_min[a] = lo[a];
    }
    args.flt = flt;
    args.car_tag = car_tag;
    args.wrk_gli = *wrk_gli;
    args.wrk_tag = *wrk_tag;
    args.sampling = static_cast<std::uint8_t>(s);
    const Chunked_Step step{&exponent,  grey ? Clip_Work_Launch : Clip_Work_TAG_Launch,
                            &args,      "cudaDeviceSynchronize[Clip_Work]",
                            "Cuda_Update_ROI (1)", __FILE__, __LINE__, nullptr, nullptr};
    (void)Cuda_Launch_Chunked(step, static_cast<int>(args.count));
    timer.Step("Cuda_Update_ROI (1)");
  }
  gpu_hold.Release();
  return timer.Total(kName);
}

bool Cuda_ROI_Written_Box(int lo[3], int hi[3]) {
  if (!written.partial) return false;
  written.partial = false;
  for (int a = 0; a < 3; ++a) lo[a] = written.lo[a], hi[a] = written.hi[a];
  return true;
}

int Cuda_Free_ROI() {
  auto** wrk_gli = cuda_vars::wrk_gli.Get();
  auto** wrk_tag = cuda_vars::wrk_tag.Get();
  Stage_Free(wrk_gli, "cudaFree[Cuda_Wrk_GLI]");
  Stage_Free(wrk_tag, "cudaFree[Cuda_Wrk_TAG]");
  allocated_count = 0;
  allocated_gli = nullptr;
  allocated_tag = nullptr;
  if (std::uint16_t* r = cuda_vars::wrk_res.Value()) r[0] = r[1] = r[2] = 0;
  for (cuda_vars::Var<float*>* v : {&cuda_vars::wrk_org, &cuda_vars::wrk_inc}) {
    if (float* r = v->Value()) r[0] = r[1] = r[2] = 0.0f;
  }
  return 1;
}
