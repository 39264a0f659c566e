// Private to gpu_access: the host path of the prefix scan.
#pragma once

#include <cstddef>

// Answers 1 with the total, or 0 after a host memory failure (reported).
[[nodiscard]] int Scan_Host(unsigned int* data, unsigned int count, unsigned int* total);

// The host path's allocator; tests replace it to make allocations fail.
extern void* (*Scan_Host_Malloc)(std::size_t bytes);
