// Private to gpu_dispatch: how the rotation samples a volume at a position
// in voxel units (voxel i's centre at i). Host and device code alike, so
// the rules are checked on the host against buffers of exactly the
// volume's size.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "gpu/dispatch/kernels/rotate_launch.h"
#include "platform/device/device_kernel.h"

__host__ __device__ __forceinline__ std::size_t Rotate_At(const std::uint16_t n[3], int x, int y, int z) {
  return (std::size_t(z) * n[1] + std::size_t(y)) * n[0] + std::size_t(x);
}

// Nearest voxel: each coordinate truncated toward zero, then raised by one
// when what is left is above one half. The bound is checked after the
// raise, so a position just under the far face (n - 0.3) answers the
// outside label and never reads voxel n.
__host__ __device__ __forceinline__ std::uint8_t Interpolate_TAG(const Rotate_Volume& v, float x, float y, float z) {
  const float p[3] = {x, y, z};
  int i[3];
  for (int a = 0; a < 3; ++a) {
    i[a] = int(p[a]);
    if (p[a] - float(i[a]) > 0.5f) ++i[a];
    if (i[a] < 0 || i[a] >= int(v.n[a])) return Rotate_Outside_Label;
  }
  return v.tag[Rotate_At(v.n, i[0], i[1], i[2])];
}

// Index `i` of an axis of `n` voxels held to the volume: the first or last
// voxel for a corner beyond a face.
__host__ __device__ __forceinline__ int Rotate_Face(int i, std::uint16_t n) {
  return i < 0 ? 0 : i >= int(n) ? int(n) - 1 : i;
}

__host__ __device__ __forceinline__ float Rotate_Corner(const Rotate_Volume& v, int x, int y, int z) {
  return v.gli[Rotate_At(v.n, Rotate_Face(x, v.n[0]), Rotate_Face(y, v.n[1]), Rotate_Face(z, v.n[2]))];
}

// Trilinear blend of the eight corners around the position. A corner
// beyond a face takes the value of the voxel at that face, as if the volume
// went on as its outermost layer: between the last voxel's centre and the
// face the position has that voxel's value, not a blend with a 0 that is no
// grey level of the volume. A position a whole voxel or more beyond a face
// gives 0 (its label is outside).
__host__ __device__ __forceinline__ float Interpolate_GLI(const Rotate_Volume& v, float x, float y, float z) {
  if (!(x > -1.0f && x < float(v.n[0]) && y > -1.0f && y < float(v.n[1]) && z > -1.0f && z < float(v.n[2])))
    return 0.0f;
  const int i = int(floorf(x)), j = int(floorf(y)), k = int(floorf(z));
  const float fx = x - float(i), fy = y - float(j), fz = z - float(k);
  float plane[2];
  for (int d = 0; d < 2; ++d) {
    const float g00 = Rotate_Corner(v, i, j, k + d), g10 = Rotate_Corner(v, i + 1, j, k + d);
    const float g01 = Rotate_Corner(v, i, j + 1, k + d), g11 = Rotate_Corner(v, i + 1, j + 1, k + d);
    plane[d] = (1.0f - fy) * ((1.0f - fx) * g00 + fx * g10) + fy * ((1.0f - fx) * g01 + fx * g11);
  }
  return (1.0f - fz) * plane[0] + fz * plane[1];
}
