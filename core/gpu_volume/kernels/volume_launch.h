// Private to the GPU copies and the voxel undo: launches of their kernels.
// Each launches `blocks` blocks of `threads` threads whose first block index
// is `offset` and answers the launch's error (cudaGetLastError).
#pragma once

#include <cstdint>

#include "platform/device/device_runtime.h"

struct Undo_Cuda_TAG;
struct Undo_Cuda_GLI;

// The bits of a label byte the host copy owns in a paint merge (2 to 4:
// fill, project, delete); the device keeps the others.
inline constexpr std::uint8_t Cuda_Paint_Bits = 0x1C;

// Paint merge: target[i] = (target[i] & ~Cuda_Paint_Bits) | (staging[i] & Cuda_Paint_Bits), i < count.
cudaError_t Cuda_Loc_2_Car_Launch(int first, int blocks, int threads, int count, const std::uint8_t* staging,
                                  std::uint8_t* target);

// Count pass: counts[block] = changed voxels of the block (32 threads a block).
cudaError_t Cuda_Compare_TAG_1_Launch(std::uint32_t offset, std::uint32_t blocks, std::uint32_t count,
                                      const std::uint8_t* old_v, const std::uint8_t* new_v, std::uint32_t* counts);
cudaError_t Cuda_Compare_GLI_1_Launch(std::uint32_t offset, std::uint32_t blocks, std::uint32_t count,
                                      const float* old_v, const float* new_v, std::uint32_t* counts);
// Write pass: records at scanned[block] + rank in the warp (no count record).
cudaError_t Cuda_Compare_TAG_3_Launch(std::uint32_t offset, std::uint32_t blocks, std::uint32_t count,
                                      const std::uint8_t* old_v, const std::uint8_t* new_v,
                                      const std::uint32_t* scanned, Undo_Cuda_TAG* out);
cudaError_t Cuda_Compare_GLI_3_Launch(std::uint32_t offset, std::uint32_t blocks, std::uint32_t count,
                                      const float* old_v, const float* new_v, const std::uint32_t* scanned,
                                      Undo_Cuda_GLI* out);
// Undo / redo: volume[record.index] = old (undo) or new value.
cudaError_t Cuda_UndoRedo_TAG_Launch(std::uint32_t offset, std::uint32_t blocks, std::uint32_t threads,
                                     std::uint32_t records, std::uint8_t undo, const Undo_Cuda_TAG* list,
                                     std::uint8_t* volume);
cudaError_t Cuda_UndoRedo_GLI_Launch(std::uint32_t offset, std::uint32_t blocks, std::uint32_t threads,
                                     std::uint32_t records, std::uint8_t undo, const Undo_Cuda_GLI* list,
                                     float* volume);

// Threads a block of the compare kernels: one block is one warp.
inline constexpr std::uint32_t Compare_Threads = 32;
