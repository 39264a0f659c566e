// The look for a device at start-up: versions, memory, every device with
// its limits, and the choice of the first one the GPU code can run on.
//
// A device below compute capability 3.0 is passed over with a warning
// rather than ending the program, so one old card beside a good one does
// not stop the run. The CPU device (the build without the toolkit) always
// qualifies; a toolkit build without any usable device cannot run its
// kernels at all, and Gpu_Device_Refuse ends it with a non-zero code.
#pragma once

#include "platform/device/device_runtime.h"

// The runtime calls the survey makes; tests replace them to present other
// machines.
struct Gpu_Device_Query {
  cudaError_t (*runtime_version)(int*) = cudaRuntimeGetVersion;
  cudaError_t (*driver_version)(int*) = cudaDriverGetVersion;
  cudaError_t (*memory)(std::size_t* free, std::size_t* total) = cudaMemGetInfo;
  cudaError_t (*count)(int*) = cudaGetDeviceCount;
  cudaError_t (*properties)(cudaDeviceProp*, int) = cudaGetDeviceProperties;
};

inline constexpr int Gpu_Device_Major_Min = 3;
// Exit code of a toolkit build that finds no device it can use.
inline constexpr int Gpu_Device_Refused_Exit_Code = 4;

struct Gpu_Device_Choice {
  int device = -1;     // the first usable device, -1 when none
  int count = 0;       // devices the runtime reports
  int skipped = 0;     // passed over as too old
  int old_major = 0;   // revision of the last device passed over
  int old_minor = 0;
  bool memory = false;  // the runtime reported device memory
  cudaError_t count_error = cudaSuccess;  // the device count failed
};

// [gui thread, start-up] Writes the report lines at level 4 (traces for the
// versions), passes over devices whose properties cannot be read or whose
// major revision is below 3, and fills `out`. Answers `out->device`.
int Gpu_Device_Survey(const Gpu_Device_Query& query, Gpu_Device_Choice* out);

// [any thread] The text of the refusal pop-up for `choice` (no device or
// memory: "This program work with GPU acceleration..."; only old devices:
// the same followed by "Your card only support CUDA M.m"), bounded by `size`.
void Gpu_Device_Refusal_Text(const Gpu_Device_Choice& choice, char* out, unsigned size);

// [gui thread, start-up] Shows the refusal through Cuda_Fatal_Message and
// ends the program with Gpu_Device_Refused_Exit_Code.
[[noreturn]] void Gpu_Device_Refuse(const Gpu_Device_Choice& choice);
