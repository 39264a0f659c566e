// The threshold kernel: bit 0x01 of a label byte tells on which side of the
// threshold the filtered grey level lies; the hole bit is dropped so that
// hole filling starts again from the new threshold, and voxels outside the
// data keep their byte.
//
// Lock-step: one loop over the block's threads with no barrier. The kept
// side is written as a negated comparison so that a grey level that is not
// a number falls on the dropped side with either choice of side.
#include "gpu/dispatch/kernels/box_walk.h"
#include "gpu/dispatch/kernels/threshold_launch.h"
#include "platform/device/device_kernel.h"

namespace {

constexpr std::uint8_t kThreshold = 0x01;
constexpr std::uint8_t kHole = 0x02;
constexpr std::uint8_t kOutside = 0x40;

}  // namespace

__global__ void Threshold(unsigned first_block, Threshold_Args a) {
  VORLAN_LOCKSTEP();
  const unsigned base = (first_block + blockIdx.x) * blockDim.x;
  const Box_Voxel first = Box_Voxel_Of(a.size, base);
  VORLAN_EACH_THREAD(t) {
    const unsigned i = base + t;
    if (i < a.count) {
      const Box_Voxel b = Box_Voxel_Next(a.size, first, base, t);
      const std::size_t v =
          (std::size_t(b.z + a.start[2]) * a.res[1] + b.y + a.start[1]) * a.res[0] + b.x + a.start[0];
      const std::uint8_t tag = a.tag[v];
      if (!(tag & kOutside)) {
        const float g = a.flt[v];
        const bool dropped = a.flip ? !(g <= a.threshold) : !(g >= a.threshold);
        a.tag[v] = dropped ? std::uint8_t(tag & ~(kThreshold | kHole))
                           : std::uint8_t((tag & ~kHole) | kThreshold);
      }
    }
  }
}

cudaError_t Threshold_Launch(void* context, int first_block, int blocks, int threads, int /*count*/) {
  const Threshold_Args& a = *static_cast<const Threshold_Args*>(context);
  VORLAN_LAUNCH(blocks, threads, 0, 0, Threshold)(static_cast<unsigned>(first_block), a);
  return cudaGetLastError();
}
