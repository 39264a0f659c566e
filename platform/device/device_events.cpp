// Events timed by a steady clock, and streams that all behave as the
// default one (work is finished when its call returns).
#include <chrono>
#include <new>

#include "platform/device/device_internal.h"
#include "platform/device/device_runtime.h"

// Events and streams are small heap objects whose pointers serve as the handles: create allocates
// one, destroy deletes it, and the caller owns it in between. Recording stores the host time in
// the event, and the elapsed time is the difference of two such times, so both events must be
// recorded first. The synchronize calls have nothing to wait for and only pass on an error pending
// in Call_Gate.
struct Device_Event {
  std::chrono::steady_clock::time_point at;
  bool recorded = false;
};

struct Device_Stream {
  int unused = 0;
};

cudaError_t cudaEventCreate(cudaEvent_t* event) {
  if (event == nullptr) return cudaErrorInvalidValue;
  // Forced_Take rather than Call_Gate, so the sticky error of a failed kernel does not stop an
  // event from being created.
  if (const cudaError_t e = vorlan_device::Forced_Take(); e != cudaSuccess) return e;
  *event = new (std::nothrow) Device_Event{};
  return *event == nullptr ? cudaErrorMemoryAllocation : cudaSuccess;
}

cudaError_t cudaEventDestroy(cudaEvent_t event) {
  if (event == nullptr) return cudaErrorInvalidResourceHandle;
  delete event;
  return cudaSuccess;
}

cudaError_t cudaEventRecord(cudaEvent_t event, cudaStream_t) {
  if (event == nullptr) return cudaErrorInvalidResourceHandle;
  // Asked before the clock is read: on an error the event keeps its earlier time and state.
  if (const cudaError_t e = vorlan_device::Call_Gate(); e != cudaSuccess) return e;
  event->at = std::chrono::steady_clock::now();
  event->recorded = true;
  return cudaSuccess;
}

cudaError_t cudaEventSynchronize(cudaEvent_t event) {
  if (event == nullptr) return cudaErrorInvalidResourceHandle;
  return vorlan_device::Call_Gate();
}

cudaError_t cudaEventElapsedTime(float* ms, cudaEvent_t start, cudaEvent_t stop) {
  if (ms == nullptr) return cudaErrorInvalidValue;
  if (start == nullptr || stop == nullptr) return cudaErrorInvalidResourceHandle;
  if (!start->recorded || !stop->recorded) return cudaErrorInvalidResourceHandle;
  // The result is signed: a stop recorded 1.5 ms before start gives -1.5.
  if (const cudaError_t e = vorlan_device::Call_Gate(); e != cudaSuccess) return e;
  *ms = std::chrono::duration<float, std::milli>(stop->at - start->at).count();
  return cudaSuccess;
}

cudaError_t cudaStreamCreate(cudaStream_t* stream) {
  if (stream == nullptr) return cudaErrorInvalidValue;
  *stream = new (std::nothrow) Device_Stream{};
  return *stream == nullptr ? cudaErrorMemoryAllocation : cudaSuccess;
}

cudaError_t cudaStreamDestroy(cudaStream_t stream) {
  if (stream == nullptr) return cudaErrorInvalidResourceHandle;
  delete stream;
  return cudaSuccess;
}

cudaError_t cudaStreamSynchronize(cudaStream_t) { return vorlan_device::Call_Gate(); }
