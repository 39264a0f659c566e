// The minimal standard generator from its load state and from odd seeds.
#include <gtest/gtest.h>

#include "core/model/random_numbers.h"

namespace {

// The state is multiplied by 16807 at each step and reduced. The 10000th value is the customary
// check of this generator, which a slip in the reduction would miss.
TEST(RandomNumbers, ParkMillerSequenceFromSeedOne) {
  Fct_Random_Seed(1);
  EXPECT_EQ(Fct_Random_Int(), 16807u);
  EXPECT_EQ(Fct_Random_Int(), 282475249u);  // 16807² mod (2³¹ − 1)
  Fct_Random_Seed(1);
  std::uint32_t v = 0;
  for (int i = 0; i < 10000; ++i) v = Fct_Random_Int();
  EXPECT_EQ(v, 1043618065u);
}

TEST(RandomNumbers, DegenerateSeedsStickAtTheModulus) {
  for (std::uint32_t seed : {0u, 2147483647u}) {
    SCOPED_TRACE(seed);
    Fct_Random_Seed(seed);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Fct_Random_Int(), 2147483647u);
  }
}

// The state is mapped to 2 × state / (2³¹ − 1) − 1, so 16807 gives about −0.9999843.
TEST(RandomNumbers, FloatScalesTheNextState) {
  Fct_Random_Seed(1);
  EXPECT_NEAR(Fct_Random_Float(), -0.9999843f, 1e-7f);
  Fct_Random_Seed(2147483646u);
  const float f = Fct_Random_Float();
  EXPECT_GT(f, -1.0f);
  EXPECT_LE(f, 1.0f);
}

}  // namespace
