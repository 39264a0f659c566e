/*
 * Turns a mouse position in a 3D window into the GPU volume voxel it points at. The window's
 * matrices give a ray on the host, a kernel follows it through the work volume and leaves three
 * indices in a small device buffer, and these are copied back and mapped to GPU voxels. The ray
 * comes first, so a degenerate view returns before the GPU lock is taken.
 */
#include "gpu/dispatch/edit_track.h"

#include <cmath>

#include "core/gpu_volume/cuda_db.h"
#include "core/gpu_volume/cuda_vars.h"
#include "core/model/geometry_types.h"
#include "core/model/model_variables.h"
#include "core/model/shared_value.h"
#include "core/view/vorlan_window.h"
#include "gpu/access/access_hold.h"
#include "gpu/access/cuda_fatal.h"
#include "gpu/dispatch/kernels/ray_launch.h"

namespace {

constexpr char kStep[] = "Intersect_Cursor";

// Window point to the ray's start and unit direction in volume space.
bool Cursor_Ray(const Vorlan_Window& w, float mx, float my, Cursor_Args& a) {
  if (w.Image_W == 0 || w.Image_H == 0) return false;
  const Matrix_4x4 inverse = !(Shared_Copy(&w.Model_View) * Shared_Copy(&w.Projection));
  // Pixels become -1 to 1 across the window: with Image_W 800, mx 200 gives u = -0.5.
  const double u = 2.0 * mx / w.Image_W - 1.0, v = 2.0 * my / w.Image_H - 1.0;
  Vector_4 n(float(u), float(v), -1.0f, 1.0f), f(float(u), float(v), 1.0f, 1.0f);
  n = n.transform(inverse);
  f = f.transform(inverse);
  const float d[3] = {f.x - n.x, f.y - n.y, f.z - n.z};
  const float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  // The negated test also turns away a NaN length.
  if (!(len > 0.0f)) return false;
  a.pos[0] = n.x, a.pos[1] = n.y, a.pos[2] = n.z;
  for (int k = 0; k < 3; ++k) a.dir[k] = d[k] / len;
  return true;
}

}  // namespace

int Cuda_Cursor_Voxel(Vorlan_Window* window, float mouse_x, float mouse_y, int hit[3]) {
  if (window == nullptr || hit == nullptr) return 0;
  Cursor_Args a{};
  if (!Cursor_Ray(*window, mouse_x, mouse_y, a)) return 0;
  // Held until return, so the volume's pointers are read and used under the same lock.
  Access_Cuda_Hold gpu_hold(kStep);
  cuda_vars::Volume v{};
  if (!cuda_vars::Wrk(&v) || *v.tag == nullptr || v.res[0] == 0 || v.res[1] == 0 || v.res[2] == 0 ||
      !(v.inc[0] > 0.0f)) {
    return 0;
  }
  for (int k = 0; k < 3; ++k) {
    a.dim[k] = v.res[k];
    a.org[k] = v.org[k];
  }
  a.inc = v.inc[0];
  a.flags = *v.tag;
  void* device_hit = nullptr;
  CUDA_FATAL_CHECK(cudaMalloc(&device_hit, 3 * sizeof(std::int32_t)), "cudaMalloc[hit]");
  a.hit = static_cast<std::int32_t*>(device_hit);
  CUDA_FATAL_CHECK(Intersect_Cursor_Launch(a), kStep);
  // A kernel can fail after its launch call has returned; waiting here reports that under this
  // step's name, not the copy's.
  CUDA_FATAL_CHECK(cudaDeviceSynchronize(), "cudaDeviceSynchronize[Intersect_Cursor]");
  std::int32_t work[3] = {-1, -1, -1};
  CUDA_FATAL_CHECK(cudaMemcpy(work, device_hit, sizeof work, cudaMemcpyDeviceToHost), "cudaMemcpy[hit]");
  (void)cudaFree(device_hit);
  int found = 0;
  // A negative x index means no hit, and the caller's hit[] stays untouched.
  if (work[0] >= 0) {
    // Work voxel 1 is the region's first voxel, and each work voxel stands
    // for `sampling` GPU voxels.
    const Region_3D car = Cuda_Wrk_2_Car(Region_3D(SPACE_FRAME, float(work[0]), float(work[1]), float(work[2]),
                                                   float(work[0]), float(work[1]), float(work[2])));
    hit[0] = int(car.x_min);
    hit[1] = int(car.y_min);
    hit[2] = int(car.z_min);
    found = 1;
  }
  return found;
}
