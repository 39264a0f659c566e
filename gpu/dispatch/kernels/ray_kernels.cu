// The ray-cast preview's kernels: one thread per picture pixel casting its
// ray through the work volume (ray_fct.h holds the arithmetic), and the
// dilation that lets the surface walk stop one cell before a labelled voxel
// so the threshold crossing between them is found.
//
// Lock-step, no barriers: each kernel is one loop over the block's threads.
#include "gpu/dispatch/kernels/ray_fct.h"
#include "gpu/dispatch/kernels/ray_launch.h"
#include "platform/device/device_kernel.h"

namespace {

// Bit 0 set on a voxel without it when any of its seven forward neighbours
// (x+1, y+1, z+1 and their combinations inside the volume) has it.
__device__ __forceinline__ void Dilate_Voxel(const Ray_Args& a, std::uint8_t* out, std::size_t i) {
  const std::size_t sx = std::size_t(a.dim[0]), sy = std::size_t(a.dim[1]);
  const int x = int(i % sx), y = int((i / sx) % sy), z = int(i / (sx * sy));
  if ((a.flags[i] & 0x01) != 0) return;
  for (int c = 1; c < 8; ++c) {
    const int nx = x + (c & 1), ny = y + ((c >> 1) & 1), nz = z + ((c >> 2) & 1);
    if (nx >= a.dim[0] || ny >= a.dim[1] || nz >= a.dim[2]) continue;
    if ((a.flags[ray_fct::At(a, nx, ny, nz)] & 0x01) != 0) {
      out[i] = std::uint8_t(out[i] | 0x01);
      return;
    }
  }
}

}  // namespace

__global__ void Ray_Dilatation(Ray_Args a, std::uint8_t* out) {
  VORLAN_LOCKSTEP();
  const std::size_t base = std::size_t(blockIdx.x) * blockDim.x;
  const std::size_t count = std::size_t(a.dim[0]) * std::size_t(a.dim[1]) * std::size_t(a.dim[2]);
  VORLAN_EACH_THREAD(t) {
    if (base + t < count) Dilate_Voxel(a, out, base + t);
  }
}

__global__ void Ray_Trace_Surface(Ray_Args a) {
  VORLAN_LOCKSTEP();
  const int y = int(blockIdx.y);
  const int base = int(blockIdx.x * blockDim.x);
  VORLAN_EACH_THREAD(t) {
    const int x = base + int(t);
    if (x < a.width) a.ray_color[std::size_t(a.height - 1 - y) * a.width + x] = ray_fct::Surface_Pixel(a, x, y);
  }
}

__global__ void Ray_Trace_Volume(Ray_Args a) {
  VORLAN_LOCKSTEP();
  const int y = int(blockIdx.y);
  const int base = int(blockIdx.x * blockDim.x);
  VORLAN_EACH_THREAD(t) {
    const int x = base + int(t);
    if (x < a.width) a.ray_color[std::size_t(a.height - 1 - y) * a.width + x] = ray_fct::Volume_Pixel(a, x, y);
  }
}

cudaError_t Ray_Dilatation_Launch(const Ray_Args& args, int blocks, int threads) {
  VORLAN_LAUNCH(blocks, threads, 0, 0, Ray_Dilatation)(args, const_cast<std::uint8_t*>(args.dilated));
  return cudaGetLastError();
}

namespace {
dim3 Pixel_Grid(const Ray_Args& a, int threads) {
  return dim3(unsigned((a.width + threads - 1) / threads), unsigned(a.height), 1u);
}
}  // namespace

cudaError_t Ray_Trace_Surface_Launch(const Ray_Args& args, int threads) {
  VORLAN_LAUNCH(Pixel_Grid(args, threads), threads, 0, 0, Ray_Trace_Surface)(args);
  return cudaGetLastError();
}

cudaError_t Ray_Trace_Volume_Launch(const Ray_Args& args, int threads) {
  VORLAN_LAUNCH(Pixel_Grid(args, threads), threads, 0, 0, Ray_Trace_Volume)(args);
  return cudaGetLastError();
}

__global__ void Intersect_Cursor(Cursor_Args a) {
  VORLAN_LOCKSTEP();
  VORLAN_EACH_THREAD(t) {
    if (t == 0) {
      a.hit[0] = a.hit[1] = a.hit[2] = -1;
      float pos[3], lo[3], hi[3];
      for (int k = 0; k < 3; ++k) {
        pos[k] = a.pos[k];
        lo[k] = a.org[k];
        hi[k] = a.org[k] + float(a.dim[k]) * a.inc;
      }
      if (DDDA_Origin(pos, a.dir, lo, hi, a.inc)) {
        Rays r = DDDA_Param(pos, a.dir, lo, hi, a.inc);
        if (DDDA_Walk(r, a.dim[0], a.dim[1], a.dim[2], a.flags))
          for (int k = 0; k < 3; ++k) a.hit[k] = r.idx[k];
      }
    }
  }
}

cudaError_t Intersect_Cursor_Launch(const Cursor_Args& args) {
  VORLAN_LAUNCH(1, 1, 0, 0, Intersect_Cursor)(args);
  return cudaGetLastError();
}
