// Private to gpu_dispatch: the hole-filling kernels, their arguments and
// launches. One thread per voxel of the GPU volume, or per row along x for
// the two run kernels.
#pragma once

#include <cstdint>

#include "platform/device/device_runtime.h"

struct Holes_Args {
  std::uint32_t count;       // voxels, or rows (ry x rz) for the run kernels
  std::uint32_t rx, ry, rz;  // GPU volume size
  std::uint8_t* tag;         // labels of the GPU volume
  const std::uint8_t* src;   // closing: the labels a step reads
  std::uint8_t* dst;         // closing: the labels it writes (mom_work)
  std::uint32_t* region;     // region label per voxel: 0 object, 1 outside, 2.. others
  std::uint32_t* table;      // per region label: a smaller or equal label of its region
  std::uint32_t* row_first;  // per row: enclosed runs, then (scanned) the first label less 2
  std::uint32_t* change;     // voxel faces between two region labels seen by a merge pass
};

// Chunk_Launch_Fct's: `context` is the Holes_Args.
cudaError_t Holes_Clear_Launch(void* context, int first_block, int blocks, int threads, int count);
cudaError_t Dilatation_Launch(void* context, int first_block, int blocks, int threads, int count);
cudaError_t Erosion_Geodesique_Launch(void* context, int first_block, int blocks, int threads, int count);
cudaError_t Holes_Runs_Launch(void* context, int first_block, int blocks, int threads, int count);
cudaError_t Holes_Step_1_Launch(void* context, int first_block, int blocks, int threads, int count);
cudaError_t Holes_Step_2_Launch(void* context, int first_block, int blocks, int threads, int count);
cudaError_t Holes_Step_4_Launch(void* context, int first_block, int blocks, int threads, int count);
cudaError_t Holes_Step_5_Launch(void* context, int first_block, int blocks, int threads, int count);
