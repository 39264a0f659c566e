// Device memory of the CPU device: host memory under a configured budget.
//
// Large blocks come straight from mmap, aligned to 2 MiB and marked for
// transparent huge pages when the system has them free: first touch of fresh
// memory costs seconds per GiB with 4 KiB pages, and more again when the
// 2 MiB pages have to be made by compacting memory first. Freed large blocks are kept and handed out again, so the
// volumes that steps allocate and free over and over are faulted in once.
// A request takes the smallest kept block of its size (at most a quarter
// larger) whole; failing that, the front of the smallest larger kept block,
// the rest staying kept: a freed volume serves the smaller buffers of the
// next step (the filter's levels after the original data, say) instead of
// fresh pages. Pieces of one mapping are joined again as they come back, so
// a block split once serves a request of its whole size later; blocks of
// different mappings are never joined, so that a large block is not carved
// up for small requests while a block of their size is kept.
#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <vector>

#include "platform/device/device_config.h"
#include "platform/device/device_internal.h"
#include "platform/device/device_runtime.h"
#include "platform/os/os_system.h"

namespace vorlan_device {
namespace {

constexpr std::size_t Default_Total = std::size_t{2} << 30;
constexpr std::size_t Small_Align = 256;
constexpr std::size_t Large_Min = std::size_t{1} << 20;
constexpr std::size_t Huge_Page = std::size_t{2} << 20;
// Copies and fills above this are split over the workers.
constexpr std::size_t Parallel_Min = std::size_t{8} << 20;
constexpr std::size_t Parallel_Piece = std::size_t{1} << 20;

struct Block {
  std::size_t size;      // what the caller asked for
  std::size_t capacity;  // what is counted against the budget
  bool large;
  std::uintptr_t mapping = 0;  // large: the start of the mapping it was cut from
};

// A freed large range, part or all of one mapping.
struct Kept {
  std::size_t bytes;
  std::uintptr_t mapping;
};

struct Memory {
  std::mutex mutex;
  std::map<std::uintptr_t, Block> live;
  std::map<std::uintptr_t, std::size_t> ranges;  // registered outside ranges
  std::map<std::uintptr_t, Kept> kept;           // freed large ranges by address
  std::size_t allocated = 0;
  std::size_t cached = 0;
  std::size_t total = 0;
  std::size_t mapped = 0;  // large blocks' bytes mapped now, live and kept
};

Memory& Mem() {
  static Memory m;
  return m;
}

std::size_t Round_Up(std::size_t v, std::size_t to) { return (v + to - 1) / to * to; }

std::size_t Total_Locked(Memory& m) {
  if (m.total == 0) {
    m.total = Default_Total;
    if (const char* env = std::getenv("VORLAN_DEVICE_MEMORY_MB")) {
      char* end = nullptr;
      const unsigned long long mb = std::strtoull(env, &end, 10);
      if (end != env && *end == '\0' && mb > 0 && mb < (std::uint64_t{1} << 40)) m.total = mb << 20;
    }
  }
  return m.total;
}

void* Map_Large(std::size_t capacity) {
  const std::size_t span = capacity + Huge_Page;
  void* raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const std::uintptr_t base = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t aligned = Round_Up(base, Huge_Page);
  if (aligned > base) munmap(raw, aligned - base);
  const std::uintptr_t tail = aligned + capacity;
  const std::uintptr_t end = base + span;
  if (end > tail) munmap(reinterpret_cast<void*>(tail), end - tail);
  void* p = reinterpret_cast<void*>(aligned);
#ifdef MADV_HUGEPAGE
  if (Os_Huge_Pages_Worth_Asking(capacity)) (void)madvise(p, capacity, MADV_HUGEPAGE);
#endif
  return p;
}

void Trim_Locked(Memory& m) {
  for (auto& [addr, k] : m.kept) munmap(reinterpret_cast<void*>(addr), k.bytes);
  m.kept.clear();
  m.mapped -= m.cached;
  m.cached = 0;
}

// Keeps the freed large range [p, p + bytes) of `mapping`, joined with the
// kept ranges of the same mapping beside it.
void Keep_Locked(Memory& m, void* p, std::size_t bytes, std::uintptr_t mapping) {
  std::uintptr_t at = reinterpret_cast<std::uintptr_t>(p);
  std::size_t size = bytes;
  auto next = m.kept.lower_bound(at);
  if (next != m.kept.begin()) {
    auto before = std::prev(next);
    if (before->second.mapping == mapping && before->first + before->second.bytes == at) {
      at = before->first;
      size += before->second.bytes;
      m.kept.erase(before);
    }
  }
  if (next != m.kept.end() && next->second.mapping == mapping && next->first == at + size) {
    size += next->second.bytes;
    m.kept.erase(next);
  }
  m.kept[at] = Kept{size, mapping};
  m.cached += bytes;
}

// A kept range for `capacity` bytes: the smallest of at most a quarter more
// taken whole (*got its size), else the front of the smallest larger one,
// the rest left kept. NULL when none holds it.
void* Take_Kept_Locked(Memory& m, std::size_t capacity, std::size_t* got, std::uintptr_t* mapping) {
  auto best = m.kept.end();
  for (auto it = m.kept.begin(); it != m.kept.end(); ++it)
    if (it->second.bytes >= capacity && (best == m.kept.end() || it->second.bytes < best->second.bytes)) best = it;
  if (best == m.kept.end()) return nullptr;
  const std::uintptr_t at = best->first;
  const Kept k = best->second;
  m.kept.erase(best);
  *got = k.bytes <= capacity + capacity / 4 ? k.bytes : capacity;
  if (k.bytes > *got) m.kept[at + *got] = Kept{k.bytes - *got, k.mapping};
  m.cached -= *got;
  *mapping = k.mapping;
  return reinterpret_cast<void*>(at);
}

// Finds the allocation or registered range holding [p, p + count).
// Answers 1 when the whole range lies inside one.
int Range_Known_Locked(Memory& m, const void* p, std::size_t count) {
  const std::uintptr_t a = reinterpret_cast<std::uintptr_t>(p);
  auto it = m.live.upper_bound(a);
  if (it != m.live.begin()) {
    --it;
    if (a >= it->first && a - it->first <= it->second.size && count <= it->second.size - (a - it->first)) return 1;
  }
  auto r = m.ranges.upper_bound(a);
  if (r != m.ranges.begin()) {
    --r;
    if (a >= r->first && a - r->first <= r->second && count <= r->second - (a - r->first)) return 1;
  }
  return 0;
}

int Device_Range_Ok(const void* p, std::size_t count) {
  Memory& m = Mem();
  std::lock_guard lock(m.mutex);
  return Range_Known_Locked(m, p, count);
}

void Copy_Bytes(void* dst, const void* src, std::size_t count) {
  const auto d = reinterpret_cast<std::uintptr_t>(dst);
  const auto s = reinterpret_cast<std::uintptr_t>(src);
  const bool overlap = d < s + count && s < d + count;
  if (overlap || count < Parallel_Min) {
    std::memmove(dst, src, count);
    return;
  }
  struct Copy {
    char* dst;
    const char* src;
  } copy{static_cast<char*>(dst), static_cast<const char*>(src)};
  Device_Parallel_For(count, Parallel_Piece,
                      [](void* context, std::size_t begin, std::size_t end) {
                        const Copy& c = *static_cast<const Copy*>(context);
                        std::memcpy(c.dst + begin, c.src + begin, end - begin);
                      },
                      &copy);
}

}  // namespace

void Memory_Register_Range(void* base, std::size_t size) {
  Memory& m = Mem();
  std::lock_guard lock(m.mutex);
  m.ranges[reinterpret_cast<std::uintptr_t>(base)] = size;
}

void Memory_Unregister_Range(void* base) {
  Memory& m = Mem();
  std::lock_guard lock(m.mutex);
  m.ranges.erase(reinterpret_cast<std::uintptr_t>(base));
}

void Memory_Release_All() {
  Memory& m = Mem();
  std::lock_guard lock(m.mutex);
  for (auto& [addr, b] : m.live) {
    if (b.large) {
      munmap(reinterpret_cast<void*>(addr), b.capacity);
    } else {
      std::free(reinterpret_cast<void*>(addr));
    }
  }
  m.live.clear();
  m.allocated = 0;
  Trim_Locked(m);
  m.mapped = 0;
}

}  // namespace vorlan_device

using vorlan_device::Mem;

void Device_Memory_Total_Set(std::size_t bytes) {
  auto& m = Mem();
  std::lock_guard lock(m.mutex);
  m.total = bytes;
  (void)vorlan_device::Total_Locked(m);
}

std::size_t Device_Memory_Total() {
  auto& m = Mem();
  std::lock_guard lock(m.mutex);
  return vorlan_device::Total_Locked(m);
}

std::size_t Device_Memory_Cached() {
  auto& m = Mem();
  std::lock_guard lock(m.mutex);
  return m.cached;
}

std::size_t Device_Memory_Mapped() {
  auto& m = Mem();
  std::lock_guard lock(m.mutex);
  return m.mapped;
}

std::size_t Device_Memory_Live_Sizes(std::size_t least, std::size_t* sizes, std::size_t max) {
  std::vector<std::size_t> found;
  {
    auto& m = Mem();
    std::lock_guard lock(m.mutex);
    for (const auto& [addr, b] : m.live)
      if (b.size >= least) found.push_back(b.size);
  }
  std::sort(found.begin(), found.end(), std::greater<>());
  for (std::size_t i = 0; i < found.size() && i < max && sizes != nullptr; ++i) sizes[i] = found[i];
  return found.size();
}

void Device_Memory_Trim() {
  auto& m = Mem();
  std::lock_guard lock(m.mutex);
  vorlan_device::Trim_Locked(m);
}

namespace vorlan_device {
namespace {

// cudaMalloc, telling in *fresh whether the block was mapped from the
// system just now (and so reads as zero).
cudaError_t Malloc_Block(void** ptr, std::size_t size, bool* fresh) {
  if (ptr == nullptr) return cudaErrorInvalidValue;
  *ptr = nullptr;
  if (const cudaError_t e = Call_Gate(); e != cudaSuccess) return e;
  if (size == 0) return cudaSuccess;
  auto& m = Mem();
  std::lock_guard lock(m.mutex);
  const std::size_t total = Total_Locked(m);
  const bool large = size >= Large_Min;
  if (size > total) return cudaErrorMemoryAllocation;
  const std::size_t capacity = large ? Round_Up(size, Huge_Page) : Round_Up(size, Small_Align);
  if (capacity > total - m.allocated) return cudaErrorMemoryAllocation;
  void* p = nullptr;
  std::size_t got = capacity;
  std::uintptr_t mapping = 0;
  bool reused = false;
  if (large) {
    p = Take_Kept_Locked(m, capacity, &got, &mapping);
    if (p != nullptr && got > total - m.allocated) {
      // Taken whole it would pass the budget: only what was asked is taken.
      Keep_Locked(m, static_cast<char*>(p) + capacity, got - capacity, mapping);
      got = capacity;
    }
    reused = p != nullptr;
    if (!reused) {
      p = Map_Large(capacity);
      if (p == nullptr && m.cached > 0) {
        Trim_Locked(m);
        p = Map_Large(capacity);
      }
      mapping = reinterpret_cast<std::uintptr_t>(p);
      if (p != nullptr) m.mapped += capacity;
    }
  } else {
    p = std::aligned_alloc(Small_Align, capacity);
  }
  if (p == nullptr) return cudaErrorMemoryAllocation;
  m.live[reinterpret_cast<std::uintptr_t>(p)] = Block{size, got, large, mapping};
  m.allocated += got;
  *ptr = p;
  *fresh = large && !reused;
  return cudaSuccess;
}

}  // namespace
}  // namespace vorlan_device

cudaError_t cudaMalloc(void** ptr, std::size_t size) {
  bool fresh = false;
  return vorlan_device::Malloc_Block(ptr, size, &fresh);
}

cudaError_t Device_Malloc_Zeroed(void** ptr, std::size_t size) {
  bool fresh = false;
  const cudaError_t e = vorlan_device::Malloc_Block(ptr, size, &fresh);
  if (e != cudaSuccess || *ptr == nullptr || fresh) return e;
  return cudaMemset(*ptr, 0, size);
}

cudaError_t cudaMallocManaged(void** ptr, std::size_t size, unsigned int) { return cudaMalloc(ptr, size); }

cudaError_t cudaFree(void* ptr) {
  using namespace vorlan_device;
  if (const cudaError_t e = Call_Gate(); e != cudaSuccess) return e;
  if (ptr == nullptr) return cudaSuccess;
  auto& m = Mem();
  std::lock_guard lock(m.mutex);
  auto it = m.live.find(reinterpret_cast<std::uintptr_t>(ptr));
  if (it == m.live.end()) return cudaErrorInvalidValue;
  const Block b = it->second;
  m.live.erase(it);
  m.allocated -= b.capacity;
  if (!b.large) {
    std::free(ptr);
  } else if (m.cached + b.capacity <= Total_Locked(m)) {
    Keep_Locked(m, ptr, b.capacity, b.mapping);
  } else {
    munmap(ptr, b.capacity);
    m.mapped -= b.capacity;
  }
  return cudaSuccess;
}

cudaError_t cudaMemcpy(void* dst, const void* src, std::size_t count, cudaMemcpyKind kind) {
  using namespace vorlan_device;
  if (const cudaError_t e = Call_Gate(); e != cudaSuccess) return e;
  if (count == 0) return cudaSuccess;
  if (dst == nullptr || src == nullptr) return cudaErrorInvalidValue;
  switch (kind) {
    case cudaMemcpyHostToHost:
    case cudaMemcpyDefault:
      break;
    case cudaMemcpyHostToDevice:
      if (!Device_Range_Ok(dst, count)) return cudaErrorInvalidValue;
      break;
    case cudaMemcpyDeviceToHost:
      if (!Device_Range_Ok(src, count)) return cudaErrorInvalidValue;
      break;
    case cudaMemcpyDeviceToDevice:
      if (!Device_Range_Ok(dst, count) || !Device_Range_Ok(src, count)) return cudaErrorInvalidValue;
      break;
    default:
      return cudaErrorInvalidMemcpyDirection;
  }
  Copy_Bytes(dst, src, count);
  return cudaSuccess;
}

cudaError_t cudaMemset(void* ptr, int value, std::size_t count) {
  using namespace vorlan_device;
  if (const cudaError_t e = Call_Gate(); e != cudaSuccess) return e;
  if (count == 0) return cudaSuccess;
  if (ptr == nullptr || !Device_Range_Ok(ptr, count)) return cudaErrorInvalidValue;
  if (count < Parallel_Min) {
    std::memset(ptr, value, count);
  } else {
    struct Fill {
      char* ptr;
      int value;
    } fill{static_cast<char*>(ptr), value};
    Device_Parallel_For(count, Parallel_Piece,
                        [](void* context, std::size_t begin, std::size_t end) {
                          const Fill& f = *static_cast<const Fill*>(context);
                          std::memset(f.ptr + begin, f.value, end - begin);
                        },
                        &fill);
  }
  return cudaSuccess;
}

cudaError_t cudaMemGetInfo(std::size_t* free, std::size_t* total) {
  using namespace vorlan_device;
  if (free == nullptr || total == nullptr) return cudaErrorInvalidValue;
  if (const cudaError_t e = Call_Gate(); e != cudaSuccess) return e;
  auto& m = Mem();
  std::lock_guard lock(m.mutex);
  *total = Total_Locked(m);
  *free = *total > m.allocated ? *total - m.allocated : 0;
  return cudaSuccess;
}
