#include "imgconv/core/codec_threads.h"

#include <sched.h>

#include <thread>

namespace {

// Per thread, not a cache: the depth of this thread's single-threaded scopes.
thread_local int single_depth = 0;

}  // namespace

int Kest_Codec_Threads() {
  if (single_depth > 0) return 1;
  // The cores of this process's affinity mask (taskset, a container's CPU
  // set), not those of the machine.
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return n;
  }
  const unsigned n = std::thread::hardware_concurrency();
  return n > 0 ? static_cast<int>(n) : 1;
}

Kest_Codec_Single_Thread::Kest_Codec_Single_Thread() { ++single_depth; }

Kest_Codec_Single_Thread::~Kest_Codec_Single_Thread() { --single_depth; }
