// Private to gpu_dispatch: the voxel colour kernels' arguments and
// launches. One thread per listed voxel.
#pragma once

#include <cstdint>

#include "gpu/dispatch/kernels/cut_grey_args.h"
#include "platform/device/device_runtime.h"

struct Volume_Color_Args {
  std::uint32_t count;            // listed voxels
  std::uint32_t colour;           // the current label's colour word
  const std::uint32_t* ids;       // Cuda_Voxel_Id
  const std::uint8_t* list_flags; // Cuda_Voxel_Flag
  const std::uint8_t* opacity;    // Volume_Wrk_Int
  std::uint32_t* colours;         // Cuda_Voxel_Col
  Cut_Grey_Args grey;
};

// Chunk_Launch_Fct's: `context` is the Volume_Color_Args.
cudaError_t Volume_Color_Cst_Launch(void* context, int first_block, int blocks, int threads, int count);
cudaError_t Volume_Color_Clip_Launch(void* context, int first_block, int blocks, int threads, int count);
