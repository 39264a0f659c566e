// Private to gpu_dispatch: the sculpt brush kernels, their arguments and
// launches (one thread per ray, per voxel or per item of the brush box).
#pragma once

#include <cstdint>

#include "platform/device/device_runtime.h"

// A ray's distance when it hits nothing (2^39, the walk's Rays_No_Hit).
inline constexpr float Edit_No_Hit = 549755813888.0f;

struct Edit_Args {
  // Intersect_Brush
  std::uint32_t ray_nb = 0;
  float pressure = 0.0f;
  float r_world = 0.0f;  // brush radius in volume units
  const float* org_x = nullptr;
  const float* org_y = nullptr;
  const float* org_z = nullptr;
  float dir[3] = {};
  float near_pt[3] = {};
  float* hit_t = nullptr;
  // the work volume
  std::int32_t wrk_res[3] = {};
  float wrk_org[3] = {};
  float wrk_inc = 1.0f;  // x voxel size, used on all three axes
  std::uint8_t* wrk_tag = nullptr;
  // Edit_Reset: voxel_nb voxels of reset_tag; Edit_Reset_Box: the items of
  // the box (box_org, box_dim) inside a volume of reset_res
  std::uint32_t voxel_nb = 0;
  std::uint8_t* reset_tag = nullptr;
  std::int32_t reset_res[3] = {};
  // Edit_Preview: the cube of w³ work voxels round (cx, cy, cz)
  std::uint32_t count = 0;
  std::int32_t cube_w = 0;
  std::int32_t centre[3] = {};
  float hit[3] = {};
  std::int32_t half = 0;
  std::int32_t car_res[3] = {};
  std::int32_t roi_min[3] = {};
  std::int32_t sampling = 1;
  std::uint8_t* car_tag = nullptr;
  // Edit_TAG, Edit_Grey, Edit_Restore: the brush box in GPU voxels
  std::int32_t box_dim[3] = {};
  std::int32_t box_org[3] = {};
  std::int8_t direction = 1;
  std::uint16_t mark = 0;
  float* car_gli = nullptr;
  const float* car_sav = nullptr;
  float grey_min = 0.0f, grey_max = 0.0f;
  float amount = 0.0f;
};

// Chunk_Launch_Fct's: `context` is the Edit_Args.
cudaError_t Intersect_Brush_Launch(void* context, int first_block, int blocks, int threads, int count);
cudaError_t Edit_Reset_Launch(void* context, int first_block, int blocks, int threads, int count);
cudaError_t Edit_Reset_Box_Launch(void* context, int first_block, int blocks, int threads, int count);
cudaError_t Edit_Preview_Launch(void* context, int first_block, int blocks, int threads, int count);
cudaError_t Edit_TAG_Launch(void* context, int first_block, int blocks, int threads, int count);
cudaError_t Edit_Grey_Launch(void* context, int first_block, int blocks, int threads, int count);
cudaError_t Edit_Restore_Launch(void* context, int first_block, int blocks, int threads, int count);
