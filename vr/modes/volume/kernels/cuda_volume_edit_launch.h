// Private to vr_volume_gpu: the volume brush's kernels, their one argument
// record and their launches. The box kernels cover the brush box, one
// thread per box voxel, with the box, grid and full-volume fields of the
// headset brush's record (the sculpting mode's, whose per-block rules they
// share); the host clips the box to 1 .. wrk_res - 2 before any runs. The
// colour kernels cover the voxel list, one thread per entry.
//
// The brush's inverse matrix and both colours travel in the record rather
// than in constant memory: one record per launch keeps each kernel source
// free of another's device symbols (no separable compilation).
#pragma once

#include <cstdint>

#include "platform/device/device_runtime.h"
#include "vr/modes/sculpt/kernels/cuda_vr_edit_launch.h"

struct Volume_Edit_Args {
  // Box: org, dim, n; grid: wrk_res, wrk_org, inc; sphere: centre, r2;
  // cylinder: cylinder_mat; the rules: value (> 0 paint), bit, amount,
  // gmin, gmax; the full volume: car_*, roi_min, sampling.
  VR_Edit_Args v;
  // Vol_Mask_Reset: the voxels of the work volume.
  std::uint32_t wrk_n = 0;
  // Flag_Count and Flag_Color (cuda_volume_edit_flags.cu).
  std::uint32_t* count = nullptr;
  std::uint32_t* color = nullptr;
  // The voxel list: entries, their work voxel, their flag, the live colours
  // and the array a colour kernel writes (the live one or a copy).
  std::uint32_t vox_n = 0;
  const std::uint32_t* voxel_id = nullptr;
  const std::uint8_t* voxel_flag = nullptr;
  const std::uint32_t* live = nullptr;
  std::uint32_t* colours = nullptr;
  // Three colour bytes, first lowest.
  std::uint32_t normal = 0, preview = 0;
};

// The brush mark in the work labels.
inline constexpr std::uint8_t Volume_Brush_Mark = 0x80;
// Entries of the voxel list whose colour the brush shows (flag 0 or 1).
inline constexpr std::uint8_t Volume_Entry_Shown = 1;

// Chunk_Launch_Fct's: `context` is the Volume_Edit_Args. Vol_Mask_Launch
// runs Vol_Mask_Sphere for shape 1 and Vol_Mask_Cylinder otherwise.
cudaError_t Vol_Mask_Reset_Launch(void* context, int first_block, int blocks, int threads, int count);
cudaError_t Vol_Mask_Launch(void* context, int first_block, int blocks, int threads, int count);
cudaError_t Vol_Edit_TAG_Launch(void* context, int first_block, int blocks, int threads, int count);
cudaError_t Vol_Edit_GLI_Launch(void* context, int first_block, int blocks, int threads, int count);
cudaError_t Vol_Restore_GLI_Launch(void* context, int first_block, int blocks, int threads, int count);
cudaError_t Vol_Color_Reset_Launch(void* context, int first_block, int blocks, int threads, int count);
cudaError_t Vol_Color_Preview_Launch(void* context, int first_block, int blocks, int threads, int count);

// The two words the kernels raise, in memory the host reads after the
// device wait. [thread holding the GPU lock, no kernel running]
std::uint32_t* Volume_Flag_Count();
std::uint32_t* Volume_Flag_Color();
