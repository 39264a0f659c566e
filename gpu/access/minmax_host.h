// Private to gpu_access: the CPU device's one-pass largest and smallest.
#pragma once

// [thread holding the GPU lock] On the CPU device, the largest (`maximum`)
// or smallest of the `count` elements of `data` (device memory, not
// changed), in one pass over contiguous slices on all cores: answers 1 with
// the element in `*result` where any order of the folds answers what the
// kernels' order answers, which is always so for integers. For floats it
// answers 0, leaving the kernels to it, when the data holds a NaN, or when
// the answer is a zero and zeros of both signs occur: there the kernels'
// order picks the element. The nvcc build answers 0 always.
template <class T>
[[nodiscard]] int Minmax_Host(bool maximum, unsigned count, const T* data, T* result);

// Test aid: false sends every reduction to the kernels.
extern bool Minmax_Host_On;
