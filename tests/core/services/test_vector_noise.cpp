/*
 * Checks the vector noise by properties rather than by stored values: zero at whole coordinates, a
 * repeat after 64 cells, finite and bounded results in between, and zero for input that is not
 * finite. The octave test rebuilds the sum by hand from single Perlin calls, so a change of scale,
 * frequency step or weight shows up there.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/model/random_numbers.h"
#include "core/services/vector_noise.h"

namespace {

void Expect_Near(const Vector_4& a, const Vector_4& b, float tolerance = 1e-5f) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST(VectorNoise, LatticePointsGiveZero) {
  Fct_Random_Seed(12345);
  for (const float p : {0.0f, 1.0f, -3.0f, 17.0f, 63.0f, -64.0f}) {
    // The factors 2 and -1 keep all three coordinates whole; p = 63 gives y = 126, past one period
    // of 64.
    const Vector_4 n = Perlin(p, 2.0f * p, -p);
    EXPECT_EQ(n.x, 0.0f);
    EXPECT_EQ(n.y, 0.0f);
    EXPECT_EQ(n.z, 0.0f);
  }
}

TEST(VectorNoise, BetweenLatticePointsIsNotZeroAndBounded) {
  bool some = false;
  for (int i = 0; i < 50; ++i) {
    const Vector_4 n = Perlin(0.37f * float(i), 0.21f + 0.13f * float(i), -0.55f * float(i));
    EXPECT_TRUE(std::isfinite(n.x) && std::isfinite(n.y) && std::isfinite(n.z));
    EXPECT_LT(n.norm(), 8.0f);
    if (n.norm() > 1e-4f) some = true;
  }
  EXPECT_TRUE(some);
}

TEST(VectorNoise, RepeatsEvery64CellsForNonNegativeCoordinates) {
  Expect_Near(Perlin(1.25f, 2.5f, 3.75f), Perlin(1.25f + 64.0f, 2.5f, 3.75f));
  Expect_Near(Perlin(1.25f, 2.5f, 3.75f), Perlin(1.25f, 2.5f + 64.0f, 3.75f + 64.0f));
}

TEST(VectorNoise, TurbulenceSumsOctavesAtFrequencyStepsOf1_9) {
  const Vector_4 p(0.3f, 0.7f, 1.1f);
  const Vector_4 zero = V_Turb(&p, 2.0f, 0);
  EXPECT_EQ(zero.norm(), 0.0f);
  const Vector_4 t = V_Turb(&p, 2.0f, 3);
  // q is p times the scale 2.0 handed to V_Turb, so 0.3 becomes 0.6.
  const Vector_4 q(0.6f, 1.4f, 2.2f);
  Vector_4 sum = Perlin(q.x, q.y, q.z);
  const Vector_4 o2 = Perlin(1.9f * q.x, 1.9f * q.y, 1.9f * q.z);
  const float f3 = 1.9f * 1.9f;
  const Vector_4 o3 = Perlin(f3 * q.x, f3 * q.y, f3 * q.z);
  // Each octave is divided by its own frequency: the third runs at 3.61 and counts 1 / 3.61.
  sum.x += o2.x / 1.9f + o3.x / f3;
  sum.y += o2.y / 1.9f + o3.y / f3;
  sum.z += o2.z / 1.9f + o3.z / f3;
  Expect_Near(t, sum);
  const Vector_4 a = V_Turb_Abs(&p, 2.0f, 3);
  EXPECT_GE(a.x, 0.0f);
  EXPECT_GE(a.y, 0.0f);
  EXPECT_GE(a.z, 0.0f);
}

TEST(VectorNoise, NonFiniteInputGivesZero) {
  const Vector_4 n = Perlin(NAN, 0.5f, INFINITY);
  EXPECT_EQ(n.norm(), 0.0f);
}

}  // namespace
