/*
 * Answers a version question either by an exact text match or with a banner built from device 0's
 * name and the kind of build, which is traced and returned.
 */
#include "gpu/access/gpu_version.h"

#include <cstdio>
#include <cstring>

#include "platform/device/device_runtime.h"
#include "support/utilcore/messages.h"

namespace {

// snprintf cuts the banner at 511 characters, so a long device name cannot overrun it.
char banner[512];

}  // namespace

const char* Get_Version_Gpu_Access(const char* version) {
  if (version != nullptr) return std::strcmp(version, Gpu_Access_Version) == 0 ? Gpu_Access_Version : nullptr;
  cudaDeviceProp prop{};
  const char* device = cudaGetDeviceProperties(&prop, 0) == cudaSuccess ? prop.name : "no device";
#if defined(VORLAN_CUDA)
  const char* build = "nvcc";
#else
  const char* build = "CPU device";
#endif
  std::snprintf(banner, sizeof banner, "gpu_access %s (%s): GPU lock, chunked launches, prefix scan, min/max on %s",
                Gpu_Access_Version, build, device);
  Error_Fct(hwnd, Level_Trace, "%s", banner);
  return banner;
}
