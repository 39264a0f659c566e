// The headset cleanup's surface pick: which of the surfaces the pipeline's
// cleanup stage numbered the controller ray meets first. The walk through
// the numbers is the desktop pick's own (gpu/dispatch/edit_cleanup.h), one
// device thread under the GPU lock.
//
// Threads: [any thread holding no GPU lock, or holding it]. Device failures
// take the fatal path.
#pragma once

#include <cstdint>

#include "core/model/geometry_types.h"

// The number of the first surface met by the ray from `origin` along `dir`
// (both in work-voxel units of the numbers' grid: voxel (i, j, k) spans
// [i, i + 1) on each axis; `dir` of any non-zero length), or 0 when it meets
// none, when there is no image window, or without the numbers.
std::uint32_t Cleanup_Locate(const Point_3D& origin, const Point_3D& dir);
