// Time-sliced device work of the GPU copies and the voxel undo: while
// Delay_Loop is set a loop moves 2^k units a step (k its own exponent byte),
// times each step, gives the GPU lock up for 1 ms between steps and adapts
// k after the loop (Cuda_Chunk_Adapt: down above 5 ms, up below 2.5 ms when
// more than one step ran). Without Delay_Loop the rest is one step.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "platform/device/device_runtime.h"

class Access_Cuda_Hold;

// Timing of one step; NULL (the default) uses two device events. Tests
// install a clock of their own. [set before GPU users run]
struct Slice_Clock {
  void* context;
  cudaError_t (*start)(void* context);
  cudaError_t (*stop)(void* context, float* ms);
};
extern const Slice_Clock* Cuda_Slice_Clock;
// The pause between steps; NULL sleeps 1 ms.
extern void (*Cuda_Slice_Pause)();

struct Slice_Loop {
  std::uint8_t* exponent;   // the loop's own exponent, kept between calls
  const char* label;        // step label: traces and the lock between steps
  const char* fatal_label;  // call label of the fatal text
  const char* module;       // source unit named in the fatal text
  int line;
  const char* sync_label;   // non-NULL: wait for the device after each step
};

// Does units [first, first + n) and answers the device's status.
using Slice_Step_Fct = cudaError_t (*)(void* context, std::uint64_t first, std::uint64_t n);

// [GPU lock held through `hold`] Runs `units` units through `step`, letting
// other threads at the device between timed steps; answers the steps made.
// A failing step or wait takes the fatal path.
int Cuda_Slice_Run(Access_Cuda_Hold& hold, const Slice_Loop& loop, std::uint64_t units, Slice_Step_Fct step,
                   void* context);

template <class F>
int Cuda_Slice_Run(Access_Cuda_Hold& hold, const Slice_Loop& loop, std::uint64_t units, F&& f) {
  using Fn = std::remove_reference_t<F>;
  return Cuda_Slice_Run(
      hold, loop, units,
      [](void* c, std::uint64_t first, std::uint64_t n) -> cudaError_t { return (*static_cast<Fn*>(c))(first, n); },
      &f);
}

// [GPU lock held through `hold`] Leaves the GPU lock, pauses and takes it
// again with `label`; with tracing above 1 traces the time since `since_ms`
// (Cuda_Slice_Now) at level 13.
void Cuda_Slice_Yield(Access_Cuda_Hold& hold, const char* label, double since_ms = -1.0);

// Milliseconds of a steady clock, for the part totals.
double Cuda_Slice_Now();
// With tracing above 1: "%-40s %7.2f ms" at level 12 with "<part> (total)".
void Cuda_Slice_Trace_Total(const char* part, double since_ms);

// [GPU lock held] True when `bytes` fit the device's free memory; otherwise
// reports "Not enough GPU memory" (level 2) with what was asked for. A
// failing query takes the fatal path naming `module`.
bool Cuda_Memory_Enough(std::size_t bytes, const char* what, const char* module);
