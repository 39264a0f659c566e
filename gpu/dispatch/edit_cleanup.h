// The cleanup mode's own GPU steps: the surface under the mouse in a 3D
// window, the colour codes of the surface from the selection, the marks of
// the optimisation and hole-filling stages cleared before a plain apply,
// and `$CUDA_FLAG` bits changed under the GPU lock.
//
// Threads: [gui thread, holding no GPU lock]; each step takes the GPU lock
// for all of its device work and for every read or change of `$CUDA_FLAG`
// (worker threads change other bits of the word under the same lock, so a
// change made outside it could undo theirs). Device failures take the fatal
// path.
#pragma once

#include <cstdint>

class Vorlan_Window;

// The surface drawn under the mouse: the number (`$CUDA_CLEANUP_SRF_POLY`)
// of the nearest surface triangle the line of sight crosses. When those
// numbers are not of the triangle list drawn now, the number
// (`$CUDA_CLEANUP_SRF_WORK`) of the first work voxel that carries one along
// the line, a voxel's worth coarser. 0 when nothing is met, or without the
// numbers, the work volume or the windows.
std::uint32_t Cleanup_Locate(Vorlan_Window* window);

// The first surface number (`$CUDA_CLEANUP_SRF_WORK`) met along a ray given
// in the numbers' own grid: voxel (i, j, k) spans [i, i + 1) on x and the
// same on y and z, from (0, 0, 0) to `$CUDA_WRK_RES`. The number of the
// voxel the ray starts in comes first; a ray that starts outside walks from
// where it enters. `dir` need not have unit length. 0 when the ray misses
// the grid, meets only zeros or has no direction, or without the numbers or
// the work volume. Takes the GPU lock named `step` (again, for a caller
// that holds it) and traces the time under that name.
std::uint32_t Cleanup_Walk_Work(const float org[3], const float dir[3], const char* step);

// Rewrites the colour code of every surface triangle: 128 for a selected
// surface, else 10 + number mod 118 (`colouring` 1) or 0 (`colouring` 0),
// and asks the drawers for new colours. 1; 0 without surface numbers.
int Cleanup_Update_Color(std::uint8_t colouring);

// Sets then clears bits of `$CUDA_FLAG` under the GPU lock named `step`;
// answers the word afterwards (0 without the variable).
std::uint32_t Cuda_Flag_Change(const char* step, std::uint32_t set, std::uint32_t clear);

// Clear the optimisation mark (0x20) or the hole mark (0x02) of every
// voxel of the GPU label volume. 1, also when there is no volume.
int Optimize_Cuda_Reset();
int Holes_Cuda_Reset();
