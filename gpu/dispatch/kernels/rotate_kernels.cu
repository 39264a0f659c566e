// The rotation's resampling: trilinear grey levels and nearest labels of a
// turned volume, the occupancy of its rows, columns and slices, and the
// trimmed (or shrunk) copy of what is occupied.
//
// Positions are voxel centres: voxel i of an axis of n voxels sits at
// i + 0.5 - n / 2 about the volume's centre. A turn by a quarter therefore
// lands every target voxel on a source voxel, and nothing is lost or
// shifted by one at either end.
#include "gpu/dispatch/kernels/cuda_intersect.h"
#include "gpu/dispatch/kernels/rotate_launch.h"
#include "gpu/dispatch/kernels/rotate_sample.h"
#include "platform/device/device_kernel.h"

namespace {

struct Interpolate_Args {
  Rotate_Volume source, target;
  float m[9];
};

struct Resize_Args {
  Rotate_Volume source, target;
  float offset[3];
  float step;
};

struct Cleanup_Args {
  Rotate_Volume volume;
  unsigned *used_x, *used_y, *used_z;
};

}  // namespace

__global__ void Rotate_Interpolate(Interpolate_Args a) {
  VORLAN_LOCKSTEP();
  const unsigned y = blockIdx.x, z = blockIdx.y;
  const float* m = a.m;
  const float cy = float(y) + 0.5f - float(a.target.n[1]) * 0.5f;
  const float cz = float(z) + 0.5f - float(a.target.n[2]) * 0.5f;
  const float hx = float(a.source.n[0]) * 0.5f - 0.5f, hy = float(a.source.n[1]) * 0.5f - 0.5f,
              hz = float(a.source.n[2]) * 0.5f - 0.5f;
  const std::size_t row = Rotate_At(a.target.n, 0, int(y), int(z));
  VORLAN_EACH_THREAD(t) {
    const float cx = float(t) + 0.5f - float(a.target.n[0]) * 0.5f;
    const float sx = cx * m[0] + cy * m[3] + cz * m[6] + hx;
    const float sy = cx * m[1] + cy * m[4] + cz * m[7] + hy;
    const float sz = cx * m[2] + cy * m[5] + cz * m[8] + hz;
    a.target.gli[row + t] = Interpolate_GLI(a.source, sx, sy, sz);
    a.target.tag[row + t] = Interpolate_TAG(a.source, sx, sy, sz);
  }
}

__global__ void Rotate_Cleanup(Cleanup_Args a) {
  VORLAN_LOCKSTEP();
  __shared__ unsigned row_used;
  const unsigned y = blockIdx.x, z = blockIdx.y;
  const std::uint8_t* row = a.volume.tag + Rotate_At(a.volume.n, 0, int(y), int(z));
  VORLAN_EACH_THREAD(t) {
    if (t == 0) row_used = 0;
  }
  __syncthreads();
  VORLAN_EACH_THREAD(t) {
    if (row[t] != Rotate_Outside_Label) {
      atomicOr(&a.used_x[t], 1u);
      atomicOr(&row_used, 1u);
    }
  }
  __syncthreads();
  VORLAN_EACH_THREAD(t) {
    if (t == 0 && row_used != 0) {
      atomicOr(&a.used_y[y], 1u);
      atomicOr(&a.used_z[z], 1u);
    }
  }
}

__global__ void Rotate_Resize(Resize_Args a) {
  VORLAN_LOCKSTEP();
  const unsigned y = blockIdx.x, z = blockIdx.y;
  const std::size_t to = Rotate_At(a.target.n, 0, int(y), int(z));
  const std::size_t from =
      Rotate_At(a.source.n, int(a.offset[0]), int(y + unsigned(a.offset[1])), int(z + unsigned(a.offset[2])));
  VORLAN_EACH_THREAD(t) {
    a.target.gli[to + t] = a.source.gli[from + t];
    a.target.tag[to + t] = a.source.tag[from + t];
  }
}

__global__ void Rotate_Resize_2(Resize_Args a) {
  VORLAN_LOCKSTEP();
  const unsigned y = blockIdx.x, z = blockIdx.y;
  const std::size_t to = Rotate_At(a.target.n, 0, int(y), int(z));
  const float sy = (float(y) + 0.5f) * a.step - 0.5f + a.offset[1];
  const float sz = (float(z) + 0.5f) * a.step - 0.5f + a.offset[2];
  VORLAN_EACH_THREAD(t) {
    const float sx = (float(t) + 0.5f) * a.step - 0.5f + a.offset[0];
    a.target.gli[to + t] = Interpolate_GLI(a.source, sx, sy, sz);
    a.target.tag[to + t] = Interpolate_TAG(a.source, sx, sy, sz);
  }
}

namespace {

dim3 Rows(const Rotate_Volume& v) { return dim3(v.n[1], v.n[2]); }

}  // namespace

cudaError_t Rotate_Interpolate_Launch(const Rotate_Volume& source, const Rotate_Volume& target, const float m[9]) {
  Interpolate_Args a{source, target, {}};
  for (int i = 0; i < 9; ++i) a.m[i] = m[i];
  VORLAN_LAUNCH(Rows(target), target.n[0], 0, 0, Rotate_Interpolate)(a);
  return cudaGetLastError();
}

cudaError_t Rotate_Cleanup_Launch(const Rotate_Volume& volume, unsigned* used_x, unsigned* used_y, unsigned* used_z) {
  const Cleanup_Args a{volume, used_x, used_y, used_z};
  VORLAN_LAUNCH(Rows(volume), volume.n[0], 0, 0, Rotate_Cleanup)(a);
  return cudaGetLastError();
}

cudaError_t Rotate_Resize_Launch(const Rotate_Volume& source, const Rotate_Volume& target,
                                 const std::uint16_t offset[3]) {
  const Resize_Args a{source, target, {float(offset[0]), float(offset[1]), float(offset[2])}, 1.0f};
  VORLAN_LAUNCH(Rows(target), target.n[0], 0, 0, Rotate_Resize)(a);
  return cudaGetLastError();
}

cudaError_t Rotate_Resize_2_Launch(const Rotate_Volume& source, const Rotate_Volume& target,
                                   const std::uint16_t offset[3], float step) {
  const Resize_Args a{source, target, {float(offset[0]), float(offset[1]), float(offset[2])}, step};
  VORLAN_LAUNCH(Rows(target), target.n[0], 0, 0, Rotate_Resize_2)(a);
  return cudaGetLastError();
}

__global__ void Intersect_Cursor(Rotate_Ray_Args a) {
  *a.hit = 0;
  float pos[3] = {a.org[0], a.org[1], a.org[2]};
  const float bmin[3] = {0.0f, 0.0f, 0.0f};
  const float bmax[3] = {float(a.res[0]), float(a.res[1]), float(a.res[2])};
  if (DDDA_Origin(pos, a.dir, bmin, bmax, 1.0f) == 0) return;
  Rays r = DDDA_Param(pos, a.dir, bmin, bmax, 1.0f);
  // Any label the threshold, the holes, the brush or the projection set.
  *a.hit = std::uint32_t(DDDA_Walk_To(r, a.res[0], a.res[1], a.res[2], a.tag,
                                      [](std::uint8_t t) { return (t & 0x0F) != 0; }));
}

cudaError_t Rotate_Intersect_Launch(const Rotate_Ray_Args& a) {
  VORLAN_LAUNCH(1, 1, 0, 0, Intersect_Cursor)(a);
  return cudaGetLastError();
}
