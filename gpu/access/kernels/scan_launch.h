// Private to gpu_access: launches of the prefix scan's kernels. Each answers
// the launch's error.
#pragma once

#include "platform/device/device_runtime.h"

// Exclusive scan of each segment of `size` elements (four per thread).
cudaError_t Scan_Launch_Segments(unsigned* dst, const unsigned* src, unsigned blocks, unsigned threads,
                                 unsigned size);
// Exclusive scan of the totals of `n` segments of `stride` elements into `offsets`.
cudaError_t Scan_Launch_Totals(unsigned* offsets, const unsigned* dst, const unsigned* src, unsigned blocks,
                               unsigned threads, unsigned n, unsigned length, unsigned stride);
// Adds each segment's offset to its elements.
cudaError_t Scan_Launch_Update(unsigned* data, const unsigned* offsets, unsigned blocks, unsigned threads);
