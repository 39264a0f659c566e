#include <utility>

#include <gtest/gtest.h>

#include "support/utilcore/geometry.h"
#include "tests/testkit/capture_sink.h"

// The shape of one Gauss-Newton step: J is n rows by P columns (made with
// columns first), Δ = (JᵀJ)⁻¹ Jᵀ r. For a model linear in its parameters one
// step from zero lands on the exact coefficients.
TEST(MatrixNxM, LeastSquaresStepRecoversLinearModel) {
  const int n = 12, params = 3;
  Matrix_NxM j(params, n, 8);
  ASSERT_EQ(j.Rows(), n);
  ASSERT_EQ(j.Columns(), params);
  Vector_N r(n, 8);
  for (int x = 0; x < n; ++x) {
    j[x][0] = 1.0;
    j[x][1] = x;
    j[x][2] = double(x) * x;
    r[x] = 2.0 + 3.0 * x - 0.5 * x * x;
  }
  Matrix_NxM jt = ~j;
  EXPECT_EQ(jt.Rows(), params);
  EXPECT_EQ(jt.Columns(), n);
  EXPECT_EQ(jt[2][5], 25.0);
  Matrix_NxM inv = !(jt * j);
  ASSERT_EQ(inv.Invalid(), 0);
  Vector_N delta = inv * (jt * r);
  ASSERT_EQ(delta.Length(), params);

  Vector_N p(params, 8);  // new vectors start at zero
  for (int m = 0; m < params; ++m) EXPECT_EQ(p[m], 0.0);
  p += delta;
  EXPECT_NEAR(p[0], 2.0, 1e-9);
  EXPECT_NEAR(p[1], 3.0, 1e-9);
  EXPECT_NEAR(p[2], -0.5, 1e-9);
}

TEST(MatrixNxM, SingularInverseIsInvalidWithoutMessage) {
  testkit::Capture_Sink sink;
  Matrix_NxM s(2, 2, 8);
  s[0][0] = 1;
  s[0][1] = 2;
  s[1][0] = 2;
  s[1][1] = 4;
  Matrix_NxM inv = !s;
  EXPECT_NE(inv.Invalid(), 0);
  EXPECT_TRUE(sink.messages().empty());
  // Whatever is computed from it stays flagged.
  Vector_N v(2, 8);
  EXPECT_NE((inv * v).Invalid(), 0);

  // The empty system of a fit without peaks is a valid 0 × 0 inverse.
  Matrix_NxM empty(0, 0, 8);
  EXPECT_EQ((!empty).Invalid(), 0);
}

TEST(MatrixNxM, MismatchedSizesAndStrayIndicesAreReportedNotFollowed) {
  testkit::Capture_Sink sink;
  Matrix_NxM a(3, 2, 8), b(3, 2, 8);
  Matrix_NxM ab = a * b;
  EXPECT_NE(ab.Invalid(), 0);
  EXPECT_NE((!a).Invalid(), 0);
  EXPECT_NE((a * Vector_N(2, 8)).Invalid(), 0);

  Vector_N v(3, 8), w(4, 8);
  v[1] = 1.5;
  v += w;
  EXPECT_EQ(v[1], 1.5);

  a[2][0] = 7;  // row 2 of 2 rows
  a[0][3] = 7;  // column 3 of 3
  v[3] = 7;
  EXPECT_EQ(v[-1], 0.0);
  for (int i = 0; i < 2; ++i)
    for (int k = 0; k < 3; ++k) EXPECT_EQ(a[i][k], 0.0);

  Matrix_NxM neg(-1, 4, 8);
  EXPECT_NE(neg.Invalid(), 0);
  EXPECT_EQ(sink.messages().size(), 9u);
  for (const auto& m : sink.messages()) EXPECT_EQ(m.level, Level_Error) << m.text;
}

TEST(MatrixNxM, CopiesAreDeepAndMovesTransfer) {
  Matrix_NxM a(2, 2, 8);
  a[1][1] = 3;
  Matrix_NxM b = a;
  b[1][1] = 4;
  EXPECT_EQ(a[1][1], 3.0);
  Matrix_NxM c = std::move(b);
  EXPECT_EQ(c[1][1], 4.0);
  a = c;
  EXPECT_EQ(a[1][1], 4.0);

  Vector_N v(2, 8);
  v[0] = 1;
  Vector_N u = v;
  u[0] = 2;
  EXPECT_EQ(v[0], 1.0);
}
