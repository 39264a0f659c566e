// Cuda_Max and Cuda_Min equal std::minmax for the five element types,
// including data where a start of 0 would be wrong, through the CPU
// device's one pass and through the kernels; for floats bit for bit what
// the kernels' order answers, wherever the order shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

#include "gpu/access/access_hold.h"
#include "gpu/access/minmax.h"
#include "gpu/access/minmax_host.h"
#include "platform/device/device_config.h"
#include "platform/device/device_runtime.h"

namespace {

template <class T>
class MinMax : public ::testing::Test {
 protected:
  Access_Cuda_Hold hold_{"MinMax_Test"};

  void Check(const std::vector<T>& host, const char* what) {
    T* d = nullptr;
    ASSERT_EQ(cudaMalloc(reinterpret_cast<void**>(&d), host.size() * sizeof(T)), cudaSuccess);
    ASSERT_EQ(cudaMemcpy(d, host.data(), host.size() * sizeof(T), cudaMemcpyHostToDevice), cudaSuccess);
    const auto [lo, hi] = std::minmax_element(host.begin(), host.end());
    // The one pass over slices, then the kernels by themselves.
    for (const bool one_pass : {true, false}) {
      Minmax_Host_On = one_pass;
      EXPECT_EQ(Cuda_Max(static_cast<int>(host.size()), d), *hi) << what << " n=" << host.size() << " " << one_pass;
      EXPECT_EQ(Cuda_Min(static_cast<int>(host.size()), d), *lo) << what << " n=" << host.size() << " " << one_pass;
    }
    Minmax_Host_On = true;
    std::vector<T> after(host.size());
    ASSERT_EQ(cudaMemcpy(after.data(), d, host.size() * sizeof(T), cudaMemcpyDeviceToHost), cudaSuccess);
    EXPECT_EQ(after, host) << "the input is not changed";
    ASSERT_EQ(cudaFree(d), cudaSuccess);
  }
};

using Types = ::testing::Types<short, unsigned short, int, unsigned int, float>;
TYPED_TEST_SUITE(MinMax, Types);

template <class T>
T Value(std::size_t i, bool negative) {
  const long long v = static_cast<long long>((i * 7919u + 13u) % 20011u) + 1;
  if constexpr (std::is_signed_v<T>) {
    if (negative) return static_cast<T>(-v);
  }
  return static_cast<T>(v);
}

// Sizes that select each launch shape: 1 (tested variant), 2 (S = 1),
// 3 (S = 2), 511 / 513 (one and two blocks), 32,768 and more (64 blocks).
TYPED_TEST(MinMax, EqualsStdMinmaxOverTheShapes) {
  for (std::size_t n : {1u, 2u, 3u, 4u, 64u, 511u, 512u, 513u, 32768u, 100003u, 1048576u}) {
    std::vector<TypeParam> host(n);
    for (std::size_t i = 0; i < n; ++i) host[i] = Value<TypeParam>(i, false);
    this->Check(host, "positive");
    if constexpr (std::is_signed_v<TypeParam>) {
      for (std::size_t i = 0; i < n; ++i) host[i] = Value<TypeParam>(i, true);
      this->Check(host, "negative");
    }
  }
}

TYPED_TEST(MinMax, AllEqualAndExtremeValues) {
  using L = std::numeric_limits<TypeParam>;
  for (TypeParam v : {L::lowest(), L::max(), TypeParam(1), TypeParam(0)}) {
    this->Check(std::vector<TypeParam>(1000, v), "all equal");
  }
  std::vector<TypeParam> host(70000, TypeParam(5));
  host[69999] = L::max();
  host[12345] = L::lowest();
  this->Check(host, "extremes at the ends");
}

// The two passes as the kernels define them, one thread after another: each
// thread folds its elements in stride order, then the block's tree.
float Serial_Pass(const std::vector<float>& in, bool maximum, std::vector<float>* partials) {
  int blocks = 0;
  int threads = 0;
  EXPECT_EQ(getNumBlocksAndThreads(static_cast<int>(in.size()), 64, 256, &blocks, &threads), 1);
  const std::size_t n = in.size();
  const std::size_t s = static_cast<std::size_t>(threads);
  auto op = [maximum](float acc, float x) { return maximum ? (acc > x ? acc : x) : (acc < x ? acc : x); };
  partials->assign(static_cast<std::size_t>(blocks), 0.0f);
  for (std::size_t b = 0; b < partials->size(); ++b) {
    std::vector<float> shared(s);
    for (std::size_t t = 0; t < s; ++t) {
      float acc = in[0];
      for (std::size_t i = b * 2 * s + t; i < n; i += 2 * s * partials->size()) {
        acc = op(acc, in[i]);
        if (i + s < n) acc = op(acc, in[i + s]);
      }
      shared[t] = acc;
    }
    for (std::size_t half = s / 2; half > 0; half /= 2) {
      for (std::size_t t = 0; t < half; ++t) shared[t] = op(shared[t], shared[t + half]);
    }
    (*partials)[b] = shared[0];
  }
  return (*partials)[0];
}

float Serial_Reduce(std::vector<float> data, bool maximum) {
  std::vector<float> partials;
  float result = Serial_Pass(data, maximum, &partials);
  while (partials.size() > 1) {
    data = partials;
    result = Serial_Pass(data, maximum, &partials);
  }
  return result;
}

// With NaNs the result depends on the order of the folds: the device keeps
// the kernels' order exactly, so it answers what the serial passes answer.
TEST(MinMaxOrder, NansGiveTheResultOfTheKernelsOrder) {
  Access_Cuda_Hold gpu_hold("MinMax_Test");
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (std::size_t n : {3u, 513u, 40000u, 100003u}) {
    std::vector<float> host(n);
    for (std::size_t i = 0; i < n; ++i) host[i] = static_cast<float>((i * 7919u) % 1009u) - 500.0f;
    for (std::size_t i = 0; i < n; i += 997) host[i] = nan;
    host[n - 1] = nan;
    float* d = nullptr;
    ASSERT_EQ(cudaMalloc(reinterpret_cast<void**>(&d), n * sizeof(float)), cudaSuccess);
    ASSERT_EQ(cudaMemcpy(d, host.data(), n * sizeof(float), cudaMemcpyHostToDevice), cudaSuccess);
    for (const bool maximum : {true, false}) {
      const float want = Serial_Reduce(host, maximum);
      const float got = maximum ? Cuda_Max(static_cast<int>(n), d) : Cuda_Min(static_cast<int>(n), d);
      EXPECT_EQ(std::memcmp(&got, &want, sizeof(float)), 0) << "n=" << n << " max=" << maximum << " got " << got
                                                            << " want " << want;
    }
    ASSERT_EQ(cudaFree(d), cudaSuccess);
  }
}

// Processors with AVX2 run a wide build of the kernels' loops. It must
// answer bit for bit what the plain build and the kernels' order answer,
// on data where that order shows (NaNs, zeros of both signs, infinities)
// and at lengths that end in a double step, a single step or a part step.
TEST(MinMaxOrder, WideAndPlainLoopsAnswerTheSame) {
  Access_Cuda_Hold gpu_hold("MinMax_Test");
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    const char* what;
    float (*value)(std::size_t i, float nan, float inf);
  } data[] = {
      {"a NaN first, then numbers",
       [](std::size_t i, float nan, float) { return i == 0 ? nan : static_cast<float>((i * 7919u) % 1009u) - 500.0f; }},
      {"NaNs among numbers",
       [](std::size_t i, float nan, float) { return i % 613 == 5 ? nan : static_cast<float>((i * 31u) % 997u) - 400.0f; }},
      {"zeros of both signs", [](std::size_t i, float, float) { return (i * 2654435761u) % 3 == 0 ? -0.0f : 0.0f; }},
      {"negatives and zeros of both signs",
       [](std::size_t i, float, float) { return i % 5 == 0 ? -1.5f : (i % 7 < 3 ? -0.0f : 0.0f); }},
      {"infinities and NaNs",
       [](std::size_t i, float nan, float inf) { return i % 11 == 0 ? inf : (i % 13 == 0 ? -inf : (i % 17 == 0 ? nan : 1.0f)); }},
      {"NaNs only", [](std::size_t, float nan, float) { return nan; }},
      // Zeros of one sign: the one pass answers them by itself.
      {"negatives and negative zeros", [](std::size_t i, float, float) { return i % 3 == 1 ? -0.0f : -2.5f; }},
      {"positives and positive zeros", [](std::size_t i, float, float) { return i % 5 == 2 ? 0.0f : 7.0f; }},
      {"positives and negative zeros", [](std::size_t i, float, float) { return i % 4 == 3 ? -0.0f : 0.5f; }},
      {"negative zeros only", [](std::size_t, float, float) { return -0.0f; }},
  };
  // One grid-wide step is 64 x 512 elements.
  for (const std::size_t n : {1u, 3u, 513u, 32769u, 65537u, 98309u, 100003u, 1048583u}) {
    float* d = nullptr;
    ASSERT_EQ(cudaMalloc(reinterpret_cast<void**>(&d), n * sizeof(float)), cudaSuccess);
    for (const auto& c : data) {
      std::vector<float> host(n);
      for (std::size_t i = 0; i < n; ++i) host[i] = c.value(i, nan, inf);
      ASSERT_EQ(cudaMemcpy(d, host.data(), n * sizeof(float), cudaMemcpyHostToDevice), cudaSuccess);
      for (const bool maximum : {true, false}) {
        const float want = Serial_Reduce(host, maximum);
        float got[2];
        for (const bool plain : {false, true}) {
          Device_Plain_Variants_Set(plain);
          got[plain] = maximum ? Cuda_Max(static_cast<int>(n), d) : Cuda_Min(static_cast<int>(n), d);
        }
        Device_Plain_Variants_Set(false);
        for (const float g : got) {
          EXPECT_EQ(std::memcmp(&g, &want, sizeof(float)), 0)
              << c.what << " n=" << n << " max=" << maximum << " wide " << got[0] << " plain " << got[1]
              << " want " << want;
        }
      }
    }
    ASSERT_EQ(cudaFree(d), cudaSuccess);
  }
}

TEST(MinMaxEdges, NoElementsAnswersZero) {
  EXPECT_EQ(Cuda_Max<int>(0, nullptr), 0);
  EXPECT_EQ(Cuda_Min<float>(-5, nullptr), 0.0f);
}

TEST(MinMaxEdges, LaunchShapes) {
  const struct {
    int n, blocks, threads;
  } cases[] = {{1, 1, 1}, {2, 1, 1}, {3, 1, 2}, {511, 1, 256}, {513, 2, 256}, {32768, 64, 256}, {64, 1, 32}};
  for (const auto& c : cases) {
    int b = 0, t = 0;
    ASSERT_EQ(getNumBlocksAndThreads(c.n, 64, 256, &b, &t), 1);
    EXPECT_EQ(b, c.blocks) << c.n;
    EXPECT_EQ(t, c.threads) << c.n;
  }
}

}  // namespace
