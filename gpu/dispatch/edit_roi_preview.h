// The region-of-interest mode's GPU step: one plane of the GPU volume's
// filtered grey levels and labels, sampled into a preview of w x h pixels
// at D / w voxels a pixel (D the volume's largest dimension).
//
// Threads: [any thread holding neither the GPU lock nor a mode mutex]; the
// step holds the GPU lock from before its device buffers are made until
// they are freed. Device failures take the fatal path.
#pragma once

#include <cstdint>

struct Roi_Preview_Plane {
  std::uint16_t w = 0, h = 0;     // preview size in pixels
  std::uint8_t direction = 0;     // 0 x-y (depth z), 1 x-z (depth y), 2 z-y (depth x)
  std::uint16_t slice = 0;        // index along the depth axis
};

// Fills `grey` (w x h floats) and `labels` (w x h bytes; 64 beyond the
// volume) row after row. 1 when computed; 0 when the GPU volume or its
// buffers are absent, a dimension of the volume or of the preview is 0, or
// the direction is not 0 to 2 (the outputs are untouched).
int ROI_Cuda_Preview(const Roi_Preview_Plane& plane, float* grey, std::uint8_t* labels);
