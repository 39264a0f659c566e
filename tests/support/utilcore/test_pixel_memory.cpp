// Pixel memory: blocks never overlap and keep their bytes through a
// realloc whichever allocator held them, freed neighbours join so that a
// larger block fits where they were, wholly free regions beyond the kept
// amount go back to the system (unless set, the amount follows the last
// series), free() on a block stops the program, and
// threads may allocate and free at once.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "support/utilcore/pixel_memory.h"

namespace {

constexpr std::size_t KiB = 1024;

void Fill(void* p, std::size_t bytes, uint8_t seed) {
  auto* b = static_cast<uint8_t*>(p);
  for (std::size_t i = 0; i < bytes; ++i) b[i] = static_cast<uint8_t>(seed + i * 7);
}

bool Holds(const void* p, std::size_t bytes, uint8_t seed) {
  const auto* b = static_cast<const uint8_t*>(p);
  for (std::size_t i = 0; i < bytes; ++i)
    if (b[i] != static_cast<uint8_t>(seed + i * 7)) return false;
  return true;
}

TEST(Pixel_Memory, Blocks_Keep_Their_Bytes_And_Do_Not_Overlap) {
  const std::size_t sizes[] = {1, 255 * KiB, 256 * KiB, 512 * KiB, 512 * KiB + 1, 3 * KiB * KiB, 70 * KiB * KiB};
  std::vector<void*> blocks;
  for (std::size_t k = 0; k < std::size(sizes); ++k) {
    void* p = Pixel_Alloc(sizes[k]);
    ASSERT_NE(p, nullptr) << sizes[k];
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u) << sizes[k];
    EXPECT_EQ(Pixel_Memory_Owns(p), sizes[k] >= 256 * KiB) << sizes[k];
    Fill(p, sizes[k], static_cast<uint8_t>(k));
    blocks.push_back(p);
  }
  for (std::size_t k = 0; k < std::size(sizes); ++k) EXPECT_TRUE(Holds(blocks[k], sizes[k], uint8_t(k))) << sizes[k];
  for (void* p : blocks) Pixel_Free(p);
}

TEST(Pixel_Memory, Realloc_Keeps_Bytes_Across_Allocators) {
  struct Case {
    const char* what;
    std::size_t from, to;
    bool from_malloc;
  };
  const Case cases[] = {
      {"C allocator grown into the pool", 100 * KiB, 600 * KiB, true},
      {"C allocator kept small", 10 * KiB, 20 * KiB, true},
      {"pool grown", 300 * KiB, 5 * KiB * KiB, false},
      {"pool shrunk within its block", 600 * KiB, 400 * KiB, false},
      {"pool shrunk below its size", 600 * KiB, 10 * KiB, false},
      {"nothing yet", 0, 700 * KiB, false},
  };
  for (const Case& c : cases) {
    void* p = c.from == 0 ? nullptr : c.from_malloc ? std::malloc(c.from) : Pixel_Alloc(c.from);
    if (c.from != 0) {
      ASSERT_NE(p, nullptr) << c.what;
    }
    Fill(p, c.from, 3);
    void* q = Pixel_Realloc(p, c.to);
    ASSERT_NE(q, nullptr) << c.what;
    EXPECT_TRUE(Holds(q, std::min(c.from, c.to), 3)) << c.what;
    EXPECT_EQ(Pixel_Memory_Owns(q), c.to >= 256 * KiB) << c.what;
    Fill(q, c.to, 5);  // every byte asked for is there
    Pixel_Free(q);
  }
}

TEST(Pixel_Memory, Freed_Neighbours_Join_And_Free_Regions_Go_Back) {
  Pixel_Memory_Set_Kept(0);
  const Pixel_Memory_Figures before = Pixel_Memory_Get_Figures();
  // Three neighbours in a fresh region: the first two freed make room for
  // a block of their size together, where they were.
  void* a = Pixel_Alloc(1024 * KiB);
  void* b = Pixel_Alloc(1024 * KiB);
  void* c = Pixel_Alloc(1024 * KiB);
  ASSERT_TRUE(a && b && c);
  ASSERT_LT(a, b);
  Pixel_Free(a);
  Pixel_Free(b);
  void* ab = Pixel_Alloc(2048 * KiB);
  EXPECT_EQ(ab, a);
  Pixel_Free(ab);
  Pixel_Free(c);
  EXPECT_EQ(Pixel_Memory_Get_Figures().in_use, before.in_use);
  EXPECT_EQ(Pixel_Memory_Get_Figures().mapped, before.mapped);
  // Kept regions serve the next series without asking the system again.
  Pixel_Memory_Set_Kept(std::size_t{256} * KiB * KiB);
  void* d = Pixel_Alloc(1024 * KiB);
  const std::size_t mapped = Pixel_Memory_Get_Figures().mapped;
  Pixel_Free(d);
  void* e = Pixel_Alloc(1024 * KiB);
  EXPECT_EQ(Pixel_Memory_Get_Figures().mapped, mapped);
  Pixel_Free(e);
  Pixel_Memory_Keep_By_Use();
}

// Unless set, what stays kept is what the last series held: all of a series
// of 400 MiB after its close, so that its next read maps nothing, and no
// more than 256 MiB once a small series has followed it. Never more than an
// eighth of the machine's memory.
TEST(Pixel_Memory, Kept_Memory_Follows_The_Last_Series) {
  Pixel_Memory_Keep_By_Use();
  ASSERT_EQ(Pixel_Memory_Get_Figures().in_use, 0u) << "a block of another test is still held";
  constexpr std::size_t MiB = KiB * KiB, Floor = 256 * MiB;
  const std::size_t eighth = std::size_t(sysconf(_SC_PHYS_PAGES)) / 8 * std::size_t(sysconf(_SC_PAGESIZE));
  const auto series = [](std::size_t slices) {
    std::vector<void*> held;
    for (std::size_t k = 0; k < slices; ++k) held.push_back(Pixel_Alloc(MiB));
    const Pixel_Memory_Figures open = Pixel_Memory_Get_Figures();
    for (void* p : held) {
      EXPECT_NE(p, nullptr);
      Pixel_Free(p);
    }
    return open;
  };
  const Pixel_Memory_Figures large = series(400);
  ASSERT_GE(large.mapped, 400 * MiB);
  EXPECT_EQ(Pixel_Memory_Get_Figures().kept, std::max(Floor, std::min(large.mapped, eighth)));
  if (large.mapped <= eighth) {
    EXPECT_EQ(Pixel_Memory_Get_Figures().mapped, large.mapped);
    EXPECT_EQ(series(400).mapped, large.mapped) << "the second read mapped memory afresh";
  }
  (void)series(4);
  EXPECT_EQ(Pixel_Memory_Get_Figures().kept, Floor);
  EXPECT_LE(Pixel_Memory_Get_Figures().mapped, Floor);
}

// Under ThreadSanitizer the refused free ends in the sanitizer's own check
// of its heap. The child started for the death test then writes that report
// to its stderr, which the death test reads, and not into the run's report
// folder, where it would count as a race found.
class Child_Reports_To_Stderr {
 public:
  Child_Reports_To_Stderr() {
    const char* options = std::getenv("TSAN_OPTIONS");
    if (options == nullptr) return;
    saved_ = options;
    had_ = true;
    (void)setenv("TSAN_OPTIONS", (saved_ + " log_path=stderr").c_str(), 1);
  }
  ~Child_Reports_To_Stderr() {
    if (had_) (void)setenv("TSAN_OPTIONS", saved_.c_str(), 1);
  }
  Child_Reports_To_Stderr(const Child_Reports_To_Stderr&) = delete;
  Child_Reports_To_Stderr& operator=(const Child_Reports_To_Stderr&) = delete;

 private:
  std::string saved_;
  bool had_ = false;
};

// A stray free() or realloc() of a block stops the program and says why:
// the C allocator's own message about the pointer (glibc's "free():
// invalid pointer"), or the sanitizer's report. Dying without it, or not
// dying, means the faked chunk head no longer stops the C allocator: the
// block could then enter its lists and be handed out twice.
TEST(Pixel_Memory, Free_Of_The_C_Allocator_Refuses_A_Block) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const Child_Reports_To_Stderr reports;
  constexpr char Refused[] = "(free|realloc)\\(\\): invalid (pointer|size)|Sanitizer";
  for (const std::size_t bytes : {512 * KiB, 3 * KiB * KiB + 1}) {
    SCOPED_TRACE(bytes);
    void* p = Pixel_Alloc(bytes);
    ASSERT_TRUE(Pixel_Memory_Owns(p));
    EXPECT_DEATH(std::free(p), Refused);
    EXPECT_DEATH((void)!std::realloc(p, 1024 * KiB), Refused);
    EXPECT_DEATH((void)!std::realloc(p, 16), Refused);
    Pixel_Free(p);
  }
}

TEST(Pixel_Memory, Threads_Allocate_And_Free_At_Once) {
  std::vector<std::thread> threads;
  std::vector<int> bad(8, 0);
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([t, &bad] {
      struct Held {
        void* p;
        std::size_t bytes;
        uint8_t seed;
      };
      std::vector<Held> held;
      for (int k = 0; k < 40; ++k) {
        const Held h{nullptr, (256 + 64 * std::size_t((t + k) % 5)) * KiB, static_cast<uint8_t>(t * 40 + k)};
        void* p = Pixel_Alloc(h.bytes);
        if (p == nullptr) {
          ++bad[t];
          continue;
        }
        Fill(p, h.bytes, h.seed);
        held.push_back({p, h.bytes, h.seed});
        if (k % 3 == 2) {
          if (!Holds(held.front().p, held.front().bytes, held.front().seed)) ++bad[t];
          Pixel_Free(held.front().p);
          held.erase(held.begin());
        }
      }
      for (const Held& h : held) {
        if (!Holds(h.p, h.bytes, h.seed)) ++bad[t];
        Pixel_Free(h.p);
      }
    });
  for (std::thread& t : threads) t.join();
  for (int t = 0; t < 8; ++t) EXPECT_EQ(bad[t], 0) << "thread " << t;
}

}  // namespace
