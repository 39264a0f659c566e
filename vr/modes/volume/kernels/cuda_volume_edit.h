// The headset volume mode's GPU brush: one call marks the work voxels
// inside the brush (bit 7 of the work labels) and then previews the brush
// in the colours of the rendered voxel list, paints or erases a label bit
// in the full-resolution volume, or moves its grey levels. Every device
// loop is cut into time slices with the GPU lock given up between them
// (gpu/access/chunked_launch.h), so the headset keeps its frame rate
// under a large brush.
//
// Threads: [the mode's edit worker only, holding neither the GPU lock nor
// the mode's region]. The step's state (result region, the five chunk
// exponents, the change counter) is process-wide and belongs to that one
// thread; the caller copies the result before its next call. Device
// failures take the project's fatal path (gpu/access/cuda_fatal.h).
#pragma once

#include <cstdint>

#include "core/gpu_volume/cuda_vars.h"
#include "core/model/geometry_types.h"
#include "gpu/access/chunked_launch.h"

class Matrix_4x4;

// `action` of Cuda_Volume_Edit.
inline constexpr std::int8_t VOLUME_EDIT_PREVIEW = 0;
inline constexpr std::int8_t VOLUME_EDIT_PAINT = 1;
inline constexpr std::int8_t VOLUME_EDIT_ERASE = -1;

// One brush step with the brush's settings `setting` (its mode, shape,
// speed and pressure: those of the frame that read the brush's place,
// whatever they are now). `brush` takes the unit shape to volume
// coordinates (the space of `$CUDA_WRK_ORG`): its translation row is the
// centre and the length of its first row the sphere's radius. The shape is
// 1 sphere, 2 and 3 the cylinder |z| <= 1, x² + y² <= 1 through `brush`;
// any other value edits nothing. Answers the changed box (tag 2, work
// voxels, the brush box from its first voxel to that corner plus its size)
// when an edit changed something; NULL for a preview, an edit that changed
// nothing, an empty voxel list, a brush wholly outside, another shape, or a
// work volume replaced while the step gave the lock up.
Region_3D* Cuda_Volume_Edit(const Matrix_4x4* brush, const cuda_vars::Edit_Brush& setting, std::int8_t action);
// The same step with the settings as they are now and the shape `shape`
// (`$CUDA_EDIT_SHAPE`).
Region_3D* Cuda_Volume_Edit(const Matrix_4x4* brush, std::uint8_t shape, std::int8_t action);

// [edit worker, after Cuda_Volume_Edit] 1 when the last paint or erase
// could not be made now: the work volume was replaced while the step gave
// the lock up, so the brush was applied in part or not at all and the
// caller applies it again later; 0 otherwise.
int Cuda_Volume_Edit_Deferred();

// [edit worker] Rewrites the colours of the voxel list's entries (flag 0
// or 1) to the current label's colour, keeping their opacity. `copy` NULL:
// in the live array (`$CUDA_VOXEL_COL`), asking for a colour-buffer refresh
// when one changed. Otherwise in a device copy answered through `copy`
// (the caller's, given to Cuda_Volume_Color_Preview). Answers the entry
// count, 0 when the list is empty or was rebuilt meanwhile (no copy then).
std::uint32_t Cuda_Volume_Color_Reset(std::uint32_t** copy);
// [edit worker] Paints the entries whose voxel carries the brush mark in
// the preview colour in `scratch` (made by Cuda_Volume_Color_Reset) and
// puts it in place of the live array when some colour differs. Always frees
// `scratch`. Answers `count`, or 0 when the list was rebuilt meanwhile.
std::uint32_t Cuda_Volume_Color_Preview(std::uint32_t count, std::uint32_t* scratch);

// The chunk exponents of the step's five loops, kept between calls.
struct Volume_Edit_Exponents {
  signed char reset = 18;    // the mark cleared over the work volume
  signed char mark = 18;     // the brush marked in its box
  signed char edit = 18;     // the edit kernels
  signed char col_reset = 20;
  signed char col_preview = 20;
};
// [edit worker] The step's exponents, to read or to set.
Volume_Edit_Exponents& Cuda_Volume_Edit_Exponents();

// [edit worker, between calls] How the time slices are timed and how the
// step waits while it gives the lock up: `clock` NULL times with device
// events, `pause` NULL sleeps 1 ms. Tests and benchmarks pass their own.
void Cuda_Volume_Edit_Timing(const Chunk_Clock* clock, void (*pause)());

// [edit worker, no kernel running] The change counter (`Flag_Count`): the
// voxels the last edit changed, roughly, or 1 while preview colours may be
// on screen. Tests read and set it.
std::uint32_t Cuda_Volume_Flag_Count();
void Cuda_Volume_Flag_Count_Set(std::uint32_t value);
