// Largest and smallest element of a device array, for short, unsigned
// short, int, unsigned int and float.
#pragma once

// [thread holding the GPU lock] Answer the largest / smallest of the
// `count` elements of `data` (device memory; not changed). Two passes on
// the device, one element read back. Device failures take the fatal path.
// `count` of 0 or less (or NULL data) answers 0.
template <class T>
T Cuda_Max(int count, T* data);
template <class T>
T Cuda_Min(int count, T* data);

extern template short Cuda_Max<short>(int, short*);
extern template unsigned short Cuda_Max<unsigned short>(int, unsigned short*);
extern template int Cuda_Max<int>(int, int*);
extern template unsigned int Cuda_Max<unsigned int>(int, unsigned int*);
extern template float Cuda_Max<float>(int, float*);
extern template short Cuda_Min<short>(int, short*);
extern template unsigned short Cuda_Min<unsigned short>(int, unsigned short*);
extern template int Cuda_Min<int>(int, int*);
extern template unsigned int Cuda_Min<unsigned int>(int, unsigned int*);
extern template float Cuda_Min<float>(int, float*);

// [any thread] The launch shape of one pass over n elements: `threads` a
// power of two up to maxThreads, `blocks` at most maxBlocks. Answers 1, or
// 0 (reported at level 1) when n exceeds the device's limits.
[[nodiscard]] int getNumBlocksAndThreads(int n, int maxBlocks, int maxThreads, int* blocks, int* threads);
