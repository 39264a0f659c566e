// Private to gpu_dispatch: the hollowing kernels, their arguments and
// launches. One thread per voxel of the GPU volume.
#pragma once

#include <cstdint>

#include "platform/device/device_runtime.h"

struct Optimize_Args {
  std::uint32_t count;       // voxels
  std::uint32_t rx, ry, rz;  // GPU volume size
  std::uint8_t* tag;         // labels of the GPU volume
  const std::uint8_t* src;   // hollow bytes an erosion step reads
  std::uint8_t* dst;         // hollow bytes it writes; the hollow of the other kernels
  std::uint8_t mode;         // supports: 2 chambers, 3 frame
  std::uint8_t size;         // period of the supports, never 0
  std::uint8_t support;      // thickness of the supports
};

// Chunk_Launch_Fct's: `context` is the Optimize_Args.
cudaError_t Optimize_Clear_Launch(void* context, int first_block, int blocks, int threads, int count);
cudaError_t Optimize_Init_Launch(void* context, int first_block, int blocks, int threads, int count);
cudaError_t Erosion_Launch(void* context, int first_block, int blocks, int threads, int count);
cudaError_t Optimize_Support_Launch(void* context, int first_block, int blocks, int threads, int count);
cudaError_t Optimize_Retag_Launch(void* context, int first_block, int blocks, int threads, int count);
