// The projection brush: from every object voxel of the GPU blocks under the
// brush a ray runs along the projection direction and sets (paint) or
// clears (erase) the project state of every voxel it crosses inside the
// ROI, so the object's shadow along that direction is marked. A work voxel
// counts when it belongs to the object.
//
// The rays start on the voxels' integer coordinates in a grid of unit
// cells and walk with the shared ray set-up (Cuda_Intersect); the walk ends
// at the grid's end on the stepped axis or where it leaves the ROI. The
// ROI's upper corner reaches the kernel already held below the volume's
// size, so a walk never leaves the volume.
//
// Rays from neighbouring voxels cross the same voxels in other threads and
// other blocks: every change of a label byte is an atomic OR or AND on its
// aligned word, and the labels the rays start from are read the same way.
//
// Lock-step: one loop over the block's threads and the shared count; the
// walks are per thread and data-dependent, which the CPU device runs
// thread after thread.
#include "gpu/dispatch/kernels/cuda_intersect.h"
#include "platform/device/device_kernel.h"
#include "vr/modes/sculpt/kernels/cuda_vr_edit_car.h"

namespace {

__device__ __forceinline__ bool In_Roi(const VR_Edit_Args& a, const std::int32_t idx[3]) {
  for (int k = 0; k < 3; ++k)
    if (idx[k] < a.roi_min[k] || idx[k] > a.roi_max[k]) return false;
  return true;
}

// One ray from voxel (x, y, z).
__device__ __forceinline__ void Project_Ray(const VR_Edit_Args& a, std::int32_t x, std::int32_t y, std::int32_t z) {
  float pos[3] = {float(x), float(y), float(z)};
  const float bmin[3] = {0.0f, 0.0f, 0.0f};
  const float bmax[3] = {float(a.car_res[0] + 1), float(a.car_res[1] + 1), float(a.car_res[2] + 1)};
  if (DDDA_Origin(pos, a.dir, bmin, bmax, 1.0f) == 0) return;
  Rays r = DDDA_Param(pos, a.dir, bmin, bmax, 1.0f);
  if (!In_Roi(a, r.idx)) return;
  // Each step crosses one boundary: no walk is longer than the sizes together.
  const long long limit = (long long)a.car_res[0] + a.car_res[1] + a.car_res[2] + 3;
  for (long long n = 0; n <= limit; ++n) {
    (void)vr_edit::Byte_Change(a.car_tag, vr_edit::Car_Index(a, r.idx[0], r.idx[1], r.idx[2]), vr_edit::kProject,
                               a.value > 0);
    if (!DDDA_Step(r) || !In_Roi(a, r.idx)) return;
  }
}

struct Project_From {
  const VR_Edit_Args* a;
  __device__ void operator()(std::size_t k, std::int32_t x, std::int32_t y, std::int32_t z) const {
    if ((vr_edit::Byte_Change(a->car_tag, k, 0, true) & vr_edit::kObject) != 0) Project_Ray(*a, x, y, z);
  }
};

__device__ __forceinline__ unsigned Project_Voxel(const VR_Edit_Args& a, unsigned i) {
  std::int32_t w[3];
  vr_edit::Box_Voxel(a, i, w);
  if ((a.wrk_tag[vr_edit::Wrk_Index(a, w)] & vr_edit::kObject) == 0) return 0;
  vr_edit::Car_Block b;
  if (vr_edit::Block_Of(a, w, &b)) {
    const Project_From from{&a};
    vr_edit::Each_Car_Voxel(a, b, from);
  }
  return 1;
}

}  // namespace

__global__ void VR_Project_TAG(unsigned first_block, VR_Edit_Args a) {
  VORLAN_LOCKSTEP();
  VORLAN_EXTERN_SHARED(unsigned, part);
  const unsigned base = (first_block + blockIdx.x) * blockDim.x;
  VORLAN_EACH_THREAD(t) {
    const unsigned i = base + t;
    part[t] = i < a.n && a.mask[i] != 0 ? Project_Voxel(a, i) : 0u;
  }
  vr_edit::Store_Block_Count(a, part, first_block);
}

cudaError_t VR_Project_TAG_Launch(void* context, int first_block, int blocks, int threads, int /*count*/) {
  const VR_Edit_Args& a = *static_cast<const VR_Edit_Args*>(context);
  VORLAN_LAUNCH(blocks, threads, std::size_t(threads) * sizeof(unsigned), 0, VR_Project_TAG)(
      static_cast<unsigned>(first_block), a);
  return cudaGetLastError();
}
