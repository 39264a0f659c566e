// The brush mark: bit 7 of the work labels, cleared over the whole work
// volume at the start of every step and set in the brush box where the
// voxel's centre lies inside the brush. The sphere is tested in volume
// coordinates from its centre, the cylinder in brush space, where it is
// |z| <= 1, x² + y² <= 1. Voxel sizes are taken per axis: the reslice makes
// the work grid cubic, where this is what one size gives, and a grid that
// is not still gets the brush its box was made for.
//
// Lock-step: one loop over the block's threads; each thread owns its
// voxel's byte.
#include "platform/device/device_kernel.h"
#include "vr/modes/sculpt/kernels/cuda_vr_edit_car.h"
#include "vr/modes/volume/kernels/cuda_volume_edit_launch.h"

__global__ void Vol_Mask_Reset(unsigned first_block, Volume_Edit_Args a) {
  VORLAN_LOCKSTEP();
  const unsigned base = (first_block + blockIdx.x) * blockDim.x;
  VORLAN_EACH_THREAD(t) {
    const unsigned i = base + t;
    if (i < a.wrk_n) a.v.wrk_tag[i] &= std::uint8_t(~Volume_Brush_Mark);
  }
}

__global__ void Vol_Mask_Sphere(unsigned first_block, Volume_Edit_Args a) {
  VORLAN_LOCKSTEP();
  const unsigned base = (first_block + blockIdx.x) * blockDim.x;
  VORLAN_EACH_THREAD(t) {
    const unsigned i = base + t;
    if (i < a.v.n) {
      std::int32_t w[3];
      vr_edit::Box_Voxel(a.v, i, w);
      float d2 = 0.0f;
      for (int k = 0; k < 3; ++k) {
        const float p = (float(w[k]) + 0.5f) * a.v.inc[k] + (a.v.wrk_org[k] - a.v.centre[k]);
        d2 += p * p;
      }
      std::uint8_t& tag = a.v.wrk_tag[vr_edit::Wrk_Index(a.v, w)];
      tag = d2 <= a.v.r2 ? std::uint8_t(tag | Volume_Brush_Mark) : std::uint8_t(tag & ~Volume_Brush_Mark);
    }
  }
}

__global__ void Vol_Mask_Cylinder(unsigned first_block, Volume_Edit_Args a) {
  VORLAN_LOCKSTEP();
  const unsigned base = (first_block + blockIdx.x) * blockDim.x;
  const float* m = a.v.cylinder_mat;
  VORLAN_EACH_THREAD(t) {
    const unsigned i = base + t;
    if (i < a.v.n) {
      std::int32_t w[3];
      vr_edit::Box_Voxel(a.v, i, w);
      const float px = (float(w[0]) + 0.5f) * a.v.inc[0] + a.v.wrk_org[0];
      const float py = (float(w[1]) + 0.5f) * a.v.inc[1] + a.v.wrk_org[1];
      const float pz = (float(w[2]) + 0.5f) * a.v.inc[2] + a.v.wrk_org[2];
      const float u = px * m[0] + py * m[4] + pz * m[8] + m[12];
      const float v = px * m[1] + py * m[5] + pz * m[9] + m[13];
      const float z = px * m[2] + py * m[6] + pz * m[10] + m[14];
      std::uint8_t& tag = a.v.wrk_tag[vr_edit::Wrk_Index(a.v, w)];
      const bool inside = z >= -1.0f && z <= 1.0f && u * u + v * v <= 1.0f;
      tag = inside ? std::uint8_t(tag | Volume_Brush_Mark) : std::uint8_t(tag & ~Volume_Brush_Mark);
    }
  }
}

cudaError_t Vol_Mask_Reset_Launch(void* context, int first_block, int blocks, int threads, int /*count*/) {
  const Volume_Edit_Args& a = *static_cast<const Volume_Edit_Args*>(context);
  VORLAN_LAUNCH(blocks, threads, 0, 0, Vol_Mask_Reset)(static_cast<unsigned>(first_block), a);
  return cudaGetLastError();
}

cudaError_t Vol_Mask_Launch(void* context, int first_block, int blocks, int threads, int /*count*/) {
  const Volume_Edit_Args& a = *static_cast<const Volume_Edit_Args*>(context);
  if (a.v.shape == 1) {
    VORLAN_LAUNCH(blocks, threads, 0, 0, Vol_Mask_Sphere)(static_cast<unsigned>(first_block), a);
  } else {
    VORLAN_LAUNCH(blocks, threads, 0, 0, Vol_Mask_Cylinder)(static_cast<unsigned>(first_block), a);
  }
  return cudaGetLastError();
}
