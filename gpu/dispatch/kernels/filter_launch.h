// Private to gpu_dispatch: the filter kernels' arguments and launches.
// Every kernel takes one thread per voxel of a box (the filter box, or the
// level box of the run sums); a launch covers `blocks` blocks from block
// `first_block`.
#pragma once

#include <cstdint>

#include "platform/device/device_runtime.h"

// Runs of half-width 0 .. 15 along x: the run-width table and the level
// tables have this many rows and entries.
inline constexpr int kFilterReach = 16;

// Threads per block at most of the row kernel (Filter_Compute_Rows_Launch):
// a row of 512 voxels in one step, so that each run of the row's balls is
// read as one stretch of 2 KiB of sums (and its counts) that the processor
// streams in, where steps of 64 voxels began a new stretch every 256 bytes
// (the row kernel's processor time fell to a third on the 512 x 512 x 300
// series).
inline constexpr int kFilterRowThreads = 512;

enum class Filter_Pass : int { A = 0, B = 1, C = 2, D = 3 };

struct Filter_Args {
  std::uint32_t count;             // threads with work
  std::int32_t size[3];            // the box the threads cover
  std::int32_t origin[3];          // its first voxel in the volume
  std::int32_t level_size[3];      // level box (passes; z: the slices the level buffers hold)
  std::int32_t inner[3];           // the filter box's place in the level box (passes; x is 0)
  std::int32_t level_ring;         // passes: slice lz of the level box is held at lz modulo this
  std::size_t level_base;          // Filter_Levels: the level-buffer index of the box's first voxel
  std::uint16_t car[3];            // volume resolution
  const float* gli;                // grey levels of the volume
  const std::uint8_t* tag;         // labels of the volume (outside bit only)
  float* flt;                      // result
  float radius;                    // slow path
  // Run sums (written by Filter_Levels, read by the passes).
  float* const* sums;              // device table of the levels' sums
  std::uint8_t* const* counts;     // device table of the levels' counts
  // Passes.
  std::uint16_t* count_acc;        // voxels added so far, per filter-box voxel
  std::int32_t reach;              // R: levels 0 .. R
  const std::int32_t* shape;       // run-width table T, kFilterReach x kFilterReach, row |dz|
  Filter_Pass pass;
};

// Chunk_Launch_Fct's: `context` is the Filter_Args; each answers the
// launch's error.
cudaError_t Filter_Mean_GLI_Launch(void* context, int first_block, int blocks, int threads, int count);
cudaError_t Filter_Levels_Launch(void* context, int first_block, int blocks, int threads, int count);
cudaError_t Filter_Compute_Launch(void* context, int first_block, int blocks, int threads, int count);
cudaError_t Filter_Compute_Last_Launch(void* context, int first_block, int blocks, int threads, int count);
// The four passes and the mean in one: one block per row of the filter box
// (`count` is rows x `threads`, `threads` at most kFilterRowThreads), the
// same floats in Flt as Filter_Compute_Launch's passes A to D then
// Filter_Compute_Last_Launch; needs no count_acc.
cudaError_t Filter_Compute_Rows_Launch(void* context, int first_block, int blocks, int threads, int count);
