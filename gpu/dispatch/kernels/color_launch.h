// Private to gpu_dispatch: the polygon colour kernel's arguments and launch.
// One thread per cube of the work volume.
#pragma once

#include <cstdint>

#include "gpu/dispatch/kernels/shell_launch.h"
#include "platform/device/device_runtime.h"

struct Color_Args {
  std::uint32_t cubes;
  std::uint32_t rx, ry, rz;     // work volume size
  std::uint32_t polys;          // triangle count the codes are for
  const std::uint8_t* tag;      // work labels
  const Vox_Info* vox;          // the surface's records
  std::uint8_t* col;            // one code per triangle
};

// A Chunk_Launch_Fct: `context` is the Color_Args.
cudaError_t Color_Set_Launch(void* context, int first_block, int blocks, int threads, int count);
