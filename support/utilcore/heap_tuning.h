// The C allocator's settings for a process that reads image series.
// glibc's defaults give a thread's heap back whenever 128 KiB at its top are
// free and grow it again page by page; with every core decoding slices, each
// shrink and growth takes the process's address-space lock for writing and
// page faults of the other threads wait behind it. Large temporary buffers
// (a compressed slice, a decoder's tile) start out as mappings of their own
// until the allocator has seen one given back.
#pragma once

// [any thread; best before the first series is read] Gives each heap 16
// MiB of room beyond what it needs when it grows or shrinks, takes buffers
// up to 32 MiB from the heaps and gives a heap back once 64 MiB at its top
// are free. Leaves the allocator as it is when the environment sets any of
// its settings (MALLOC_*_ or glibc.malloc tunables: the user's choice
// stands) or the C library is not glibc. Returns 1 when the settings are in
// force, 0 when left alone. Applies once; later calls give the same answer.
int Heap_Tune_For_Images();
