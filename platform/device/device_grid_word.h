// A word that other threads of the grid may write at the same moment: the
// first read of a compare-and-swap loop, or a store of a value every writer
// agrees on (a mark, a label). On a GPU a plain access does; on the CPU
// device the blocks are threads of the process, where such plain accesses
// are data races the compiler may tear or merge, so there they are relaxed
// atomics (a plain move on x86).
#pragma once

#include "platform/device/device_kernel.h"

namespace vorlan_device {

#if defined(__CUDACC__)

template <class T>
__device__ __forceinline__ T Grid_Load(const T* address) {
  return *static_cast<const volatile T*>(address);
}
template <class T>
__device__ __forceinline__ void Grid_Store(T* address, T value) {
  *static_cast<volatile T*>(address) = value;
}

#else

template <class T>
__forceinline__ T Grid_Load(const T* address) {
  return std::atomic_ref<T>(*const_cast<T*>(address)).load(std::memory_order_relaxed);
}
template <class T>
__forceinline__ void Grid_Store(T* address, T value) {
  std::atomic_ref<T>(*address).store(value, std::memory_order_relaxed);
}

#endif

}  // namespace vorlan_device
