// Private to gpu_dispatch: the clip kernels' arguments and launches. One
// thread per work voxel of a box of the work volume.
#pragma once

#include <cstdint>

#include "platform/device/device_runtime.h"

struct Clip_Args {
  std::uint32_t count;        // voxels of the box
  std::int32_t size[3];       // box size
  std::int32_t start[3];      // box start
  std::uint16_t wrk[3];       // work resolution
  std::uint16_t car[3];       // GPU volume resolution
  std::uint16_t roi_min[3];   // first GPU voxel of the region of interest
  const float* flt;           // filtered grey levels (Clip_Work only)
  const std::uint8_t* car_tag;
  float* wrk_gli;             // Clip_Work only
  std::uint8_t* wrk_tag;
  std::uint8_t sampling;      // GPU voxels per work voxel and axis, at least 1
};

// Chunk_Launch_Fct's: `context` is the Clip_Args; answer the launch's error.
// Clip_Work writes grey levels and labels, Clip_Work_TAG labels only.
cudaError_t Clip_Work_Launch(void* context, int first_block, int blocks, int threads, int count);
cudaError_t Clip_Work_TAG_Launch(void* context, int first_block, int blocks, int threads, int count);

