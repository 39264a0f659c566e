// Private to the GPU copies: the step exponents and the sliced flat copy.
#pragma once

#include <cstdint>

#include "core/gpu_volume/cuda_db.h"
#include "platform/device/device_runtime.h"

class Access_Cuda_Hold;

namespace cuda_db {

// [GPU lock held through `hold`] Copies `count` elements of `size` bytes from
// `src` to `dst` in slices of the loop `loop`; a failed copy is fatal with
// `fatal_label`.
void Sliced_Copy(Access_Cuda_Hold& hold, void* dst, const void* src, std::uint64_t count, std::uint32_t size,
                 cudaMemcpyKind kind, Cuda_DB_Loop loop, const char* step_label, const char* fatal_label, int line);

}  // namespace cuda_db
