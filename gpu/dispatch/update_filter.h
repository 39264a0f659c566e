// The filter stage's computation, open to tests and the benchmark: the held
// radius, the run-width table and one filter run over a box on given device
// volumes.
#pragma once

#include <cstdint>

#include "gpu/dispatch/kernels/filter_launch.h"
#include "gpu/dispatch/update_box.h"

class Access_Cuda_Hold;

class Cuda_Step_Timer;

// The radius the filter works with: at most 15.49 (the run and level tables
// reach 15 voxels, n = int(r + 0.5) must stay below 16), at least 0; a
// value that is not a number counts as 0.
float Filter_Radius_Held(float radius);

// n = int(r + 0.5): the reach of the runs; C = ceil(r): the margin of the
// level box and of a partial run's box.
int Filter_Reach(float radius);
int Filter_Margin(float radius);

// The run-width table T of `radius` (held): every entry -1, then for rows j
// (|dz|) and columns k (|dy|) from 0 to n, Q = r^2 - (k^2 + j^2) with each
// square in float, T[j][k] = int(sqrt(Q)) when Q >= 0.25.
void Filter_Shape(float radius, std::int32_t shape[kFilterReach][kFilterReach]);

enum class Filter_Path : int { Automatic, Slow, Runs };

struct Filter_Job {
  std::uint16_t res[3];     // volume resolution
  const float* gli;         // device grey levels
  const std::uint8_t* tag;  // device labels
  float* flt;               // device result
  Stage_Box box;            // the voxels to filter
  float radius;             // held
  Filter_Path path;         // Automatic: the runs when r >= 1 and their levels fit in free device memory
  int slab;                 // the runs: slices of the box per slab, 0 to choose (a few slices' levels)
};

// [thread holding the GPU lock through `gpu_hold`] Filters the box, letting
// other threads at the device between its memory steps. Device failures take
// the fatal path. Answers the path taken (Slow or Runs).
Filter_Path Filter_Run(Access_Cuda_Hold& gpu_hold, const Filter_Job& job, Cuda_Step_Timer* timer);
