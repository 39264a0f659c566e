// Private to gpu_dispatch: the reslice kernels' arguments and launches.
// One thread per regular-grid voxel; a launch covers `blocks` blocks from
// block `first_block`.
#pragma once

#include <cstdint>

#include "platform/device/device_runtime.h"

// Constant for a whole reslice run.
struct Reslice_Args {
  std::uint32_t count;        // voxels of the regular grid
  std::uint16_t car[3];       // regular grid resolution
  std::uint16_t org[3];       // original data resolution; along z the slices
                              // read, the first ones of the data
  std::uint16_t n;            // samples per axis (Interpolate, Spherical)
  const std::int16_t* data;   // original grey levels, x fastest
  float* gli;                 // regular grey levels
  std::uint8_t* tag;          // regular labels
  float origin[3];            // patient position of the grid's minimum corner
  float inc;                  // voxel edge
  float m[16];                // patient to original voxel indices, column by column
  std::int32_t clip[6];       // x low, x high, y low, y high, z low, z high
  std::int32_t fill;          // 0x7FFFFFFF: none
  std::uint16_t geometry;     // curved geometry word (Spherical)
  float r0;                   // radius offset (Spherical)
  // Null where the matrix places the slices (slice k at step k). Else the
  // places of a stack of uneven steps along the matrix's slice axis, in its
  // steps, ascending, org[2] + 2 of them (reslice_stack.h): one slab below
  // the lowest slice, the slices' centres in the order of the data, one slab
  // above the highest. The interpolating variants read a sample's slice
  // coordinate through it; the Cubic variant never gets one.
  const float* stack;
};

enum class Reslice_Variant : int { Cubic = 0, Interpolate = 1, Spherical = 2 };

// Answers the launch's error. `labels`: the label pass, else the grey-level
// pass over the voxels the labels left inside.
cudaError_t Reslice_Launch(Reslice_Variant variant, bool labels, unsigned first_block, unsigned blocks,
                           unsigned threads, const Reslice_Args& args);

// Both passes in one launch: each voxel's label, and its grey level (0 for
// a voxel outside), the same bits as the label pass then the grey-level
// pass over a zeroed grey volume. Answers the launch's error.
cudaError_t Reslice_Launch_Both(Reslice_Variant variant, unsigned first_block, unsigned blocks, unsigned threads,
                                const Reslice_Args& args);
