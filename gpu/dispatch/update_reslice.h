// The reslice stage's sizing, open to tests and the benchmark.
#pragma once

#include <cstdint>

struct Reslice_Sizing {
  std::uint16_t res[3] = {};        // final resolution
  std::uint16_t first_res[3] = {};  // resolution at the first grid size
  float inc = 0.0f;                 // voxel edge
  std::uint32_t g = 0;              // final grid size along the longest extent
  bool reduced = false;             // the budget made the grid coarser
};

// Grid of cubic voxels for extents `e` of original data w × h × frames
// under a voxel budget: the longest extent gets g = min(max(w, h, frames),
// 2048) voxels, coarsened by 10 at a time (never below 1) until the voxel
// count is below the budget. Counts in 64 bits. False for empty extents.
bool Reslice_Size(const float e[3], std::uint32_t w, std::uint32_t h, std::uint32_t frames, std::uint64_t budget,
                  Reslice_Sizing* out);

// Samples per axis so that no original voxel is skipped.
std::uint16_t Reslice_Samples(std::uint32_t w, std::uint32_t h, std::uint32_t frames, const std::uint16_t res[3]);

// The voxel budget for a device of `total` bytes: budget per GiB × GiB.
inline std::uint64_t Reslice_Budget(std::uint32_t voxel_cuda, std::uint64_t total) {
  // 64-bit product: 10^7 voxels × a few GiB passes 2^32 many times over.
  return static_cast<std::uint64_t>((static_cast<unsigned __int128>(voxel_cuda) * total) >> 30);
}
