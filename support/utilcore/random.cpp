#include "support/utilcore/random.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <random>

namespace {

std::mt19937 Seeded_Generator() {
  // A counter keeps two threads apart even if the entropy source is poor.
  static std::atomic<uint32_t> counter{0};
  uint32_t extra = counter.fetch_add(1, std::memory_order_relaxed);
  uint32_t entropy = 0;
  try {
    std::random_device device;
    entropy = device();
  } catch (...) {
    entropy = static_cast<uint32_t>(
        std::chrono::high_resolution_clock::now().time_since_epoch().count());
  }
  std::seed_seq seq{entropy, extra, static_cast<uint32_t>(
      std::chrono::steady_clock::now().time_since_epoch().count())};
  return std::mt19937(seq);
}

}  // namespace

int Util_Random() {
  // Not a cache: this thread's generator.
  thread_local std::mt19937 generator = Seeded_Generator();
  return static_cast<int>(generator() >> 1);  // 31 bits: never negative
}
