// The paint merge of the GPU copies: the host copy owns bits 2 to 4 of every
// label byte, the device keeps the others.
#include "core/gpu_volume/kernels/volume_launch.h"
#include "platform/device/device_kernel.h"

namespace cuda_db_kernels {

__global__ void Cuda_Loc_2_Car(int first, int count, const std::uint8_t* staging, std::uint8_t* target) {
  const long long i = (static_cast<long long>(blockIdx.x) + first) * blockDim.x + threadIdx.x;
  if (i < count) target[i] = static_cast<std::uint8_t>((target[i] & ~Cuda_Paint_Bits) | (staging[i] & Cuda_Paint_Bits));
}

}  // namespace cuda_db_kernels

cudaError_t Cuda_Loc_2_Car_Launch(int first, int blocks, int threads, int count, const std::uint8_t* staging,
                                  std::uint8_t* target) {
  VORLAN_LAUNCH(blocks, threads, 0, 0, cuda_db_kernels::Cuda_Loc_2_Car)(first, count, staging, target);
  return cudaGetLastError();
}
