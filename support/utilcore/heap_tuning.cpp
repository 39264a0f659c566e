#include "support/utilcore/heap_tuning.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// What a user or a launcher may have set for the allocator.
bool Environment_Sets_Allocator() {
  static const char* const Names[] = {"MALLOC_TOP_PAD_",  "MALLOC_TRIM_THRESHOLD_", "MALLOC_MMAP_THRESHOLD_",
                                      "MALLOC_MMAP_MAX_", "MALLOC_ARENA_MAX",       "MALLOC_ARENA_TEST"};
  for (const char* name : Names)
    if (std::getenv(name) != nullptr) return true;
  const char* tunables = std::getenv("GLIBC_TUNABLES");
  return tunables != nullptr && std::strstr(tunables, "glibc.malloc.") != nullptr;
}

int Apply() {
#if defined(__GLIBC__)
  if (Environment_Sets_Allocator()) return 0;
  constexpr int MiB = 1 << 20;
  // Setting any of these ends glibc's own adjustment of the mmap and trim
  // thresholds, so all three are set: the values are where that adjustment
  // ends up on 64-bit after the first large buffer is given back (32 MiB is
  // the largest threshold it takes).
  const bool ok = mallopt(M_MMAP_THRESHOLD, 32 * MiB) == 1 && mallopt(M_TRIM_THRESHOLD, 64 * MiB) == 1 &&
                  mallopt(M_TOP_PAD, 16 * MiB) == 1;
  return ok ? 1 : 0;
#else
  return 0;
#endif
}

}  // namespace

int Heap_Tune_For_Images() {
  static std::once_flag once;
  static int result = 0;
  std::call_once(once, [] { result = Apply(); });
  return result;
}
