// Private to gpu_access: the host path of the prefix scan.
#pragma once

#include <cstddef>

// Exclusive prefix sums of `count` elements of `data` (device memory) in
// place, at any count (0 answers 1 with a total of 0). Answers 1 with the
// total, or 0 after a host memory failure (reported; the array unchanged),
// which only the copies of the nvcc build can meet: the CPU device scans in
// place.
[[nodiscard]] int Scan_Host(unsigned int* data, unsigned int count, unsigned int* total);

// Elements per slice (at least) of the CPU device's scan: 256 KiB, a
// quarter of a core's second-level cache.
constexpr std::size_t Scan_Host_Slice = std::size_t{1} << 16;

// The nvcc build's host copies' allocator; tests replace it to make
// allocations fail.
extern void* (*Scan_Host_Malloc)(std::size_t bytes);
