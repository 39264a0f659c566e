// The rotate mode's pick. The walk runs in voxel units, so voxels that are
// not cubes (slice spacing unlike the pixel size) keep the shape drawn.
#include <cmath>
#include <cstdint>

#include "core/gpu_volume/cuda_vars.h"
#include "core/model/model_variables.h"
#include "gpu/access/access_hold.h"
#include "gpu/access/cuda_fatal.h"
#include "gpu/dispatch/edit_rotate.h"
#include "gpu/dispatch/edit_view_ray.h"
#include "gpu/dispatch/kernels/rotate_launch.h"
#include "gpu/dispatch/update_box.h"
#include "gpu/dispatch/update_dispatch.h"
#include "plugin_api/names/system_gpu_names.h"

// Converts the mouse ray from world to voxel units, lets a kernel test it against the work labels,
// and reads one device word back as the answer.
int Rotate_Intersect(Vorlan_Window* window) {
  constexpr char kStep[] = "Rotate_Intersect";
  View_Ray ray;
  if (View_Ray_Under_Mouse(window, &ray) == 0) return 0;
  Access_Cuda_Hold gpu_hold(kStep);
  const std::uint16_t* res = cuda_vars::wrk_res.Value();
  const float* org = cuda_vars::wrk_org.Value();
  const float* inc = cuda_vars::wrk_inc.Value();
  const std::uint8_t* tag = cuda_vars::wrk_tag.Value();
  // The negated comparisons also reject a NaN spacing, which would otherwise pass into the
  // divisions below.
  if (tag == nullptr || res == nullptr || org == nullptr || inc == nullptr || res[0] == 0 || res[1] == 0 ||
      res[2] == 0 || !(inc[0] > 0.0f) || !(inc[1] > 0.0f) || !(inc[2] > 0.0f)) {
    return 0;
  }
  Cuda_Step_Timer timer;
  Rotate_Ray_Args a{};
  float length = 0.0f;
  for (int k = 0; k < 3; ++k) {
    // With origin 10 and spacing 0.5, a near point at 12 becomes voxel coordinate 4.
    a.org[k] = (ray.near_pt[k] - org[k]) / inc[k];
    a.dir[k] = ray.dir[k] / inc[k];
    length += a.dir[k] * a.dir[k];
    a.res[k] = res[k];
  }
  // Dividing by unequal spacings changes the direction's length, so it is made a unit vector again
  // in voxel space: (0.6, 0, 0.8) over spacings (1, 1, 2) gives (0.6, 0, 0.4), then about (0.83,
  // 0, 0.55).
  length = std::sqrt(length);
  for (float& d : a.dir) d /= length;
  a.tag = tag;
  void* out = nullptr;
  CUDA_FATAL_CHECK(cudaMalloc(&out, sizeof(std::uint32_t)), "cudaMalloc[intersect_flag]");
  a.hit = static_cast<std::uint32_t*>(out);
  CUDA_FATAL_CHECK(Rotate_Intersect_Launch(a), "Intersect_Cursor");
  CUDA_FATAL_CHECK(cudaDeviceSynchronize(), "cudaDeviceSynchronize[Intersect_Cursor]");
  std::uint32_t hit = 0;
  CUDA_FATAL_CHECK(cudaMemcpy(&hit, a.hit, sizeof hit, cudaMemcpyDeviceToHost), "cudaMemcpy[intersect_flag]");
  (void)cudaFree(out);
  timer.Single(kStep);
  // The answer is in a host variable and the device word is freed, so the lock can go.
  gpu_hold.Release();
  return hit != 0 ? 1 : 0;
}
