// The headset brush's preview: the triangles of the surface cubes under the
// brush get the preview mark (0x80 of their colour byte), which the surface
// drawer shows in the preview colour. A cube's triangles are its own, but
// the colour bytes of neighbouring cubes share words, so the mark is an
// atomic OR on the aligned word. A triangle number past the surface's
// count (a cube table older than the surface) is skipped.
//
// Flag_Count tells the host that some brush voxel was seen: it then asks
// the drawer for one colour refresh, and one more on the next call, so
// marks that the next call no longer sets disappear from the display.
//
// Lock-step: one loop over the block's threads, no shared state.
#include "gpu/dispatch/kernels/shell_launch.h"
#include "platform/device/device_kernel.h"
#include "vr/modes/sculpt/kernels/cuda_vr_edit_car.h"

namespace {

__device__ __managed__ unsigned Flag_Count = 0;

}  // namespace

__global__ void VR_Preview_Set(unsigned first_block, VR_Edit_Args a) {
  VORLAN_LOCKSTEP();
  const unsigned base = (first_block + blockIdx.x) * blockDim.x;
  VORLAN_EACH_THREAD(t) {
    const unsigned i = base + t;
    if (i < a.n && a.mask[i] != 0) {
      std::int32_t w[3];
      vr_edit::Box_Voxel(a, i, w);
      const std::size_t cube = std::size_t(w[0]) + std::size_t(a.wrk_res[0] - 1) *
                                                       (std::size_t(w[1]) + std::size_t(a.wrk_res[1] - 1) *
                                                                                std::size_t(w[2]));
      const Vox_Info& v = a.cubes[cube];
      const unsigned nb = v.count < 5 ? v.count : 5u;
      for (unsigned j = 0; j < nb; ++j) {
        const std::uint32_t p = v.poly[j];
        if (p < a.poly_nb) (void)vr_edit::Byte_Change(a.poly_col, p, VR_Preview_Mark, true);
      }
      (void)atomicExch(&Flag_Count, 2u);
    }
  }
}

__global__ void VR_Preview_Reset(unsigned first_block, VR_Edit_Args a) {
  VORLAN_LOCKSTEP();
  const unsigned base = (first_block + blockIdx.x) * blockDim.x;
  VORLAN_EACH_THREAD(t) {
    const unsigned i = base + t;
    if (i < a.poly_nb) a.poly_col[i] &= std::uint8_t(~VR_Preview_Mark);
  }
}

cudaError_t VR_Preview_Set_Launch(void* context, int first_block, int blocks, int threads, int /*count*/) {
  const VR_Edit_Args& a = *static_cast<const VR_Edit_Args*>(context);
  VORLAN_LAUNCH(blocks, threads, 0, 0, VR_Preview_Set)(static_cast<unsigned>(first_block), a);
  return cudaGetLastError();
}

cudaError_t VR_Preview_Reset_Launch(const VR_Edit_Args& a, int threads) {
  const unsigned blocks = (a.poly_nb + unsigned(threads) - 1u) / unsigned(threads);
  if (blocks == 0) return cudaSuccess;
  VORLAN_LAUNCH(blocks, threads, 0, 0, VR_Preview_Reset)(0u, a);
  return cudaGetLastError();
}

unsigned VR_Flag_Count_Get() { return Flag_Count; }

void VR_Flag_Count_Set(unsigned value) { Flag_Count = value; }
