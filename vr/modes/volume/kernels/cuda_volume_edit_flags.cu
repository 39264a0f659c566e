// The volume brush's two words shared with the host: the change counter
// that many device threads add to, and the colour flag that many set.
// Both are only changed with atomics (a racing plain store is harmless on
// a GPU but undefined on the CPU device) and read by the host after the
// device wait.
#include "platform/device/device_kernel.h"
#include "vr/modes/volume/kernels/cuda_volume_edit_launch.h"

namespace {

__device__ __managed__ std::uint32_t Flag_Count = 0;
__device__ __managed__ std::uint32_t Flag_Color = 0;

}  // namespace

std::uint32_t* Volume_Flag_Count() { return &Flag_Count; }

std::uint32_t* Volume_Flag_Color() { return &Flag_Color; }
