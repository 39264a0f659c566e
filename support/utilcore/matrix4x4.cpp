/*
 * Implements a 4x4 matrix for row vectors: a point is multiplied from the left, and translation
 * sits in the last row. The rotation, translation, scale and quaternion methods check their
 * arguments, build a separate matrix and hand it to Combine, which stores or multiplies it into
 * this one. Refused arguments are reported and answer 0 before Combine is reached, so the matrix
 * keeps its value.
 */
#include "support/utilcore/matrix4x4.h"

#include <cmath>
#include <cstring>

#include "support/utilcore/matrix_nxm.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/utilcore_texts.h"

namespace {

void Set_Identity(double m[4][4]) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) m[i][j] = (i == j) ? 1.0 : 0.0;
}

// The product is gathered in a local array, so `out` may be the same storage as `a` or `b`;
// operator*= and Combine depend on this.
void Multiply(const double a[4][4], const double b[4][4], double out[4][4]) {
  double r[4][4];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      r[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j] + a[i][3] * b[3][j];
  std::memcpy(out, r, sizeof r);
}

void Report_Refused(const char* op, const char* why) {
  Error_Fct(nullptr, Level_Warning, utilcore_texts::Matrix_4x4_Matrix_Left_Unchanged, op, why);
}

// Infinities are refused as well as NaN, since either would spread through every later product.
bool Finite(double a) { return std::isfinite(a); }

// Rotation about the unit axis u by `angle`, as a row-vector matrix:
// X[i][j] = c·δij + (1 − c)·ui·uj + s·εijk·uk, which for u = x, y, z gives the
// rows of rot_x, rot_y and rot_z.
void Axis_Rotation(double angle, double ux, double uy, double uz, double x[4][4]) {
  // The angle is in radians and the axis must already have length 1. About x by a quarter turn, c
  // = 0 and s = 1 make row 1 equal to (0, 0, 1), so the y direction turns onto z.
  double c = std::cos(angle), s = std::sin(angle), t = 1.0 - c;
  Set_Identity(x);
  x[0][0] = c + t * ux * ux;
  x[0][1] = t * ux * uy + s * uz;
  x[0][2] = t * ux * uz - s * uy;
  x[1][0] = t * ux * uy - s * uz;
  x[1][1] = c + t * uy * uy;
  x[1][2] = t * uy * uz + s * ux;
  x[2][0] = t * ux * uz + s * uy;
  x[2][1] = t * uy * uz - s * ux;
  x[2][2] = c + t * uz * uz;
}

}  // namespace

Matrix_4x4::Matrix_4x4() { Set_Identity(m_); }

Matrix_4x4::Matrix_4x4(const double values[16]) {
  if (values == nullptr) {
    Error_Fct(nullptr, Level_Error, utilcore_texts::Matrix_4x4_No_Values_Given_Identity_Used);
    Set_Identity(m_);
    return;
  }
  // Values are taken row by row: values[7] goes to row 1, column 3.
  for (int i = 0; i < 16; ++i) m_[i / 4][i % 4] = values[i];
}

void Matrix_4x4::init() { Set_Identity(m_); }

namespace {
// One buffer per thread keeps refused writes from racing each other. It is zeroed at every call,
// so a refused row reads as zeros, but a pointer kept from an earlier refusal refers to the same
// four numbers.
double* Scratch_Row(int row) {
  Error_Fct(nullptr, Level_Error, utilcore_texts::Matrix_4x4_Row_Outside_0_3, row);
  // Not a cache: where a refused row's writes land.
  thread_local double scratch[4];
  scratch[0] = scratch[1] = scratch[2] = scratch[3] = 0.0;
  return scratch;
}
}  // namespace

double* Matrix_4x4::operator[](int row) {
  if (row < 0 || row > 3) return Scratch_Row(row);
  return m_[row];
}

const double* Matrix_4x4::operator[](int row) const {
  if (row < 0 || row > 3) return Scratch_Row(row);
  return m_[row];
}

Matrix_4x4 Matrix_4x4::operator*(const Matrix_4x4& b) const {
  Matrix_4x4 r;
  Multiply(m_, b.m_, r.m_);
  return r;
}

// This matrix is the left factor, so with row vectors its own transform acts first and that of `b`
// after it.
Matrix_4x4& Matrix_4x4::operator*=(const Matrix_4x4& b) {
  Multiply(m_, b.m_, m_);
  return *this;
}

Matrix_4x4 Matrix_4x4::operator*(double s) const {
  Matrix_4x4 r(*this);
  r *= s;
  return r;
}

// Multiplies all sixteen elements, the last row and column included, unlike scale(), which builds
// a matrix acting on x, y and z only.
Matrix_4x4& Matrix_4x4::operator*=(double s) {
  for (auto& row : m_)
    for (double& e : row) e *= s;
  return *this;
}

Matrix_4x4 operator*(double s, const Matrix_4x4& m) { return m * s; }

int Matrix_4x4::inverse(Matrix_4x4& out) const {
  // The inversion works in its own arrays, which leaves this matrix untouched and lets `out` be
  // this same object. `out` is written only after success.
  double work[16], inv[16];
  std::memcpy(work, m_, sizeof work);
  if (!Matrix_Invert_In_Place(work, inv, 4)) return 0;
  for (int i = 0; i < 16; ++i) out.m_[i / 4][i % 4] = inv[i];
  return 1;
}

Matrix_4x4 Matrix_4x4::operator!() const {
  Matrix_4x4 r;
  if (!inverse(r)) {
    // The identity keeps every later product finite and leaves geometry where
    // it was; NaN or a zero matrix would silently collapse it.
    Error_Fct(nullptr, Level_Warning, utilcore_texts::Matrix_4x4_Inverse_Of_A_Singular_Matrix);
    r.init();
  }
  return r;
}

// Gives the transpose, which for a pure rotation is also its inverse.
Matrix_4x4 Matrix_4x4::operator~() const {
  Matrix_4x4 r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r.m_[i][j] = m_[j][i];
  return r;
}

// Compares exactly, without a tolerance: results that differ by rounding are unequal, and a matrix
// holding NaN is not equal even to itself.
bool Matrix_4x4::operator==(const Matrix_4x4& b) const {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      if (m_[i][j] != b.m_[i][j]) return false;
  return true;
}

// With row vectors COMBINE_PRE makes `x` act before the present transform and COMBINE_POST after
// it. If the matrix moves by 5 along x and `x` doubles, a point at 1 goes to 2 and then 7 with
// PRE, but to 6 and then 12 with POST.
int Matrix_4x4::Combine(const double x[4][4], int combine, const char* op) {
  switch (combine) {
    case COMBINE_REPLACE: std::memcpy(m_, x, sizeof m_); return 1;
    case COMBINE_PRE: Multiply(x, m_, m_); return 1;
    case COMBINE_POST: Multiply(m_, x, m_); return 1;
    default: break;
  }
  Error_Fct(nullptr, Level_Warning, utilcore_texts::Matrix_4x4_Unknown_Combine_Mode_Matrix_Left, op, combine);
  return 0;
}

int Matrix_4x4::rot_x(double angle, int combine) {
  // The comma expression reports first and then yields 0 as the method's answer.
  if (!Finite(angle)) return Report_Refused("rot_x", "angle is not a number"), 0;
  double x[4][4];
  Axis_Rotation(angle, 1.0, 0.0, 0.0, x);
  return Combine(x, combine, "rot_x");
}

int Matrix_4x4::rot_y(double angle, int combine) {
  if (!Finite(angle)) return Report_Refused("rot_y", "angle is not a number"), 0;
  double x[4][4];
  Axis_Rotation(angle, 0.0, 1.0, 0.0, x);
  return Combine(x, combine, "rot_y");
}

int Matrix_4x4::rot_z(double angle, int combine) {
  if (!Finite(angle)) return Report_Refused("rot_z", "angle is not a number"), 0;
  double x[4][4];
  Axis_Rotation(angle, 0.0, 0.0, 1.0, x);
  return Combine(x, combine, "rot_z");
}

int Matrix_4x4::translate(double tx, double ty, double tz, int combine) {
  if (!Finite(tx) || !Finite(ty) || !Finite(tz)) return Report_Refused("translate", "offset is not a number"), 0;
  double x[4][4];
  Set_Identity(x);
  // The offsets belong in row 3, where the fourth component of the point, 1, multiplies them: (1,
  // 2, 3, 1) moved by (10, 0, 0) becomes (11, 2, 3, 1).
  x[3][0] = tx;
  x[3][1] = ty;
  x[3][2] = tz;
  return Combine(x, combine, "translate");
}

int Matrix_4x4::translate(const Vector_4& t, int combine) { return translate(t.x, t.y, t.z, combine); }

int Matrix_4x4::scale(double sx, double sy, double sz, int combine) {
  // A factor of 0 is accepted. It makes the result singular, and operator! then answers the
  // identity with a warning.
  if (!Finite(sx) || !Finite(sy) || !Finite(sz)) return Report_Refused("scale", "factor is not a number"), 0;
  double x[4][4];
  Set_Identity(x);
  x[0][0] = sx;
  x[1][1] = sy;
  x[2][2] = sz;
  return Combine(x, combine, "scale");
}

int Matrix_4x4::pivot(double angle, const Vector_4& axis, int combine) {
  double ax = axis.x, ay = axis.y, az = axis.z;
  if (!Finite(angle) || !Finite(ax) || !Finite(ay) || !Finite(az))
    return Report_Refused("pivot", "angle or axis is not a number"), 0;
  // Only the direction of the axis counts: (0, 0, 5) is reduced to (0, 0, 1) and gives the same
  // matrix as rot_z. Its fourth component is ignored.
  double n = std::sqrt(ax * ax + ay * ay + az * az);
  double x[4][4];
  if (n > 0.0) {
    Axis_Rotation(angle, ax / n, ay / n, az / n, x);
  } else {
    // Callers turn one direction onto another about their cross product; when
    // the two already coincide the axis is zero and there is nothing to turn.
    Set_Identity(x);
  }
  // The identity of a zero axis passes through here too, so COMBINE_REPLACE still resets the
  // matrix, while PRE and POST leave its values as they are.
  return Combine(x, combine, "pivot");
}

int Matrix_4x4::quaternion(double qx, double qy, double qz, double qw, int combine) {
  if (!Finite(qx) || !Finite(qy) || !Finite(qz) || !Finite(qw))
    return Report_Refused("quaternion", "component is not a number"), 0;
  double n = std::sqrt(qx * qx + qy * qy + qz * qz + qw * qw);
  // A zero quaternion has no direction and would divide by zero below, so it is refused, unlike
  // the zero axis in pivot.
  if (!(n > 0.0)) return Report_Refused("quaternion", "zero quaternion"), 0;
  // Normalising lets callers pass any length: (0, 0, 0, 2) becomes (0, 0, 0, 1), the identity.
  qx /= n;
  qy /= n;
  qz /= n;
  qw /= n;
  double x[4][4];
  Set_Identity(x);
  // For (0, 0, √½, √½) the first two rows come out as (0, -1, 0) and (1, 0, 0), which is the
  // matrix rot_z builds for minus a quarter turn.
  x[0][0] = 1.0 - 2.0 * (qy * qy + qz * qz);
  x[0][1] = 2.0 * (qx * qy - qz * qw);
  x[0][2] = 2.0 * (qx * qz + qy * qw);
  x[1][0] = 2.0 * (qx * qy + qz * qw);
  x[1][1] = 1.0 - 2.0 * (qx * qx + qz * qz);
  x[1][2] = 2.0 * (qy * qz - qx * qw);
  x[2][0] = 2.0 * (qx * qz - qy * qw);
  x[2][1] = 2.0 * (qy * qz + qx * qw);
  x[2][2] = 1.0 - 2.0 * (qx * qx + qy * qy);
  return Combine(x, combine, "quaternion");
}

float* Matrix_4x4::to_float(float* out) const {
  if (out == nullptr) {
    Error_Fct(nullptr, Level_Error, utilcore_texts::Matrix_4x4_To_float_No_Output_Array);
    return nullptr;
  }
  // `out` must have room for 16 floats. They are written row by row, so the translation lands in
  // elements 12 to 14.
  for (int i = 0; i < 16; ++i) out[i] = static_cast<float>(m_[i / 4][i % 4]);
  return out;
}

int Matrix_4x4::from_float(const float* in) {
  if (in == nullptr) {
    Error_Fct(nullptr, Level_Error, utilcore_texts::Matrix_4x4_From_float_No_Input_Array);
    return 0;
  }
  // Uses the same element order as to_float, so a round trip restores the layout, with values
  // rounded to float precision.
  for (int i = 0; i < 16; ++i) m_[i / 4][i % 4] = in[i];
  return 1;
}
