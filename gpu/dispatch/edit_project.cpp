// The projection brush's steps: host side of the kernels in
// project_kernels.cu.
#include "gpu/dispatch/edit_project.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#include "core/gpu_volume/cuda_vars.h"
#include "core/gpu_volume/unsaved_mark.h"
#include "core/model/model_variables.h"
#include "core/model/shared_word.h"
#include "core/model/window_record.h"
#include "gpu/access/access_hold.h"
#include "gpu/access/chunked_launch.h"
#include "gpu/access/cuda_fatal.h"
#include "gpu/dispatch/edit_view_ray.h"
#include "gpu/dispatch/kernels/project_launch.h"
#include "gpu/dispatch/update_dispatch.h"
#include "plugin_api/names/system_gpu_names.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/vector4.h"

namespace {

constexpr char Unit[] = "projection_Intersect";

// Chunk exponents of the steps, kept between calls.
signed char exp_rays = 18;
signed char exp_whole = 18;

// The label volume as the kernels take it; count 0 when it is empty or a
// variable is missing. `walk` adds what the ray walks need (origin, voxel
// size, ROI), and without them the volume counts as empty.
Project_Args Volume_Args(const Access_Cuda_Hold& gpu_hold, bool walk) {
  Project_Args a;
  const cuda_vars::Volumes vol = cuda_vars::Read(gpu_hold);
  const std::uint16_t* res = vol.car.res;
  a.tags = vol.car.Tag();
  if (res == nullptr || a.tags == nullptr) return a;
  for (int k = 0; k < 3; ++k) a.res[k] = res[k];
  if (walk) {
    const float* org = vol.car.org;
    const float* inc = vol.car.inc;
    const std::uint16_t* lo = cuda_vars::roi_min.Value();
    const std::uint16_t* hi = cuda_vars::roi_max.Value();
    if (org == nullptr || inc == nullptr || lo == nullptr || hi == nullptr || !(inc[0] > 0.0f)) return a;
    for (int k = 0; k < 3; ++k) {
      a.org[k] = org[k];
      a.roi_min[k] = lo[k];
      a.roi_max[k] = hi[k];
    }
    a.inc = inc[0];
  }
  a.count = std::uint32_t(a.res[0]) * std::uint32_t(a.res[1]) * std::uint32_t(a.res[2]);
  return a;
}

// The work volume added to `a`; false when it is empty or missing.
bool Work_Args(const Access_Cuda_Hold& gpu_hold, Project_Args* a) {
  const cuda_vars::Volumes vol = cuda_vars::Read(gpu_hold);
  const std::uint16_t* res = vol.wrk.res;
  a->wrk_tags = vol.wrk.Tag();
  if (res == nullptr || a->wrk_tags == nullptr || res[0] == 0 || res[1] == 0 || res[2] == 0) return false;
  for (int k = 0; k < 3; ++k) a->wrk_res[k] = res[k];
  const std::uint8_t* s = cuda_vars::roi_sampling.Get();
  a->sampling = s != nullptr && *s != 0 ? *s : 1;
  return true;
}

std::uint32_t Work_Count(const Project_Args& a) {
  return std::uint32_t(a.wrk_res[0]) * std::uint32_t(a.wrk_res[1]) * std::uint32_t(a.wrk_res[2]);
}

// One launch over `count` items under the lock, timed as the step `name`.
void Run(signed char* exponent, Chunk_Launch_Fct launch, Project_Args* a, const char* sync, const char* name,
         std::uint32_t count) {
  Cuda_Step_Timer timer;
  (void)Cuda_Launch_Chunked(Chunked_Step{exponent, launch, a, sync, name, __FILE__, __LINE__, nullptr, nullptr},
                            int(count));
  timer.Single(name);
}

// The host bundle of a disc of radius `size` voxels across the line of
// sight, spaced by the voxel size `inc`: (6r + 1)² rays, v outer and u
// inner, from -r to r in thirds. False, with the rays asked for in
// `*wanted`, when memory ran out: the caller reports it once the GPU lock
// is left (a message box).
bool Build_Bundle(const View_Ray& ray, float size, const float inc[3], std::vector<Pomu_Proj>* out,
                  std::size_t* wanted) {
  const int r = int(std::ceil(size));
  const int side = 6 * r + 1;
  const std::size_t n = std::size_t(side) * std::size_t(side);
  try {
    out->assign(n, Pomu_Proj{});
  } catch (const std::bad_alloc&) {
    *wanted = n;
    return false;
  }
  const Matrix_4x4 turn = View_Ray_Turn(ray);
  std::size_t i = 0;
  for (int jv = 0; jv < side; ++jv)
    for (int ju = 0; ju < side; ++ju, ++i) {
      Pomu_Proj& p = (*out)[i];
      const float u = float(-r) + float(ju) / 3.0f, v = float(-r) + float(jv) / 3.0f;
      if (u * u + v * v > size * size) {
        p.state = Proj_Ray_Outside;
        continue;
      }
      p.state = Proj_Ray_Test;
      const Vector_4 o = Vector_4(u * inc[0], v * inc[1], 0.0f, 0.0f).orient(turn);
      p.start[0] = ray.near_pt[0] + o.x;
      p.start[1] = ray.near_pt[1] + o.y;
      p.start[2] = ray.near_pt[2] + o.z;
      for (int k = 0; k < 3; ++k) p.dir[k] = ray.dir[k];
    }
  return true;
}

// [GPU lock held]
void Bundle_Release(Projection_Bundle* b) {
  if (b->rays != nullptr) CUDA_FATAL_CHECK(cudaFree(b->rays), "cudaFree[cuda_hit]");
  if (b->flag_hit != nullptr) CUDA_FATAL_CHECK(cudaFree(b->flag_hit), "cudaFree[Flag_Hit]");
  b->rays = nullptr;
  b->flag_hit = nullptr;
  b->count = 0;
}

}  // namespace

int Projection_Locate(Vorlan_Window* window, float size, Projection_Bundle* bundle, Point_3D* cursor) {
  if (bundle == nullptr || Window_List_Get(0) == nullptr) return 0;
  if (!(size >= PROJECTION_SIZE_MIN)) size = PROJECTION_SIZE_MIN;  // NaN too
  if (size > PROJECTION_SIZE_MAX) size = PROJECTION_SIZE_MAX;
  View_Ray ray;
  if (View_Ray_Under_Mouse(window, &ray) == 0) return 0;
  if (cursor != nullptr) {
    // The middle of the line of sight: with the parallel view the mode
    // keeps, the centre of the scene's depth.
    *cursor = Point_3D(SPACE_PATIENT, (ray.near_pt[0] + ray.far_pt[0]) * 0.5f, (ray.near_pt[1] + ray.far_pt[1]) * 0.5f,
                       (ray.near_pt[2] + ray.far_pt[2]) * 0.5f);
  }
  Access_Cuda_Hold gpu_hold("Projection_Locate");
  Project_Args a = Volume_Args(gpu_hold, true);
  if (a.count == 0) return 0;
  const float* inc = cuda_vars::Read(gpu_hold).car.inc;
  std::vector<Pomu_Proj> host;
  std::size_t wanted = 0;
  if (!Build_Bundle(ray, size, inc, &host, &wanted)) {
    gpu_hold.Release();
    Error_Memory(Memory_Call::Calloc, __LINE__, Unit, "local_hit", (long long)wanted, (long long)sizeof(Pomu_Proj));
    return 0;
  }
  const int n = int(host.size());
  if (n != bundle->count || bundle->rays == nullptr) {
    Bundle_Release(bundle);
    CUDA_FATAL_CHECK(cudaMalloc(reinterpret_cast<void**>(&bundle->rays), host.size() * sizeof(Pomu_Proj)),
                     "cudaMalloc[cuda_hit]");
    CUDA_FATAL_CHECK(cudaMalloc(reinterpret_cast<void**>(&bundle->flag_hit), sizeof(std::uint32_t)),
                     "cudaMalloc[Flag_Hit]");
    bundle->count = n;
  }
  CUDA_FATAL_CHECK(cudaMemcpy(bundle->rays, host.data(), host.size() * sizeof(Pomu_Proj), cudaMemcpyHostToDevice),
                   "cudaMemcpy[Cuda_Hit]");
  CUDA_FATAL_CHECK(cudaMemset(bundle->flag_hit, 0, sizeof(std::uint32_t)), "cudaMemset[Flag_Hit]");
  a.rays = bundle->rays;
  a.flag_hit = bundle->flag_hit;
  a.count = std::uint32_t(n);
  Run(&exp_rays, Project_Intersect_Launch, &a, "cudaDeviceSynchronize[Intersect_Brush]", "Projection_Locate",
      a.count);
  std::uint32_t hit = 0;
  CUDA_FATAL_CHECK(cudaMemcpy(&hit, bundle->flag_hit, sizeof(hit), cudaMemcpyDeviceToHost), "cudaMemcpy[Flag_Hit]");
  gpu_hold.Release();
  return (hit & 1u) != 0 ? 1 : 0;
}

int Projection_Edit(int mode, const Projection_Bundle& bundle) {
  Access_Cuda_Hold gpu_hold("Projection_Edit");
  Project_Args a = Volume_Args(gpu_hold, true);
  if (a.count == 0) return 0;
  if (bundle.rays != nullptr && bundle.count > 0) {
    a.rays = bundle.rays;
    a.count = std::uint32_t(bundle.count);
    a.mode = mode != 0 ? 1 : 0;
    Run(&exp_rays, Project_Paint_Launch, &a, "cudaDeviceSynchronize[Paint_Brush]", "Projection_Edit", a.count);
  }
  // The host copy is due, as after the sculpt brush: the slice frames read
  // it, and a 2D stroke's paint merge sends its mark bits back.
  if (std::uint32_t* flag = cuda_vars::Read(gpu_hold).flag) Cuda_Device_Edited(CUDA_FLAG_UNSAVED_TAG, flag);
  return 1;
}

int Projection_Cuda_Reset() {
  Access_Cuda_Hold gpu_hold("Projection_Cuda_Reset");
  Project_Args a = Volume_Args(gpu_hold, false);
  a.clear_bits = 0x08;
  if (a.count != 0) {
    Run(&exp_whole, Project_Clear_Launch, &a, "cudaDeviceSynchronize[Projection_Step_0]", "Projection_Cuda_Reset",
        a.count);
    // The marks the clear took away were saved with the labels.
    if (std::uint32_t* flag = cuda_vars::Read(gpu_hold).flag) Cuda_Device_Edited(CUDA_FLAG_UNSAVED_TAG, flag);
  }
  gpu_hold.Release();
  return a.count != 0 ? 1 : 0;
}

int Projection_Preview_Set(const Projection_Bundle* bundle) {
  Access_Cuda_Hold gpu_hold("Projection_Preview_Set");
  Project_Args a = Volume_Args(gpu_hold, true);
  const bool ok = a.count != 0 && Work_Args(gpu_hold, &a);
  if (ok && bundle != nullptr && bundle->rays != nullptr && bundle->count > 0) {
    a.rays = bundle->rays;
    a.count = std::uint32_t(bundle->count);
    Run(&exp_rays, Project_Preview_Launch, &a, "cudaDeviceSynchronize[Projection_Preview]", "Projection_Preview_Set",
        a.count);
  }
  gpu_hold.Release();
  return ok ? 1 : 0;
}

int Projection_Preview_Reset() {
  Access_Cuda_Hold gpu_hold("Projection_Preview_Reset");
  Project_Args a;
  const bool ok = Work_Args(gpu_hold, &a);
  if (ok) {
    a.count = Work_Count(a);
    a.tags = a.wrk_tags;
    a.clear_bits = 0x80;
    Run(&exp_whole, Project_Clear_Launch, &a, "cudaDeviceSynchronize[Projection_Reset]", "Projection_Preview_Reset",
        a.count);
  }
  gpu_hold.Release();
  return ok ? 1 : 0;
}

void Projection_Bundle_Free(Projection_Bundle* bundle) {
  if (bundle == nullptr) return;
  Access_Cuda_Hold gpu_hold("Projection_Bundle_Free");
  Bundle_Release(bundle);
}
