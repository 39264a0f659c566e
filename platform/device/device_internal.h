// Private to the CPU device: the error state every runtime call shares.
#pragma once

#include <cstddef>

#include "platform/device/device_types.h"

namespace vorlan_device {

// [any thread] The sticky error of a failed kernel (cudaSuccess when none).
cudaError_t Sticky_Error();
void Sticky_Set(cudaError_t error);
void Sticky_Clear();

// [any thread] The error this thread's last launch left for cudaGetLastError.
void Last_Error_Set(cudaError_t error);

// [any thread] A failure forced by Device_Fail_Next, taken once by the first
// call that asks (cudaSuccess when none is pending).
cudaError_t Forced_Take();

// [any thread] The error a call answers before doing its work: a forced
// failure, else the sticky one.
cudaError_t Call_Gate();

// Registered address ranges that device-side copies accept besides the
// allocations (mapped graphics buffers).
void Memory_Register_Range(void* base, std::size_t size);
void Memory_Unregister_Range(void* base);
// Frees every allocation (device reset).
void Memory_Release_All();

}  // namespace vorlan_device
