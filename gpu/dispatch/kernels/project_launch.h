// Private to gpu_dispatch: the projection brush kernels, their arguments
// and launches (one thread per ray of the bundle, or per voxel for the
// resets).
#pragma once

#include <cstdint>

#include "platform/device/device_runtime.h"

// One ray of the brush bundle as the device reads it: 32 bytes, built on
// the host and copied whole.
struct Pomu_Proj {
  std::uint8_t state;        // 2 to test, 3 outside the disc, 0 hit the surface
  std::uint8_t reserved[3];  // zero
  float start[3];            // volume coordinates
  float dir[3];              // unit vector
  std::uint32_t index;       // after a hit: (z·ny + y)·nx + x of the hit voxel
};
static_assert(sizeof(Pomu_Proj) == 32);

inline constexpr std::uint8_t Proj_Ray_Hit = 0;
inline constexpr std::uint8_t Proj_Ray_Test = 2;
inline constexpr std::uint8_t Proj_Ray_Outside = 3;

struct Project_Args {
  std::uint32_t count = 0;  // rays, or voxels for the resets
  Pomu_Proj* rays = nullptr;
  std::uint32_t* flag_hit = nullptr;  // bit 0: some ray hit
  std::int32_t roi_min[3] = {};
  std::int32_t roi_max[3] = {};  // inclusive
  std::int32_t res[3] = {};
  float org[3] = {};
  float inc = 1.0f;  // the x voxel size, taken for all three axes
  std::uint8_t* tags = nullptr;
  std::int32_t mode = 0;  // Paint_Brush: 1 sets the mark, 0 clears it
  std::uint8_t clear_bits = 0;  // Projection_Clear: the bits cleared in `tags`
  // Projection_Preview
  std::int32_t wrk_res[3] = {};
  std::int32_t sampling = 1;
  std::uint8_t* wrk_tags = nullptr;
};

// Chunk_Launch_Fct's: `context` is the Project_Args.
// Kernels Intersect_Brush, Paint_Brush, Projection_Clear and
// Projection_Preview (namespace projection).
cudaError_t Project_Intersect_Launch(void* context, int first_block, int blocks, int threads, int count);
cudaError_t Project_Paint_Launch(void* context, int first_block, int blocks, int threads, int count);
cudaError_t Project_Clear_Launch(void* context, int first_block, int blocks, int threads, int count);
cudaError_t Project_Preview_Launch(void* context, int first_block, int blocks, int threads, int count);
