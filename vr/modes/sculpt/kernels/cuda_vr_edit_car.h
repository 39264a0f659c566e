// What the headset brush's edit kernels share: where a box voxel lies in
// the work volume, the block of GPU-volume voxels a work voxel stands for,
// the per-voxel routines that carry a work-volume change into that block,
// and the per-block change count. Header-only device functions, compiled
// into each kernel source that includes them.
//
// A work voxel (X, Y, Z) stands for the s × s × s block of GPU voxels from
// roi_min + s (X - 1, Y - 1, Z - 1). The ROI page can set the ROI beyond
// the volume, and the clip stage only holds it to the volume when it next
// runs, so a block that starts at or past car_res is skipped and one that
// reaches past it is cut there: the kernels never write outside the GPU
// volume whatever the ROI says.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/device/device_kernel.h"
#include "vr/modes/sculpt/kernels/cuda_vr_edit_launch.h"

namespace vr_edit {

// The state bits a paint replaces (fill, project, delete).
inline constexpr std::uint8_t kStateKeep = 0xE3;
inline constexpr std::uint8_t kThreshold = 0x01;
inline constexpr std::uint8_t kHole = 0x02;
inline constexpr std::uint8_t kFill = 0x04;
inline constexpr std::uint8_t kProject = 0x08;
inline constexpr std::uint8_t kDelete = 0x10;
inline constexpr std::uint8_t kObject = kThreshold | kHole | kFill;

// Work coordinates of box voxel i (i < n).
__device__ __forceinline__ void Box_Voxel(const VR_Edit_Args& a, unsigned i, std::int32_t w[3]) {
  const unsigned dx = unsigned(a.dim[0]), dy = unsigned(a.dim[1]);
  const unsigned row = i / dx;
  w[0] = a.org[0] + std::int32_t(i - row * dx);
  w[1] = a.org[1] + std::int32_t(row % dy);
  w[2] = a.org[2] + std::int32_t(row / dy);
}

__device__ __forceinline__ std::size_t Wrk_Index(const VR_Edit_Args& a, const std::int32_t w[3]) {
  return (std::size_t(w[2]) * std::size_t(a.wrk_res[1]) + std::size_t(w[1])) * std::size_t(a.wrk_res[0]) +
         std::size_t(w[0]);
}

// The GPU-volume block of work voxel w: its first voxel and its extent on
// each axis (cut at the end of the volume). False when the block lies
// outside the volume.
struct Car_Block {
  std::int32_t c[3];
  std::int32_t e[3];
};
__device__ __forceinline__ bool Block_Of(const VR_Edit_Args& a, const std::int32_t w[3], Car_Block* b) {
  for (int k = 0; k < 3; ++k) {
    b->c[k] = a.roi_min[k] + a.sampling * (w[k] - 1);
    if (b->c[k] < 0 || b->c[k] >= a.car_res[k]) return false;
    const std::int32_t left = a.car_res[k] - b->c[k];
    b->e[k] = a.sampling < left ? a.sampling : left;
  }
  return true;
}

__device__ __forceinline__ std::size_t Car_Index(const VR_Edit_Args& a, std::int32_t x, std::int32_t y,
                                                 std::int32_t z) {
  return (std::size_t(z) * std::size_t(a.car_res[1]) + std::size_t(y)) * std::size_t(a.car_res[0]) + std::size_t(x);
}

// Calls fn(index, x, y, z) for every voxel of the block.
template <class Fn>
__device__ __forceinline__ void Each_Car_Voxel(const VR_Edit_Args& a, const Car_Block& b, Fn& fn) {
  for (std::int32_t z = b.c[2]; z < b.c[2] + b.e[2]; ++z)
    for (std::int32_t y = b.c[1]; y < b.c[1] + b.e[1]; ++y)
      for (std::int32_t x = b.c[0]; x < b.c[0] + b.e[0]; ++x) fn(Car_Index(a, x, y, z), x, y, z);
}

// The paint and erase rule of one label byte.
__device__ __forceinline__ std::uint8_t Tag_Rule(std::uint8_t t, std::uint8_t bit, std::int32_t value) {
  return value > 0 ? std::uint8_t((t & kStateKeep) | bit) : std::uint8_t(t & ~bit);
}

// Carries a label paint or erase into the block.
struct Fill_TAG {
  const VR_Edit_Args* a;
  __device__ void operator()(std::size_t k, std::int32_t, std::int32_t, std::int32_t) const {
    a->car_tag[k] = Tag_Rule(a->car_tag[k], a->bit, a->value);
  }
};

// Adds `amount` to every grey level of the block, held to [gmin, gmax].
struct Fill_GLI {
  const VR_Edit_Args* a;
  float amount;
  __device__ void operator()(std::size_t k, std::int32_t, std::int32_t, std::int32_t) const {
    float g = a->car_gli[k] + amount;
    if (g < a->gmin) g = a->gmin;
    if (g > a->gmax) g = a->gmax;
    a->car_gli[k] = g;
  }
};

// Moves every grey level of the block toward the saved copy by at most
// `step`, never past it.
struct Restore_GLI {
  const VR_Edit_Args* a;
  __device__ void operator()(std::size_t k, std::int32_t, std::int32_t, std::int32_t) const {
    const float cur = a->car_gli[k];
    const float diff = a->car_sav[k] - cur;
    if (diff > 0.0f) {
      a->car_gli[k] = cur + (diff < a->amount ? diff : a->amount);
    } else if (diff < 0.0f) {
      a->car_gli[k] = cur + (diff > -a->amount ? diff : -a->amount);
    }
  }
};

// True when a grey level moved across the threshold in the direction of
// the change (from g to g2).
__device__ __forceinline__ bool Crossed(float g, float g2, float threshold, bool rising) {
  return rising ? (g < threshold && threshold <= g2) : (g2 < threshold && threshold <= g);
}

// Changes `bits` of byte k of `bytes` through its aligned 32-bit word
// (device allocations are whole words): neighbouring threads may change
// other bytes of the same word at the same time. Answers the byte as it
// was.
__device__ __forceinline__ std::uint8_t Byte_Change(std::uint8_t* bytes, std::size_t k, std::uint8_t bits, bool set) {
  auto* word = reinterpret_cast<unsigned*>(bytes + (k & ~std::size_t{3}));
  const unsigned shift = unsigned(k & 3u) * 8u;
  const unsigned old = set ? atomicOr(word, unsigned(bits) << shift) : atomicAnd(word, ~(unsigned(bits) << shift));
  return std::uint8_t(old >> shift);
}

// The block's change count, summed in shared memory (a tree that allows any
// block size) and stored by its first thread at count[block]: `part[t]`
// holds thread t's count on entry. No global atomic: the host adds the
// block counts with the scan.
__device__ __forceinline__ void Store_Block_Count(const VR_Edit_Args& a, unsigned* part, unsigned first_block) {
  __syncthreads();
  for (unsigned s = 1; s < blockDim.x; s <<= 1) {
    VORLAN_EACH_THREAD(t) {
      if ((t & (2u * s - 1u)) == 0u && t + s < blockDim.x) part[t] += part[t + s];
    }
    __syncthreads();
  }
  VORLAN_EACH_THREAD(t) {
    if (t == 0) a.count[blockIdx.x + first_block] = part[0];
  }
}

}  // namespace vr_edit
