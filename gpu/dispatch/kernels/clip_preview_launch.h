// Private to gpu_dispatch: the region-of-interest preview kernel's
// arguments and launch. One thread per preview pixel.
#pragma once

#include <cstdint>

#include "platform/device/device_runtime.h"

struct Clip_Preview_Args {
  std::uint16_t w, h;           // preview size in pixels
  std::uint16_t res[3];         // GPU volume resolution
  std::uint8_t direction;       // 0 x-y, 1 x-z, 2 z-y (horizontal, vertical)
  std::uint16_t slice;          // index along the depth axis
  float scale;                  // voxels per preview pixel
  const float* grey;            // filtered grey levels of the GPU volume
  const std::uint8_t* labels;   // labels of the GPU volume
  float* out_grey;              // w x h, row after row
  std::uint8_t* out_labels;     // w x h; 64 beyond the volume
};

// `blocks` blocks of `threads` threads cover the w x h pixels in row order.
cudaError_t Clip_Preview_Launch(const Clip_Preview_Args& args, int blocks, int threads);
