// The brush masks: one byte per voxel of the brush box, 1 where the voxel's
// centre lies inside the brush. The sphere is tested in millimetres from
// its centre; the disk and the cylinder (which differ only by the tool
// matrix the caller builds) are tested in brush space, where the brush is
// the unit cylinder |z| <= 1, x² + y² <= 1. Voxel sizes are taken per
// axis, so a work grid that is not cubic still gets a round brush.
//
// Lock-step: one loop over the block's threads, no shared state.
#include "platform/device/device_kernel.h"
#include "vr/modes/sculpt/kernels/cuda_vr_edit_car.h"

__global__ void VR_Mask_Sphere(unsigned first_block, VR_Edit_Args a) {
  VORLAN_LOCKSTEP();
  const unsigned base = (first_block + blockIdx.x) * blockDim.x;
  VORLAN_EACH_THREAD(t) {
    const unsigned i = base + t;
    if (i < a.n) {
      std::int32_t w[3];
      vr_edit::Box_Voxel(a, i, w);
      float d2 = 0.0f;
      for (int k = 0; k < 3; ++k) {
        const float p = (float(w[k]) + 0.5f) * a.inc[k] + (a.wrk_org[k] - a.centre[k]);
        d2 += p * p;
      }
      a.mask[i] = d2 <= a.r2 ? 1 : 0;
    }
  }
}

__global__ void VR_Mask_Cylinder(unsigned first_block, VR_Edit_Args a) {
  VORLAN_LOCKSTEP();
  const unsigned base = (first_block + blockIdx.x) * blockDim.x;
  const float* m = a.cylinder_mat;
  VORLAN_EACH_THREAD(t) {
    const unsigned i = base + t;
    if (i < a.n) {
      std::int32_t w[3];
      vr_edit::Box_Voxel(a, i, w);
      const float px = (float(w[0]) + 0.5f) * a.inc[0] + a.wrk_org[0];
      const float py = (float(w[1]) + 0.5f) * a.inc[1] + a.wrk_org[1];
      const float pz = (float(w[2]) + 0.5f) * a.inc[2] + a.wrk_org[2];
      const float qx = px * m[0] + py * m[4] + pz * m[8] + m[12];
      const float qy = px * m[1] + py * m[5] + pz * m[9] + m[13];
      const float qz = px * m[2] + py * m[6] + pz * m[10] + m[14];
      a.mask[i] = (qz >= -1.0f && qz <= 1.0f && qx * qx + qy * qy <= 1.0f) ? 1 : 0;
    }
  }
}

cudaError_t VR_Mask_Launch(void* context, int first_block, int blocks, int threads, int /*count*/) {
  const VR_Edit_Args& a = *static_cast<const VR_Edit_Args*>(context);
  if (a.shape == 1) {
    VORLAN_LAUNCH(blocks, threads, 0, 0, VR_Mask_Sphere)(static_cast<unsigned>(first_block), a);
  } else {
    VORLAN_LAUNCH(blocks, threads, 0, 0, VR_Mask_Cylinder)(static_cast<unsigned>(first_block), a);
  }
  return cudaGetLastError();
}
