// Private to gpu_dispatch: what the label morphology kernels (hole filling,
// hollowing) share: a voxel's coordinates from its linear index, the object
// test of these stages, and the 3 x 3 x 3 neighbourhood test of an erosion.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/device/device_kernel.h"

struct Morph_Voxel {
  std::uint32_t x, y, z;
};

__device__ __forceinline__ Morph_Voxel Morph_Voxel_Of(std::uint32_t i, std::uint32_t rx, std::uint32_t ry) {
  const std::uint32_t row = i / rx;
  return Morph_Voxel{i % rx, row % ry, row / ry};
}

// The object of hole filling and hollowing: threshold or fill unless
// deleted, or hole, or project. Hollowing also drops optimized voxels.
__device__ __forceinline__ bool Morph_Object(std::uint8_t t) {
  return ((t & 0x05) != 0 && !(t & 0x10)) || (t & 0x0A) != 0;
}

// True when one of the 27 voxels around (and at) p lies outside the volume
// or fails `keep` in `src`: the voxel does not survive an erosion step. The
// volume's border therefore erodes like background.
template <typename Keep>
__device__ __forceinline__ bool Morph_Eroded(const std::uint8_t* src, Morph_Voxel p, std::uint32_t rx, std::uint32_t ry,
                                             std::uint32_t rz, Keep keep) {
  if (p.x == 0 || p.y == 0 || p.z == 0 || p.x + 1 >= rx || p.y + 1 >= ry || p.z + 1 >= rz) return true;
  const std::size_t sy = rx, sz = std::size_t(rx) * ry;
  const std::uint8_t* c = src + (std::size_t(p.z) * ry + p.y) * rx + p.x;
  for (int dz = -1; dz <= 1; ++dz)
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (!keep(c[std::ptrdiff_t(dz) * std::ptrdiff_t(sz) + std::ptrdiff_t(dy) * std::ptrdiff_t(sy) + dx]))
          return true;
  return false;
}
