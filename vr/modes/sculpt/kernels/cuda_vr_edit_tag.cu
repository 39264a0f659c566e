// The remove and fill brush on the labels: paint replaces the fill,
// project and delete states of the work voxel by the mode's bit, erase
// clears only that bit; the same rule then goes to every label of the
// voxel's GPU-volume block. A work voxel counts as changed when its state
// changed in a way the surface shows: a delete over object or filled or
// projected voxels, a fill over deleted or empty ones, an erase of the bit.
//
// Lock-step: the per-voxel work is one loop over the block's threads; the
// count is summed in shared memory. Each thread owns its work voxel and
// its GPU block, so no byte is shared between threads.
#include "platform/device/device_kernel.h"
#include "vr/modes/sculpt/kernels/cuda_vr_edit_car.h"

namespace {

__device__ __forceinline__ unsigned Edit_Tag_Voxel(const VR_Edit_Args& a, unsigned i) {
  using namespace vr_edit;
  std::int32_t w[3];
  Box_Voxel(a, i, w);
  const std::size_t k = Wrk_Index(a, w);
  const std::uint8_t t = a.wrk_tag[k];
  unsigned changed = 0;
  if (a.value > 0) {
    if ((t & a.bit) == 0) {
      a.wrk_tag[k] = Tag_Rule(t, a.bit, a.value);
      if (a.bit == kDelete) changed = (t & (kThreshold | kFill | kProject)) != 0;
      if (a.bit == kFill) changed = (t & kDelete) != 0 || (t & kThreshold) == 0;
    }
  } else if ((t & a.bit) != 0) {
    a.wrk_tag[k] = Tag_Rule(t, a.bit, a.value);
    changed = 1;
  }
  Car_Block b;
  if (Block_Of(a, w, &b)) {
    const Fill_TAG fill{&a};
    Each_Car_Voxel(a, b, fill);
  }
  return changed;
}

}  // namespace

__global__ void VR_Edit_TAG(unsigned first_block, VR_Edit_Args a) {
  VORLAN_LOCKSTEP();
  VORLAN_EXTERN_SHARED(unsigned, part);
  const unsigned base = (first_block + blockIdx.x) * blockDim.x;
  VORLAN_EACH_THREAD(t) {
    const unsigned i = base + t;
    part[t] = i < a.n && a.mask[i] != 0 ? Edit_Tag_Voxel(a, i) : 0u;
  }
  vr_edit::Store_Block_Count(a, part, first_block);
}

cudaError_t VR_Edit_TAG_Launch(void* context, int first_block, int blocks, int threads, int /*count*/) {
  const VR_Edit_Args& a = *static_cast<const VR_Edit_Args*>(context);
  VORLAN_LAUNCH(blocks, threads, std::size_t(threads) * sizeof(unsigned), 0, VR_Edit_TAG)(
      static_cast<unsigned>(first_block), a);
  return cudaGetLastError();
}
