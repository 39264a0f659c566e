// The headset sculpting's GPU step: one call places the brush (sphere, disk
// or cylinder) in the work volume, builds the brush mask over the brush's
// box and then either marks the surface triangles under the brush (preview)
// or changes the labels or grey levels under it by the brush's mode. All
// device work is cut into time slices with the GPU lock given up between
// them (gpu/access/chunked_launch.h), so the headset keeps its frame rate
// while a large brush is applied.
//
// Threads: [the mode's edit worker only, holding neither the GPU lock nor
// the mode's region]. The step's state (result region, chunk exponents,
// VR_Edit_Factor) is process-wide and belongs to that one thread; the
// caller copies the result before its next call. Device failures take the
// fatal path.
#pragma once

#include <cstdint>

#include "core/gpu_volume/cuda_vars.h"
#include "core/model/geometry_types.h"
#include "gpu/access/chunked_launch.h"

class Matrix_4x4;

// Brush shapes (`$CUDA_EDIT_SHAPE`).
inline constexpr std::uint8_t VR_SHAPE_SPHERE = 1;
inline constexpr std::uint8_t VR_SHAPE_DISK = 2;
inline constexpr std::uint8_t VR_SHAPE_CYLINDER = 3;
// What a call does.
inline constexpr std::uint8_t VR_EDIT_PREVIEW = 0;
inline constexpr std::uint8_t VR_EDIT_PAINT = 1;
inline constexpr std::uint8_t VR_EDIT_ERASE = 255;
// `$CUDA_EDIT_MODE` bit of the grey modes: weight the change by the surface's
// direction against `$CUDA_EDIT_DIR`.
inline constexpr std::uint16_t VR_EDIT_MODE_SMART = 0x1000;

// Runs one step with the brush's settings `brush` (its mode, shape, speed,
// pressure and directions: those of the frame that read the brush's place,
// whatever they are now). `tool` takes brush space to volume space
// (millimetres, the space of `$CUDA_WRK_ORG`; rows are the brush axes,
// row 3 its centre); the shape is 1 sphere (radius: the length of row 0),
// 2 disk or 3 cylinder (the unit cylinder |z| <= 1, x² + y² <= 1 through
// `tool`); `value` is VR_EDIT_PAINT, VR_EDIT_ERASE or VR_EDIT_PREVIEW.
// Answers, when an edit changed at least one voxel, the step's own region
// (tag 2) from the brush box's first work voxel to that corner plus the
// box's size; NULL for a preview, an edit that changed nothing, no work
// volume, a brush outside the volume, another shape, a surface being
// rebuilt, or a volume replaced while the step gave the lock up.
Region_3D* Cuda_VR_Edit(const Matrix_4x4& tool, const cuda_vars::Edit_Brush& brush, std::uint8_t value);
// The same step with the settings as they are now and the shape `shape`.
Region_3D* Cuda_VR_Edit(const Matrix_4x4& tool, std::uint8_t shape, std::uint8_t value);

// [edit worker, after Cuda_VR_Edit] 1 when the last edit could not be made
// now: the surface stage ran (`CUDA_FLAG_SHELL_BUSY`) or the work grid was
// replaced while the step gave the lock up. The brush was then applied in
// part or not at all, and the caller applies it again later; 0 otherwise
// (a preview, an edit made, one that changed nothing, a brush outside or no
// work volume).
int Cuda_VR_Edit_Deferred();

// Strength of the last step for the controller's vibration: min(changed
// voxels, 250) / 250; 0 after a preview or an edit that changed nothing.
extern float VR_Edit_Factor;

// The chunk exponents of the step's three passes, kept between calls (and
// between headset sessions). Each starts at 18.
struct VR_Edit_Exponents {
  signed char mask = 18;
  signed char preview = 18;
  signed char edit = 18;
};
// [edit worker] The step's exponents, to read or to set.
VR_Edit_Exponents& Cuda_VR_Edit_Exponents();

// [edit worker, between calls] How the time slices are timed and how the
// step waits while it gives the lock up: `clock` NULL times with device
// events, `pause` NULL sleeps 1 ms. Tests pass a scripted clock.
void Cuda_VR_Edit_Timing(const Chunk_Clock* clock, void (*pause)());

// The brush box in work voxels, clipped to 1 .. wrk_res - 2 on every axis,
// with what the mask kernels need of the brush.
struct VR_Edit_Box {
  std::int32_t org[3] = {};
  std::int32_t dim[3] = {};
  float centre[3] = {};      // sphere
  float radius = 0.0f;       // sphere
  float inverse[16] = {};    // disk and cylinder: volume to brush space
};
// [any thread] The box of a brush in the work grid of origin `worg`, voxel
// sizes `inc` and size `res`. 1 when the box holds at least one voxel;
// 0 for an empty box, another shape, a tool that cannot be inverted (disk,
// cylinder), or sizes that are no positive numbers.
int VR_Edit_Brush_Box(const Matrix_4x4& tool, std::uint8_t shape, const float worg[3], const float inc[3],
                      const std::uint16_t res[3], VR_Edit_Box* box);
