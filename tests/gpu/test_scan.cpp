// The prefix scan equals a sequential exclusive scan modulo 2^32 on both
// of its paths (the long-array one also on short arrays, at the edges of
// its slices and of its vector steps, with its plain and its wide loops),
// and the CPU device's long scan needs no host memory.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "gpu/access/access_hold.h"
#include "gpu/access/scan.h"
#include "gpu/access/scan_host.h"
#include "platform/device/device_config.h"
#include "platform/device/device_runtime.h"
#include "tests/testkit/capture_sink.h"

namespace {

std::vector<unsigned> Sequential(const std::vector<unsigned>& in, unsigned* total) {
  std::vector<unsigned> out(in.size());
  unsigned acc = 0;
  for (std::size_t i = 0; i < in.size(); ++i) {
    out[i] = acc;
    acc += in[i];
  }
  *total = acc;
  return out;
}

unsigned* Upload(const std::vector<unsigned>& host) {
  unsigned* d = nullptr;
  EXPECT_EQ(cudaMalloc(reinterpret_cast<void**>(&d), host.size() * sizeof(unsigned)), cudaSuccess);
  EXPECT_EQ(cudaMemcpy(d, host.data(), host.size() * sizeof(unsigned), cudaMemcpyHostToDevice), cudaSuccess);
  return d;
}

std::vector<unsigned> Download(const unsigned* d, std::size_t n) {
  std::vector<unsigned> host(n);
  EXPECT_EQ(cudaMemcpy(host.data(), d, n * sizeof(unsigned), cudaMemcpyDeviceToHost), cudaSuccess);
  return host;
}

class Scan : public ::testing::TestWithParam<unsigned> {
 protected:
  Access_Cuda_Hold hold_{"Scan_Test"};
};

TEST_P(Scan, EqualsSequentialExclusiveScanModulo2To32) {
  const unsigned n = GetParam();
  std::vector<unsigned> host(n);
  // Large values make the sums wrap many times.
  for (unsigned i = 0; i < n; ++i) host[i] = (i * 2654435761u) ^ (i >> 3);
  unsigned want_total = 0;
  const std::vector<unsigned> want = Sequential(host, &want_total);
  unsigned* d = Upload(host);
  unsigned total = 0;
  ASSERT_EQ(Cuda_Scan_Checked(d, n, &total), 1);
  EXPECT_EQ(total, want_total);
  const std::vector<unsigned> got = Download(d, n);
  for (unsigned i = 0; i < n; ++i) ASSERT_EQ(got[i], want[i]) << "element " << i << " of " << n;
  EXPECT_EQ(cudaFree(d), cudaSuccess);
}

// 1 and 128: one launch; 129: P = 256, S = 32, all three kernels; 4,194,304:
// the largest device scan (S = 1,024, 1,024 segments); 4,194,305: host path.
INSTANTIATE_TEST_SUITE_P(Sizes, Scan, ::testing::Values(1u, 2u, 128u, 129u, 1000u, 65536u, 4194304u, 4194305u));

// The long-array path by itself, at any length: the edges of its slices
// and of its sixteen-element vector steps, and sums that wrap at every
// element (every element 0xFFFFFFFF) or never (all zero), on the plain
// loops and on the wide ones where the processor has them.
enum class Scan_Long_Fill { Mixed, All_Ones, All_Zero };

struct Scan_Long_Case {
  unsigned n;
  Scan_Long_Fill fill;
};

class ScanLong : public ::testing::TestWithParam<std::tuple<Scan_Long_Case, bool>> {
 protected:
  void TearDown() override { Device_Plain_Variants_Set(false); }
  Access_Cuda_Hold hold_{"Scan_Test"};
};

TEST_P(ScanLong, EqualsSequentialExclusiveScanModulo2To32) {
  const auto [c, plain] = GetParam();
  const auto [n, fill] = c;
  Device_Plain_Variants_Set(plain);
  std::vector<unsigned> host(n);
  for (unsigned i = 0; i < n; ++i) {
    host[i] = fill == Scan_Long_Fill::All_Ones ? 0xFFFFFFFFu
              : fill == Scan_Long_Fill::All_Zero ? 0u
                                                 : (i * 2654435761u) ^ (i >> 3);
  }
  unsigned want_total = 0;
  const std::vector<unsigned> want = Sequential(host, &want_total);
  unsigned* d = Upload(host);
  unsigned total = 0;
  ASSERT_EQ(Scan_Host(d, n, &total), 1);
  EXPECT_EQ(total, want_total);
  const std::vector<unsigned> got = Download(d, n);
  for (unsigned i = 0; i < n; ++i) ASSERT_EQ(got[i], want[i]) << "element " << i << " of " << n;
  EXPECT_EQ(cudaFree(d), cudaSuccess);
}

constexpr Scan_Long_Fill Scan_Long_Mix = Scan_Long_Fill::Mixed;
constexpr Scan_Long_Fill Scan_Long_Wrap = Scan_Long_Fill::All_Ones;
constexpr Scan_Long_Fill Scan_Long_Zero = Scan_Long_Fill::All_Zero;
constexpr unsigned Scan_Long_Slice = static_cast<unsigned>(Scan_Host_Slice);

INSTANTIATE_TEST_SUITE_P(
    Edges, ScanLong,
    ::testing::Combine(
        ::testing::Values(
            Scan_Long_Case{1, Scan_Long_Mix}, Scan_Long_Case{2, Scan_Long_Wrap}, Scan_Long_Case{15, Scan_Long_Mix},
            Scan_Long_Case{16, Scan_Long_Wrap}, Scan_Long_Case{17, Scan_Long_Mix}, Scan_Long_Case{33, Scan_Long_Wrap},
            Scan_Long_Case{1000, Scan_Long_Mix}, Scan_Long_Case{Scan_Long_Slice - 1, Scan_Long_Mix},
            Scan_Long_Case{Scan_Long_Slice, Scan_Long_Wrap}, Scan_Long_Case{Scan_Long_Slice + 1, Scan_Long_Mix},
            Scan_Long_Case{2 * Scan_Long_Slice - 1, Scan_Long_Wrap},
            Scan_Long_Case{2 * Scan_Long_Slice, Scan_Long_Mix}, Scan_Long_Case{21 * Scan_Long_Slice + 7, Scan_Long_Mix},
            Scan_Long_Case{21 * Scan_Long_Slice, Scan_Long_Wrap},
            Scan_Long_Case{13 * Scan_Long_Slice + 9, Scan_Long_Zero}, Scan_Long_Case{4194305u, Scan_Long_Mix},
            Scan_Long_Case{4194304u + 4096u + 3u, Scan_Long_Wrap}),
        ::testing::Bool()),
    [](const ::testing::TestParamInfo<std::tuple<Scan_Long_Case, bool>>& info) {
      const Scan_Long_Case& c = std::get<0>(info.param);
      const char* values = c.fill == Scan_Long_Mix ? "_mixed" : c.fill == Scan_Long_Zero ? "_all_zero" : "_all_ones";
      return std::to_string(c.n) + values + (std::get<1>(info.param) ? "_plain" : "_wide");
    });

TEST(ScanLongEdges, ZeroCountAnswersZero) {
  unsigned total = 7;
  EXPECT_EQ(Scan_Host(nullptr, 0, &total), 1);
  EXPECT_EQ(total, 0u);
}

TEST(ScanEdges, OneElementBecomesZeroAndIsTheTotal) {
  unsigned* d = Upload({123456789u});
  EXPECT_EQ(Cuda_Scan(d, 1), 123456789u);
  EXPECT_EQ(Download(d, 1)[0], 0u);
  EXPECT_EQ(cudaFree(d), cudaSuccess);
}

TEST(ScanEdges, ZeroCountDoesNothing) {
  unsigned total = 7;
  EXPECT_EQ(Cuda_Scan_Checked(nullptr, 0, &total), 1);
  EXPECT_EQ(total, 0u);
  EXPECT_EQ(Cuda_Scan(nullptr, 0), 0u);
}

TEST(ScanEdges, ElementsPastCountAreNotTouched) {
  std::vector<unsigned> host(300, 5u);
  unsigned* d = Upload(host);
  EXPECT_EQ(Cuda_Scan(d, 129), 129u * 5u);
  const std::vector<unsigned> got = Download(d, 300);
  EXPECT_EQ(got[128], 128u * 5u);
  for (unsigned i = 129; i < 300; ++i) ASSERT_EQ(got[i], 5u);
  EXPECT_EQ(cudaFree(d), cudaSuccess);
}

void* Failing_Malloc(std::size_t) { return nullptr; }

#if defined(VORLAN_CUDA)
TEST(ScanEdges, HostMemoryFailureIsReportedAndToldApart) {
  const unsigned n = 4194305;
  std::vector<unsigned> host(n, 1u);
  unsigned* d = Upload(host);
  testkit::Capture_Sink sink;
  Scan_Host_Malloc = Failing_Malloc;
  unsigned total = 99;
  const int ok = Cuda_Scan_Checked(d, n, &total);
  const unsigned plain = Cuda_Scan(d, n);
  Scan_Host_Malloc = std::malloc;
  EXPECT_EQ(ok, 0);
  EXPECT_EQ(total, 0u);
  EXPECT_EQ(plain, 0u);
  EXPECT_TRUE(sink.contains(1, "memory error in malloc (var=host_data"));
  EXPECT_EQ(Download(d, n), host);  // unchanged
  EXPECT_EQ(cudaFree(d), cudaSuccess);
}
#else
// The CPU device scans long arrays in place: with the host allocator
// failing, the scan still succeeds, and nothing is reported.
TEST(ScanEdges, LongScanNeedsNoHostMemory) {
  const unsigned n = 4194305;
  std::vector<unsigned> host(n, 1u);
  unsigned* d = Upload(host);
  testkit::Capture_Sink sink;
  Scan_Host_Malloc = Failing_Malloc;
  unsigned total = 99;
  const int ok = Cuda_Scan_Checked(d, n, &total);
  Scan_Host_Malloc = std::malloc;
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(total, n);
  EXPECT_FALSE(sink.contains(1, "memory error"));
  const std::vector<unsigned> got = Download(d, n);
  for (unsigned i = 0; i < n; ++i) ASSERT_EQ(got[i], i);
  EXPECT_EQ(cudaFree(d), cudaSuccess);
}
#endif

}  // namespace
