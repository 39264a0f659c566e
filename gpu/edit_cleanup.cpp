#include "gpu/edit_cleanup.h"

#include <cmath>

#include "core/model/model_variables.h"
#include "gpu/access_lock.h"
#include "gpu/cuda_fatal.h"
#include "gpu/edit_view_ray.h"
#include "gpu/kernels/cleanup_launch.h"
#include "gpu/kernels/holes_launch.h"
#include "gpu/kernels/optimize_launch.h"
#include "gpu/update_box.h"
#include "gpu/update_cleanup.h"
#include "gpu/update_dispatch.h"
#include "plugin_api/names/mode_cleanup_names.h"
#include "plugin_api/names/system_gpu_names.h"

namespace {

Model_Variable v_flag(var_names::CUDA_FLAG);
Model_Variable v_srf_wrk(var_names::CUDA_CLEANUP_SRF_WORK);
Model_Variable v_wrk_res(var_names::CUDA_WRK_RES);
Model_Variable v_wrk_org(var_names::CUDA_WRK_ORG);
Model_Variable v_wrk_inc(var_names::CUDA_WRK_INC);
Model_Variable v_car_res(var_names::CUDA_CAR_RES);
Model_Variable v_car_tag(var_names::CUDA_CAR_TAG);

signed char exp_optimize = 18, exp_holes = 18;

// A reset's kernel over every voxel of the GPU label volume.
template <typename Args>
void Clear_Marks(const char* step, signed char* exponent, Chunk_Launch_Fct launch, const char* sync) {
  const std::uint16_t* res = Stage_Array<std::uint16_t>(v_car_res);
  std::uint8_t* tag = Stage_Array<std::uint8_t>(v_car_tag);
  if (res == nullptr || res[0] == 0 || res[1] == 0 || res[2] == 0 || tag == nullptr) return;
  int count = 0;
  if (!Stage_Launch_Count(std::uint64_t(res[0]) * res[1] * res[2], step, &count)) return;
  Access_Cuda_Data_Init(step);
  Cuda_Step_Timer timer;
  Args a{};
  a.count = std::uint32_t(count);
  a.rx = res[0], a.ry = res[1], a.rz = res[2];
  a.tag = tag;
  Stage_Sliced(exponent, launch, &a, sync, step, a.count);
  timer.Single(step);
  Access_Cuda_Data_End(step);
}

}  // namespace

std::uint32_t Cleanup_Locate(Vorlan_Window* window) {
  constexpr char kStep[] = "Cleanup_Locate";
  View_Ray ray;
  if (View_Ray_Under_Mouse(window, &ray) == 0) return 0;
  Access_Cuda_Data_Init(kStep);
  const std::uint32_t* srf = Stage_Array<std::uint32_t>(v_srf_wrk);
  const std::uint16_t* res = Stage_Array<std::uint16_t>(v_wrk_res);
  const float* org = Stage_Array<float>(v_wrk_org);
  const float* inc = Stage_Array<float>(v_wrk_inc);
  if (srf == nullptr || res == nullptr || org == nullptr || inc == nullptr || res[0] == 0 || res[1] == 0 ||
      res[2] == 0 || !(inc[0] > 0.0f) || !(inc[1] > 0.0f) || !(inc[2] > 0.0f)) {
    Access_Cuda_Data_End(kStep);
    return 0;
  }
  Cuda_Step_Timer timer;
  // The walk runs in voxel units: work voxels are seldom cubes (the slice
  // spacing differs from the pixel size), and one edge for all three axes
  // would walk a volume of another shape than the one drawn.
  Cleanup_Ray_Args a{};
  float length = 0.0f;
  for (int k = 0; k < 3; ++k) {
    a.org[k] = (ray.near_pt[k] - org[k]) / inc[k];
    a.dir[k] = ray.dir[k] / inc[k];
    length += a.dir[k] * a.dir[k];
    a.box_org[k] = 0.0f;
    a.res[k] = res[k];
  }
  length = std::sqrt(length);
  for (float& d : a.dir) d /= length;
  a.inc = 1.0f;
  a.srf_wrk = srf;
  void* out = nullptr;
  CUDA_FATAL_CHECK(cudaMalloc(&out, sizeof(std::uint32_t)), "cudaMalloc[surf_id]");
  a.surf_id = static_cast<std::uint32_t*>(out);
  CUDA_FATAL_CHECK(Intersect_Cursor_Launch(a), "Intersect_Cursor");
  CUDA_FATAL_CHECK(cudaDeviceSynchronize(), "cudaDeviceSynchronize[Intersect_Cursor]");
  std::uint32_t id = 0;
  CUDA_FATAL_CHECK(cudaMemcpy(&id, a.surf_id, sizeof id, cudaMemcpyDeviceToHost), "cudaMemcpy[surf_id]");
  (void)cudaFree(out);
  timer.Single(kStep);
  Access_Cuda_Data_End(kStep);
  return id;
}

int Cleanup_Update_Color(std::uint8_t colouring) {
  return Cleanup_Colour("Cleanup_Update_Color", colouring == 0).numbered ? 1 : 0;
}

std::uint32_t Cuda_Flag_Change(const char* step, std::uint32_t set, std::uint32_t clear) {
  Access_Cuda_Data_Init(step);
  std::uint32_t now = 0;
  if (auto* flag = v_flag.As<std::uint32_t>()) {
    *flag = (*flag | set) & ~clear;
    now = *flag;
  }
  Access_Cuda_Data_End(step);
  return now;
}

int Optimize_Cuda_Reset() {
  Clear_Marks<Optimize_Args>("Optimize_Cuda_Reset", &exp_optimize, Optimize_Clear_Launch,
                             "cudaDeviceSynchronize[Optimize_Clear]");
  return 1;
}

int Holes_Cuda_Reset() {
  Clear_Marks<Holes_Args>("Holes_Cuda_Reset", &exp_holes, Holes_Clear_Launch, "cudaDeviceSynchronize[Holes_Clear]");
  return 1;
}
