// Making the pages of a large buffer: every page wholly inside it is there
// afterwards, whether none, the first part or all of them were there
// before, and no byte changes.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "support/utilcore/page_populate.h"

namespace {

// Pages of the span that are there now.
std::size_t Present(const uint8_t* at, std::size_t bytes) {
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  std::vector<unsigned char> v(bytes / page);
  if (mincore(const_cast<uint8_t*>(at), bytes, v.data()) != 0) return 0;
  std::size_t n = 0;
  for (unsigned char c : v) n += c & 1;
  return n;
}

TEST(Page_Populate, Makes_Missing_Pages_And_Keeps_Bytes) {
#ifdef MADV_POPULATE_WRITE
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  const std::size_t pages = 3000;  // more than one question to the kernel covers
  struct Case {
    const char* what;
    std::size_t touched;  // pages written before
  };
  for (const Case& c : {Case{"none there", 0}, Case{"first part there", 1500}, Case{"all but the last", pages - 1},
                        Case{"all there", pages}}) {
    void* m = mmap(nullptr, pages * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(m, MAP_FAILED);
    auto* b = static_cast<uint8_t*>(m);
    for (std::size_t k = 0; k < c.touched; ++k) b[k * page + 7] = static_cast<uint8_t>(k + 1);
    ASSERT_EQ(Present(b, pages * page), c.touched) << c.what;
    Page_Populate(b, pages * page);
    EXPECT_EQ(Present(b, pages * page), pages) << c.what;
    for (std::size_t k = 0; k < pages; ++k)
      ASSERT_EQ(b[k * page + 7], k < c.touched ? static_cast<uint8_t>(k + 1) : 0) << c.what << " page " << k;
    munmap(m, pages * page);
  }
#else
  GTEST_SKIP() << "no MADV_POPULATE_WRITE";
#endif
}

}  // namespace
