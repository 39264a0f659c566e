// The parsers' arrays and the lengths the thread remembers for them: growing
// an array keeps what was stored in it even when the caller understates what
// it holds, and a length is forgotten when its block moves or is dropped, so
// that another array the allocator later puts at the same address is taken
// to hold what its caller says, its further entries zeroed.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "imgconv/dicom/nema_group_util.h"

namespace {

constexpr uint32_t Group_Grow_Garbage = 0xA5A5A5A5u;

// An array of `entries` words from the C allocator, as a reader or a copy of
// a record makes one: `had` values, the rest left as the allocator gave it
// (filled with garbage here, so that an entry left unzeroed shows).
uint32_t* Group_Grow_Foreign(std::size_t entries, std::size_t had) {
  auto* a = static_cast<uint32_t*>(std::malloc(entries * sizeof(uint32_t)));
  for (std::size_t i = 0; i < entries; ++i) a[i] = i < had ? static_cast<uint32_t>(100 + i) : Group_Grow_Garbage;
  return a;
}

// Entries [0, had) hold 100 + i and [had, entries) are zero.
testing::AssertionResult Group_Grow_Holds(const uint32_t* a, std::size_t entries, std::size_t had) {
  for (std::size_t i = 0; i < entries; ++i) {
    const uint32_t want = i < had ? static_cast<uint32_t>(100 + i) : 0u;
    if (a[i] != want) return testing::AssertionFailure() << "entry " << i << " is " << a[i] << ", not " << want;
  }
  return testing::AssertionSuccess();
}

TEST(Group_Arrays, GrowingKeepsTheEntriesStoredEvenWhenTheCallerSaysFewer) {
  uint32_t* a = nullptr;
  ASSERT_TRUE(nema_group::Grow(&a, 8, 0, "test", "a"));
  ASSERT_TRUE(Group_Grow_Holds(a, 8, 0));
  for (uint32_t i = 0; i < 8; ++i) a[i] = 100 + i;
  // The caller says the array held 2 entries; the thread knows it held 8.
  ASSERT_TRUE(nema_group::Grow(&a, 16, 2, "test", "a"));
  EXPECT_TRUE(Group_Grow_Holds(a, 16, 8));
  nema_group::Drop(&a);
  EXPECT_EQ(a, nullptr);
}

// Each way a remembered length ends: the block moved by a growth, or
// dropped. The next array at that address (the C allocator hands a block
// just freed back first) holds what its caller says. Where the allocator
// puts the new array elsewhere (under the address checker, which holds
// freed blocks back), the case shows nothing and says so.
TEST(Group_Arrays, ALengthIsForgottenWhenItsBlockMovesOrIsDropped) {
  enum class End { Moved, Dropped };
  const struct {
    const char* what;
    End end;
  } cases[] = {{"moved by a growth", End::Moved}, {"dropped", End::Dropped}};
  int shown = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Remembered as 64 entries long.
    uint32_t* a = nullptr;
    ASSERT_TRUE(nema_group::Grow(&a, 64, 0, "test", "a"));
    uintptr_t gone = reinterpret_cast<uintptr_t>(a);
    if (c.end == End::Moved) {
      // Grown far beyond its size class, the block moves; the old address
      // is free again.
      uint32_t* before = a;
      ASSERT_TRUE(nema_group::Grow(&a, 1 << 16, 64, "test", "a"));
      if (a == before) {
        nema_group::Drop(&a);
        continue;
      }
      gone = reinterpret_cast<uintptr_t>(before);
      nema_group::Drop(&a);
    } else {
      nema_group::Drop(&a);
    }
    uint32_t* b = Group_Grow_Foreign(64, 4);
    if (reinterpret_cast<uintptr_t>(b) != gone) {
      std::free(b);
      continue;
    }
    ++shown;
    // Had the thread kept the length of the block that was there, the
    // entries past the fourth would keep the allocator's garbage.
    ASSERT_TRUE(nema_group::Grow(&b, 128, 4, "test", "b"));
    EXPECT_TRUE(Group_Grow_Holds(b, 128, 4));
    nema_group::Drop(&b);
  }
  if (shown == 0) GTEST_SKIP() << "the allocator never put the new array where the old one was";
}

}  // namespace
