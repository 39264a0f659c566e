// Private to gpu_access: the host path of the prefix scan.
#pragma once

#include <cstddef>

// Exclusive prefix sums of `count` elements of `data` (device memory) in
// place, at any count (0 answers 1 with a total of 0). Answers 1 with the
// total, or 0 after a host memory failure (reported; the array unchanged).
[[nodiscard]] int Scan_Host(unsigned int* data, unsigned int count, unsigned int* total);

// Elements per slice of the CPU device's passes over the array.
constexpr std::size_t Scan_Host_Slice = std::size_t{1} << 18;

// The host path's allocator; tests replace it to make allocations fail.
extern void* (*Scan_Host_Malloc)(std::size_t bytes);
