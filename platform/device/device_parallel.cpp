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
#include <tbb/parallel_scan.h>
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

#if !defined(__SANITIZE_THREAD__)
namespace {

// oneTBB's scan body: `total` is what the ranges this body has taken add
// up to, from the start of the array once a final pass has reached it.
struct Scan_Body {
  unsigned (*sum)(void*, std::size_t, std::size_t);
  unsigned (*scan)(void*, std::size_t, std::size_t, unsigned);
  void* context;
  unsigned total = 0;

  Scan_Body(unsigned (*s)(void*, std::size_t, std::size_t), unsigned (*f)(void*, std::size_t, std::size_t, unsigned),
            void* c)
      : sum(s), scan(f), context(c) {}
  Scan_Body(Scan_Body& other, tbb::split)
      : sum(other.sum), scan(other.scan), context(other.context) {}
  template <class Tag>
  void operator()(const tbb::blocked_range<std::size_t>& r, Tag) {
    if (Tag::is_final_scan())
      total = scan(context, r.begin(), r.end(), total);
    else
      total += sum(context, r.begin(), r.end());
  }
  void reverse_join(Scan_Body& left) { total = left.total + total; }
  void assign(Scan_Body& other) { total = other.total; }
};

}  // namespace
#endif

unsigned Device_Parallel_Scan(std::size_t count, std::size_t grain,
                              unsigned (*sum)(void* context, std::size_t begin, std::size_t end),
                              unsigned (*scan)(void* context, std::size_t begin, std::size_t end, unsigned carry),
                              void* context) {
  if (count == 0) return 0;
  if (grain == 0) grain = 1;
  if (count <= grain) return scan(context, 0, count, 0);
#if defined(__SANITIZE_THREAD__)
  // The slices' totals, their prefix, then each slice from its offset.
  struct Pass {
    std::size_t grain;
    unsigned (*sum)(void*, std::size_t, std::size_t);
    unsigned (*scan)(void*, std::size_t, std::size_t, unsigned);
    void* context;
    std::vector<unsigned> offsets;
    std::size_t count;
  } pass{grain, sum, scan, context, std::vector<unsigned>((count + grain - 1) / grain), count};
  Device_Parallel_For(pass.offsets.size(), 1,
                      [](void* c, std::size_t begin, std::size_t end) {
                        Pass& p = *static_cast<Pass*>(c);
                        for (std::size_t s = begin; s != end; ++s)
                          p.offsets[s] = p.sum(p.context, s * p.grain, std::min(p.count, (s + 1) * p.grain));
                      },
                      &pass);
  unsigned running = 0;
  for (unsigned& o : pass.offsets) {
    const unsigned t = o;
    o = running;
    running += t;
  }
  Device_Parallel_For(pass.offsets.size(), 1,
                      [](void* c, std::size_t begin, std::size_t end) {
                        Pass& p = *static_cast<Pass*>(c);
                        for (std::size_t s = begin; s != end; ++s)
                          p.scan(p.context, s * p.grain, std::min(p.count, (s + 1) * p.grain), p.offsets[s]);
                      },
                      &pass);
  return running;
#else
  Scan_Body body(sum, scan, context);
  tbb::parallel_scan(tbb::blocked_range<std::size_t>(0, count, grain), body);
  return body.total;
#endif
}
