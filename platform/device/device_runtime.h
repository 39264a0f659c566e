// The device runtime the GPU code calls: the toolkit's runtime in the nvcc
// build (VORLAN_CUDA), otherwise the CPU device of this folder, which keeps
// the same names and behaviour over host memory.
//
// CPU device, in brief: one device; launches run to completion before the
// launch returns (blocks in parallel on all cores); every call answers a
// cudaError_t and never reports through the message sink, since this layer
// sits below it. A failed kernel leaves a sticky error that every later
// call answers until cudaDeviceReset.
#pragma once

#if defined(VORLAN_CUDA)
#include <cuda_runtime.h>
#else

#include <cstddef>
#include <cstring>

#include "platform/device/device_types.h"

// Memory. [any thread] Pointers answered here are freed with cudaFree.
[[nodiscard]] cudaError_t cudaMalloc(void** ptr, std::size_t size);
[[nodiscard]] cudaError_t cudaMallocManaged(void** ptr, std::size_t size, unsigned int flags = 1);
[[nodiscard]] cudaError_t cudaFree(void* ptr);
// [any thread] Device ranges must lie inside one allocation (or a mapped
// graphics buffer); host ranges are taken as given.
[[nodiscard]] cudaError_t cudaMemcpy(void* dst, const void* src, std::size_t count, cudaMemcpyKind kind);
[[nodiscard]] cudaError_t cudaMemset(void* ptr, int value, std::size_t count);
// [any thread] `free` is the configured total less what is allocated.
[[nodiscard]] cudaError_t cudaMemGetInfo(std::size_t* free, std::size_t* total);

// Symbols (__constant__ and __device__ variables) are host objects here.
template <class T>
[[nodiscard]] cudaError_t cudaMemcpyToSymbol(T& symbol, const void* src, std::size_t count,
                                             std::size_t offset = 0,
                                             cudaMemcpyKind kind = cudaMemcpyHostToDevice) {
  if (kind == cudaMemcpyDeviceToHost || src == nullptr) return cudaErrorInvalidValue;
  if (offset > sizeof(T) || count > sizeof(T) - offset) return cudaErrorInvalidValue;
  std::memcpy(reinterpret_cast<unsigned char*>(&symbol) + offset, src, count);
  return cudaSuccess;
}
template <class T>
[[nodiscard]] cudaError_t cudaMemcpyFromSymbol(void* dst, const T& symbol, std::size_t count,
                                               std::size_t offset = 0,
                                               cudaMemcpyKind kind = cudaMemcpyDeviceToHost) {
  if (kind == cudaMemcpyHostToDevice || dst == nullptr) return cudaErrorInvalidValue;
  if (offset > sizeof(T) || count > sizeof(T) - offset) return cudaErrorInvalidValue;
  std::memcpy(dst, reinterpret_cast<const unsigned char*>(&symbol) + offset, count);
  return cudaSuccess;
}

// Device and runtime. [any thread]
[[nodiscard]] cudaError_t cudaDeviceSynchronize();
[[nodiscard]] cudaError_t cudaDeviceReset();
[[nodiscard]] cudaError_t cudaGetDevice(int* device);
[[nodiscard]] cudaError_t cudaSetDevice(int device);
[[nodiscard]] cudaError_t cudaGetDeviceCount(int* count);
[[nodiscard]] cudaError_t cudaGetDeviceProperties(cudaDeviceProp* prop, int device);
[[nodiscard]] cudaError_t cudaRuntimeGetVersion(int* version);
[[nodiscard]] cudaError_t cudaDriverGetVersion(int* version);
// [any thread] The error of the last launch on this thread, cleared by the
// first call; a sticky kernel failure is answered without being cleared.
cudaError_t cudaGetLastError();
cudaError_t cudaPeekAtLastError();
// [any thread] Constant text; never NULL.
const char* cudaGetErrorString(cudaError_t error);
const char* cudaGetErrorName(cudaError_t error);

// Streams: all work runs in order on the one default stream; created
// streams are accepted and behave as the default one.
[[nodiscard]] cudaError_t cudaStreamCreate(cudaStream_t* stream);
[[nodiscard]] cudaError_t cudaStreamDestroy(cudaStream_t stream);
[[nodiscard]] cudaError_t cudaStreamSynchronize(cudaStream_t stream);

// Events, timed by a steady clock. [any thread] Destroy what you create.
[[nodiscard]] cudaError_t cudaEventCreate(cudaEvent_t* event);
[[nodiscard]] cudaError_t cudaEventDestroy(cudaEvent_t event);
[[nodiscard]] cudaError_t cudaEventRecord(cudaEvent_t event, cudaStream_t stream = nullptr);
[[nodiscard]] cudaError_t cudaEventSynchronize(cudaEvent_t event);
// Milliseconds from `start` to `stop`; both must have been recorded.
[[nodiscard]] cudaError_t cudaEventElapsedTime(float* ms, cudaEvent_t start, cudaEvent_t stop);

#endif  // VORLAN_CUDA
