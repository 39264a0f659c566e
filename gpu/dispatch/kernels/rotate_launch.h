// Private to gpu_dispatch: the rotation's resampling kernels, their
// arguments and launches. Volumes are indexed (z * ny + y) * nx + x; every
// launch runs one block per (y, z) row of the volume it writes and one
// thread per x, so an x size must fit a block.
#pragma once

#include <cstdint>

#include "platform/device/device_runtime.h"

// Label of a sample taken outside the source volume.
inline constexpr std::uint8_t Rotate_Outside_Label = 64;

struct Rotate_Volume {
  std::uint16_t n[3];       // size x, y, z in voxels
  std::uint8_t* tag;        // labels
  float* gli;               // grey levels
};

// Resampling through a turn: each target voxel centre, taken about the
// target's centre, goes through `m` (the upper 3x3 of the inverse turn,
// rows of a row-vector matrix) to the source, about the source's centre.
cudaError_t Rotate_Interpolate_Launch(const Rotate_Volume& source, const Rotate_Volume& target, const float m[9]);

// Marks in used_x / used_y / used_z (0 or 1, one word per index) every x,
// y and z index at which some voxel's label is not Rotate_Outside_Label.
cudaError_t Rotate_Cleanup_Launch(const Rotate_Volume& volume, unsigned* used_x, unsigned* used_y, unsigned* used_z);

// Copies into `target` the box of `source` that starts at `offset`.
cudaError_t Rotate_Resize_Launch(const Rotate_Volume& source, const Rotate_Volume& target,
                                 const std::uint16_t offset[3]);

// Resamples into `target` the box of `source` that starts at `offset`,
// `step` source voxels a target voxel (centre to centre).
cudaError_t Rotate_Resize_2_Launch(const Rotate_Volume& source, const Rotate_Volume& target,
                                   const std::uint16_t offset[3], float step);

// The pick that starts the rotate mode's drag: a ray in the voxel units of
// a label volume (voxel i spans [i, i + 1) on each axis).
struct Rotate_Ray_Args {
  float org[3];              // ray start
  float dir[3];              // unit direction
  std::int32_t res[3];       // the volume's size
  const std::uint8_t* tag;   // its labels, x fastest
  std::uint32_t* hit;        // one word: 1 when the ray meets a labelled voxel
};

// One block of one thread: walks the ray from its entry into the volume to
// the first voxel with any of the low four label bits set.
cudaError_t Rotate_Intersect_Launch(const Rotate_Ray_Args& a);
