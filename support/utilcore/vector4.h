// Vector_4: four floats x, y, z, w, the value type of every position,
// direction, spacing and extent of the image records and the 3D scene.
//
// Conventions (shared with Matrix_4x4, see matrix4x4.h):
// - A vector is a ROW vector: it goes through a matrix as v·M.
// - Plain arithmetic (+, -, negation, scalar * and /, assignment of one
//   number) acts on all four components; w is often a time or a switch and
//   travels with the vector.
// - Geometric measures (dot `*`, cross `^`, `norm`, `normalise`, `dist`) use
//   x, y, z only; the cross product gives w = 0 and `normalise` keeps w.
// - Three ways through a Matrix_4x4: `*` / `*=` multiply all four components
//   (w = 0 gives a direction, w = 1 a point); `transform` takes the point
//   (x, y, z, 1), divides by the resulting w and keeps the vector's own w;
//   `orient` turns x, y, z by the upper-left 3×3 only (no translation).
//
// A plain value: no heap memory, bitwise copy, exactly 16 bytes, so it can sit
// inside records and undo entries. Every member may be called from any thread
// on vectors the caller owns.
#pragma once

#include <type_traits>

class Matrix_4x4;

class Vector_4 {
 public:
  float x, y, z, w;

  // [any thread] (0, 0, 0, 0).
  Vector_4() : x(0.0f), y(0.0f), z(0.0f), w(0.0f) {}
  // [any thread] The value in all four components.
  explicit Vector_4(float value) : x(value), y(value), z(value), w(value) {}
  // [any thread] w = 0.
  Vector_4(float vx, float vy, float vz) : x(vx), y(vy), z(vz), w(0.0f) {}
  Vector_4(float vx, float vy, float vz, float vw) : x(vx), y(vy), z(vz), w(vw) {}

  Vector_4(const Vector_4&) = default;
  Vector_4& operator=(const Vector_4&) = default;
  // [any thread] The number in all four components.
  Vector_4& operator=(float value);

  // [any thread] x, y, z; w kept.
  void set(float vx, float vy, float vz);
  // [any thread] All four.
  void set(float vx, float vy, float vz, float vw);

  // [any thread] Component-wise over all four.
  Vector_4& operator+=(const Vector_4& b);
  Vector_4& operator-=(const Vector_4& b);
  Vector_4 operator+(const Vector_4& b) const;
  Vector_4 operator-(const Vector_4& b) const;
  Vector_4 operator-() const;
  // [any thread] Adds (subtracts) the number to (from) each of the four.
  Vector_4 operator+(float s) const;
  Vector_4 operator-(float s) const;
  // [any thread] Scales all four.
  Vector_4 operator*(float s) const;
  Vector_4& operator*=(float s);
  // [any thread] Divides all four; a divisor of 0 leaves the vector unchanged
  // and reports a warning, so no infinity enters the geometry.
  Vector_4 operator/(float s) const;
  Vector_4& operator/=(float s);

  // [any thread] Dot product of x, y, z.
  float operator*(const Vector_4& b) const;
  // [any thread] Cross product of x, y, z (this first); w = 0.
  Vector_4 operator^(const Vector_4& b) const;
  // [any thread] Length of x, y, z.
  float norm() const;
  // [any thread] Distance between the x, y, z of the two vectors.
  float dist(const Vector_4& b) const;
  // [any thread] Scales x, y, z in place to unit length and returns the
  // result; a zero (or non-finite) vector is left as it is, never NaN.
  Vector_4 normalise();

  // [any thread] Row vector (x, y, z, w) times the matrix, all four kept.
  Vector_4 operator*(const Matrix_4x4& m) const;
  Vector_4& operator*=(const Matrix_4x4& m);
  // [any thread] The point (x, y, z, 1) times the matrix, x, y, z divided by
  // the resulting w unless it is exactly 1 (or 0: then left undivided); the
  // result keeps this vector's w. This vector is not changed.
  [[nodiscard]] Vector_4 transform(const Matrix_4x4& m) const;
  // [any thread] x, y, z turned by the matrix's upper-left 3×3 (translation
  // ignored); w kept. This vector is not changed.
  [[nodiscard]] Vector_4 orient(const Matrix_4x4& m) const;

  // [any thread] Exact comparison of all four components.
  bool operator==(const Vector_4& b) const;
  bool operator!=(const Vector_4& b) const { return !(*this == b); }
};

// [any thread] Scalar times vector, as vector times scalar.
Vector_4 operator*(float s, const Vector_4& v);

static_assert(sizeof(Vector_4) == 16, "Vector_4 is stored inside records as four floats");
static_assert(std::is_trivially_copyable_v<Vector_4>, "Vector_4 is copied bitwise");
