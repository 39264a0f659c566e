// The one CPU device: its properties, versions and reset.
#include <algorithm>
#include <cstdio>
#include <thread>

#include "platform/device/device_config.h"
#include "platform/device/device_internal.h"
#include "platform/device/device_runtime.h"

namespace {

// Reported like a device of compute capability 5.0, the lowest the nvcc
// build targets; the GPU module needs at least 3.0.
constexpr int Cc_Major = 5;
constexpr int Cc_Minor = 0;
// Both version queries answer this number, so runtime and driver always agree.
constexpr int Runtime_Version = 13000;

}  // namespace

// The standard lets hardware_concurrency answer 0 when the count is unknown; that counts as one
// worker, so the properties never report zero processors.
int Device_Worker_Count() {
  const unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : static_cast<int>(n);
}

cudaError_t cudaGetDeviceCount(int* count) {
  if (count == nullptr) return cudaErrorInvalidValue;
  *count = 1;
  return cudaSuccess;
}

cudaError_t cudaGetDevice(int* device) {
  if (device == nullptr) return cudaErrorInvalidValue;
  // Taken after the pointer check, so a call with a null argument leaves a forced failure pending
  // for a later call.
  if (const cudaError_t e = vorlan_device::Forced_Take(); e != cudaSuccess) return e;
  *device = 0;
  return cudaSuccess;
}

cudaError_t cudaSetDevice(int device) { return device == 0 ? cudaSuccess : cudaErrorInvalidDevice; }

cudaError_t cudaGetDeviceProperties(cudaDeviceProp* prop, int device) {
  if (prop == nullptr) return cudaErrorInvalidValue;
  if (device != 0) return cudaErrorInvalidDevice;
  if (const cudaError_t e = vorlan_device::Forced_Take(); e != cudaSuccess) return e;
  *prop = cudaDeviceProp{};
  // The structure was zeroed just above, so a property not set below reads as 0.
  const int workers = Device_Worker_Count();
  std::snprintf(prop->name, sizeof prop->name, "CPU device (%d threads)", workers);
  prop->totalGlobalMem = Device_Memory_Total();
  prop->sharedMemPerBlock = 48 * 1024;
  prop->regsPerBlock = 65536;
  prop->warpSize = 32;
  // Bounds the product of the three block dimensions, not each axis: 1024 x 2 x 1 fits the axis
  // limits below but has 2048 threads, which is too many.
  prop->maxThreadsPerBlock = 1024;
  prop->maxThreadsDim[0] = 1024;
  prop->maxThreadsDim[1] = 1024;
  prop->maxThreadsDim[2] = 64;
  prop->maxGridSize[0] = 2147483647;
  prop->maxGridSize[1] = 65535;
  prop->maxGridSize[2] = 65535;
  // In kilohertz, so a fixed 1 GHz whatever the host runs at.
  prop->clockRate = 1000000;
  prop->totalConstMem = 64 * 1024;
  prop->major = Cc_Major;
  prop->minor = Cc_Minor;
  // A block runs on one worker thread at a time, so each worker counts as one multiprocessor.
  prop->multiProcessorCount = workers;
  prop->integrated = 1;
  prop->canMapHostMemory = 1;
  prop->managedMemory = 1;
  prop->concurrentKernels = 0;
  return cudaSuccess;
}

cudaError_t cudaRuntimeGetVersion(int* version) {
  if (version == nullptr) return cudaErrorInvalidValue;
  *version = Runtime_Version;
  return cudaSuccess;
}

cudaError_t cudaDriverGetVersion(int* version) {
  if (version == nullptr) return cudaErrorInvalidValue;
  *version = Runtime_Version;
  return cudaSuccess;
}

cudaError_t cudaDeviceSynchronize() {
  // Launches have finished when they return; only their failures remain.
  return vorlan_device::Call_Gate();
}

cudaError_t cudaDeviceReset() {
  // Pointers from earlier allocations are invalid after this. The sticky error goes next, then the
  // calling thread's last error, which is read only to clear it.
  vorlan_device::Memory_Release_All();
  vorlan_device::Sticky_Clear();
  (void)cudaGetLastError();
  return cudaSuccess;
}
