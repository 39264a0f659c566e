/*
 * Keeps one device copy of the constant Shell_Face_Table, uploaded on the first request and reused
 * until Shell_Face_Device_Free releases it.
 */
#include "gpu/access/shell_face.h"

#include "gpu/access/cuda_fatal.h"

const std::uint16_t Shell_Face_Table[Shell_Face_Cases][4] = {
#include "gpu/access/shell_face_table.inc"
};

namespace {
std::uint16_t* device_table = nullptr;
}

const std::uint16_t* Shell_Face_Device() {
  if (device_table == nullptr) {
    std::uint16_t* p = nullptr;
    CUDA_FATAL_CHECK(cudaMalloc(reinterpret_cast<void**>(&p), sizeof Shell_Face_Table),
                     "cudaMalloc[Cuda_Shell_Face]");
    CUDA_FATAL_CHECK(cudaMemcpy(p, Shell_Face_Table, sizeof Shell_Face_Table, cudaMemcpyHostToDevice),
                     "cudaMemcpy[Cuda_Shell_Face]");
    // Set only after the copy, so a non-null pointer means a filled table.
    device_table = p;
  }
  return device_table;
}

void Shell_Face_Device_Free() {
  if (device_table != nullptr) CUDA_FATAL_CHECK(cudaFree(device_table), "cudaFree[Cuda_Shell_Face]");
  // Back to null, so the next Shell_Face_Device uploads again instead of answering freed memory.
  device_table = nullptr;
}
