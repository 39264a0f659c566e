// Private to vr_sculpt_gpu: the projection burn's kernel record and launch.
#pragma once

#include <cstdint>

#include "platform/device/device_runtime.h"

struct VR_Burn_Args {
  std::uint32_t n = 0;  // voxels of the GPU volume
  float threshold = 0.0f;
  const std::uint8_t* labels = nullptr;
  float* grey = nullptr;
};

// A Chunk_Launch_Fct: `context` is the VR_Burn_Args.
cudaError_t VR_Project_Burn_Launch(void* context, int first_block, int blocks, int threads, int count);
