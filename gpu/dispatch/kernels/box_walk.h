// Private to the pipeline's kernels: where a thread's voxel lies in a box
// walked x fastest, then y, then z. The block works out its first voxel
// once; a thread counts on from it along x and divides only when its voxel
// lies past the end of that row (the block reaches into the next rows), so
// most threads of a block never divide.
#pragma once

#include <cstdint>

#include "platform/device/device_kernel.h"

struct Box_Voxel {
  unsigned x, y, z;
};

// Voxel of linear index i in a box of size[0] x size[1] x ...
template <typename S>
__device__ __forceinline__ Box_Voxel Box_Voxel_Of(const S* size, unsigned i) {
  const unsigned row = i / unsigned(size[0]);
  return Box_Voxel{i % unsigned(size[0]), row % unsigned(size[1]), row / unsigned(size[1])};
}

// Voxel of thread t of a block whose first voxel is `first` (index base).
template <typename S>
__device__ __forceinline__ Box_Voxel Box_Voxel_Next(const S* size, const Box_Voxel& first, unsigned base, unsigned t) {
  const unsigned x = first.x + t;
  if (x < unsigned(size[0])) return Box_Voxel{x, first.y, first.z};
  return Box_Voxel_Of(size, base + t);
}
