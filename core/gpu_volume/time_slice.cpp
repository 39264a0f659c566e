/*
 * Cuts a long loop of device work into steps, so that other threads can have the device in
 * between. While slicing is on, each step is timed around its launch and any device wait, and is
 * followed by a pause through the caller's hold. The loop's exponent byte carries the step size
 * from call to call and is adapted from the longest step at the end. Clock and pause sit behind
 * replaceable global pointers. The other functions trace times and check free device memory.
 */
#include "core/gpu_volume/time_slice.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "core/gpu_volume/gpu_volume_texts.h"
#include "gpu/access/access_hold.h"
#include "gpu/access/chunked_launch.h"
#include "gpu/access/cuda_fatal.h"
#include "support/utilcore/messages.h"

const Slice_Clock* Cuda_Slice_Clock = nullptr;
void (*Cuda_Slice_Pause)() = nullptr;

namespace {

struct Event_Pair {
  cudaEvent_t start = nullptr;
  cudaEvent_t stop = nullptr;
};

cudaError_t Event_Start(void* context) { return cudaEventRecord(static_cast<Event_Pair*>(context)->start, nullptr); }

cudaError_t Event_Stop(void* context, float* ms) {
  auto* pair = static_cast<Event_Pair*>(context);
  // The wait comes first because cudaEventElapsedTime answers cudaErrorNotReady while either event
  // is still pending.
  cudaError_t e = cudaEventRecord(pair->stop, nullptr);
  if (e == cudaSuccess) e = cudaEventSynchronize(pair->stop);
  if (e == cudaSuccess) e = cudaEventElapsedTime(ms, pair->start, pair->stop);
  return e;
}

void Pause() {
  if (void (*pause)() = Cuda_Slice_Pause) {
    pause();
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// The cap keeps the shift defined for large k: 3 gives 8 units, 50 gives 2^40.
std::uint64_t Step_Units(std::uint8_t k) { return std::uint64_t{1} << (k > 40 ? 40 : k); }

}  // namespace

double Cuda_Slice_Now() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

void Cuda_Slice_Trace_Total(const char* part, double since_ms) {
  if (Flag_Trace <= 1) return;
  char name[96];
  std::snprintf(name, sizeof name, "%s (total)", part);
  Error_Fct(hwnd, Level_Trace_1, gpu_volume_texts::Time_Line, name, Cuda_Slice_Now() - since_ms);
}

void Cuda_Slice_Yield(Access_Cuda_Hold& hold, const char* label, double since_ms) {
  // Traced before the pause, so the time leaves the pause out; a negative `since_ms` means no
  // trace.
  if (since_ms >= 0.0 && Flag_Trace > 1) Error_Fct(hwnd, Level_Trace_2, gpu_volume_texts::Time_Line_Short, label, Cuda_Slice_Now() - since_ms);
  hold.Pause_With(label, Pause);
}

bool Cuda_Memory_Enough(std::size_t bytes, const char* what, const char* module) {
  std::size_t free_bytes = 0, total = 0;
  const cudaError_t status = cudaMemGetInfo(&free_bytes, &total);
  if (status != cudaSuccess) Cuda_Fatal_Error(status, "cudaMemGetInfo", module, __LINE__);
  // An exact fit passes. The figure is only a snapshot, and a later allocation can still fail, for
  // instance on fragmented memory.
  if (bytes <= free_bytes) return true;
  Error_Fct(hwnd, Level_Warning, gpu_volume_texts::Not_Enough_GPU_Memory_Bytes_Asked, what, bytes, free_bytes);
  return false;
}

int Cuda_Slice_Run(Access_Cuda_Hold& hold, const Slice_Loop& loop, std::uint64_t units, Slice_Step_Fct step,
                   void* context) {
  Event_Pair events;
  Slice_Clock event_clock{&events, Event_Start, Event_Stop};
  const Slice_Clock* clock = Cuda_Slice_Clock;
  std::uint64_t done = 0;
  float longest = 0.0f;
  int steps = 0, timed = 0;
  signed char k = static_cast<signed char>(*loop.exponent);
  while (done < units) {
    // Read before every step: the headset modes switch slicing at any time.
    const bool sliced = Delay_Loop.load(std::memory_order_relaxed) != 0;
    // Read again for each step, as the byte may change while the pause gives the lock up.
    k = static_cast<signed char>(*loop.exponent);
    std::uint64_t n = units - done;
    if (sliced) {
      // Events are made at the first sliced step and reused, so an unsliced run creates none.
      if (clock == nullptr) {
        CUDA_FATAL_CHECK(cudaEventCreate(&events.start), loop.fatal_label);
        CUDA_FATAL_CHECK(cudaEventCreate(&events.stop), loop.fatal_label);
        clock = &event_clock;
      }
      // With 10 units and k = 2 the steps are 4, 4 and 2.
      const std::uint64_t size = Step_Units(static_cast<std::uint8_t>(k < 0 ? 0 : k));
      if (size < n) n = size;
      const cudaError_t started = clock->start(clock->context);
      if (started != cudaSuccess) Cuda_Fatal_Error(started, loop.fatal_label, loop.module, loop.line);
    }
    const cudaError_t status = step(context, done, n);
    if (status != cudaSuccess) Cuda_Fatal_Error(status, loop.fatal_label, loop.module, loop.line);
    if (loop.sync_label != nullptr) {
      const cudaError_t synced = cudaDeviceSynchronize();
      if (synced != cudaSuccess) Cuda_Fatal_Error(synced, loop.sync_label, loop.module, loop.line);
    }
    ++steps;
    done += n;
    if (sliced) {
      float ms = 0.0f;
      const cudaError_t stopped = clock->stop(clock->context, &ms);
      if (stopped != cudaSuccess) Cuda_Fatal_Error(stopped, loop.fatal_label, loop.module, loop.line);
      ++timed;
      if (ms > longest) longest = ms;
      if (Flag_Trace > 1) Error_Fct(hwnd, Level_Trace_2, gpu_volume_texts::Time_Line_Short, loop.label, static_cast<double>(ms));
      // Follows the last step too: after a sliced run the caller's lock has been given up at least
      // once.
      hold.Pause_With(loop.label, Pause);
    }
  }
  // Skipped when slicing is off by now, which leaves the exponent as it was.
  if (timed > 0 && Delay_Loop.load(std::memory_order_relaxed) != 0) {
    const signed char next = Cuda_Chunk_Adapt(k, longest, timed);
    *loop.exponent = static_cast<std::uint8_t>(next < 0 ? 0 : next);
  }
  if (events.start != nullptr) (void)cudaEventDestroy(events.start);
  if (events.stop != nullptr) (void)cudaEventDestroy(events.stop);
  return steps;
}
