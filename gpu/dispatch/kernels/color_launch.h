// Private to gpu_dispatch: the polygon colour kernels' arguments and
// launches. Color_Set: one thread per cube of the work volume; Color_Set_Polys:
// one thread per triangle, through the cube each triangle was made by;
// Color_Set_Box: one thread per cube of a box.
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
  const std::uint32_t* poly_cube;  // cube of each triangle (Color_Set_Polys)
  std::uint8_t* col;            // one code per triangle
  // Color_Set_Box: the cubes [start, start + size) whose triangles are set.
  std::uint32_t box_start[3];
  std::uint32_t box_size[3];
};

// A Chunk_Launch_Fct: `context` is the Color_Args.
cudaError_t Color_Set_Launch(void* context, int first_block, int blocks, int threads, int count);
cudaError_t Color_Set_Polys_Launch(void* context, int first_block, int blocks, int threads, int count);
// One thread per cube of the box, as Color_Set: the triangles of those cubes
// only (the others keep their codes).
cudaError_t Color_Set_Box_Launch(void* context, int first_block, int blocks, int threads, int count);
