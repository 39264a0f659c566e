// Private to gpu_dispatch: the voxel list kernels' arguments and launches.
// The flag, opacity and criterion kernels run one thread per work voxel;
// Voxel_Count and Voxel_Store run one block of 32 threads per group of 32
// traversal positions.
#pragma once

#include <cstdint>

#include "platform/device/device_runtime.h"

// Rejection bits of a work voxel's flag byte (and request bits of
// $VOXEL_REJECT).
inline constexpr std::uint8_t VOXEL_REJECT_TAG = 0x02;
inline constexpr std::uint8_t VOXEL_REJECT_GLI = 0x04;
inline constexpr std::uint8_t VOXEL_REJECT_GRD = 0x08;
inline constexpr std::uint8_t VOXEL_REJECT_BCK = 0x10;
inline constexpr std::uint8_t VOXEL_REJECT_CLIP = 0x20;
inline constexpr std::uint8_t VOXEL_CUT_FACE = 0x40;

struct Voxel_Args {
  std::uint32_t count;         // work voxels
  std::uint16_t res[3];        // work resolution
  std::uint8_t mask;           // Volume_Flag_Reset: bits cleared; list kernels: criteria in force
  float threshold;             // of the criterion kernels
  float clip_c;                // length of the front plane's normal
  float clip[5][4];            // clip_z0, clip_x0, clip_x1, clip_y0, clip_y1: a, b, c, d
  float view[3];               // unit vector towards the viewer, work axes
  std::uint8_t density_flag[2];  // opacity from grey levels, from amplitudes
  float density_val[3];        // ramp start, slope, 5 x amplitude weight
  std::uint8_t view_code;      // traversal order (low nibble) and flipped axes (0x10, 0x20, 0x40)
  std::uint8_t* flags;         // Volume_Wrk_Flag
  std::uint8_t* opacity;       // Volume_Wrk_Int
  const std::uint8_t* tag;     // work labels
  const float* gli;            // work grey levels
  const std::uint16_t* amp;    // gradient amplitudes
  const std::int16_t* dir;     // gradient directions
  std::uint32_t* index;        // per group: count, then first list position
  std::uint32_t* ids;          // Cuda_Voxel_Id
  std::uint8_t* list_flags;    // Cuda_Voxel_Flag
};

// Chunk_Launch_Fct's over the work voxels: `context` is the Voxel_Args.
cudaError_t Volume_Flag_Reset_Launch(void* context, int first_block, int blocks, int threads, int count);
cudaError_t Volume_Flag_Clip_Launch(void* context, int first_block, int blocks, int threads, int count);
cudaError_t Volume_Flag_TAG_Launch(void* context, int first_block, int blocks, int threads, int count);
cudaError_t Volume_Flag_GLI_Launch(void* context, int first_block, int blocks, int threads, int count);
cudaError_t Volume_Flag_Gradient_Launch(void* context, int first_block, int blocks, int threads, int count);
cudaError_t Volume_Flag_Culling_Launch(void* context, int first_block, int blocks, int threads, int count);
cudaError_t Volume_Opacity_Launch(void* context, int first_block, int blocks, int threads, int count);
// Over groups of 32 traversal positions: `first_block` and `blocks` count
// groups; `threads` is ignored (the blocks are one warp each).
cudaError_t Voxel_Count_Launch(void* context, int first_block, int blocks, int threads, int count);
cudaError_t Voxel_Store_Launch(void* context, int first_block, int blocks, int threads, int count);

// The traversal order code of a view vector (vx, vy, vz towards the viewer).
std::uint8_t Voxel_View_Code(float vx, float vy, float vz);
