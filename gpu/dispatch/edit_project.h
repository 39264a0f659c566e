// The projection brush's GPU steps on the current group's label volume:
// locate the ray bundle of the brush disc under the mouse in a 3D window,
// set or clear the projection mark (0x08) along the rays that hit the
// surface, clear the mark in the whole volume, and show or hide the hit
// surface voxels in the work labels (0x80).
//
// A bundle's device arrays belong to the caller, one bundle per thread that
// locates or edits with it; the steps never keep one. Free a bundle with
// Projection_Bundle_Free once no thread can use it any more.
//
// Threads: [any thread, holding neither the GPU lock nor a mode mutex].
// Each step takes the GPU lock for all its device work, allocations and
// frees included. Device failures take the fatal path.
#pragma once

#include <cstdint>

#include "core/model/geometry_types.h"

class Vorlan_Window;
struct Pomu_Proj;

struct Projection_Bundle {
  Pomu_Proj* rays = nullptr;         // device, `count` rays
  std::uint32_t* flag_hit = nullptr;  // device word, bit 0 set by any hit
  int count = 0;
};

// Brush sizes in voxels.
inline constexpr float PROJECTION_SIZE_MIN = 1.0f;
inline constexpr float PROJECTION_SIZE_MAX = 50.0f;

// Casts the (6r + 1)² rays (r = ceil(size)) of a disc of radius `size`
// voxels across the line of sight under the mouse in `window`, reusing the
// bundle's arrays while the ray count stays the same. 1 when a ray hit
// (the bundle holds the hits); 0 without a first image window, with an
// empty volume, when no ray hit, or when the host bundle cannot be
// allocated. `cursor`, when given, gets the middle of the line of sight
// between the near and far planes whenever the line could be cast.
int Projection_Locate(Vorlan_Window* window, float size, Projection_Bundle* bundle, Point_3D* cursor);
// Sets (mode 1) or clears (mode 0) the mark from where each hit ray enters
// the volume up to and including its surface voxel, inside the ROI only;
// sets `$CUDA_FLAG` 0x2 and 0x20 (unsaved, host copy due). 1; 0 when the
// volume is empty.
int Projection_Edit(int mode, const Projection_Bundle& bundle);
// Clears the mark in the whole label volume and sets `$CUDA_FLAG` 0x20 (host
// copy due). 1; 0 when the volume is empty.
int Projection_Cuda_Reset();
// Marks the work voxels holding the bundle's hits (none without a bundle).
// 1; 0 when a volume is empty.
int Projection_Preview_Set(const Projection_Bundle* bundle);
// Clears the preview mark in the whole work volume. 1; 0 when it is empty.
int Projection_Preview_Reset();
// Frees the bundle's device arrays and forgets its count.
void Projection_Bundle_Free(Projection_Bundle* bundle);
