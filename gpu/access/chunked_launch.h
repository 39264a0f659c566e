// Time-sliced launches of one-dimensional grids: the contract every GPU
// step follows while it holds the GPU lock. With Delay_Loop set, a grid is
// cut into chunks of 2^k blocks, the lock is given up for a millisecond
// after each chunk, and the step's exponent k moves after the loop so that
// one chunk takes between 2.5 and 5 ms.
#pragma once

#include "platform/device/device_runtime.h"

// Launches `blocks` blocks of `threads` threads whose first block index is
// `first`, over `count` items; answers the launch's error
// (cudaGetLastError). Runs in the kernel's own source file.
using Chunk_Launch_Fct = cudaError_t (*)(void* context, int first, int blocks, int threads, int count);

// Timing of one chunk. The default (NULL clock) uses two device events.
struct Chunk_Clock {
  void* context;
  // Both answer cudaSuccess or the device's error.
  cudaError_t (*start)(void* context);
  cudaError_t (*stop)(void* context, float* ms);
};

struct Chunked_Step {
  signed char* exponent;       // the step's own chunk exponent, kept between calls
  Chunk_Launch_Fct launch;
  void* context;
  const char* sync_label;      // "cudaDeviceSynchronize[Threshold]"
  const char* chunk_label;     // "Cuda_Update_Threshold (work)"
  const char* file;            // for the fatal text
  int line;
  const Chunk_Clock* clock;    // NULL: device events
  void (*pause)();             // NULL: sleep 1 ms between chunks
  int threads = 0;             // threads per block; 0: Cuda_Thread_Block
};

// [thread holding the GPU lock] Runs the grid over `count` items with
// step.threads (or Cuda_Thread_Block) threads per block. Device failures take the fatal path.
// Answers the number of launches made.
int Cuda_Launch_Chunked(const Chunked_Step& step, int count);

// [thread holding the GPU lock] The same, always in chunks of 2^k blocks
// with the lock given up after each; k still moves only while Delay_Loop is
// set. For steps that must let other GPU users in whatever the setting.
int Cuda_Launch_Sliced(const Chunked_Step& step, int count);

// The exponent after a sliced run, by the adaptation rule: lower it when
// the longest chunk took more than 5 ms (only above Delay_Min); else raise
// it when more than one chunk was timed, all under 2.5 ms (only below
// Delay_Max).
signed char Cuda_Chunk_Adapt(signed char k, float longest_ms, int timed);
