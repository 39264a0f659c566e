// Settings and test aids of the CPU device that the toolkit has no name for.
// Not available in the nvcc build.
#pragma once

#if !defined(VORLAN_CUDA)

#include <cstddef>

#include "platform/device/device_types.h"

// [any thread] Total memory the device reports and allocates up to. The
// default is 2 GiB, or $VORLAN_DEVICE_MEMORY_MB when set at the first call.
// Reported memory sizes voxel budgets, so it must stay near what a CPU can
// work through. Allocations already made stay; 0 restores the default.
void Device_Memory_Total_Set(std::size_t bytes);
std::size_t Device_Memory_Total();

// [any thread] Bytes of freed blocks kept for reuse (not counted as
// allocated); Device_Memory_Trim hands them back to the system.
std::size_t Device_Memory_Cached();
void Device_Memory_Trim();

// [any thread] Bytes of large blocks (1 MiB or more) mapped from the system
// now, live and kept alike.
std::size_t Device_Memory_Mapped();

// [any thread] Measuring aid: the sizes asked for of the live blocks of at
// least `least` bytes, largest first, up to `max` of them into `sizes`;
// answers how many there are in all.
std::size_t Device_Memory_Live_Sizes(std::size_t least, std::size_t* sizes, std::size_t max);

// [any thread] cudaMalloc of a block that reads as zero bytes. A large block
// mapped fresh from the system is zero already and is left untouched, so
// that its pages are first touched (and faulted in) only where a kernel
// writes; a reused or small block is cleared.
[[nodiscard]] cudaError_t Device_Malloc_Zeroed(void** ptr, std::size_t size);

// [any thread] Test aid: the next runtime call that can fail answers `error`
// instead of doing its work (a launch records it as a sticky kernel failure).
void Device_Fail_Next(cudaError_t error);

// [any thread] Worker threads that run blocks (the cores of the machine).
int Device_Worker_Count();

// [any thread] Whether kernels built with a wide variant (VORLAN_WIDE in
// device_kernel.h) run it: the processor has AVX2 and the plain variants
// were not asked for. Device_Plain_Variants_Set(true) is a test aid that
// makes every later launch run the plain variants, so that the two can be
// compared on one machine.
bool Device_Wide_Variants();
void Device_Plain_Variants_Set(bool plain);

#endif

#if !defined(VORLAN_CUDA)
// [any thread] Calls `fn(context, begin, end)` over slices covering
// [0, count) on the device's workers and returns when all have run. For host
// work over device memory (copies, host-side passes); `fn` must not wait
// for other slices. `grain` is the smallest slice.
void Device_Parallel_For(std::size_t count, std::size_t grain, void (*fn)(void* context, std::size_t begin,
                                                                          std::size_t end),
                         void* context);

// [any thread] Exclusive prefix sums modulo 2^32 of [0, count) on the
// device's workers, in slices of at least `grain`: `sum(context, begin,
// end)` answers a slice's total and leaves it as it is; `scan(context,
// begin, end, carry)` turns it into its exclusive sums from `carry` and
// answers `carry` plus its total. Answers the total of all. A slice is
// summed first only where a worker took it before the slices ahead of it
// were done, so on a busy machine most of the array is read once.
unsigned Device_Parallel_Scan(std::size_t count, std::size_t grain,
                              unsigned (*sum)(void* context, std::size_t begin, std::size_t end),
                              unsigned (*scan)(void* context, std::size_t begin, std::size_t end, unsigned carry),
                              void* context);
#endif
