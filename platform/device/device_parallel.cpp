// The workers of the device: oneTBB's work-stealing pool. Under
// ThreadSanitizer a plain fork-join of std::threads stands in for it, since
// the pool's hand-overs happen inside its uninstrumented library and would
// all be reported as races. It uses two workers: the race checker keeps
// megabytes of state per fiber, and a block of 1,024 threads has 1,024.
#include <cstddef>

#include "platform/device/device_config.h"

#if defined(__SANITIZE_THREAD__)
#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>
#else
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#endif

void Device_Parallel_For(std::size_t count, std::size_t grain,
                         void (*fn)(void* context, std::size_t begin, std::size_t end), void* context) {
  if (count == 0) return;
  if (grain == 0) grain = 1;
  if (count <= grain) {
    fn(context, 0, count);
    return;
  }
#if defined(__SANITIZE_THREAD__)
  const std::size_t slices = (count + grain - 1) / grain;
  const std::size_t workers = std::min<std::size_t>(slices, 2);
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t s = next.fetch_add(1); s < slices; s = next.fetch_add(1)) {
      const std::size_t begin = s * grain;
      fn(context, begin, std::min(count, begin + grain));
    }
  };
  std::vector<std::thread> threads;
  for (std::size_t i = 1; i < workers; ++i) threads.emplace_back(work);
  work();
  for (auto& t : threads) t.join();
#else
  tbb::parallel_for(tbb::blocked_range<std::size_t>(0, count, grain),
                    [&](const tbb::blocked_range<std::size_t>& r) { fn(context, r.begin(), r.end()); });
#endif
}
