// The brush preview in the rendered voxel list's colours. The reset gives
// every shown entry (flag 0 or 1) the current label's colour; the preview
// then paints the entries whose work voxel carries the brush mark in the
// preview colour. Both keep the opacity byte, and raise Flag_Color where a
// colour differs (the reset: from what it was; the preview: from the live
// array), so the host swaps the array in only when the picture changes.
// An entry whose voxel id lies outside the work volume (a list older than
// the volume) is left alone.
//
// Lock-step: one loop over the block's threads; each thread owns its entry.
#include "platform/device/device_kernel.h"
#include "vr/modes/volume/kernels/cuda_volume_edit_launch.h"

namespace {

constexpr std::uint32_t kOpacity = 0xFF000000u;

}  // namespace

__global__ void Vol_Color_Reset(unsigned first_block, Volume_Edit_Args a) {
  VORLAN_LOCKSTEP();
  const unsigned base = (first_block + blockIdx.x) * blockDim.x;
  unsigned changed = 0;
  VORLAN_EACH_THREAD(t) {
    const unsigned i = base + t;
    if (i < a.vox_n && a.voxel_flag[i] <= Volume_Entry_Shown) {
      const std::uint32_t old = a.colours[i];
      const std::uint32_t now = (old & kOpacity) | a.normal;
      if (now != old) {
        a.colours[i] = now;
        changed = 1;
      }
    }
  }
  if (changed != 0) (void)atomicOr(a.color, 1u);
}

__global__ void Vol_Color_Preview(unsigned first_block, Volume_Edit_Args a) {
  VORLAN_LOCKSTEP();
  const unsigned base = (first_block + blockIdx.x) * blockDim.x;
  unsigned changed = 0;
  VORLAN_EACH_THREAD(t) {
    const unsigned i = base + t;
    if (i < a.vox_n && a.voxel_flag[i] <= Volume_Entry_Shown) {
      const std::uint32_t id = a.voxel_id[i];
      std::uint32_t c = a.colours[i];
      if (id < a.wrk_n && (a.v.wrk_tag[id] & Volume_Brush_Mark) != 0) {
        c = (c & kOpacity) | a.preview;
        a.colours[i] = c;
      }
      if (c != a.live[i]) changed = 1;
    }
  }
  if (changed != 0) (void)atomicOr(a.color, 1u);
}

cudaError_t Vol_Color_Reset_Launch(void* context, int first_block, int blocks, int threads, int /*count*/) {
  const Volume_Edit_Args& a = *static_cast<const Volume_Edit_Args*>(context);
  VORLAN_LAUNCH(blocks, threads, 0, 0, Vol_Color_Reset)(static_cast<unsigned>(first_block), a);
  return cudaGetLastError();
}

cudaError_t Vol_Color_Preview_Launch(void* context, int first_block, int blocks, int threads, int /*count*/) {
  const Volume_Edit_Args& a = *static_cast<const Volume_Edit_Args*>(context);
  VORLAN_LAUNCH(blocks, threads, 0, 0, Vol_Color_Preview)(static_cast<unsigned>(first_block), a);
  return cudaGetLastError();
}
