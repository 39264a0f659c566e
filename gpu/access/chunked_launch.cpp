#include "gpu/access/chunked_launch.h"

#include <chrono>
#include <cstdint>
#include <thread>

#include "gpu/access/access_lock.h"
#include "gpu/access/cuda_fatal.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/util_hooks.h"

namespace {

struct Event_Clock {
  cudaEvent_t start = nullptr;
  cudaEvent_t stop = nullptr;
};

cudaError_t Event_Start(void* context) {
  auto* c = static_cast<Event_Clock*>(context);
  return cudaEventRecord(c->start, nullptr);
}

cudaError_t Event_Stop(void* context, float* ms) {
  auto* c = static_cast<Event_Clock*>(context);
  cudaError_t e = cudaEventRecord(c->stop, nullptr);
  if (e == cudaSuccess) e = cudaEventSynchronize(c->stop);
  if (e == cudaSuccess) e = cudaEventElapsedTime(ms, c->start, c->stop);
  return e;
}

// A turn for the threads waiting for the device; none waiting, none given
// (each chunk slept 1 ms whether another thread wanted the device or not).
void Pause_One_Ms() {
  if (Access_Cuda_Waiting() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Blocks in a chunk of exponent k; exponents outside 0..30 are held to it.
std::int64_t Chunk_Blocks(signed char k) {
  const int e = k < 0 ? 0 : (k > 30 ? 30 : k);
  return std::int64_t{1} << e;
}

}  // namespace

signed char Cuda_Chunk_Adapt(signed char k, float longest_ms, int timed) {
  // Compared as a signed byte against the unsigned limits.
  const int min = Delay_Min.load(std::memory_order_relaxed);
  const int max = Delay_Max.load(std::memory_order_relaxed);
  if (longest_ms > 5.0f) {
    if (k > min) --k;
  } else if (timed > 1 && longest_ms < 2.5f && k < max) {
    ++k;
  }
  return k;
}

namespace {

int Launch_Chunks(const Chunked_Step& step, int count, bool always) {
  const int threads = step.threads > 0 ? step.threads : (Cuda_Thread_Block == 0 ? 64 : Cuda_Thread_Block);
  const std::int64_t blocks = count <= 0 ? 0 : (static_cast<std::int64_t>(count) + threads - 1) / threads;
  Event_Clock events;
  Chunk_Clock event_clock{&events, Event_Start, Event_Stop};
  const Chunk_Clock* clock = step.clock;
  if (clock == nullptr && blocks > 0) {
    CUDA_FATAL_CHECK(cudaEventCreate(&events.start), "cudaEventCreate[chunk]");
    CUDA_FATAL_CHECK(cudaEventCreate(&events.stop), "cudaEventCreate[chunk]");
    clock = &event_clock;
  }
  void (*pause)() = step.pause != nullptr ? step.pause : Pause_One_Ms;
  signed char k = *step.exponent;
  std::int64_t offset = 0;
  float longest = 0.0f;
  int timed = 0;
  int launches = 0;
  while (offset < blocks) {
    // One reading per chunk: the headset modes may flip it at any moment,
    // and a chunk must size and advance by the same choice.
    const bool sliced = always || Delay_Loop.load(std::memory_order_relaxed) != 0;
    // Unsliced, the rest of the grid in one launch (the whole grid unless
    // slicing was switched off between two chunks).
    std::int64_t n = blocks - offset;
    if (sliced) {
      n = Chunk_Blocks(k) < blocks - offset ? Chunk_Blocks(k) : blocks - offset;
      CUDA_FATAL_CHECK(clock->start(clock->context), step.sync_label);
    }
    const cudaError_t launched =
        step.launch(step.context, static_cast<int>(offset), static_cast<int>(n), threads, count);
    ++launches;
    if (launched != cudaSuccess) Cuda_Fatal_Error(launched, step.sync_label, step.file, step.line);
    const cudaError_t synced = cudaDeviceSynchronize();
    if (synced != cudaSuccess) Cuda_Fatal_Error(synced, step.sync_label, step.file, step.line);
    if (sliced) {
      float ms = 0.0f;
      CUDA_FATAL_CHECK(clock->stop(clock->context, &ms), step.sync_label);
      ++timed;
      if (ms > longest) longest = ms;
      if (Flag_Trace >= 2) {
        Error_Fct(hwnd, Level_Trace_2, "%-36s %7.2f ms", step.chunk_label != nullptr ? step.chunk_label : "---",
                  static_cast<double>(ms));
      }
      Access_Cuda_Loop_End(step.chunk_label);
      pause();
      Access_Cuda_Loop_Init(step.chunk_label);
    }
    offset += sliced ? Chunk_Blocks(k) : n;
  }
  if (Delay_Loop.load(std::memory_order_relaxed) != 0) *step.exponent = Cuda_Chunk_Adapt(k, longest, timed);
  if (events.start != nullptr) (void)cudaEventDestroy(events.start);
  if (events.stop != nullptr) (void)cudaEventDestroy(events.stop);
  return launches;
}

}  // namespace

int Cuda_Launch_Chunked(const Chunked_Step& step, int count) { return Launch_Chunks(step, count, false); }

int Cuda_Launch_Sliced(const Chunked_Step& step, int count) { return Launch_Chunks(step, count, true); }
