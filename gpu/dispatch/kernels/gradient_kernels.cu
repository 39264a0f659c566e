// The gradient kernels: central differences of the work grey levels, the
// amplitude as an unsigned 16-bit integer and the direction (towards lower
// grey levels) scaled to a length of 32000 in three signed 16-bit values,
// 8 bytes a voxel instead of four floats.
//
// Lock-step: one loop over the block's threads with no barrier. The work
// volume is small against the 2^32 index range (each dimension below 2^16,
// a launch below 2^31 voxels), but a voxel's index is formed in size_t so
// that a large volume never wraps. Amplitudes of 65536 or more are held at
// 65535: a wrapped amplitude would turn the strongest edges into the
// weakest ones for the voxel list's threshold.
#include "gpu/dispatch/kernels/box_walk.h"
#include "gpu/dispatch/kernels/gradient_launch.h"
#include "platform/device/device_kernel.h"

namespace {

constexpr std::uint8_t kOutside = 0x40;

// Grey level of the neighbour at index `n`, which lies inside the volume:
// one outside the data follows the rule of the kernel.
template <bool Border>
__device__ __forceinline__ float Neighbour(const Gradient_Args& a, std::size_t n, float centre) {
  if (!(a.tag[n] & kOutside)) return a.gli[n];
  return Border ? 0.0f : centre;
}

template <bool Border>
__device__ __forceinline__ void Gradient_Voxel(const Gradient_Args& a, const Box_Voxel& b) {
  const int x = int(b.x) + a.start[0], y = int(b.y) + a.start[1], z = int(b.z) + a.start[2];
  const std::size_t row = a.wrk[0];
  const std::size_t slice = row * a.wrk[1];
  const std::size_t v = std::size_t(z) * slice + std::size_t(y) * row + std::size_t(x);
  std::uint16_t amp = 0;
  std::int16_t d[3] = {0, 0, 0};
  if (!(a.tag[v] & kOutside)) {
    const float g = a.gli[v];
    // A neighbour past the volume's face is missing like one outside the
    // data; its label is never read.
    const float miss = Border ? 0.0f : g;
    const float xm = x > 0 ? Neighbour<Border>(a, v - 1, g) : miss;
    const float xp = x + 1 < a.wrk[0] ? Neighbour<Border>(a, v + 1, g) : miss;
    const float ym = y > 0 ? Neighbour<Border>(a, v - row, g) : miss;
    const float yp = y + 1 < a.wrk[1] ? Neighbour<Border>(a, v + row, g) : miss;
    const float zm = z > 0 ? Neighbour<Border>(a, v - slice, g) : miss;
    const float zp = z + 1 < a.wrk[2] ? Neighbour<Border>(a, v + slice, g) : miss;
    const float dx = xm - xp, dy = ym - yp, dz = zm - zp;
    const float len = sqrtf(dx * dx + dy * dy + dz * dz);
    if (len > 0.0f) {
      amp = len >= 65535.0f ? std::uint16_t(65535) : std::uint16_t(len);
      const float s = 32000.0f / len;
      d[0] = std::int16_t(dx * s);
      d[1] = std::int16_t(dy * s);
      d[2] = std::int16_t(dz * s);
    }
  }
  a.amp[v] = amp;
  a.dir[3 * v] = d[0];
  a.dir[3 * v + 1] = d[1];
  a.dir[3 * v + 2] = d[2];
}

template <bool Border>
__device__ __forceinline__ void Gradient_Block(unsigned first_block, const Gradient_Args& a) {
  VORLAN_LOCKSTEP();
  const unsigned base = (first_block + blockIdx.x) * blockDim.x;
  const Box_Voxel first = Box_Voxel_Of(a.size, base);
  VORLAN_EACH_THREAD(t) {
    if (base + t < a.count) Gradient_Voxel<Border>(a, Box_Voxel_Next(a.size, first, base, t));
  }
}

}  // namespace

__global__ void Gradient_Work(unsigned first_block, Gradient_Args a) { Gradient_Block<false>(first_block, a); }

__global__ void Gradient_Border(unsigned first_block, Gradient_Args a) { Gradient_Block<true>(first_block, a); }

cudaError_t Gradient_Work_Launch(void* context, int first_block, int blocks, int threads, int /*count*/) {
  const Gradient_Args& a = *static_cast<const Gradient_Args*>(context);
  VORLAN_LAUNCH(blocks, threads, 0, 0, Gradient_Work)(static_cast<unsigned>(first_block), a);
  return cudaGetLastError();
}

cudaError_t Gradient_Border_Launch(void* context, int first_block, int blocks, int threads, int /*count*/) {
  const Gradient_Args& a = *static_cast<const Gradient_Args*>(context);
  VORLAN_LAUNCH(blocks, threads, 0, 0, Gradient_Border)(static_cast<unsigned>(first_block), a);
  return cudaGetLastError();
}
