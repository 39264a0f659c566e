#include "support/utilcore/page_populate.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

void Page_Populate(void* at, std::size_t bytes) {
#ifdef MADV_POPULATE_WRITE
  constexpr std::size_t Large = std::size_t{256} << 10;
  if (at == nullptr || bytes < Large) return;
  static const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(at) + page - 1) & ~(page - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(at) + bytes) & ~(page - 1);
  if (end > begin) (void)madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
#else
  (void)at, (void)bytes;
#endif
}

void* Calloc_Populated(std::size_t count, std::size_t size) {
  void* p = std::calloc(count, size);
  // calloc took care of the zeros (fresh pages are zero); making the pages
  // now only spares the faults.
  if (p != nullptr) Page_Populate(p, count * size);
  return p;
}
