// Private to gpu_dispatch: the gradient kernels' arguments and launches. One
// thread per work voxel of a box of the work volume.
#pragma once

#include <cstdint>

#include "platform/device/device_runtime.h"

struct Gradient_Args {
  std::uint32_t count;       // voxels of the box
  std::int32_t start[3];     // box origin
  std::int32_t size[3];      // box size (the z size is not read)
  std::uint16_t wrk[3];      // work resolution
  const float* gli;          // work grey levels
  const std::uint8_t* tag;   // work labels; only the outside bit is read
  std::uint16_t* amp;        // amplitude per work voxel
  std::int16_t* dir;         // three direction components per work voxel
};

// Chunk_Launch_Fct's: `context` is the Gradient_Args; answer the launch's
// error. Gradient_Work makes a missing neighbour one-sided, Gradient_Border
// reads it as grey level 0.
cudaError_t Gradient_Work_Launch(void* context, int first_block, int blocks, int threads, int count);
cudaError_t Gradient_Border_Launch(void* context, int first_block, int blocks, int threads, int count);
