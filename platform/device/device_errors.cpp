/*
 * Keeps the device's error state in three places: a sticky failure and a one-shot forced error
 * shared by all threads, and a last error for each thread. Call_Gate answers from the two shared
 * ones, while cudaGetLastError and cudaPeekAtLastError put the calling thread's own error before
 * the sticky one. Reading a sticky failure never removes it; it stays until Sticky_Clear. In all
 * three, cudaSuccess means that nothing is recorded.
 */
#include <atomic>

#include "platform/device/device_config.h"
#include "platform/device/device_internal.h"
#include "platform/device/device_runtime.h"

namespace vorlan_device {
namespace {

std::atomic<int> sticky{cudaSuccess};
std::atomic<int> forced{cudaSuccess};
// Per thread, not a cache: the last error of this thread's calls, as the
// runtime keeps it.
thread_local cudaError_t last_error = cudaSuccess;

}  // namespace

cudaError_t Sticky_Error() { return static_cast<cudaError_t>(sticky.load(std::memory_order_acquire)); }

void Sticky_Set(cudaError_t error) {
  // The exchange succeeds only while nothing is recorded. If a launch failure is already held, a
  // later illegal instruction leaves it in place and only overwrites this local.
  int expected = cudaSuccess;
  // The first failure is the one worth telling.
  sticky.compare_exchange_strong(expected, error, std::memory_order_acq_rel);
}

void Sticky_Clear() { sticky.store(cudaSuccess, std::memory_order_release); }

// Unlike the sticky error, a later value replaces an earlier one, and cudaSuccess erases it.
void Last_Error_Set(cudaError_t error) { last_error = error; }

cudaError_t Forced_Take() {
  // The plain load spares the usual case, with nothing forced, a write to a variable shared by all
  // threads.
  if (forced.load(std::memory_order_relaxed) == cudaSuccess) return cudaSuccess;
  // Reading and resetting in one atomic step gives a forced error to a single caller; a thread
  // that loses the race gets cudaSuccess.
  return static_cast<cudaError_t>(forced.exchange(cudaSuccess, std::memory_order_acq_rel));
}

// Asking uses up a pending forced error, so call this once per operation and keep the answer. A
// sticky failure is not used up and is answered again each time.
cudaError_t Call_Gate() {
  const cudaError_t f = Forced_Take();
  if (f != cudaSuccess) return f;
  return Sticky_Error();
}

}  // namespace vorlan_device

// Holds one error, not a queue: a second call before the first is taken replaces it, and
// cudaSuccess cancels it.
void Device_Fail_Next(cudaError_t error) { vorlan_device::forced.store(error, std::memory_order_release); }

cudaError_t cudaGetLastError() {
  const cudaError_t sticky_error = vorlan_device::Sticky_Error();
  const cudaError_t e = vorlan_device::last_error;
  // Only the thread's own error is reset. With an invalid value recorded here and a sticky launch
  // failure, the first call answers the invalid value and the next ones the launch failure.
  vorlan_device::last_error = cudaSuccess;
  return e != cudaSuccess ? e : sticky_error;
}

cudaError_t cudaPeekAtLastError() {
  const cudaError_t e = vorlan_device::last_error;
  return e != cudaSuccess ? e : vorlan_device::Sticky_Error();
}

// The texts are string literals, so the caller must not free them. Values without a case reach the
// return after the switch.
const char* cudaGetErrorString(cudaError_t error) {
  switch (error) {
    case cudaSuccess: return "no error";
    case cudaErrorInvalidValue: return "invalid argument";
    case cudaErrorMemoryAllocation: return "out of memory";
    case cudaErrorInitializationError: return "initialization error";
    case cudaErrorInvalidConfiguration: return "invalid configuration argument";
    case cudaErrorInvalidSymbol: return "invalid device symbol";
    case cudaErrorInvalidDevicePointer: return "invalid device pointer";
    case cudaErrorInvalidMemcpyDirection: return "invalid copy direction for memcpy";
    case cudaErrorNoDevice: return "no CUDA-capable device is detected";
    case cudaErrorInvalidDevice: return "invalid device ordinal";
    case cudaErrorMapBufferObjectFailed: return "mapping of buffer object failed";
    case cudaErrorUnmapBufferObjectFailed: return "unmapping of buffer object failed";
    case cudaErrorAlreadyMapped: return "resource already mapped";
    case cudaErrorNotMapped: return "resource not mapped";
    case cudaErrorInvalidResourceHandle: return "invalid resource handle";
    case cudaErrorNotReady: return "device not ready";
    case cudaErrorIllegalInstruction: return "an illegal instruction was encountered";
    case cudaErrorLaunchFailure: return "unspecified launch failure";
    case cudaErrorUnknown: return "unknown error";
  }
  return "unrecognized error code";
}

const char* cudaGetErrorName(cudaError_t error) {
  switch (error) {
    case cudaSuccess: return "cudaSuccess";
    case cudaErrorInvalidValue: return "cudaErrorInvalidValue";
    case cudaErrorMemoryAllocation: return "cudaErrorMemoryAllocation";
    case cudaErrorInitializationError: return "cudaErrorInitializationError";
    case cudaErrorInvalidConfiguration: return "cudaErrorInvalidConfiguration";
    case cudaErrorInvalidSymbol: return "cudaErrorInvalidSymbol";
    case cudaErrorInvalidDevicePointer: return "cudaErrorInvalidDevicePointer";
    case cudaErrorInvalidMemcpyDirection: return "cudaErrorInvalidMemcpyDirection";
    case cudaErrorNoDevice: return "cudaErrorNoDevice";
    case cudaErrorInvalidDevice: return "cudaErrorInvalidDevice";
    case cudaErrorMapBufferObjectFailed: return "cudaErrorMapBufferObjectFailed";
    case cudaErrorUnmapBufferObjectFailed: return "cudaErrorUnmapBufferObjectFailed";
    case cudaErrorAlreadyMapped: return "cudaErrorAlreadyMapped";
    case cudaErrorNotMapped: return "cudaErrorNotMapped";
    case cudaErrorInvalidResourceHandle: return "cudaErrorInvalidResourceHandle";
    case cudaErrorNotReady: return "cudaErrorNotReady";
    case cudaErrorIllegalInstruction: return "cudaErrorIllegalInstruction";
    case cudaErrorLaunchFailure: return "cudaErrorLaunchFailure";
    case cudaErrorUnknown: return "cudaErrorUnknown";
  }
  // An unlisted value shares its name with cudaErrorUnknown; only cudaGetErrorString tells the two
  // apart.
  return "cudaErrorUnknown";
}
