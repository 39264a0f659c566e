// Matrix_NxM and Vector_N: dense double matrices and vectors of any size,
// for least-squares work such as the Gauss-Newton peak fit
// (Δ = (JᵀJ)⁻¹ Jᵀ r).
//
// - A matrix is made with (columns, rows, element size) and a vector with
//   (length, element size); the element size is 8 (doubles). Both start all
//   zero.
// - `operator[]` gives a row of a matrix (indexable by column) or an element
//   of a vector; an index outside the bounds reports an error and reaches a
//   per-object spare element instead of foreign memory.
// - `Invalid()` is non-zero for a matrix or vector that holds no usable
//   result: an inverse of a singular or non-square matrix, a product of
//   mismatched sizes, a failed allocation, or any result computed from an
//   invalid operand. A singular inverse is NOT reported (the caller decides
//   what to say); size mismatches and allocation failures are.
// - Zero sizes are allowed: the inverse of a 0 × 0 matrix is a valid 0 × 0
//   matrix, so an empty system flows through without special cases.
//
// Each object owns its elements (freed by its destructor; copies are deep).
// Any thread may use objects it owns; objects are not shared-safe.
#pragma once

#include <cstddef>

class Vector_N {
 public:
  // [any thread] `length` zeros; element_size other than 8 is reported and
  // doubles are used anyway; a negative length or a failed allocation gives
  // an empty invalid vector (reported).
  Vector_N(int length, int element_size);
  Vector_N(const Vector_N& b);
  Vector_N(Vector_N&& b) noexcept;
  Vector_N& operator=(const Vector_N& b);
  Vector_N& operator=(Vector_N&& b) noexcept;
  ~Vector_N();

  int Length() const { return length_; }
  int Invalid() const { return invalid_; }

  // [any thread] Element i, owned by the vector.
  double& operator[](int i);
  double operator[](int i) const;

  // [any thread] Element-wise sum; a vector of another length is reported and
  // nothing is added.
  Vector_N& operator+=(const Vector_N& b);

 private:
  friend class Matrix_NxM;
  Vector_N() = default;
  bool Allocate(int length);
  double* data_ = nullptr;
  int length_ = 0;
  int invalid_ = 0;
  double spare_ = 0.0;
};

class Matrix_NxM {
 public:
  // A row of a matrix, indexable by column; valid while the matrix lives.
  class Row {
   public:
    double& operator[](int column);
   private:
    friend class Matrix_NxM;
    Row(double* data, int columns, double* spare) : data_(data), columns_(columns), spare_(spare) {}
    double* data_;
    int columns_;
    double* spare_;
  };
  class Const_Row {
   public:
    double operator[](int column) const;
   private:
    friend class Matrix_NxM;
    Const_Row(const double* data, int columns) : data_(data), columns_(columns) {}
    const double* data_;
    int columns_;
  };

  // [any thread] columns × rows zeros (note the order: columns first);
  // element sizes and failures as for Vector_N.
  Matrix_NxM(int columns, int rows, int element_size);
  Matrix_NxM(const Matrix_NxM& b);
  Matrix_NxM(Matrix_NxM&& b) noexcept;
  Matrix_NxM& operator=(const Matrix_NxM& b);
  Matrix_NxM& operator=(Matrix_NxM&& b) noexcept;
  ~Matrix_NxM();

  int Rows() const { return rows_; }
  int Columns() const { return columns_; }
  int Invalid() const { return invalid_; }

  // [any thread] Row `row` of the matrix.
  Row operator[](int row);
  Const_Row operator[](int row) const;

  // [any thread] The transpose.
  Matrix_NxM operator~() const;
  // [any thread] Matrix product (this rows × b columns); columns of this must
  // equal rows of b, else an invalid 0 × 0 result is returned (reported).
  Matrix_NxM operator*(const Matrix_NxM& b) const;
  // [any thread] Matrix times column vector; the vector's length must equal
  // the columns, else an invalid empty vector (reported).
  Vector_N operator*(const Vector_N& v) const;
  // [any thread] The inverse (Gauss-Jordan with partial pivoting); Invalid()
  // of the result is non-zero when the matrix is singular or not square.
  Matrix_NxM operator!() const;

 private:
  Matrix_NxM() = default;
  bool Allocate(int columns, int rows);
  double* data_ = nullptr;  // row after row
  int columns_ = 0;
  int rows_ = 0;
  int invalid_ = 0;
  double spare_ = 0.0;
};

// [any thread] Inverts the n × n row-major matrix in `work` into `out` (both
// n × n, owned by the caller; `work` is destroyed). Returns 1, or 0 when the
// matrix is singular or holds a non-finite value (then `out` is undefined).
// Shared by Matrix_4x4 and Matrix_NxM.
[[nodiscard]] int Matrix_Invert_In_Place(double* work, double* out, int n);
