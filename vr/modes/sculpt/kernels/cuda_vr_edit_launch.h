// Private to vr_sculpt_gpu: the headset brush's kernels, their one argument
// record and their launches. Every kernel covers the brush box, one thread
// per box voxel: box voxel i has box coordinates x = i mod dim.x,
// y = (i / dim.x) mod dim.y, z = i / (dim.x dim.y) and work coordinates
// org + (x, y, z). The host clips the box to 1 .. wrk_res - 2 on every axis
// before any kernel runs, so the work arrays are never indexed outside.
#pragma once

#include <cstdint>

#include "platform/device/device_runtime.h"

struct Vox_Info;

struct VR_Edit_Args {
  // The brush box in work voxels and its voxel count.
  std::int32_t org[3] = {};
  std::int32_t dim[3] = {};
  std::uint32_t n = 0;
  std::int32_t wrk_res[3] = {};
  // The work grid: origin and voxel size per axis (millimetres).
  float wrk_org[3] = {};
  float inc[3] = {1.0f, 1.0f, 1.0f};
  // VR_Mask_Sphere: the sphere's centre and squared radius.
  float centre[3] = {};
  float r2 = 0.0f;
  // VR_Mask_Cylinder: volume to brush space, row-vector order.
  float cylinder_mat[16] = {};
  std::uint8_t shape = 1;
  std::uint8_t* mask = nullptr;

  // Edit kernels: one change count per block.
  std::uint32_t* count = nullptr;
  std::int32_t value = 1;  // > 0 paint, <= 0 erase
  std::uint8_t bit = 0;    // VR_Edit_TAG: the state bit
  float amount = 0.0f;     // VR_Edit_GLI, VR_Edit_Smart; VR_Restore_GLI: the step
  float threshold = 0.0f;
  float gmin = 0.0f, gmax = 0.0f;
  float dir[3] = {};       // VR_Edit_Smart: edit direction; VR_Project_TAG: projection direction
  std::int32_t sampling = 1;
  // The GPU volume; roi_max is already held below car_res.
  std::int32_t car_res[3] = {};
  std::int32_t roi_min[3] = {};
  std::int32_t roi_max[3] = {};
  std::uint8_t* wrk_tag = nullptr;
  float* wrk_gli = nullptr;
  const std::uint16_t* grd_amp = nullptr;
  const std::int16_t* grd_dir = nullptr;
  std::uint8_t* car_tag = nullptr;
  float* car_gli = nullptr;
  const float* car_sav = nullptr;

  // Preview: the surface's cubes and triangle colours.
  const Vox_Info* cubes = nullptr;
  std::uint8_t* poly_col = nullptr;
  std::uint32_t poly_nb = 0;
};

// The preview's marker in a triangle colour byte.
inline constexpr std::uint8_t VR_Preview_Mark = 0x80;

// Chunk_Launch_Fct's: `context` is the VR_Edit_Args. The mask launch runs
// VR_Mask_Sphere for shape 1 and VR_Mask_Cylinder otherwise.
cudaError_t VR_Mask_Launch(void* context, int first_block, int blocks, int threads, int count);
cudaError_t VR_Preview_Set_Launch(void* context, int first_block, int blocks, int threads, int count);
cudaError_t VR_Edit_TAG_Launch(void* context, int first_block, int blocks, int threads, int count);
cudaError_t VR_Edit_GLI_Launch(void* context, int first_block, int blocks, int threads, int count);
cudaError_t VR_Edit_Smart_Launch(void* context, int first_block, int blocks, int threads, int count);
cudaError_t VR_Restore_GLI_Launch(void* context, int first_block, int blocks, int threads, int count);
cudaError_t VR_Project_TAG_Launch(void* context, int first_block, int blocks, int threads, int count);
// Clears the preview mark of the `a.poly_nb` triangles in one launch.
cudaError_t VR_Preview_Reset_Launch(const VR_Edit_Args& a, int threads);

// The preview's refresh counter, a managed device word: the preview kernel
// stores 2 into it, the host reads and lowers it after the device wait.
// [thread holding the GPU lock, no kernel running]
unsigned VR_Flag_Count_Get();
void VR_Flag_Count_Set(unsigned value);
