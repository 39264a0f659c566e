// The region-of-interest preview: one plane of the GPU volume sampled at
// `scale` voxels per preview pixel on both in-plane axes, so the whole
// volume fits the preview's width whatever the plane. Pixels count on in
// row order across blocks, so a preview of any width fits any block size.
#include "gpu/dispatch/kernels/clip_preview_launch.h"
#include "platform/device/device_kernel.h"

namespace {

constexpr std::uint8_t kOutside = 64;

__device__ __forceinline__ void Preview_Pixel(const Clip_Preview_Args& a, unsigned i) {
  const unsigned c = i % a.w, r = i / a.w;
  const unsigned u = unsigned(float(c) * a.scale), v = unsigned(float(r) * a.scale), k = a.slice;
  unsigned x = u, y = v, z = k;
  if (a.direction == 1) {
    y = k;
    z = v;
  } else if (a.direction == 2) {
    x = k;
    z = u;
  }
  if (x < a.res[0] && y < a.res[1] && z < a.res[2]) {
    const std::size_t at = (std::size_t(z) * a.res[1] + y) * a.res[0] + x;
    a.out_labels[i] = a.labels[at];
    a.out_grey[i] = a.grey[at];
  } else {
    a.out_labels[i] = kOutside;
    a.out_grey[i] = 0.0f;
  }
}

}  // namespace

__global__ void Clip_Preview(Clip_Preview_Args a) {
  VORLAN_LOCKSTEP();
  const unsigned base = blockIdx.x * blockDim.x, count = unsigned(a.w) * a.h;
  VORLAN_EACH_THREAD(t) {
    if (base + t < count) Preview_Pixel(a, base + t);
  }
}

cudaError_t Clip_Preview_Launch(const Clip_Preview_Args& args, int blocks, int threads) {
  VORLAN_LAUNCH(blocks, threads, 0, 0, Clip_Preview)(args);
  return cudaGetLastError();
}
