// The clip kernels: each work voxel summarises a cube of sampling^3 voxels
// of the GPU volume (the largest filtered grey level, and the labels merged
// bit by bit); the outer layer of the work volume is marked outside so that
// the surface and gradient stages read neighbours without bound tests.
//
// Lock-step: one loop over the block's threads with no barrier; the cube
// loops are per thread, since a cube may be cut by the volume's far faces.
#include "gpu/dispatch/kernels/box_walk.h"
#include "gpu/dispatch/kernels/clip_launch.h"
#include "platform/device/device_kernel.h"

namespace {

constexpr std::uint8_t kOutside = 0x40;

// A label byte counts inside the surface when hollowing has not removed it
// and it is a hole or a projection, or it reached the threshold or was
// filled without being deleted.
__device__ __forceinline__ bool Inside(std::uint8_t b) {
  return !(b & 0x20) && ((b & 0x0A) || ((b & 0x05) && !(b & 0x10)));
}

template <bool Grey>
__device__ __forceinline__ void Clip_Voxel(const Clip_Args& a, const Box_Voxel& b) {
  const int wx = int(b.x) + a.start[0], wy = int(b.y) + a.start[1], wz = int(b.z) + a.start[2];
  const std::size_t wi = (std::size_t(wz) * a.wrk[1] + wy) * a.wrk[0] + wx;
  if (wx == 0 || wy == 0 || wz == 0 || wx >= a.wrk[0] - 1 || wy >= a.wrk[1] - 1 || wz >= a.wrk[2] - 1) {
    a.wrk_tag[wi] = kOutside;
    if (Grey) a.wrk_gli[wi] = 0.0f;
    return;
  }
  const int s = a.sampling;
  const int x0 = (wx - 1) * s + a.roi_min[0], y0 = (wy - 1) * s + a.roi_min[1], z0 = (wz - 1) * s + a.roi_min[2];
  const int x1 = x0 + s < a.car[0] ? x0 + s : a.car[0];
  const int y1 = y0 + s < a.car[1] ? y0 + s : a.car[1];
  const int z1 = z0 + s < a.car[2] ? z0 + s : a.car[2];
  float grey = -2000000000.0f;
  // Outside and preview if any voxel has them, delete and optimize if every
  // voxel has them, bits 0x01 to 0x08 of the voxels that are inside.
  std::uint8_t any = 0, all = 0x30, inside = 0;
  for (int z = z0; z < z1; ++z)
    for (int y = y0; y < y1; ++y) {
      const std::size_t row_start = (std::size_t(z) * a.car[1] + y) * a.car[0];
      for (int x = x0; x < x1; ++x) {
        const std::uint8_t b = a.car_tag[row_start + x];
        any |= b & 0xC0;
        all &= b;
        if (Inside(b)) inside |= b & 0x0F;
        if (Grey) {
          const float g = a.flt[row_start + x];
          grey = g > grey ? g : grey;
        }
      }
    }
  a.wrk_tag[wi] = std::uint8_t(any | all | inside);
  if (Grey) a.wrk_gli[wi] = grey;
}

// At a sampling of 1 each work voxel is one GPU voxel, and Clip_Voxel's
// merge of a cube is that voxel's bits 0xF0 and, when it is inside, 0x0F;
// its grey level held to the same floor (NaN too). A block inside one row
// and away from the outer layer and the GPU volume's far faces takes that
// rule over consecutive bytes, a loop that vectorises (the cube loops per
// voxel cost most of a full-resolution surface run); other blocks answer
// false and go the general way. The same for every thread of the block.
template <bool Grey>
__device__ __forceinline__ bool Clip_Row(const Clip_Args& a, const Box_Voxel& first, unsigned base) {
  if (a.sampling != 1 || base + blockDim.x > a.count || first.x + blockDim.x > unsigned(a.size[0])) return false;
  const int wx = int(first.x) + a.start[0], wy = int(first.y) + a.start[1], wz = int(first.z) + a.start[2];
  if (wx == 0 || wy == 0 || wz == 0 || wx + int(blockDim.x) > a.wrk[0] - 1 || wy >= a.wrk[1] - 1 ||
      wz >= a.wrk[2] - 1)
    return false;
  const int x = wx - 1 + a.roi_min[0], y = wy - 1 + a.roi_min[1], z = wz - 1 + a.roi_min[2];
  if (x + int(blockDim.x) > a.car[0] || y >= a.car[1] || z >= a.car[2]) return false;
  const std::size_t wi = (std::size_t(wz) * a.wrk[1] + wy) * a.wrk[0] + wx;
  const std::size_t ci = (std::size_t(z) * a.car[1] + y) * a.car[0] + x;
  const std::uint8_t* from = a.car_tag + ci;
  std::uint8_t* to = a.wrk_tag + wi;
  VORLAN_EACH_THREAD(t) {
    const std::uint8_t b = from[t];
    to[t] = std::uint8_t((b & 0xF0) | (Inside(b) ? b & 0x0F : 0));
  }
  if (Grey) {
    const float* g = a.flt + ci;
    float* w = a.wrk_gli + wi;
    VORLAN_EACH_THREAD(t) w[t] = g[t] > -2000000000.0f ? g[t] : -2000000000.0f;
  }
  return true;
}

template <bool Grey>
__device__ __forceinline__ void Clip_Block(unsigned first_block, const Clip_Args& a) {
  VORLAN_LOCKSTEP();
  const unsigned base = (first_block + blockIdx.x) * blockDim.x;
  const Box_Voxel first = Box_Voxel_Of(a.size, base);
  if (Clip_Row<Grey>(a, first, base)) return;
  VORLAN_EACH_THREAD(t) {
    if (base + t < a.count) Clip_Voxel<Grey>(a, Box_Voxel_Next(a.size, first, base, t));
  }
}

}  // namespace

__global__ void Clip_Work(unsigned first_block, Clip_Args a) { Clip_Block<true>(first_block, a); }

__global__ void Clip_Work_TAG(unsigned first_block, Clip_Args a) { Clip_Block<false>(first_block, a); }

cudaError_t Clip_Work_Launch(void* context, int first_block, int blocks, int threads, int /*count*/) {
  const Clip_Args& a = *static_cast<const Clip_Args*>(context);
  VORLAN_LAUNCH(blocks, threads, 0, 0, Clip_Work)(static_cast<unsigned>(first_block), a);
  return cudaGetLastError();
}

cudaError_t Clip_Work_TAG_Launch(void* context, int first_block, int blocks, int threads, int /*count*/) {
  const Clip_Args& a = *static_cast<const Clip_Args*>(context);
  VORLAN_LAUNCH(blocks, threads, 0, 0, Clip_Work_TAG)(static_cast<unsigned>(first_block), a);
  return cudaGetLastError();
}
