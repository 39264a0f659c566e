/*
 * Checks the request and the published volume pointers, then packs them with the sampling scale
 * into one argument block for the preview kernel. The kernel writes grey levels and labels into
 * two temporary device buffers, which are copied to the caller's host arrays and freed. Both
 * refusals come before the first allocation, so an early return has nothing to release.
 */
#include "gpu/dispatch/edit_roi_preview.h"

#include <cstddef>

#include "core/gpu_volume/cuda_vars.h"
#include "core/model/model_variables.h"
#include "gpu/access/access_hold.h"
#include "gpu/access/cuda_fatal.h"
#include "gpu/dispatch/kernels/clip_preview_launch.h"
#include "platform/device/device_runtime.h"
#include "plugin_api/names/system_gpu_names.h"

namespace {

constexpr char kStep[] = "ROI_Cuda_Preview";
constexpr int kThreads = 256;

}  // namespace

int ROI_Cuda_Preview(const Roi_Preview_Plane& plane, float* grey, std::uint8_t* labels) {
  if (plane.w == 0 || plane.h == 0 || plane.direction > 2 || grey == nullptr || labels == nullptr) return 0;
  // Taken before the volume pointers are read, because the rotation step frees and replaces those
  // buffers under the same lock.
  Access_Cuda_Hold gpu_hold(kStep);
  std::uint16_t* const* res = cuda_vars::car_res.Get();
  float* const* flt = cuda_vars::flt_gli.Get();
  std::uint8_t* const* tag = cuda_vars::car_tag.Get();
  if (res == nullptr || *res == nullptr || flt == nullptr || *flt == nullptr || tag == nullptr || *tag == nullptr ||
      (*res)[0] == 0 || (*res)[1] == 0 || (*res)[2] == 0) {
    return 0;
  }
  Clip_Preview_Args a{};
  a.w = plane.w;
  a.h = plane.h;
  std::uint16_t largest = 0;
  for (int k = 0; k < 3; ++k) {
    a.res[k] = (*res)[k];
    if (a.res[k] > largest) largest = a.res[k];
  }
  a.direction = plane.direction;
  a.slice = plane.slice;
  // Both preview axes share this scale, so proportions hold: a 512 x 512 x 200 volume at w = 256
  // gives 2 voxels a pixel, and h only sets how many rows are sampled.
  a.scale = float(largest) / float(plane.w);
  a.grey = *flt;
  a.labels = *tag;
  const std::size_t n = std::size_t(plane.w) * plane.h;
  void* out_grey = nullptr;
  void* out_labels = nullptr;
  CUDA_FATAL_CHECK(cudaMalloc(&out_grey, n * sizeof(float)), "cudaMalloc[cuda_pre_gli]");
  CUDA_FATAL_CHECK(cudaMalloc(&out_labels, n), "cudaMalloc[cuda_pre_tag]");
  a.out_grey = static_cast<float*>(out_grey);
  a.out_labels = static_cast<std::uint8_t*>(out_labels);
  // Rounds up so the last partial block is launched: 100 x 100 pixels need 40 blocks, 10240
  // threads for 10000 pixels.
  const int blocks = int((n + kThreads - 1) / kThreads);
  CUDA_FATAL_CHECK(Clip_Preview_Launch(a, blocks, kThreads), "Clip_Preview");
  CUDA_FATAL_CHECK(cudaDeviceSynchronize(), "cudaDeviceSynchronize[Clip_Preview]");
  CUDA_FATAL_CHECK(cudaMemcpy(grey, a.out_grey, n * sizeof(float), cudaMemcpyDeviceToHost), "cudaMemcpy[cuda_pre_gli]");
  CUDA_FATAL_CHECK(cudaMemcpy(labels, a.out_labels, n, cudaMemcpyDeviceToHost), "cudaMemcpy[cuda_pre_tag]");
  (void)cudaFree(a.out_grey);
  (void)cudaFree(a.out_labels);
  return 1;
}
