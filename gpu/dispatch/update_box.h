// Private to gpu_dispatch: what the work-volume stages (filter, threshold,
// clip) share: the box of voxels a run works on, reading their variables,
// and the turn given to other GPU users between memory steps.
#pragma once

#include <cstdint>
#include <source_location>

#include "core/model/geometry_types.h"
#include "core/model/model_variables.h"
#include "gpu/access/chunked_launch.h"
#include "gpu/access/cuda_fatal.h"

// A box of voxels: first voxel and voxel counts per axis, never negative.
struct Stage_Box {
  int start[3] = {0, 0, 0};
  int size[3] = {0, 0, 0};
  std::uint64_t Count() const {
    return std::uint64_t(size[0]) * std::uint64_t(size[1]) * std::uint64_t(size[2]);
  }
};

// The whole volume of resolution `res`.
Stage_Box Stage_Box_Whole(const std::uint16_t res[3]);

// A coordinate of a region in voxel indices truncated toward zero; far or
// non-finite values are held to ±2^30 (NaN to the low end) so the integer
// conversion is always defined.
int Stage_Coord(float v);

// The box of `region` (voxel indices, each corner truncated toward zero),
// widened by `margin` on every side and cut to the volume of resolution
// `res`. An empty result (a region outside the volume, an empty region) has
// a size of 0.
Stage_Box Stage_Box_Of(const Region_3D& region, const std::uint16_t res[3], int margin);

// The value a pointer variable holds (a device array, the three values of
// an array variable), or NULL when the variable is absent or holds none.
template <typename T>
T* Stage_Array(Model_Variable& v) {
  T** slot = v.As<T*>();
  return slot != nullptr ? *slot : nullptr;
}

// [thread holding the GPU lock] Frees the device buffer in `slot` (if any)
// and clears it; a refusal by the device takes the fatal path with `label`.
template <typename T>
void Stage_Free(T** slot, const char* label) {
  if (slot == nullptr || *slot == nullptr) return;
  CUDA_FATAL_CHECK(cudaFree(*slot), label);
  *slot = nullptr;
}

// The item count of a launch as the chunked launch takes it (an int).
// False past 2^31 - 1 items, reported at level 2 with the stage's name: the
// grid could not be addressed.
bool Stage_Launch_Count(std::uint64_t count, const char* stage, int* out);

// [thread holding the GPU lock] Launches a stage's kernel over `count`
// items in slices, the lock given up after each (Cuda_Launch_Sliced), with
// the step's chunk exponent, fatal label `sync` and step name `step`; a
// fatal text names the caller's source file and line.
void Stage_Sliced(signed char* exponent, Chunk_Launch_Fct launch, void* context, const char* sync, const char* step,
                  std::uint32_t count, std::source_location where = std::source_location::current());
