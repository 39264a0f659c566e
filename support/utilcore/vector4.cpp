/*
 * Implements the arithmetic, measures and matrix products of a four-float vector. Compound
 * operators change the vector and return it, while binary ones build a new value. Division by a
 * number goes through its in-place form, so the zero-divisor check stands once, and the in-place
 * matrix product goes through the binary one. Dot, cross, length and distance widen to double and
 * round to float on return.
 */
#include "support/utilcore/vector4.h"

#include <cmath>

#include "support/utilcore/matrix4x4.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/utilcore_texts.h"

namespace {

// Sums and products run in double so long chains of float geometry lose as
// little as possible; only the stored result is rounded.
float F(double v) { return static_cast<float>(v); }

void Report_Zero_Divisor() {
  Error_Fct(nullptr, Level_Warning, utilcore_texts::Vector_4_Divided_By_0_Vector_Left);
}

}  // namespace

Vector_4& Vector_4::operator=(float value) {
  x = y = z = w = value;
  return *this;
}

void Vector_4::set(float vx, float vy, float vz) {
  x = vx;
  y = vy;
  z = vz;
}

void Vector_4::set(float vx, float vy, float vz, float vw) {
  x = vx;
  y = vy;
  z = vz;
  w = vw;
}

Vector_4& Vector_4::operator+=(const Vector_4& b) {
  x += b.x;
  y += b.y;
  z += b.z;
  w += b.w;
  return *this;
}

Vector_4& Vector_4::operator-=(const Vector_4& b) {
  x -= b.x;
  y -= b.y;
  z -= b.z;
  w -= b.w;
  return *this;
}

Vector_4 Vector_4::operator+(const Vector_4& b) const { return Vector_4(x + b.x, y + b.y, z + b.z, w + b.w); }

Vector_4 Vector_4::operator-(const Vector_4& b) const { return Vector_4(x - b.x, y - b.y, z - b.z, w - b.w); }

Vector_4 Vector_4::operator-() const { return Vector_4(-x, -y, -z, -w); }

Vector_4 Vector_4::operator+(float s) const { return Vector_4(x + s, y + s, z + s, w + s); }

Vector_4 Vector_4::operator-(float s) const { return Vector_4(x - s, y - s, z - s, w - s); }

Vector_4 Vector_4::operator*(float s) const { return Vector_4(x * s, y * s, z * s, w * s); }

Vector_4& Vector_4::operator*=(float s) {
  x *= s;
  y *= s;
  z *= s;
  w *= s;
  return *this;
}

Vector_4 Vector_4::operator/(float s) const {
  Vector_4 r(*this);
  r /= s;
  return r;
}

Vector_4& Vector_4::operator/=(float s) {
  // Matches -0.0f too, since the two zeros compare equal; a NaN divisor does not match and spreads
  // to all four components.
  if (s == 0.0f) {
    Report_Zero_Divisor();
    return *this;
  }
  x /= s;
  y /= s;
  z /= s;
  w /= s;
  return *this;
}

float Vector_4::operator*(const Vector_4& b) const {
  return F(double(x) * b.x + double(y) * b.y + double(z) * b.z);
}

// Operand order sets the sign: (1,0,0) ^ (0,1,0) gives (0,0,1), and swapping them gives (0,0,-1).
Vector_4 Vector_4::operator^(const Vector_4& b) const {
  return Vector_4(F(double(y) * b.z - double(z) * b.y), F(double(z) * b.x - double(x) * b.z),
                  F(double(x) * b.y - double(y) * b.x), 0.0f);
}

// Squaring in double avoids overflow: 1e30 squared is beyond a float's range, yet the length 1e30
// fits.
float Vector_4::norm() const { return F(std::sqrt(double(x) * x + double(y) * y + double(z) * z)); }

float Vector_4::dist(const Vector_4& b) const {
  double dx = double(x) - b.x, dy = double(y) - b.y, dz = double(z) - b.z;
  return F(std::sqrt(dx * dx + dy * dy + dz * dz));
}

// Changes the vector itself but returns a copy, so later changes to the result do not reach it.
// (3,0,4,7) has n = 5 and becomes (0.6,0,0.8,7).
Vector_4 Vector_4::normalise() {
  double n = std::sqrt(double(x) * x + double(y) * y + double(z) * z);
  // A zero direction has no unit vector; leaving it zero keeps NaN out of
  // every caller that normalises a difference of two equal points.
  if (n > 0.0 && std::isfinite(n)) {
    x = F(x / n);
    y = F(y / n);
    z = F(z / n);
  }
  return *this;
}

Vector_4 Vector_4::operator*(const Matrix_4x4& m) const {
  const double v[4] = {x, y, z, w};
  double r[4];
  for (int j = 0; j < 4; ++j) r[j] = v[0] * m[0][j] + v[1] * m[1][j] + v[2] * m[2][j] + v[3] * m[3][j];
  return Vector_4(F(r[0]), F(r[1]), F(r[2]), F(r[3]));
}

// The product is complete in a temporary before the assignment, so no component is overwritten
// while still needed.
Vector_4& Vector_4::operator*=(const Matrix_4x4& m) {
  *this = *this * m;
  return *this;
}

Vector_4 Vector_4::transform(const Matrix_4x4& m) const {
  double r[4];
  // The stored w is not read here; 1 stands in its place, so row 3 is added whole. An identity
  // matrix with row 3 set to (10,0,0,1) moves (1,2,3,5) to (11,2,3,5).
  for (int j = 0; j < 4; ++j) r[j] = x * m[0][j] + y * m[1][j] + z * m[2][j] + m[3][j];
  // A resulting w of 0 is a point at infinity; dividing would only turn it
  // into infinities, so it is handed back undivided.
  if (r[3] != 1.0 && r[3] != 0.0) {
    r[0] /= r[3];
    r[1] /= r[3];
    r[2] /= r[3];
  }
  return Vector_4(F(r[0]), F(r[1]), F(r[2]), w);
}

Vector_4 Vector_4::orient(const Matrix_4x4& m) const {
  double r[3];
  for (int j = 0; j < 3; ++j) r[j] = x * m[0][j] + y * m[1][j] + z * m[2][j];
  return Vector_4(F(r[0]), F(r[1]), F(r[2]), w);
}

// A NaN component makes a vector unequal even to itself, while 0.0f and -0.0f compare equal.
bool Vector_4::operator==(const Vector_4& b) const { return x == b.x && y == b.y && z == b.z && w == b.w; }

Vector_4 operator*(float s, const Vector_4& v) { return v * s; }
