// Private to the voxel colour and light map kernels: the opaque grey of a
// listed voxel on the cut face of the clip region, read from the
// full-resolution grey levels through the display window.
#pragma once

#include <cstdint>

#include "gpu/dispatch/kernels/cut_grey_args.h"
#include "platform/device/device_kernel.h"


// Writes the grey of work voxel `id` and answers true, or answers false
// when its GPU position lies outside the GPU volume (the border layer
// before the region, or past the far faces).
__device__ __forceinline__ bool Cut_Grey(const Cut_Grey_Args& a, std::uint32_t id, std::uint32_t* colour) {
  const unsigned rx = a.wrk[0], ry = a.wrk[1];
  const int x = int(id % rx), y = int(id / rx % ry), z = int(id / (rx * ry));
  const int S = a.sampling;
  const int cx = (x - 1) * S + a.roi_min[0], cy = (y - 1) * S + a.roi_min[1], cz = (z - 1) * S + a.roi_min[2];
  if (cx < 0 || cy < 0 || cz < 0 || cx >= a.car[0] || cy >= a.car[1] || cz >= a.car[2]) return false;
  const float g = a.car_gli[(std::size_t(cz) * a.car[1] + cy) * a.car[0] + cx];
  // Saturating: a narrow window sends the product far past 255, and NaN
  // reads as black.
  const float f = (g - a.t) * a.s;
  const unsigned v = f > 255.0f ? 255u : (f >= 1.0f ? unsigned(f) : 0u);
  *colour = 0xFF000000u | v << 16 | v << 8 | v;
  return true;
}
