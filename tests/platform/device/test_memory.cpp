// Device memory: the reported figures follow allocations, the budget holds,
// and freed large blocks are handed out again.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/device/device_config.h"
#include "platform/device/device_runtime.h"

namespace {

// Drives the device allocator through the cuda calls and checks it against three figures: free
// bytes from cudaMemGetInfo, freed large blocks kept for reuse, and bytes mapped from the system.
// Freeing a large block raises the first two but leaves the third alone until Device_Memory_Trim
// hands the kept blocks back. The budget is shared state, so the fixture resets the device and
// sets a 256 MiB total before each test, and several tests trim first to start with nothing kept.
// The remaining tests cover zeroed blocks, bounds checks on copies and fills, and a forced
// failure.
constexpr std::size_t MiB = std::size_t{1} << 20;

class Memory : public ::testing::Test {
 protected:
  // A failed ASSERT here keeps the test body from running, since its figures would start from an
  // unknown state.
  void SetUp() override {
    ASSERT_EQ(cudaDeviceReset(), cudaSuccess);
    Device_Memory_Total_Set(256 * MiB);
  }
  // A test stopped by a failed ASSERT skips its own frees, so the reset runs here as well. EXPECT
  // rather than ASSERT lets the total go back to its default, selected by 0, even when the reset
  // fails.
  void TearDown() override {
    EXPECT_EQ(cudaDeviceReset(), cudaSuccess);
    Device_Memory_Total_Set(0);
  }
};

TEST_F(Memory, MemGetInfoReflectsAllocations) {
  std::size_t free0 = 0, total = 0;
  ASSERT_EQ(cudaMemGetInfo(&free0, &total), cudaSuccess);
  EXPECT_EQ(total, 256 * MiB);
  EXPECT_EQ(free0, total);
  void* a = nullptr;
  void* b = nullptr;
  ASSERT_EQ(cudaMalloc(&a, 64 * MiB), cudaSuccess);
  ASSERT_EQ(cudaMalloc(&b, 1000), cudaSuccess);
  std::size_t free1 = 0;
  ASSERT_EQ(cudaMemGetInfo(&free1, &total), cudaSuccess);
  // The two bounds leave room for rounding and bookkeeping: with 256 MiB free at first, the result
  // must lie between 188 MiB and 192 MiB less 1000 bytes.
  EXPECT_LE(free1, free0 - 64 * MiB - 1000);
  EXPECT_GE(free1, free0 - 64 * MiB - 4 * MiB);
  ASSERT_EQ(cudaFree(a), cudaSuccess);
  ASSERT_EQ(cudaFree(b), cudaSuccess);
  std::size_t free2 = 0;
  ASSERT_EQ(cudaMemGetInfo(&free2, &total), cudaSuccess);
  // A freed block counts as free again even if the allocator keeps it for reuse.
  EXPECT_EQ(free2, free0);
}

TEST_F(Memory, AllocationPastTheTotalFailsCleanly) {
  void* a = nullptr;
  ASSERT_EQ(cudaMalloc(&a, 200 * MiB), cudaSuccess);
  // A non-null start value, so the null check below proves that the failing call wrote the
  // pointer.
  void* b = reinterpret_cast<void*>(0x1);
  // 200 + 100 = 300 MiB exceeds the 256 MiB budget, though 100 MiB alone would fit; the next
  // request is too large even by itself.
  EXPECT_EQ(cudaMalloc(&b, 100 * MiB), cudaErrorMemoryAllocation);
  EXPECT_EQ(b, nullptr);
  EXPECT_EQ(cudaMalloc(&b, 300 * MiB), cudaErrorMemoryAllocation);
  // The largest size_t would wrap to a small number if it were rounded up, and must still be
  // refused.
  EXPECT_EQ(cudaMalloc(&b, ~std::size_t{0}), cudaErrorMemoryAllocation);
  // A failed allocation is not sticky and costs nothing.
  std::size_t free = 0, total = 0;
  ASSERT_EQ(cudaMemGetInfo(&free, &total), cudaSuccess);
  EXPECT_EQ(free, total - 200 * MiB);
  EXPECT_EQ(cudaDeviceSynchronize(), cudaSuccess);
  ASSERT_EQ(cudaFree(a), cudaSuccess);
  ASSERT_EQ(cudaMalloc(&b, 100 * MiB), cudaSuccess);
  ASSERT_EQ(cudaFree(b), cudaSuccess);
}

TEST_F(Memory, FreedLargeBlocksAreReused) {
  void* a = nullptr;
  ASSERT_EQ(cudaMalloc(&a, 32 * MiB), cudaSuccess);
  std::memset(a, 0x5a, 32 * MiB);
  ASSERT_EQ(cudaFree(a), cudaSuccess);
  EXPECT_GE(Device_Memory_Cached(), 32 * MiB);
  void* b = nullptr;
  ASSERT_EQ(cudaMalloc(&b, 31 * MiB), cudaSuccess);
  EXPECT_EQ(b, a);
  // The 31 MiB request takes the whole 32 MiB block; the spare 1 MiB is not kept as a piece of its
  // own.
  EXPECT_EQ(Device_Memory_Cached(), 0u);
  ASSERT_EQ(cudaFree(b), cudaSuccess);
  Device_Memory_Trim();
  EXPECT_EQ(Device_Memory_Cached(), 0u);
}

// The mapped figure counts what came from the system: a fresh large block,
// not a reuse of a kept one, nor a small block; a trimmed block is handed
// back, its pages no longer mapped.
TEST_F(Memory, MappedBytesCountFreshMapsAndTrimHandsThemBack) {
  Device_Memory_Trim();
  EXPECT_EQ(Device_Memory_Mapped(), 0u);
  char* a = nullptr;
  ASSERT_EQ(cudaMalloc(reinterpret_cast<void**>(&a), 32 * MiB), cudaSuccess);
  std::memset(a, 0x5a, 32 * MiB);
  EXPECT_EQ(Device_Memory_Mapped(), 32 * MiB);
  void* small = nullptr;
  ASSERT_EQ(cudaMalloc(&small, 4000), cudaSuccess);
  EXPECT_EQ(Device_Memory_Mapped(), 32 * MiB);
  ASSERT_EQ(cudaFree(a), cudaSuccess);
  EXPECT_EQ(Device_Memory_Mapped(), 32 * MiB);
  void* again = nullptr;
  ASSERT_EQ(cudaMalloc(&again, 30 * MiB), cudaSuccess);
  EXPECT_EQ(again, a);
  EXPECT_EQ(Device_Memory_Mapped(), 32 * MiB);
  void* fresh = nullptr;
  ASSERT_EQ(cudaMalloc(&fresh, 3 * MiB), cudaSuccess);
  // Nothing kept can serve this request, so it is mapped fresh, and 3 MiB takes a 4 MiB mapping:
  // 32 + 4 = 36.
  EXPECT_EQ(Device_Memory_Mapped(), 36 * MiB);
  ASSERT_EQ(cudaFree(again), cudaSuccess);
  ASSERT_EQ(cudaFree(fresh), cudaSuccess);
  ASSERT_EQ(cudaFree(small), cudaSuccess);
  EXPECT_EQ(Device_Memory_Mapped(), 36 * MiB);
  Device_Memory_Trim();
  EXPECT_EQ(Device_Memory_Mapped(), 0u);
  unsigned char present[1] = {};
  // Cleared so that the ENOMEM below can only come from mincore, which reports an unmapped range
  // that way. The address a is only asked about, never read, and one byte of present is enough for
  // one page.
  errno = 0;
  EXPECT_EQ(mincore(a, 4096, present), -1);
  EXPECT_EQ(errno, ENOMEM);
}

// A kept block serves smaller requests from its front, the rest staying
// kept; pieces freed again join, so the whole block serves a request of its
// size once more; a zeroed piece of a dirty block reads as zero.
TEST_F(Memory, KeptBlocksAreSplitAndJoinedAgain) {
  Device_Memory_Trim();
  char* a = nullptr;
  ASSERT_EQ(cudaMalloc(reinterpret_cast<void**>(&a), 64 * MiB), cudaSuccess);
  std::memset(a, 0x5a, 64 * MiB);
  ASSERT_EQ(cudaFree(a), cudaSuccess);
  EXPECT_EQ(Device_Memory_Cached(), 64 * MiB);
  void* front = nullptr;
  // The odd size is rounded up to 16 MiB, which leaves 64 - 16 = 48 MiB kept and puts the next
  // piece on the 16 MiB offset.
  ASSERT_EQ(cudaMalloc(&front, 16 * MiB - 5), cudaSuccess);
  EXPECT_EQ(front, a);
  EXPECT_EQ(Device_Memory_Cached(), 48 * MiB);
  void* zeroed = nullptr;
  ASSERT_EQ(Device_Malloc_Zeroed(&zeroed, 20 * MiB), cudaSuccess);
  EXPECT_EQ(zeroed, a + 16 * MiB);
  const auto* z = static_cast<const unsigned char*>(zeroed);
  // The block was filled with 0x5a before it was freed, so a piece handed out without clearing
  // would fail this count.
  EXPECT_EQ(std::count(z, z + 20 * MiB, 0), std::ptrdiff_t(20 * MiB));
  void* back = nullptr;
  ASSERT_EQ(cudaMalloc(&back, 28 * MiB), cudaSuccess);
  // The pieces lie end to end: 16 + 20 = 36 MiB is where the last one starts, and its 28 MiB use
  // up the block.
  EXPECT_EQ(back, a + 36 * MiB);
  EXPECT_EQ(Device_Memory_Cached(), 0u);
  std::size_t free = 0, total = 0;
  ASSERT_EQ(cudaMemGetInfo(&free, &total), cudaSuccess);
  EXPECT_EQ(free, total - 64 * MiB);
  // Freed out of order: the middle last, joining both neighbours.
  ASSERT_EQ(cudaFree(front), cudaSuccess);
  ASSERT_EQ(cudaFree(back), cudaSuccess);
  // The source lies in the middle piece, which is still live (16 to 36 MiB), but the destination
  // is in the freed front. Kept memory stays mapped, so the copy has to be refused by looking up
  // the allocation, not by a fault.
  EXPECT_EQ(cudaMemcpy(a, a + 32 * MiB, 1, cudaMemcpyDeviceToDevice), cudaErrorInvalidValue);
  ASSERT_EQ(cudaFree(zeroed), cudaSuccess);
  EXPECT_EQ(Device_Memory_Cached(), 64 * MiB);
  void* whole = nullptr;
  // Three separate kept pieces would also add up to 64 MiB; only a joined block can serve this
  // request at the old address.
  ASSERT_EQ(cudaMalloc(&whole, 64 * MiB), cudaSuccess);
  EXPECT_EQ(whole, a);
  EXPECT_EQ(Device_Memory_Cached(), 0u);
  ASSERT_EQ(cudaFree(whole), cudaSuccess);
  Device_Memory_Trim();
  EXPECT_EQ(Device_Memory_Cached(), 0u);
}

// A kept block of a request's size serves it before a larger one is cut,
// and blocks of different mappings are never joined into one, even side by
// side: a request larger than each is mapped fresh.
TEST_F(Memory, KeptBlocksOfTheRightSizeComeFirstAndMappingsStayApart) {
  Device_Memory_Trim();
  void* big = nullptr;
  void* small = nullptr;
  ASSERT_EQ(cudaMalloc(&big, 64 * MiB), cudaSuccess);
  ASSERT_EQ(cudaMalloc(&small, 16 * MiB), cudaSuccess);
  ASSERT_EQ(cudaFree(big), cudaSuccess);
  ASSERT_EQ(cudaFree(small), cudaSuccess);
  EXPECT_EQ(Device_Memory_Cached(), 80 * MiB);
  void* again = nullptr;
  // 15 MiB fits the kept 16 MiB block, so the 64 MiB one must stay uncut.
  ASSERT_EQ(cudaMalloc(&again, 15 * MiB), cudaSuccess);
  EXPECT_EQ(again, small);
  ASSERT_EQ(cudaFree(again), cudaSuccess);
  void* both = nullptr;
  ASSERT_EQ(cudaMalloc(&both, 80 * MiB), cudaSuccess);
  EXPECT_NE(both, big);
  EXPECT_NE(both, small);
  // 64 + 16 MiB would add up to the request, but both blocks are still kept, so neither was used
  // for it.
  EXPECT_EQ(Device_Memory_Cached(), 80 * MiB);
  ASSERT_EQ(cudaFree(both), cudaSuccess);
  Device_Memory_Trim();
  EXPECT_EQ(Device_Memory_Cached(), 0u);
}

// Zeroed blocks read as zero whether mapped fresh, handed back dirty from
// the kept blocks, or small; and count like any other allocation.
TEST_F(Memory, ZeroedBlocksReadAsZeroFreshOrReused) {
  struct Case {
    std::size_t size;
    bool dirty_first;  // a block of this size was filled and freed just before
    const char* what;
  };
  const Case cases[] = {{24 * MiB, false, "fresh large"}, {24 * MiB, true, "reused large"},
                        {4000, false, "small"},          {4000, true, "small after a dirty one"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this, a block kept from earlier could serve the case meant to be mapped fresh.
    Device_Memory_Trim();
    if (c.dirty_first) {
      void* d = nullptr;
      ASSERT_EQ(cudaMalloc(&d, c.size), cudaSuccess);
      std::memset(d, 0xa5, c.size);
      ASSERT_EQ(cudaFree(d), cudaSuccess);
    }
    void* z = nullptr;
    ASSERT_EQ(Device_Malloc_Zeroed(&z, c.size), cudaSuccess);
    ASSERT_NE(z, nullptr);
    const std::vector<unsigned char> bytes(static_cast<unsigned char*>(z), static_cast<unsigned char*>(z) + c.size);
    EXPECT_EQ(std::vector<unsigned char>(c.size, 0), bytes);
    std::size_t free = 0, total = 0;
    ASSERT_EQ(cudaMemGetInfo(&free, &total), cudaSuccess);
    // An upper bound only, as a small block may be charged more than its size.
    EXPECT_LE(free, total - c.size);
    ASSERT_EQ(cudaFree(z), cudaSuccess);
  }
  void* none = reinterpret_cast<void*>(0x1);
  EXPECT_EQ(Device_Malloc_Zeroed(&none, 300 * MiB), cudaErrorMemoryAllocation);
  EXPECT_EQ(none, nullptr);
}

TEST_F(Memory, CopiesStayInsideTheirAllocation) {
  unsigned char* d = nullptr;
  ASSERT_EQ(cudaMalloc(reinterpret_cast<void**>(&d), 100), cudaSuccess);
  std::vector<unsigned char> host(200, 7);
  EXPECT_EQ(cudaMemcpy(d, host.data(), 100, cudaMemcpyHostToDevice), cudaSuccess);
  // Limits follow the requested 100 bytes, not any rounded size. Each refused range around here
  // ends at byte 101, such as 50 + 51, whether the device side is destination or source.
  EXPECT_EQ(cudaMemcpy(d, host.data(), 101, cudaMemcpyHostToDevice), cudaErrorInvalidValue);
  EXPECT_EQ(cudaMemcpy(d + 50, host.data(), 51, cudaMemcpyHostToDevice), cudaErrorInvalidValue);
  EXPECT_EQ(cudaMemcpy(host.data(), d + 1, 100, cudaMemcpyDeviceToHost), cudaErrorInvalidValue);
  // The host range is valid memory, but the direction names a device source and this pointer
  // belongs to no device allocation.
  EXPECT_EQ(cudaMemcpy(host.data(), host.data() + 100, 100, cudaMemcpyDeviceToHost), cudaErrorInvalidValue);
  EXPECT_EQ(cudaMemcpy(d, nullptr, 1, cudaMemcpyHostToDevice), cudaErrorInvalidValue);
  EXPECT_EQ(cudaMemset(d + 99, 0, 2), cudaErrorInvalidValue);
  EXPECT_EQ(cudaMemset(d + 10, 3, 20), cudaSuccess);
  EXPECT_EQ(cudaMemcpy(d + 40, d + 10, 20, cudaMemcpyDeviceToDevice), cudaSuccess);
  EXPECT_EQ(cudaMemcpy(host.data(), d, 100, cudaMemcpyDeviceToHost), cudaSuccess);
  for (int i = 0; i < 100; ++i) {
    // The fill wrote 3 to bytes 10 to 29 and the device copy repeated them at 40 to 59; every
    // other byte keeps the 7 first copied in, so the refused calls changed nothing.
    const int want = (i >= 10 && i < 30) || (i >= 40 && i < 60) ? 3 : 7;
    ASSERT_EQ(host[i], want) << i;
  }
  // Only the start of a live allocation can be freed: an inner pointer and a second free are
  // refused, while null is accepted and does nothing.
  EXPECT_EQ(cudaFree(d + 1), cudaErrorInvalidValue);
  EXPECT_EQ(cudaFree(d), cudaSuccess);
  EXPECT_EQ(cudaFree(d), cudaErrorInvalidValue);
  EXPECT_EQ(cudaFree(nullptr), cudaSuccess);
}

TEST_F(Memory, LargeCopiesAndFillsAreComplete) {
  // The 3 extra bytes leave an uneven tail, which work done in words or equal slices could miss.
  const std::size_t n = 24 * MiB + 3;
  unsigned char* a = nullptr;
  unsigned char* b = nullptr;
  ASSERT_EQ(cudaMalloc(reinterpret_cast<void**>(&a), n), cudaSuccess);
  ASSERT_EQ(cudaMalloc(reinterpret_cast<void**>(&b), n), cudaSuccess);
  ASSERT_EQ(cudaMemset(a, 0xC3, n), cudaSuccess);
  ASSERT_EQ(cudaMemcpy(b, a, n, cudaMemcpyDeviceToDevice), cudaSuccess);
  std::vector<unsigned char> host(n);
  ASSERT_EQ(cudaMemcpy(host.data(), b, n, cudaMemcpyDeviceToHost), cudaSuccess);
  EXPECT_EQ(host, std::vector<unsigned char>(n, 0xC3));
  ASSERT_EQ(cudaFree(a), cudaSuccess);
  ASSERT_EQ(cudaFree(b), cudaSuccess);
}

TEST_F(Memory, ForcedFailureIsAnsweredOnceWithoutSideEffects) {
  Device_Fail_Next(cudaErrorMemoryAllocation);
  void* p = reinterpret_cast<void*>(0x1);
  // 64 bytes fit the budget easily, so only the armed failure can refuse them; the same call then
  // succeeds.
  EXPECT_EQ(cudaMalloc(&p, 64), cudaErrorMemoryAllocation);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(cudaMalloc(&p, 64), cudaSuccess);
  EXPECT_EQ(cudaFree(p), cudaSuccess);
}

}  // namespace
