// Floats held to the range of the integer they are converted to.
#include <cmath>
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

#include "imgconv/core/held_integer.h"

namespace {

// A float of a damaged file held to the integer it goes into: the integer
// part (toward zero, as a cast gives it) inside the range, the nearest end
// beyond it, the stated value for not a number.
TEST(Held_Integer, FloatsHeldToTheirIntegersRange) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  struct Int_Case {
    const char* why;
    double value;
    int32_t held;
  };
  const Int_Case ints[] = {
      {"inside", 40.9, 40},
      {"inside, negative", -40.9, -40},
      {"just below the top", 2147483647.9, INT32_MAX},
      {"the top plus one", 2147483648.0, INT32_MAX},
      {"far above", 1e30, INT32_MAX},
      {"the bottom", -2147483648.0, INT32_MIN},
      {"just past the bottom", -2147483648.9, INT32_MIN},
      {"far below", -1e30, INT32_MIN},
      {"infinite", inf, INT32_MAX},
      {"minus infinite", -inf, INT32_MIN},
      {"not a number", std::nan(""), -7},
  };
  for (const Int_Case& c : ints) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(Held_Integer<int32_t>(c.value, -7), c.held);
  }
  // Unsigned and narrow targets, and the widest, whose ends are not exact
  // as doubles.
  EXPECT_EQ(Held_Integer<uint32_t>(-0.5, 9u), 0u);
  EXPECT_EQ(Held_Integer<uint32_t>(-1e20, 9u), 0u);
  EXPECT_EQ(Held_Integer<uint32_t>(4294967295.5, 9u), UINT32_MAX);
  EXPECT_EQ(Held_Integer<uint32_t>(8e26, 9u), UINT32_MAX);
  EXPECT_EQ(Held_Integer<uint32_t>(std::nan(""), 9u), 9u);
  EXPECT_EQ(Held_Integer<int16_t>(32767.5, int16_t{0}), 32767);
  EXPECT_EQ(Held_Integer<int16_t>(-32768.5, int16_t{0}), -32768);
  EXPECT_EQ(Held_Integer<int16_t>(-inf, int16_t{1}), -32768);
  EXPECT_EQ(Held_Integer<int64_t>(9.3e18, 0), INT64_MAX);
  EXPECT_EQ(Held_Integer<int64_t>(-9.3e18, 0), INT64_MIN);
  EXPECT_EQ(Held_Integer<int64_t>(-9223372036854775808.0, 0), INT64_MIN);
  EXPECT_EQ(Held_Integer<int64_t>(4611686018427387904.0, 0), INT64_C(4611686018427387904));
  EXPECT_EQ(Held_Integer<uint64_t>(1.9e19, 0u), UINT64_MAX);
  EXPECT_EQ(Held_Integer<long>(180.1f, 0L), 180L);
}

}  // namespace
