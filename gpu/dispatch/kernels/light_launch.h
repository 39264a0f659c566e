// Private to gpu_dispatch: the light map kernels' arguments and launches.
// Comp_A, Gouraud, Phong and Comp_B run one thread per listed voxel,
// Diffusion one per ray, Filter one per interior work voxel.
#pragma once

#include <cstdint>

#include "gpu/dispatch/kernels/cut_grey_args.h"
#include "platform/device/device_runtime.h"

struct Light_Args {
  std::uint32_t count;          // items of the launch
  std::uint16_t wrk_res[4];     // rx, ry, rz and their largest
  float sigma[3];               // shadow falloff widths (2 x width^2) of red, green, blue
  float light_mat[16];          // the light matrix, row after row
  float light_dir[3];           // towards the light, work axes (row 2 of the matrix)
  std::uint8_t light_col[3];    // the current light's colour
  std::uint8_t light_amb[3];    // light 0's colour
  std::uint8_t ambiant[3];      // the label's ambient colour
  std::uint8_t diffuse[3];      // the label's diffuse colour
  std::uint8_t specular[4];     // the label's specular colour and shininess
  float view_dir[3];            // towards the viewer
  std::int32_t ray_w, ray_h;    // ray grid (Diffusion)
  float off_x, off_y;           // ray grid origin in the light's frame
  const std::uint32_t* ids;     // Cuda_Voxel_Id
  const std::uint8_t* list_flags;  // Cuda_Voxel_Flag
  const std::uint8_t* opacity;  // Volume_Wrk_Int
  const std::int16_t* dir;      // gradient directions
  std::uint8_t* samples;        // LighMap_Mat_Flag (4-byte aligned, rounded up to whole words)
  std::uint32_t* shadow;        // LighMap_Mat_Work
  std::uint32_t* diffusion;     // LighMap_Mat_Diffusion
  std::uint8_t* gouraud;        // LighMap_Vect_Gouraud
  std::uint8_t* phong;          // LighMap_Vect_Phong
  std::uint32_t* colours;       // LighMap_Vect_Color
  Cut_Grey_Args grey;
};

// Chunk_Launch_Fct's: `context` is the Light_Args.
cudaError_t LightMap_Comp_A_Launch(void* context, int first_block, int blocks, int threads, int count);
cudaError_t LightMap_Diffusion_Launch(void* context, int first_block, int blocks, int threads, int count);
cudaError_t LightMap_Filter_Launch(void* context, int first_block, int blocks, int threads, int count);
cudaError_t LightMap_Gouraud_Launch(void* context, int first_block, int blocks, int threads, int count);
cudaError_t LightMap_Phong_Launch(void* context, int first_block, int blocks, int threads, int count);
cudaError_t LightMap_Comp_B_Launch(void* context, int first_block, int blocks, int threads, int count);
