// The GPU voxel undo's kernels: a count of changed voxels per warp-sized
// block, the compaction of the changes into records at the scanned counts
// plus each change's rank in its warp, and the write-back of old or new values.
#include "core/gpu_volume/kernels/volume_launch.h"
#include "core/gpu_volume/undo_voxel.h"
#include "platform/device/device_kernel.h"

namespace undo_voxel_kernels {

// Bit 7 of a label is the device's own mark, not an edit.
__device__ __forceinline__ bool Changed(std::uint8_t a, std::uint8_t b) { return ((a ^ b) & 0x7F) != 0; }
// A NaN never equals itself, so it always counts; +0 and -0 are equal.
__device__ __forceinline__ bool Changed(float a, float b) { return !(a == b); }

__device__ __forceinline__ void Record(Undo_Cuda_TAG* r, std::uint32_t i, std::uint8_t a, std::uint8_t b) {
  r->index = i;
  r->old_label = a;
  r->new_label = b;
}
__device__ __forceinline__ void Record(Undo_Cuda_GLI* r, std::uint32_t i, float a, float b) {
  r->index = i;
  r->old_value = a;
  r->new_value = b;
}

// One block is one warp of 32 voxels. Neither pass waits at a barrier or
// votes: on the CPU device either would turn every block into fibers, which
// costs more than the few extra reads of the warp's own voxels.
template <class T>
__device__ void Compare_1(std::uint32_t offset, std::uint32_t count, const T* old_v, const T* new_v,
                          std::uint32_t* counts) {
  if (threadIdx.x != 0) return;
  const std::uint64_t first = (std::uint64_t{blockIdx.x} + offset) * blockDim.x;
  std::uint32_t n = 0;
  for (std::uint64_t i = first; i < first + blockDim.x && i < count; ++i) n += Changed(old_v[i], new_v[i]) ? 1u : 0u;
  counts[blockIdx.x + offset] = n;
}

template <class T, class R>
__device__ void Compare_3(std::uint32_t offset, std::uint32_t count, const T* old_v, const T* new_v,
                          const std::uint32_t* scanned, R* out) {
  const std::uint64_t first = (std::uint64_t{blockIdx.x} + offset) * blockDim.x;
  const std::uint64_t i = first + threadIdx.x;
  if (i >= count || !Changed(old_v[i], new_v[i])) return;
  // Rank among the changed voxels of the warp, this one included.
  std::uint32_t rank = 1;
  for (std::uint64_t j = first; j < i; ++j) rank += Changed(old_v[j], new_v[j]) ? 1u : 0u;
  Record(&out[scanned[blockIdx.x + offset] + rank - 1u], static_cast<std::uint32_t>(i), old_v[i], new_v[i]);
}

template <class T, class R>
__device__ void UndoRedo(std::uint32_t offset, std::uint32_t records, std::uint8_t undo, const R* list, T* volume) {
  const std::uint64_t i = (std::uint64_t{blockIdx.x} + offset) * blockDim.x + threadIdx.x;
  if (i >= records) return;
  const R& r = list[i];
  if constexpr (sizeof(T) == 1) {
    volume[r.index] = undo != 0 ? r.old_label : r.new_label;
  } else {
    volume[r.index] = undo != 0 ? r.old_value : r.new_value;
  }
}

__global__ void Cuda_Compare_TAG_1(std::uint32_t offset, std::uint32_t count, const std::uint8_t* old_v,
                                   const std::uint8_t* new_v, std::uint32_t* counts) {
  Compare_1(offset, count, old_v, new_v, counts);
}
__global__ void Cuda_Compare_GLI_1(std::uint32_t offset, std::uint32_t count, const float* old_v, const float* new_v,
                                   std::uint32_t* counts) {
  Compare_1(offset, count, old_v, new_v, counts);
}
__global__ void Cuda_Compare_TAG_3(std::uint32_t offset, std::uint32_t count, const std::uint8_t* old_v,
                                   const std::uint8_t* new_v, const std::uint32_t* scanned, Undo_Cuda_TAG* out) {
  Compare_3(offset, count, old_v, new_v, scanned, out);
}
__global__ void Cuda_Compare_GLI_3(std::uint32_t offset, std::uint32_t count, const float* old_v, const float* new_v,
                                   const std::uint32_t* scanned, Undo_Cuda_GLI* out) {
  Compare_3(offset, count, old_v, new_v, scanned, out);
}
__global__ void Cuda_UndoRedo_TAG(std::uint32_t offset, std::uint32_t records, std::uint8_t undo,
                                  const Undo_Cuda_TAG* list, std::uint8_t* volume) {
  UndoRedo(offset, records, undo, list, volume);
}
__global__ void Cuda_UndoRedo_GLI(std::uint32_t offset, std::uint32_t records, std::uint8_t undo,
                                  const Undo_Cuda_GLI* list, float* volume) {
  UndoRedo(offset, records, undo, list, volume);
}

}  // namespace undo_voxel_kernels

using namespace undo_voxel_kernels;

cudaError_t Cuda_Compare_TAG_1_Launch(std::uint32_t offset, std::uint32_t blocks, std::uint32_t count,
                                      const std::uint8_t* old_v, const std::uint8_t* new_v, std::uint32_t* counts) {
  VORLAN_LAUNCH(blocks, Compare_Threads, 0, 0, Cuda_Compare_TAG_1)(offset, count, old_v, new_v, counts);
  return cudaGetLastError();
}
cudaError_t Cuda_Compare_GLI_1_Launch(std::uint32_t offset, std::uint32_t blocks, std::uint32_t count,
                                      const float* old_v, const float* new_v, std::uint32_t* counts) {
  VORLAN_LAUNCH(blocks, Compare_Threads, 0, 0, Cuda_Compare_GLI_1)(offset, count, old_v, new_v, counts);
  return cudaGetLastError();
}
cudaError_t Cuda_Compare_TAG_3_Launch(std::uint32_t offset, std::uint32_t blocks, std::uint32_t count,
                                      const std::uint8_t* old_v, const std::uint8_t* new_v,
                                      const std::uint32_t* scanned, Undo_Cuda_TAG* out) {
  VORLAN_LAUNCH(blocks, Compare_Threads, 0, 0, Cuda_Compare_TAG_3)(offset, count, old_v, new_v, scanned, out);
  return cudaGetLastError();
}
cudaError_t Cuda_Compare_GLI_3_Launch(std::uint32_t offset, std::uint32_t blocks, std::uint32_t count,
                                      const float* old_v, const float* new_v, const std::uint32_t* scanned,
                                      Undo_Cuda_GLI* out) {
  VORLAN_LAUNCH(blocks, Compare_Threads, 0, 0, Cuda_Compare_GLI_3)(offset, count, old_v, new_v, scanned, out);
  return cudaGetLastError();
}
cudaError_t Cuda_UndoRedo_TAG_Launch(std::uint32_t offset, std::uint32_t blocks, std::uint32_t threads,
                                     std::uint32_t records, std::uint8_t undo, const Undo_Cuda_TAG* list,
                                     std::uint8_t* volume) {
  VORLAN_LAUNCH(blocks, threads, 0, 0, Cuda_UndoRedo_TAG)(offset, records, undo, list, volume);
  return cudaGetLastError();
}
cudaError_t Cuda_UndoRedo_GLI_Launch(std::uint32_t offset, std::uint32_t blocks, std::uint32_t threads,
                                     std::uint32_t records, std::uint8_t undo, const Undo_Cuda_GLI* list,
                                     float* volume) {
  VORLAN_LAUNCH(blocks, threads, 0, 0, Cuda_UndoRedo_GLI)(offset, records, undo, list, volume);
  return cudaGetLastError();
}
