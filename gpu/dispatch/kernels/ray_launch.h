// Private to gpu_dispatch: the ray-cast preview's device records, kernel
// arguments and launches. One thread per output pixel; the dilation one
// per work voxel.
#pragma once

#include <cstdint>

#include "platform/device/device_runtime.h"

// One light as the device reads it (20 bytes): the state byte at the start
// of a word, the colour word (red in the low byte) and the unit direction.
struct Cuda_Lights {
  std::uint8_t state;
  std::uint8_t pad[3];
  std::uint32_t colour;
  float dir[3];
};
static_assert(sizeof(Cuda_Lights) == 20, "the device light record is 20 bytes");

struct Ray_Args {
  std::int32_t width, height;   // picture in pixels
  float threshold;              // grey level of the iso-surface
  float transparency;           // width of the volume picture's opacity ramp
  float aspect;                 // window height over width
  std::int32_t dim[3];          // work volume in voxels
  float org[3];                 // first voxel corner
  float inc;                    // voxel edge
  float inv_mat[16];            // screen to volume, row after row
  float model[16];              // the view's transform (normals to the lights' frame)
  std::uint32_t colour;         // surface colour word
  std::uint16_t light_count;
  const float* grey;            // work grey levels, x fastest
  const std::uint8_t* flags;    // work label flags
  const std::uint8_t* dilated;  // surface mode: the dilated copy
  std::uint32_t* ray_color;     // width × height pixels, blue in the low byte
  const std::uint32_t* background;  // the four corners
  const Cuda_Lights* lights;
};

// `blocks` blocks of `threads` threads over the work volume's voxels.
cudaError_t Ray_Dilatation_Launch(const Ray_Args& args, int blocks, int threads);
// A grid of ceil(width / threads) × height blocks.
cudaError_t Ray_Trace_Surface_Launch(const Ray_Args& args, int threads);
cudaError_t Ray_Trace_Volume_Launch(const Ray_Args& args, int threads);

// The cursor ray of the slice tracking: from `pos` along `dir` through the
// work box to the first solid voxel; hit[0..2] its work indices, or -1.
struct Cursor_Args {
  float pos[3], dir[3];
  std::int32_t dim[3];
  float org[3];
  float inc;
  const std::uint8_t* flags;
  std::int32_t* hit;
};
// One block of one thread.
cudaError_t Intersect_Cursor_Launch(const Cursor_Args& args);
