#include <cmath>

#include <gtest/gtest.h>

#include "support/utilcore/geometry.h"
#include "tests/testkit/capture_sink.h"

namespace {

void Expect_Vec(const Vector_4& v, float x, float y, float z, float w, float tol = 1e-6f) {
  EXPECT_NEAR(v.x, x, tol);
  EXPECT_NEAR(v.y, y, tol);
  EXPECT_NEAR(v.z, z, tol);
  EXPECT_NEAR(v.w, w, tol);
}

}  // namespace

TEST(Vector4, ConstructionAndAssignmentFillTheRightComponents) {
  Expect_Vec(Vector_4(), 0, 0, 0, 0);
  Expect_Vec(Vector_4(-2.0f), -2, -2, -2, -2);
  Expect_Vec(Vector_4(1, 2, 3), 1, 2, 3, 0);
  Vector_4 v(1, 2, 3, 4);
  v.set(5, 6, 7);
  Expect_Vec(v, 5, 6, 7, 4);  // w kept
  v = 9.5f;
  Expect_Vec(v, 9.5f, 9.5f, 9.5f, 9.5f);
}

TEST(Vector4, ArithmeticActsOnAllFourMeasuresOnXYZ) {
  Vector_4 a(1, 2, 3, 10), b(4, 5, 6, 20);
  Expect_Vec(a + b, 5, 7, 9, 30);
  Expect_Vec(b - a, 3, 3, 3, 10);
  Expect_Vec(-a, -1, -2, -3, -10);
  Expect_Vec(a * 2.0f, 2, 4, 6, 20);
  Expect_Vec(2.0f * a, 2, 4, 6, 20);
  Expect_Vec(a + 1.0f, 2, 3, 4, 11);
  Expect_Vec(b / 2.0f, 2, 2.5f, 3, 10);
  EXPECT_FLOAT_EQ(a * b, 32.0f);  // w not in the dot product
  Expect_Vec(Vector_4(1, 0, 0, 7) ^ Vector_4(0, 1, 0, 7), 0, 0, 1, 0);
  Expect_Vec(a ^ b, -3, 6, -3, 0);
  EXPECT_FLOAT_EQ(Vector_4(3, 4, 0, 100).norm(), 5.0f);
  EXPECT_FLOAT_EQ(Vector_4(1, 1, 1, 0).dist(Vector_4(4, 5, 1, 50)), 5.0f);
  EXPECT_TRUE(a == Vector_4(1, 2, 3, 10));
  EXPECT_TRUE(a != Vector_4(1, 2, 3, 11));
}

TEST(Vector4, NormaliseGivesUnitLengthAndLeavesZeroAlone) {
  Vector_4 v(3, 4, 0, 7);
  Vector_4 r = v.normalise();
  Expect_Vec(v, 0.6f, 0.8f, 0, 7);
  Expect_Vec(r, 0.6f, 0.8f, 0, 7);

  Vector_4 zero(0, 0, 0, 1);
  Expect_Vec(zero.normalise(), 0, 0, 0, 1);
  // The cross product of parallel directions is zero and must stay usable.
  Vector_4 c = Vector_4(1, 2, 3) ^ Vector_4(2, 4, 6);
  c.normalise();
  EXPECT_FALSE(std::isnan(c.x) || std::isnan(c.y) || std::isnan(c.z));
}

TEST(Vector4, DivisionByZeroIsRefusedWithAWarning) {
  testkit::Capture_Sink sink;
  Vector_4 v(1, 2, 3, 4);
  v /= 0.0f;
  Expect_Vec(v, 1, 2, 3, 4);
  Expect_Vec(v / 0.0f, 1, 2, 3, 4);
  EXPECT_TRUE(sink.contains(Level_Warning, "divided by 0"));
}

// A turn of a quarter about z followed by a move: `orient` sees only the
// turn, `transform` the whole placement of a point, and `*` lets the
// vector's own w decide whether the move applies.
TEST(Vector4, OrientIgnoresTranslationTransformAppliesIt) {
  Matrix_4x4 m;
  m.rot_z(1.5707963267948966, COMBINE_REPLACE);
  m.translate(10, 20, 30, COMBINE_POST);
  Vector_4 v(1, 0, 0, 5);
  Expect_Vec(v.orient(m), 0, 1, 0, 5);
  Expect_Vec(v.transform(m), 10, 21, 30, 5, 1e-5f);
  Expect_Vec(Vector_4(1, 0, 0, 0) * m, 0, 1, 0, 0);
  Expect_Vec(Vector_4(1, 0, 0, 1) * m, 10, 21, 30, 1, 1e-5f);
  Vector_4 d(1, 0, 0, 0);
  d *= m;
  Expect_Vec(d, 0, 1, 0, 0);
  Expect_Vec(v, 1, 0, 0, 5);  // orient and transform leave the vector alone
}

TEST(Vector4, TransformDividesByResultingW) {
  Matrix_4x4 p;
  p[0][3] = 1.0;  // w' = x + 1
  Expect_Vec(Vector_4(1, 4, 6, 9).transform(p), 0.5f, 2, 3, 9);
  // x = -1 makes w' exactly 0: no division, no infinity.
  Vector_4 r = Vector_4(-1, 4, 6).transform(p);
  EXPECT_TRUE(std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.z));
}
