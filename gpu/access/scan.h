// Exclusive prefix sums of a device array of 32-bit counts, in place.
#pragma once

// [thread holding the GPU lock] Turns the `count` elements of `data`
// (device memory) into their exclusive prefix sums and answers the sum of
// all of them, modulo 2^32. Up to 4,194,304 elements run on the device,
// longer arrays on the host. Device failures take the fatal path. With a
// real device, longer arrays are copied to the host: a host memory failure
// there is reported at level 1 and answers 0 with the array unchanged, which
// callers cannot tell from an empty result: use Cuda_Scan_Checked where
// that matters (the CPU device scans in place and needs no host memory).
// `count` 0 answers 0.
unsigned int Cuda_Scan(unsigned int* data, unsigned int count);

// [thread holding the GPU lock] The same; answers 1 with the total in
// `*total`, or 0 after a host memory failure (reported at level 1; the
// array is unchanged).
[[nodiscard]] int Cuda_Scan_Checked(unsigned int* data, unsigned int count, unsigned int* total);

// [thread holding the GPU lock] Cuda_Scan without scratch buffers or copies
// on the CPU device: the array is scanned in place on the device's workers
// at any count (the answer is the same). With a real device, Cuda_Scan.
// For steps that scan every time they run, where the three-kernel scan's
// fresh buffers and copies cost more than the sums.
unsigned int Cuda_Scan_In_Place(unsigned int* data, unsigned int count);
