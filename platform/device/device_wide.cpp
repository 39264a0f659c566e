// The choice between the plain and the AVX2 variants of kernel loops.
#include <atomic>

#include "platform/device/device_config.h"

namespace {

std::atomic<bool> plain_only{false};

}  // namespace

bool Device_Wide_Variants() {
#if defined(__x86_64__)
  static const bool avx2 = __builtin_cpu_supports("avx2") != 0;
  return avx2 && !plain_only.load(std::memory_order_relaxed);
#else
  return false;
#endif
}

void Device_Plain_Variants_Set(bool plain) { plain_only.store(plain, std::memory_order_relaxed); }
