// The grey-level brushes. The plain one adds the amount to the work grey
// level (unclamped, so the count sees the real crossing) and to the GPU
// block (held to the work volume's grey range); a work voxel counts when
// its grey level crossed the threshold in the direction of the change,
// which is when the surface moves. The smart one weights the amount by how
// squarely the surface faces against the edit direction and leaves the
// side that faces along it alone. The restore moves the GPU block toward
// the saved copy by at most the step; every brush voxel counts, and the
// work grey levels are left to the refresh the caller asks for.
//
// Lock-step: the per-voxel work is one loop over the block's threads; the
// count is summed in shared memory. Each thread owns its work voxel and
// its GPU block.
#include "platform/device/device_kernel.h"
#include "vr/modes/sculpt/kernels/cuda_vr_edit_car.h"

namespace {

__device__ __forceinline__ void Fill_Block(const VR_Edit_Args& a, const std::int32_t w[3], float amount) {
  vr_edit::Car_Block b;
  if (vr_edit::Block_Of(a, w, &b)) {
    const vr_edit::Fill_GLI fill{&a, amount};
    vr_edit::Each_Car_Voxel(a, b, fill);
  }
}

__device__ __forceinline__ unsigned Edit_Gli_Voxel(const VR_Edit_Args& a, unsigned i) {
  std::int32_t w[3];
  vr_edit::Box_Voxel(a, i, w);
  const std::size_t k = vr_edit::Wrk_Index(a, w);
  const float g = a.wrk_gli[k];
  const float g2 = g + a.amount;
  a.wrk_gli[k] = g2;
  Fill_Block(a, w, a.amount);
  return vr_edit::Crossed(g, g2, a.threshold, a.amount > 0.0f) ? 1u : 0u;
}

__device__ __forceinline__ unsigned Edit_Smart_Voxel(const VR_Edit_Args& a, unsigned i) {
  std::int32_t w[3];
  vr_edit::Box_Voxel(a, i, w);
  const std::size_t k = vr_edit::Wrk_Index(a, w);
  if (a.grd_amp[k] == 0) return 0;
  const std::int16_t* gd = a.grd_dir + 3 * k;
  const float d = (float(gd[0]) * a.dir[0] + float(gd[1]) * a.dir[1] + float(gd[2]) * a.dir[2]) / 32000.0f;
  if (d > 0.0f) return 0;
  const float delta = d * a.amount;
  const float g = a.wrk_gli[k];
  const float g2 = g - delta;
  a.wrk_gli[k] = g2;
  Fill_Block(a, w, -delta);
  return vr_edit::Crossed(g, g2, a.threshold, delta < 0.0f) ? 1u : 0u;
}

__device__ __forceinline__ unsigned Restore_Gli_Voxel(const VR_Edit_Args& a, unsigned i) {
  std::int32_t w[3];
  vr_edit::Box_Voxel(a, i, w);
  vr_edit::Car_Block b;
  if (vr_edit::Block_Of(a, w, &b)) {
    const vr_edit::Restore_GLI restore{&a};
    vr_edit::Each_Car_Voxel(a, b, restore);
  }
  return 1u;
}

}  // namespace

__global__ void VR_Edit_GLI(unsigned first_block, VR_Edit_Args a) {
  VORLAN_LOCKSTEP();
  VORLAN_EXTERN_SHARED(unsigned, part);
  const unsigned base = (first_block + blockIdx.x) * blockDim.x;
  VORLAN_EACH_THREAD(t) {
    const unsigned i = base + t;
    part[t] = i < a.n && a.mask[i] != 0 ? Edit_Gli_Voxel(a, i) : 0u;
  }
  vr_edit::Store_Block_Count(a, part, first_block);
}

__global__ void VR_Edit_Smart(unsigned first_block, VR_Edit_Args a) {
  VORLAN_LOCKSTEP();
  VORLAN_EXTERN_SHARED(unsigned, part);
  const unsigned base = (first_block + blockIdx.x) * blockDim.x;
  VORLAN_EACH_THREAD(t) {
    const unsigned i = base + t;
    part[t] = i < a.n && a.mask[i] != 0 ? Edit_Smart_Voxel(a, i) : 0u;
  }
  vr_edit::Store_Block_Count(a, part, first_block);
}

__global__ void VR_Restore_GLI(unsigned first_block, VR_Edit_Args a) {
  VORLAN_LOCKSTEP();
  VORLAN_EXTERN_SHARED(unsigned, part);
  const unsigned base = (first_block + blockIdx.x) * blockDim.x;
  VORLAN_EACH_THREAD(t) {
    const unsigned i = base + t;
    part[t] = i < a.n && a.mask[i] != 0 ? Restore_Gli_Voxel(a, i) : 0u;
  }
  vr_edit::Store_Block_Count(a, part, first_block);
}

#define VR_EDIT_GLI_LAUNCH(kernel)                                                                           \
  cudaError_t kernel##_Launch(void* context, int first_block, int blocks, int threads, int /*count*/) {     \
    const VR_Edit_Args& a = *static_cast<const VR_Edit_Args*>(context);                                     \
    VORLAN_LAUNCH(blocks, threads, std::size_t(threads) * sizeof(unsigned), 0, kernel)(                     \
        static_cast<unsigned>(first_block), a);                                                             \
    return cudaGetLastError();                                                                              \
  }
VR_EDIT_GLI_LAUNCH(VR_Edit_GLI)
VR_EDIT_GLI_LAUNCH(VR_Edit_Smart)
VR_EDIT_GLI_LAUNCH(VR_Restore_GLI)
#undef VR_EDIT_GLI_LAUNCH
