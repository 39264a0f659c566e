// The polygon colour kernel: one code per triangle, from the edit states of
// the corners of the cube that made it. Each triangle is written by the
// thread of its cube, found through the cube's record, so no search and no
// atomic is needed.
//
// Lock-step: one loop, no barrier. A record's polygon numbers are checked
// against the triangle count the stage noted: a record from another build
// can then never write past the code buffer.
//
// Where the stage keeps each triangle's cube, the codes are set per
// triangle instead: the same code per triangle, found without reading the
// record of every cube of the volume (most of which hold no triangle).
// After a box update of the surface only the box's cubes are set
// (Color_Set_Box): the update moves a triangle's code with it, so the codes
// of the cubes outside the box still hold.
#include "gpu/dispatch/kernels/color_launch.h"
#include "platform/device/device_kernel.h"

namespace {

// First state in priority order: optimize, project, hole, delete, fill,
// outside.
__device__ __forceinline__ std::uint8_t State_Code(std::uint8_t m) {
  if (m & 0x20) return 5;
  if (m & 0x08) return 3;
  if (m & 0x02) return 4;
  if (m & 0x10) return 1;
  if (m & 0x04) return 2;
  if (m & 0x40) return 6;
  return 0;
}

// The code of the cube whose corner 0 is voxel c's.
__device__ __forceinline__ std::uint8_t Cube_Code(const Color_Args& a, std::uint32_t c) {
  const std::uint32_t cx = a.rx - 1, cy = a.ry - 1;
  const std::uint32_t x = c % cx, row = c / cx;
  const std::size_t v = (std::size_t(row / cy) * a.ry + row % cy) * a.rx + x;
  const std::size_t sy = a.rx, sz = std::size_t(a.rx) * a.ry;
  const std::uint8_t* p = a.tag + v;
  const std::uint8_t m =
      std::uint8_t(p[0] | p[1] | p[sy] | p[sy + 1] | p[sz] | p[sz + 1] | p[sz + sy] | p[sz + sy + 1]);
  return std::uint8_t(State_Code(m) | (m & 0x80));
}

// The codes of cube c's triangles, listed in its record.
__device__ __forceinline__ void Cube_Set(const Color_Args& a, std::uint32_t c) {
  const Vox_Info& info = a.vox[c];
  if (info.count == 0) return;
  const std::uint8_t code = Cube_Code(a, c);
  for (unsigned i = 0; i < info.count && i < 5; ++i)
    if (info.poly[i] < a.polys) a.col[info.poly[i]] = code;
}

}  // namespace

__global__ void Color_Set(unsigned first_block, Color_Args a) {
  VORLAN_LOCKSTEP();
  const unsigned base = (first_block + blockIdx.x) * blockDim.x;
  VORLAN_EACH_THREAD(t) {
    const unsigned c = base + t;
    if (c < a.cubes) Cube_Set(a, c);
  }
}

__global__ void Color_Set_Box(unsigned first_block, Color_Args a) {
  VORLAN_LOCKSTEP();
  const unsigned base = (first_block + blockIdx.x) * blockDim.x;
  const std::uint32_t n = a.box_size[0] * a.box_size[1] * a.box_size[2];
  VORLAN_EACH_THREAD(t) {
    const unsigned l = base + t;
    if (l < n) {
      const std::uint32_t x = a.box_start[0] + l % a.box_size[0];
      const std::uint32_t y = a.box_start[1] + l / a.box_size[0] % a.box_size[1];
      const std::uint32_t z = a.box_start[2] + l / a.box_size[0] / a.box_size[1];
      const std::uint32_t c = (z * (a.ry - 1) + y) * (a.rx - 1) + x;
      if (c < a.cubes) Cube_Set(a, c);
    }
  }
}

__global__ void Color_Set_Polys(unsigned first_block, Color_Args a) {
  VORLAN_LOCKSTEP();
  const unsigned base = (first_block + blockIdx.x) * blockDim.x;
  VORLAN_EACH_THREAD(t) {
    const unsigned p = base + t;
    if (p < a.polys) {
      const std::uint32_t c = a.poly_cube[p];
      if (c < a.cubes) a.col[p] = Cube_Code(a, c);
    }
  }
}

cudaError_t Color_Set_Polys_Launch(void* context, int first_block, int blocks, int threads, int /*count*/) {
  const Color_Args& a = *static_cast<const Color_Args*>(context);
  VORLAN_LAUNCH(blocks, threads, 0, 0, Color_Set_Polys)(static_cast<unsigned>(first_block), a);
  return cudaGetLastError();
}

cudaError_t Color_Set_Box_Launch(void* context, int first_block, int blocks, int threads, int /*count*/) {
  const Color_Args& a = *static_cast<const Color_Args*>(context);
  VORLAN_LAUNCH(blocks, threads, 0, 0, Color_Set_Box)(static_cast<unsigned>(first_block), a);
  return cudaGetLastError();
}

cudaError_t Color_Set_Launch(void* context, int first_block, int blocks, int threads, int /*count*/) {
  const Color_Args& a = *static_cast<const Color_Args*>(context);
  VORLAN_LAUNCH(blocks, threads, 0, 0, Color_Set)(static_cast<unsigned>(first_block), a);
  return cudaGetLastError();
}
