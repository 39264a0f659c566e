// The projection burn: a projected voxel (label 0x08) below the threshold
// takes the threshold as its grey level, so the extrusion becomes part of
// the object wherever the labels are made again from the grey levels. The
// comparison is written so that a grey level that does not compare (NaN)
// is left as it is, and no grey level is ever lowered.
//
// Lock-step: one loop over the block's threads, one voxel each, no shared
// state; the CPU device vectorises it.
#include "platform/device/device_kernel.h"
#include "vr/modes/sculpt/kernels/cuda_vr_project_launch.h"

namespace {

constexpr std::uint8_t Burn_Mark = 0x08;

}  // namespace

__global__ void Cuda_Project_2_GLI(unsigned first_block, VR_Burn_Args a) {
  VORLAN_LOCKSTEP();
  const unsigned base = (first_block + blockIdx.x) * blockDim.x;
  VORLAN_EACH_THREAD(t) {
    const unsigned i = base + t;
    if (i < a.n && (a.labels[i] & Burn_Mark) != 0 && a.grey[i] < a.threshold) a.grey[i] = a.threshold;
  }
}

cudaError_t VR_Project_Burn_Launch(void* context, int first_block, int blocks, int threads, int /*count*/) {
  const VR_Burn_Args& a = *static_cast<const VR_Burn_Args*>(context);
  VORLAN_LAUNCH(blocks, threads, 0, 0, Cuda_Project_2_GLI)(static_cast<unsigned>(first_block), a);
  return cudaGetLastError();
}
