// The hollowing kernels: the object as one byte a voxel, eroded in the
// chessboard metric (the volume's border erodes like background), the
// supports cut out of the hollow by each voxel's own coordinates, and the
// optimize bit set on what is left. One thread a voxel, lock-step, no
// neighbourhood but the erosion's, which reads bytes instead of labels so
// that the labels are read once and written once.
#include "gpu/dispatch/kernels/label_morph.h"
#include "gpu/dispatch/kernels/optimize_launch.h"
#include "platform/device/device_kernel.h"

namespace {

constexpr std::uint8_t kOptimize = 0x20;

}  // namespace

__global__ void Optimize_Clear(unsigned first_block, Optimize_Args a) {
  VORLAN_LOCKSTEP();
  const unsigned base = (first_block + blockIdx.x) * blockDim.x;
  VORLAN_EACH_THREAD(t) {
    const unsigned i = base + t;
    if (i < a.count) a.tag[i] = std::uint8_t(a.tag[i] & ~kOptimize);
  }
}

__global__ void Optimize_Init(unsigned first_block, Optimize_Args a) {
  VORLAN_LOCKSTEP();
  const unsigned base = (first_block + blockIdx.x) * blockDim.x;
  VORLAN_EACH_THREAD(t) {
    const unsigned i = base + t;
    if (i < a.count) a.dst[i] = Morph_Object(a.tag[i]) && !(a.tag[i] & kOptimize) ? 100 : 0;
  }
}

__global__ void Erosion(unsigned first_block, Optimize_Args a) {
  VORLAN_LOCKSTEP();
  const unsigned base = (first_block + blockIdx.x) * blockDim.x;
  VORLAN_EACH_THREAD(t) {
    const unsigned i = base + t;
    if (i < a.count && a.dst[i] != 0 &&
        Morph_Eroded(a.src, Morph_Voxel_Of(i, a.rx, a.ry), a.rx, a.ry, a.rz, [](std::uint8_t v) { return v != 0; }))
      a.dst[i] = 0;
  }
}

// Chambers: walls w thick every s voxels along each axis stay solid.
// Frame: beams of w x w along the axes, where two of the three hold.
__global__ void Optimize_Support(unsigned first_block, Optimize_Args a) {
  VORLAN_LOCKSTEP();
  const unsigned base = (first_block + blockIdx.x) * blockDim.x;
  VORLAN_EACH_THREAD(t) {
    const unsigned i = base + t;
    if (i < a.count && a.dst[i] != 0) {
      const Morph_Voxel p = Morph_Voxel_Of(i, a.rx, a.ry);
      const unsigned on =
          unsigned(p.x % a.size < a.support) + unsigned(p.y % a.size < a.support) + unsigned(p.z % a.size < a.support);
      if (on >= (a.mode == 2 ? 1u : 2u)) a.dst[i] = 0;
    }
  }
}

__global__ void Optimize_Retag(unsigned first_block, Optimize_Args a) {
  VORLAN_LOCKSTEP();
  const unsigned base = (first_block + blockIdx.x) * blockDim.x;
  VORLAN_EACH_THREAD(t) {
    const unsigned i = base + t;
    if (i < a.count && a.dst[i] != 0) a.tag[i] = std::uint8_t(a.tag[i] | kOptimize);
  }
}

#define OPTIMIZE_LAUNCH(kernel)                                                                         \
  cudaError_t kernel##_Launch(void* context, int first_block, int blocks, int threads, int /*count*/) { \
    const Optimize_Args& a = *static_cast<const Optimize_Args*>(context);                               \
    VORLAN_LAUNCH(blocks, threads, 0, 0, kernel)(static_cast<unsigned>(first_block), a);                \
    return cudaGetLastError();                                                                          \
  }
OPTIMIZE_LAUNCH(Optimize_Clear)
OPTIMIZE_LAUNCH(Optimize_Init)
OPTIMIZE_LAUNCH(Erosion)
OPTIMIZE_LAUNCH(Optimize_Support)
OPTIMIZE_LAUNCH(Optimize_Retag)
