// Matrix_4x4: 4 × 4 doubles, the transform of image geometry, of the 3D
// scene and of OpenGL.
//
// Conventions:
// - Points are ROW vectors multiplied on the left: p' = p·M. Row i is the
//   image of axis i, and the translation sits in row 3, elements 0 to 2.
//   An image's index-to-patient matrix therefore has the scaled row,
//   column and normal directions as rows 0 to 2 and the origin as row 3.
// - A·B applies A first, then B.
// - `to_float` writes the 16 values row after row. For this row-vector
//   layout that is exactly the column-major order glLoadMatrixf and
//   glMultMatrixf expect; `from_float` is the reverse.
// - Every matrix-changing operation takes a combine mode for its elementary
//   transform X:
//     COMBINE_REPLACE (0)  M ← X
//     COMBINE_PRE     (1)  M ← X·M   X acts first, in the object's own axes
//     COMBINE_POST    (2)  M ← M·X   X acts after M, in the outer (view,
//                                    patient, room) axes
//   Building index-to-patient with translate(origin, COMBINE_POST) puts the
//   origin into row 3 untouched by the rotation rows, which is what the image
//   geometry relies on.
// - Angles are radians and turn right-handed (counter-clockwise seen from the
//   tip of the axis). As row-vector matrices:
//     rot_x(a): (1, 0, 0), (0, cos a, sin a), (0, -sin a, cos a)
//     rot_y(a): (cos a, 0, -sin a), (0, 1, 0), (sin a, 0, cos a)
//     rot_z(a): (cos a, sin a, 0), (-sin a, cos a, 0), (0, 0, 1)
//   padded with row and column 3 of the identity; translate puts (x, y, z)
//   in row 3; scale is the diagonal (x, y, z, 1); pivot(a, axis) turns by a
//   about the axis through the origin, in the sense of rot_x about (1, 0, 0).
// - There is deliberately no Matrix_4x4 * Vector_4: a vector goes through a
//   matrix as Vector_4 * Matrix_4x4 (or `transform` / `orient`).
//
// A plain value: no heap memory, exactly 16 doubles, bitwise copy. Every
// member may be called from any thread on matrices the caller owns.
#pragma once

#include <type_traits>

#include "support/utilcore/vector4.h"

// Combine modes of the matrix-changing operations.
enum : int {
  COMBINE_REPLACE = 0,  // M ← X
  COMBINE_PRE = 1,      // M ← X·M
  COMBINE_POST = 2,     // M ← M·X
};

class Matrix_4x4 {
 public:
  // [any thread] The identity.
  Matrix_4x4();
  // [any thread] 16 values row after row (the caller keeps the array).
  explicit Matrix_4x4(const double values[16]);
  Matrix_4x4(const Matrix_4x4&) = default;
  Matrix_4x4& operator=(const Matrix_4x4&) = default;

  // [any thread] Sets the identity.
  void init();

  // [any thread] Row `row` (0 to 3) as four doubles, owned by the matrix.
  // Another index reports an error and gives a zeroed scratch row of the
  // calling thread, so a stray index never reaches outside the matrix.
  double* operator[](int row);
  const double* operator[](int row) const;

  // [any thread] Product: this first, then b.
  Matrix_4x4 operator*(const Matrix_4x4& b) const;
  Matrix_4x4& operator*=(const Matrix_4x4& b);
  // [any thread] Every element times s.
  Matrix_4x4 operator*(double s) const;
  Matrix_4x4& operator*=(double s);

  // [any thread] The inverse. A singular or non-finite matrix gives the
  // identity and reports a warning; use `inverse` to learn of it.
  Matrix_4x4 operator!() const;
  // [any thread] Writes the inverse into `out` and returns 1; returns 0 and
  // leaves `out` unchanged when the matrix has no usable inverse.
  [[nodiscard]] int inverse(Matrix_4x4& out) const;
  // [any thread] The transpose (for a pure rotation, its inverse).
  Matrix_4x4 operator~() const;

  // [any thread] Exact comparison of all 16 elements.
  bool operator==(const Matrix_4x4& b) const;
  bool operator!=(const Matrix_4x4& b) const { return !(*this == b); }

  // [any thread] Combine the elementary transform (see above) with the
  // matrix. Each returns 1, or 0 with a reported warning and the matrix
  // unchanged for an unknown mode or a non-finite argument.
  int rot_x(double angle, int combine);
  int rot_y(double angle, int combine);
  int rot_z(double angle, int combine);
  int translate(double tx, double ty, double tz, int combine);
  int translate(const Vector_4& t, int combine);  // x, y, z of t
  int scale(double sx, double sy, double sz, int combine);
  // The axis need not be of unit length; a zero axis gives no turn (X is the
  // identity), as when two directions already coincide.
  int pivot(double angle, const Vector_4& axis, int combine);
  // X is the rotation matrix of the quaternion (x, y, z, w), normalised
  // first, written element for element as the textbook column-vector matrix:
  // its column j is where the quaternion turns axis j. In this row-vector
  // convention X therefore turns points by the INVERSE rotation: it is the
  // view rotation of a pose with that orientation, and ~X is the pose's
  // rotation. A zero quaternion is refused like a non-finite argument.
  int quaternion(double qx, double qy, double qz, double qw, int combine);

  // [any thread] The 16 values as floats, row after row, into `out` (16
  // floats owned by the caller); returns `out`, or NULL with a reported error
  // when `out` is NULL.
  float* to_float(float* out) const;
  // [any thread] Reads 16 floats row after row; returns 1, or 0 with a
  // reported error when `in` is NULL.
  int from_float(const float* in);

 private:
  int Combine(const double x[4][4], int combine, const char* op);
  double m_[4][4];
};

// [any thread] Scalar times matrix.
Matrix_4x4 operator*(double s, const Matrix_4x4& m);

static_assert(sizeof(Matrix_4x4) == 16 * sizeof(double), "Matrix_4x4 is stored inside records");
static_assert(std::is_trivially_copyable_v<Matrix_4x4>, "Matrix_4x4 is copied bitwise");
