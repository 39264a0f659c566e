#include "support/utilcore/pixel_memory.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/os/os_system.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define VORLAN_POISON(at, bytes) ASAN_POISON_MEMORY_REGION(at, bytes)
#define VORLAN_UNPOISON(at, bytes) ASAN_UNPOISON_MEMORY_REGION(at, bytes)
#else
#define VORLAN_POISON(at, bytes) ((void)(at), (void)(bytes))
#define VORLAN_UNPOISON(at, bytes) ((void)(at), (void)(bytes))
#endif

namespace {

constexpr std::size_t Page = 4096;
constexpr std::size_t Huge_Page = std::size_t{2} << 20;
constexpr std::size_t Smallest = std::size_t{256} << 10;  // below: the C allocator
constexpr std::size_t Region_Bytes = std::size_t{64} << 20;
constexpr std::size_t Kept_Floor = std::size_t{256} << 20;
constexpr std::size_t Kept_By_Use = SIZE_MAX;  // kept_: follow what the series used
constexpr uint64_t Head_Mark = 0x5049584D454D4F52ull;

// The 64 bytes before every block. Its last 16 bytes stand where the C
// allocator keeps the size of a chunk; a size of 0 makes free() and
// realloc() stop the program with their message instead of taking the
// block into their lists.
struct Block_Head {
  uint64_t mark;
  uint64_t span;   // bytes of the block with its head
  uint64_t asked;  // bytes given out
  uint64_t unused[3];
  uint64_t chunk_previous;
  uint64_t chunk_size;
};
static_assert(sizeof(Block_Head) == 64);

struct Region {
  uintptr_t base = 0;
  std::size_t bytes = 0;
  std::size_t used = 0;
  std::map<std::size_t, std::size_t> free;  // offset -> bytes, no two adjacent
};

std::size_t Round_Up(std::size_t n, std::size_t to) { return (n + to - 1) / to * to; }


// The most the pool keeps unused whatever the series read: an eighth of
// the machine's memory (2.9 GiB of 23 GiB; a CT series of 2,000 slices of
// 512 x 512 holds 1 GiB), never less than the floor.
std::size_t Kept_Ceiling() {
  static const std::size_t ceiling = [] {
    const long pages = ::sysconf(_SC_PHYS_PAGES), page = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || page <= 0) return Kept_Floor;
    return std::max(Kept_Floor, static_cast<std::size_t>(pages) / 8 * static_cast<std::size_t>(page));
  }();
  return ceiling;
}


class Pool {
 public:
  void* Alloc(std::size_t bytes) {
    if (bytes > SIZE_MAX - Page - sizeof(Block_Head)) return nullptr;
    const std::size_t span = Round_Up(bytes + sizeof(Block_Head), Page);
    std::lock_guard<std::mutex> hold(lock_);
    for (const std::unique_ptr<Region>& region : regions_)
      if (void* p = Carve(*region, span, bytes)) return p;
    Region* region = Map(std::max(Region_Bytes, Round_Up(span, Huge_Page)));
    return region != nullptr ? Carve(*region, span, bytes) : nullptr;
  }

  // The bytes given out in the block at `p` (0 when `p` is not the pool's).
  std::size_t Asked(const void* p) {
    std::lock_guard<std::mutex> hold(lock_);
    return Find(p) != nullptr ? Read_Head(p).asked : 0;
  }

  // False when `p` is not the pool's.
  bool Free(void* p) {
    std::vector<std::pair<uintptr_t, std::size_t>> unmap;
    {
      std::lock_guard<std::mutex> hold(lock_);
      Region* region = Find(p);
      if (region == nullptr) return false;
      const Block_Head head = Read_Head(p);
      if (head.mark != Head_Mark) std::abort();  // not a block, or freed twice
      const auto at = reinterpret_cast<uintptr_t>(p) - sizeof(Block_Head);
      const std::size_t span = head.span;
      VORLAN_UNPOISON(reinterpret_cast<void*>(at), sizeof(Block_Head));
      reinterpret_cast<Block_Head*>(at)->mark = 0;
      VORLAN_POISON(reinterpret_cast<void*>(at), span);
      Give_Back(*region, at - region->base, span);
      region->used -= span;
      in_use_ -= span;
      if (region->used == 0) {
        busy_ -= region->bytes;
        if (busy_ == 0) {
          last_peak_ = peak_;
          peak_ = 0;
        }
        Release_Beyond_Kept(unmap);
      }
    }
    for (const auto& [base, bytes] : unmap) ::munmap(reinterpret_cast<void*>(base), bytes);
    return true;
  }

  bool Owns(const void* p) {
    std::lock_guard<std::mutex> hold(lock_);
    return Find(p) != nullptr;
  }

  Pixel_Memory_Figures Figures() {
    std::lock_guard<std::mutex> hold(lock_);
    return {mapped_, in_use_, regions_.size(), given_, Kept()};
  }

  void Set_Kept(std::size_t bytes) {
    std::vector<std::pair<uintptr_t, std::size_t>> unmap;
    {
      std::lock_guard<std::mutex> hold(lock_);
      kept_ = bytes;
      Release_Beyond_Kept(unmap);
    }
    for (const auto& [base, size] : unmap) ::munmap(reinterpret_cast<void*>(base), size);
  }

 private:
  // The head of the block at `p`, read past the address checker's guard.
  static Block_Head Read_Head(const void* p) {
    auto* at = reinterpret_cast<Block_Head*>(reinterpret_cast<uintptr_t>(p) - sizeof(Block_Head));
    VORLAN_UNPOISON(at, sizeof(Block_Head));
    const Block_Head head = *at;
    VORLAN_POISON(at, sizeof(Block_Head));
    return head;
  }

  Region* Find(const void* p) {
    const auto at = reinterpret_cast<uintptr_t>(p);
    for (const std::unique_ptr<Region>& region : regions_)
      if (at >= region->base + sizeof(Block_Head) && at < region->base + region->bytes) return region.get();
    return nullptr;
  }

  // The first free span of the region holding `span` bytes, cut from it;
  // under the address checker only the `bytes` asked for may be touched.
  void* Carve(Region& region, std::size_t span, std::size_t bytes) {
    for (auto it = region.free.begin(); it != region.free.end(); ++it) {
      if (it->second < span) continue;
      const std::size_t offset = it->first, left = it->second - span;
      region.free.erase(it);
      if (left != 0) region.free.emplace(offset + span, left);
      if (region.used == 0) {
        busy_ += region.bytes;
        peak_ = std::max(peak_, busy_);
      }
      region.used += span;
      in_use_ += span;
      ++given_;
      auto* head = reinterpret_cast<Block_Head*>(region.base + offset);
      VORLAN_UNPOISON(head, sizeof(Block_Head));
      *head = Block_Head{Head_Mark, span, bytes, {}, 0, 0};
      VORLAN_POISON(head, sizeof(Block_Head));
      VORLAN_UNPOISON(head + 1, bytes);
      return head + 1;
    }
    return nullptr;
  }

  static void Give_Back(Region& region, std::size_t offset, std::size_t span) {
    auto next = region.free.lower_bound(offset);
    if (next != region.free.end() && offset + span == next->first) {
      span += next->second;
      next = region.free.erase(next);
    }
    if (next != region.free.begin()) {
      const auto previous = std::prev(next);
      if (previous->first + previous->second == offset) {
        previous->second += span;
        return;
      }
    }
    region.free.emplace(offset, span);
  }

  // A region of `bytes` (a multiple of 2 MiB) aligned to 2 MiB, asking for
  // 2 MiB pages when the system has enough of them free; NULL when the
  // system has no memory.
  Region* Map(std::size_t bytes) {
    void* raw = ::mmap(nullptr, bytes + Huge_Page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                       -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    const auto start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t base = Round_Up(start, Huge_Page);
    if (base != start) ::munmap(raw, base - start);
    const std::size_t tail = start + bytes + Huge_Page - (base + bytes);
    if (tail != 0) ::munmap(reinterpret_cast<void*>(base + bytes), tail);
    if (Os_Huge_Pages_Worth_Asking(bytes))
      (void)::madvise(reinterpret_cast<void*>(base), bytes, MADV_HUGEPAGE);
    VORLAN_POISON(reinterpret_cast<void*>(base), bytes);
    auto region = std::make_unique<Region>();
    region->base = base;
    region->bytes = bytes;
    region->free.emplace(0, bytes);
    regions_.push_back(std::move(region));
    mapped_ += bytes;
    return regions_.back().get();
  }

  // The wholly free bytes kept now. Unless set, as much as the last series
  // held at once (the most bytes of regions holding blocks until the pool
  // was last wholly free, or since), so that reading it again maps nothing;
  // between the floor and the ceiling. Once a smaller series has come and
  // gone, the memory of a larger one before it goes back.
  std::size_t Kept() const {
    if (kept_ != Kept_By_Use) return kept_;
    return std::clamp(std::max(peak_, last_peak_), Kept_Floor, Kept_Ceiling());
  }

  // Wholly free regions beyond the kept bytes leave the list, the last
  // mapped first; their ranges go to `unmap`.
  void Release_Beyond_Kept(std::vector<std::pair<uintptr_t, std::size_t>>& unmap) {
    std::size_t idle = 0;
    for (const std::unique_ptr<Region>& region : regions_)
      if (region->used == 0) idle += region->bytes;
    const std::size_t kept = Kept();
    for (auto it = regions_.end(); idle > kept && it != regions_.begin();) {
      --it;
      if ((*it)->used != 0) continue;
      idle -= (*it)->bytes;
      mapped_ -= (*it)->bytes;
      unmap.emplace_back((*it)->base, (*it)->bytes);
      it = regions_.erase(it);
    }
  }

  std::mutex lock_;
  std::vector<std::unique_ptr<Region>> regions_;
  std::size_t mapped_ = 0, in_use_ = 0, kept_ = Kept_By_Use, given_ = 0;
  std::size_t busy_ = 0;  // bytes of the regions holding blocks
  std::size_t peak_ = 0, last_peak_ = 0;
};

// Never destroyed: buffers may be freed by static destructors of any order.
Pool& The_Pool() {
  static Pool* pool = new Pool;
  return *pool;
}

}  // namespace

void* Pixel_Alloc(std::size_t bytes) {
#if defined(VORLAN_PIXELS_FROM_MALLOC)
  return std::malloc(bytes != 0 ? bytes : 1);
#else
  if (bytes < Smallest) return std::malloc(bytes != 0 ? bytes : 1);
  return The_Pool().Alloc(bytes);
#endif
}

void* Pixel_Realloc(void* p, std::size_t bytes) {
  if (p == nullptr) return Pixel_Alloc(bytes);
  const std::size_t asked = The_Pool().Asked(p);
  if (asked == 0 && bytes < Smallest) return std::realloc(p, bytes != 0 ? bytes : 1);
  if (asked != 0 && bytes <= asked && bytes >= Smallest) return p;
  void* moved = Pixel_Alloc(bytes);
  if (moved == nullptr) return nullptr;
  // A block of the C allocator holds at least the bytes it was asked for.
  const std::size_t held = asked != 0 ? asked : ::malloc_usable_size(p);
  std::memcpy(moved, p, std::min(held, bytes));
  Pixel_Free(p);
  return moved;
}

void Pixel_Free(void* p) {
  if (p == nullptr) return;
  if (!The_Pool().Free(p)) std::free(p);
}

bool Pixel_Memory_Owns(const void* p) { return p != nullptr && The_Pool().Owns(p); }

Pixel_Memory_Figures Pixel_Memory_Get_Figures() { return The_Pool().Figures(); }

void Pixel_Memory_Set_Kept(std::size_t bytes) { The_Pool().Set_Kept(std::min(bytes, Kept_By_Use - 1)); }

void Pixel_Memory_Keep_By_Use() { The_Pool().Set_Kept(Kept_By_Use); }
