// Private to gpu_dispatch: what the cut-face grey of a listed voxel needs
// (the device function is in cut_grey.h); plain data, for host and device.
#pragma once

#include <cstdint>

struct Cut_Grey_Args {
  std::uint16_t wrk[3];     // work resolution
  std::uint16_t car[3];     // GPU volume resolution
  std::uint16_t roi_min[3]; // GPU voxel of the region's first voxel
  std::uint8_t sampling;    // GPU voxels per work voxel, at least 1
  float t;                  // window's lower end in stored grey units
  float s;                  // 255 over the window's width
  const float* car_gli;
};
