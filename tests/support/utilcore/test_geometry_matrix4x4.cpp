#include <cmath>
#include <random>

#include <gtest/gtest.h>

#include "support/utilcore/geometry.h"
#include "tests/testkit/capture_sink.h"

namespace {

constexpr double Pi = 3.14159265358979323846;

void Expect_Near(const Matrix_4x4& a, const Matrix_4x4& b, double tol) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(a[i][j], b[i][j], tol) << "element [" << i << "][" << j << "]";
}

void Expect_Near(const Vector_4& v, float x, float y, float z, float w, float tol = 1e-5f) {
  EXPECT_NEAR(v.x, x, tol);
  EXPECT_NEAR(v.y, y, tol);
  EXPECT_NEAR(v.z, z, tol);
  EXPECT_NEAR(v.w, w, tol);
}

Matrix_4x4 From_Rows(std::initializer_list<double> rows) {
  double v[16];
  int i = 0;
  for (double e : rows) v[i++] = e;
  return Matrix_4x4(v);
}

}  // namespace

// The index-to-patient matrix of an image: scaled row, column and normal
// directions as rows 0-2, then the origin added with combine mode 2. The
// origin must land in row 3 untouched, and index (i, j, k) must map to
// origin + i·dx·H + j·dy·V + k·dz·N.
TEST(Matrix4x4Combine, ModeTwoAppliesTranslationAfterTheDirectionRows) {
  Vector_4 h(1, 0, 0), v(0, 0, -1);
  Vector_4 n = h ^ v;  // (0, 1, 0)
  const double dx = 0.5, dy = 0.7, dz = 2.0;
  Matrix_4x4 m = From_Rows({h.x * dx, h.y * dx, h.z * dx, 0,  //
                            v.x * dy, v.y * dy, v.z * dy, 0,  //
                            n.x * dz, n.y * dz, n.z * dz, 0,  //
                            0, 0, 0, 1});
  Matrix_4x4 pre = m;
  ASSERT_EQ(m.translate(Vector_4(-100, 20, 150), COMBINE_POST), 1);

  EXPECT_DOUBLE_EQ(m[3][0], -100);
  EXPECT_DOUBLE_EQ(m[3][1], 20);
  EXPECT_DOUBLE_EQ(m[3][2], 150);
  EXPECT_DOUBLE_EQ(m[2][1], 2.0);
  Expect_Near(Vector_4(10, 5, 3).transform(m), -95.0f, 26.0f, 146.5f, 0.0f);
  // And the stored inverse brings the patient point back to its indices.
  Expect_Near(Vector_4(-95, 26, 146.5f).transform(!m), 10, 5, 3, 0, 1e-4f);

  // Composing on the other side would push the origin through the scaled
  // directions instead: (-100·0.5, 150·2, 20·-0.7).
  ASSERT_EQ(pre.translate(-100, 20, 150, COMBINE_PRE), 1);
  EXPECT_DOUBLE_EQ(pre[3][0], -50);
  EXPECT_DOUBLE_EQ(pre[3][1], 300);
  EXPECT_NEAR(pre[3][2], -14, 1e-12);
}

// Turning the z axis onto a light direction r: a quarter or half turn about x
// or y (mode 0) brings z onto the nearest axis a, then a pivot by acos(a·r)
// about a × r in mode 2 finishes the turn. Row 2 of the result must be r.
TEST(Matrix4x4Combine, ModeTwoPivotFollowsTheQuarterTurnAndMapsZOntoTheDirection) {
  const Vector_4 directions[] = {{0.8f, 0.36f, 0.48f}, {-0.8f, 0.36f, 0.48f}, {0.3f, 0.9f, -0.3f},
                                 {0.3f, -0.9f, 0.3f},  {0.2f, 0.3f, -0.9f},  {0.2f, -0.1f, 0.95f}};
  for (Vector_4 r : directions) {
    r.normalise();
    Matrix_4x4 m;
    Vector_4 a(0, 0, 1);
    if (std::fabs(r.x) > std::fabs(r.y) && std::fabs(r.x) > std::fabs(r.z)) {
      m.rot_y(r.x < 0 ? -Pi / 2 : Pi / 2, COMBINE_REPLACE);
      a.set(r.x < 0 ? -1 : 1, 0, 0);
    } else if (std::fabs(r.y) > std::fabs(r.z)) {
      m.rot_x(r.y < 0 ? Pi / 2 : -Pi / 2, COMBINE_REPLACE);
      a.set(0, r.y < 0 ? -1 : 1, 0);
    } else if (r.z < 0) {
      m.rot_x(Pi, COMBINE_REPLACE);
      a.set(0, 0, -1);
    }
    Matrix_4x4 pre = m;
    ASSERT_EQ(m.pivot(std::acos(a * r), a ^ r, COMBINE_POST), 1);
    EXPECT_NEAR(m[2][0], r.x, 1e-6);
    EXPECT_NEAR(m[2][1], r.y, 1e-6);
    EXPECT_NEAR(m[2][2], r.z, 1e-6);
    Expect_Near(Vector_4(0, 0, 1, 0) * m, r.x, r.y, r.z, 0);

    // Where a first turn was made, the other side does not give r.
    if (!(pre == Matrix_4x4())) {
      pre.pivot(std::acos(a * r), a ^ r, COMBINE_PRE);
      EXPECT_GT(std::fabs(pre[2][0] - r.x) + std::fabs(pre[2][1] - r.y) + std::fabs(pre[2][2] - r.z), 1e-3);
    }
  }
}

// Rebuilding a placement from angles: scale and translation set directly,
// then rot_z, rot_y, rot_x each in mode 1 gives Rx·Ry·Rz·(S, T); the angle
// decomposition y = asin(-m02), x = atan2(m12, m22), z = atan2(m01, m00) must
// give the angles back and row 3 must still hold the translation.
TEST(Matrix4x4Combine, ModeOneAppliesRotationBeforeExistingTransform) {
  const double ax = 0.3, ay = -0.5, az = 1.1, s = 2.0;
  Matrix_4x4 m;
  for (int i = 0; i < 3; ++i) m[i][i] = s;
  m[3][0] = 5;
  m[3][1] = -7;
  m[3][2] = 9;
  m.rot_z(az, COMBINE_PRE);
  m.rot_y(ay, COMBINE_PRE);
  m.rot_x(ax, COMBINE_PRE);

  EXPECT_NEAR(m[3][0], 5, 1e-12);
  EXPECT_NEAR(m[3][1], -7, 1e-12);
  EXPECT_NEAR(m[3][2], 9, 1e-12);
  double k[3][3];
  for (int i = 0; i < 3; ++i) {
    double len = std::sqrt(m[i][0] * m[i][0] + m[i][1] * m[i][1] + m[i][2] * m[i][2]);
    EXPECT_NEAR(len, s, 1e-12);
    for (int j = 0; j < 3; ++j) k[i][j] = m[i][j] / len;
  }
  EXPECT_NEAR(std::asin(-k[0][2]), ay, 1e-12);
  EXPECT_NEAR(std::atan2(k[1][2], k[2][2]), ax, 1e-12);
  EXPECT_NEAR(std::atan2(k[0][1], k[0][0]), az, 1e-12);

  // The inverse of that rotation, built the other way round in mode 2:
  // -z about z, then -y about y, then -x about x.
  Matrix_4x4 rot;
  rot.rot_x(ax, COMBINE_PRE);  // identity, so the mode does not matter yet
  rot.rot_y(ay, COMBINE_POST);
  rot.rot_z(az, COMBINE_POST);
  Matrix_4x4 back;
  back.rot_z(-az, COMBINE_POST);
  back.rot_y(-ay, COMBINE_POST);
  back.rot_x(-ax, COMBINE_POST);
  Expect_Near(rot * back, Matrix_4x4(), 1e-12);
}

TEST(Matrix4x4Combine, ModeZeroReplacesAndUnknownModeIsRefused) {
  Matrix_4x4 m;
  m.translate(1, 2, 3, COMBINE_POST);
  m.scale(2, 3, 4, COMBINE_REPLACE);
  Expect_Near(m, From_Rows({2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1}), 0);

  testkit::Capture_Sink sink;
  Matrix_4x4 before = m;
  EXPECT_EQ(m.rot_x(0.5, 3), 0);
  EXPECT_EQ(m.pivot(NAN, Vector_4(1, 0, 0), COMBINE_POST), 0);
  EXPECT_EQ(m.translate(INFINITY, 0, 0, COMBINE_POST), 0);
  EXPECT_EQ(m.quaternion(0, 0, 0, 0, COMBINE_POST), 0);
  EXPECT_TRUE(m == before);
  EXPECT_TRUE(sink.contains(Level_Warning, "unknown combine mode 3"));
  EXPECT_TRUE(sink.contains(Level_Warning, "pivot"));
}

// Elementary turns are right-handed on row vectors: each axis goes to the
// next one by a quarter turn.
TEST(Matrix4x4Rotation, QuarterTurnsCarryEachAxisToTheNext) {
  struct Case {
    int axis;
    Vector_4 in, out;
  } cases[] = {
      {0, {0, 1, 0, 0}, {0, 0, 1, 0}},
      {1, {0, 0, 1, 0}, {1, 0, 0, 0}},
      {2, {1, 0, 0, 0}, {0, 1, 0, 0}},
  };
  for (const Case& c : cases) {
    Matrix_4x4 m, p;
    if (c.axis == 0) m.rot_x(Pi / 2, COMBINE_REPLACE);
    if (c.axis == 1) m.rot_y(Pi / 2, COMBINE_REPLACE);
    if (c.axis == 2) m.rot_z(Pi / 2, COMBINE_REPLACE);
    Expect_Near(c.in * m, c.out.x, c.out.y, c.out.z, 0);
    // pivot about the same axis, given at another length, turns the same way.
    Vector_4 axis(c.axis == 0 ? 3.f : 0.f, c.axis == 1 ? 3.f : 0.f, c.axis == 2 ? 3.f : 0.f);
    p.pivot(Pi / 2, axis, COMBINE_REPLACE);
    Expect_Near(p, m, 1e-15);
  }
  Matrix_4x4 z;
  z.rot_z(0.7, COMBINE_REPLACE);
  EXPECT_NEAR(z[0][1], std::sin(0.7), 1e-15);
  EXPECT_NEAR(z[1][0], -std::sin(0.7), 1e-15);
}

TEST(Matrix4x4Rotation, PivotAboutZeroAxisIsNoTurn) {
  Matrix_4x4 m;
  m.translate(1, 2, 3, COMBINE_POST);
  Matrix_4x4 before = m;
  EXPECT_EQ(m.pivot(0.0, Vector_4(), COMBINE_POST), 1);
  EXPECT_TRUE(m == before);
  EXPECT_EQ(m.pivot(1.0, Vector_4(), COMBINE_REPLACE), 1);
  EXPECT_TRUE(m == Matrix_4x4());
}

// The quaternion matrix is the textbook column-vector layout: its column 2
// is the turned z axis; on row vectors it turns the other way (a view turn).
TEST(Matrix4x4Rotation, QuaternionGivesTextbookLayoutWhoseTransposeIsThePose) {
  const double a = 0.9;
  Matrix_4x4 q, rz;
  q.quaternion(0, 0, std::sin(a / 2) * 5, std::cos(a / 2) * 5, COMBINE_REPLACE);  // not unit: normalised
  rz.rot_z(a, COMBINE_REPLACE);
  Expect_Near(~q, rz, 1e-12);

  Matrix_4x4 g;  // a general turn: column 2 of the matrix is where z goes
  Vector_4 axis(1, 2, 3);
  axis.normalise();
  const double b = 1.3;
  g.quaternion(axis.x * std::sin(b / 2), axis.y * std::sin(b / 2), axis.z * std::sin(b / 2), std::cos(b / 2),
               COMBINE_REPLACE);
  Matrix_4x4 p;
  p.pivot(b, axis, COMBINE_REPLACE);
  Vector_4 z_turned = Vector_4(0, 0, 1, 0) * p;
  EXPECT_NEAR(g[0][2], z_turned.x, 1e-6);
  EXPECT_NEAR(g[1][2], z_turned.y, 1e-6);
  EXPECT_NEAR(g[2][2], z_turned.z, 1e-6);
}

TEST(Matrix4x4Inverse, ProductWithInverseIsIdentity) {
  std::mt19937 gen(1234);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (int trial = 0; trial < 5; ++trial) {
    Matrix_4x4 m;
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) m[i][j] = u(gen) + (i == j ? 4.0 : 0.0);
    Matrix_4x4 inv;
    ASSERT_EQ(m.inverse(inv), 1);
    Expect_Near(m * inv, Matrix_4x4(), 1e-12);
    Expect_Near(!m * m, Matrix_4x4(), 1e-12);
  }
  // A placement of very different scales stays invertible.
  Matrix_4x4 p;
  p.scale(0.004, 0.004, 0.005, COMBINE_POST);
  p.rot_y(0.4, COMBINE_POST);
  p.translate(2.5, 0, -4.99, COMBINE_POST);
  Expect_Near(p * !p, Matrix_4x4(), 1e-12);
}

TEST(Matrix4x4Inverse, SingularMatrixGivesIdentityAndAWarning) {
  const Matrix_4x4 cases[] = {
      From_Rows({1, 2, 3, 0, 2, 4, 6, 0, 0, 0, 1, 0, 0, 0, 0, 1}),
      From_Rows({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
      From_Rows({NAN, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}),
  };
  for (const Matrix_4x4& s : cases) {
    testkit::Capture_Sink sink;
    Matrix_4x4 r = !s;
    EXPECT_TRUE(r == Matrix_4x4());
    EXPECT_TRUE(sink.contains(Level_Warning, "singular"));
    Matrix_4x4 out;
    out.translate(7, 7, 7, COMBINE_REPLACE);
    Matrix_4x4 kept = out;
    EXPECT_EQ(s.inverse(out), 0);
    EXPECT_TRUE(out == kept);
  }
}

TEST(Matrix4x4Layout, ToFloatIsRowAfterRowWithTranslationLast) {
  Matrix_4x4 m;
  m.rot_z(0.5, COMBINE_REPLACE);
  m.translate(1, 2, 3, COMBINE_POST);
  float f[16];
  ASSERT_EQ(m.to_float(f), f);
  EXPECT_FLOAT_EQ(f[1], float(std::sin(0.5)));  // row 0, column 1
  EXPECT_FLOAT_EQ(f[4], float(-std::sin(0.5)));
  EXPECT_FLOAT_EQ(f[12], 1.0f);
  EXPECT_FLOAT_EQ(f[13], 2.0f);
  EXPECT_FLOAT_EQ(f[14], 3.0f);
  EXPECT_FLOAT_EQ(f[3], 0.0f);
  EXPECT_FLOAT_EQ(f[15], 1.0f);

  Matrix_4x4 back;
  ASSERT_EQ(back.from_float(f), 1);
  Expect_Near(back, m, 1e-7);

  testkit::Capture_Sink sink;
  EXPECT_EQ(m.to_float(nullptr), nullptr);
  EXPECT_EQ(back.from_float(nullptr), 0);
  EXPECT_EQ(sink.messages().size(), 2u);
}

TEST(Matrix4x4Layout, TransposeProductAndStrayRowIndex) {
  Matrix_4x4 m = From_Rows({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
  Matrix_4x4 t = ~m;
  EXPECT_EQ(t[0][3], 13);
  EXPECT_EQ(t[3][0], 4);
  // A·B applies A first: a point scaled then moved.
  Matrix_4x4 a, b;
  a.scale(2, 2, 2, COMBINE_REPLACE);
  b.translate(1, 0, 0, COMBINE_REPLACE);
  Expect_Near(Vector_4(1, 1, 1).transform(a * b), 3, 2, 2, 0);
  Expect_Near(2.0 * b, b * 2.0, 0);

  testkit::Capture_Sink sink;
  Matrix_4x4 before = m;
  m[4][0] = 99;
  m[-1][3] = 99;
  EXPECT_TRUE(m == before);
  EXPECT_TRUE(sink.contains(Level_Error, "row 4 outside 0..3"));
}
