// The voxel colour kernels: the current label's colour with each voxel's
// own opacity as alpha, then, where asked, the cut-face voxels in opaque
// grey. Lock-step, one loop over the block's listed voxels.
#include "gpu/dispatch/kernels/cut_grey.h"
#include "gpu/dispatch/kernels/volume_color_launch.h"
#include "platform/device/device_kernel.h"

__global__ void Volume_Color_Cst(unsigned o, Volume_Color_Args a) {
  VORLAN_LOCKSTEP();
  const unsigned base = (o + blockIdx.x) * blockDim.x;
  const std::uint32_t rgb = a.colour & 0xFFFFFFu;
  VORLAN_EACH_THREAD(t) {
    const unsigned i = base + t;
    if (i < a.count) a.colours[i] = rgb | std::uint32_t(a.opacity[a.ids[i]]) << 24;
  }
}

__global__ void Volume_Color_Clip(unsigned o, Volume_Color_Args a) {
  VORLAN_LOCKSTEP();
  const unsigned base = (o + blockIdx.x) * blockDim.x;
  VORLAN_EACH_THREAD(t) {
    const unsigned i = base + t;
    if (i < a.count && (a.list_flags[i] & 0x40)) {
      std::uint32_t c = 0;
      if (Cut_Grey(a.grey, a.ids[i], &c)) a.colours[i] = c;
    }
  }
}

cudaError_t Volume_Color_Cst_Launch(void* context, int first_block, int blocks, int threads, int) {
  const Volume_Color_Args& a = *static_cast<const Volume_Color_Args*>(context);
  VORLAN_LAUNCH(blocks, threads, 0, 0, Volume_Color_Cst)(static_cast<unsigned>(first_block), a);
  return cudaGetLastError();
}

cudaError_t Volume_Color_Clip_Launch(void* context, int first_block, int blocks, int threads, int) {
  const Volume_Color_Args& a = *static_cast<const Volume_Color_Args*>(context);
  VORLAN_LAUNCH(blocks, threads, 0, 0, Volume_Color_Clip)(static_cast<unsigned>(first_block), a);
  return cudaGetLastError();
}
