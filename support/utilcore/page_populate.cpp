#include "support/utilcore/page_populate.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

void Page_Populate(void* at, std::size_t bytes) {
#ifdef MADV_POPULATE_WRITE
  constexpr std::size_t Large = std::size_t{256} << 10;
  if (at == nullptr || bytes < Large) return;
  static const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(at) + page - 1) & ~(page - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(at) + bytes) & ~(page - 1);
  if (end <= begin) return;
  // Memory the allocator hands out again (a buffer freed and taken back
  // file after file) has its pages already: asking the kernel to make them
  // walks every page for nothing, which costs several times the question
  // whether they are there. Pages are made from the first missing one on.
  uintptr_t from = begin;
  unsigned char present[1024];
  while (from < end) {
    const std::size_t pages = std::min<std::size_t>((end - from) / page, sizeof present);
    if (mincore(reinterpret_cast<void*>(from), pages * page, present) != 0) break;
    std::size_t k = 0;
    while (k < pages && (present[k] & 1) != 0) ++k;
    if (k < pages) {
      from += k * page;
      break;
    }
    from += pages * page;
  }
  if (from < end) (void)madvise(reinterpret_cast<void*>(from), end - from, MADV_POPULATE_WRITE);
#else
  (void)at, (void)bytes;
#endif
}
