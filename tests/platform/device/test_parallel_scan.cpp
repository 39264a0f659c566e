// The device's parallel scan equals a serial exclusive scan modulo 2^32 at
// any count and slice size, whichever slices get counted first, and calls
// the slices' loops only inside [0, count).
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <vector>

#include "platform/device/device_config.h"

namespace {

struct Parallel_Scan_Array {
  std::vector<unsigned> data;
  std::atomic<bool> outside{false};
};

unsigned Parallel_Scan_Sum(void* context, std::size_t begin, std::size_t end) {
  auto& a = *static_cast<Parallel_Scan_Array*>(context);
  if (begin >= end || end > a.data.size()) a.outside = true;
  unsigned sum = 0;
  for (std::size_t i = begin; i < end && i < a.data.size(); ++i) sum += a.data[i];
  return sum;
}

unsigned Parallel_Scan_Slice(void* context, std::size_t begin, std::size_t end, unsigned carry) {
  auto& a = *static_cast<Parallel_Scan_Array*>(context);
  if (begin >= end || end > a.data.size()) a.outside = true;
  for (std::size_t i = begin; i < end && i < a.data.size(); ++i) {
    const unsigned v = a.data[i];
    a.data[i] = carry;
    carry += v;
  }
  return carry;
}

TEST(DeviceParallelScan, EqualsSerialExclusiveScan) {
  // Counts below, at and past a slice; slices of one element; values whose
  // sums wrap.
  const struct {
    std::size_t count, grain;
  } cases[] = {{1, 1}, {5, 0}, {5, 5}, {6, 5}, {1000, 1}, {1000, 7}, {100003, 64}, {1 << 20, 1 << 12}, {3, 100}};
  for (const auto& c : cases) {
    Parallel_Scan_Array a;
    a.data.resize(c.count);
    std::vector<unsigned> want(c.count);
    unsigned sum = 0;
    for (std::size_t i = 0; i < c.count; ++i) {
      a.data[i] = static_cast<unsigned>(i) * 2654435761u + 0x9E3779B9u;
      want[i] = sum;
      sum += a.data[i];
    }
    EXPECT_EQ(Device_Parallel_Scan(c.count, c.grain, Parallel_Scan_Sum, Parallel_Scan_Slice, &a), sum)
        << c.count << " by " << c.grain;
    EXPECT_EQ(a.data, want) << c.count << " by " << c.grain;
    EXPECT_FALSE(a.outside) << c.count << " by " << c.grain;
  }
}

TEST(DeviceParallelScan, NoElementsCallsNothing) {
  Parallel_Scan_Array a;
  EXPECT_EQ(Device_Parallel_Scan(0, 16, Parallel_Scan_Sum, Parallel_Scan_Slice, &a), 0u);
  EXPECT_FALSE(a.outside);
}

}  // namespace
