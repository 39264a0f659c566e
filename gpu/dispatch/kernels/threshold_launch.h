// Private to gpu_dispatch: the threshold kernel's arguments and launch. One
// thread per voxel of a box of the GPU volume.
#pragma once

#include <cstdint>

#include "platform/device/device_runtime.h"

struct Threshold_Args {
  std::uint32_t count;     // voxels of the box
  float threshold;
  std::uint8_t flip;       // non-zero: the kept side is at or below the threshold
  std::uint16_t size[3];   // box size
  std::uint16_t start[3];  // box start
  std::uint16_t res[3];    // GPU volume resolution
  const float* flt;        // filtered grey levels
  std::uint8_t* tag;       // labels of the GPU volume
};

// A Chunk_Launch_Fct: `context` is the Threshold_Args; answers the launch's error.
cudaError_t Threshold_Launch(void* context, int first_block, int blocks, int threads, int count);
