/*
 * Stores dense double matrices and vectors in one row-after-row heap block each, and multiplies,
 * transposes and inverts them. Constructors and operators get their zeroed storage through
 * `Allocate`, which sets the dimensions only on success, so a failed object stays empty and is
 * marked in `invalid_`. That mark is carried through copies and arithmetic, so a chain of
 * operations can be tested once at its end. Inversion goes through a free function on raw arrays,
 * which works without any allocation of its own.
 */
#include "support/utilcore/matrix_nxm.h"

#include <cmath>
#include <cstring>
#include <new>
#include <utility>

#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/utilcore_texts.h"

namespace {

// Largest element count of one object: keeps every byte count and index
// product far inside the range of int and size_t.
constexpr long long Max_Elements = 1LL << 28;

// Only warns: construction goes on with doubles, and the object is not marked invalid for it.
void Check_Element_Size(const char* type, int element_size) {
  if (element_size != 8)
    Error_Fct(nullptr, Level_Warning, utilcore_texts::Element_Size_Not_Supported_Doubles_8, type, element_size);
}

// NULL also stands for an empty request, so callers must test the count before taking it as a
// failure.
double* Zeroed(long long count) {
  if (count == 0) return nullptr;
  // The trailing `()` sets the elements to 0.0; the products rely on that when they add into a
  // fresh result.
  double* p = new (std::nothrow) double[static_cast<std::size_t>(count)]();
  if (p == nullptr) MEMORY_ERROR_NEW();
  return p;
}

}  // namespace

// Gauss-Jordan elimination: the row operations that turn `work` into the identity turn the
// identity in `out` into the inverse. For rows (0, 2), (4, 0) the rows are swapped, then divided
// by 4 and 2, which leaves (0, 0.25), (0.5, 0) in `out`. With n = 0 both pointers may be NULL and
// the result is 1.
int Matrix_Invert_In_Place(double* work, double* out, int n) {
  if (n < 0 || (n > 0 && (work == nullptr || out == nullptr))) return 0;
  const std::size_t nn = static_cast<std::size_t>(n);
  double scale = 0.0;
  for (std::size_t i = 0; i < nn * nn; ++i) {
    if (!std::isfinite(work[i])) return 0;
    scale = std::fmax(scale, std::fabs(work[i]));
  }
  if (n > 0 && scale == 0.0) return 0;
  // A pivot this small against the largest element means the rows are
  // dependent to within rounding; its "inverse" would be noise.
  const double tiny = scale * 1e-12;
  for (std::size_t i = 0; i < nn; ++i)
    for (std::size_t j = 0; j < nn; ++j) out[i * nn + j] = (i == j) ? 1.0 : 0.0;
  for (std::size_t k = 0; k < nn; ++k) {
    // Takes the largest remaining element of column k as pivot, which keeps the factors below at
    // most 1 in size and rounding errors small.
    std::size_t p = k;
    for (std::size_t i = k + 1; i < nn; ++i)
      if (std::fabs(work[i * nn + k]) > std::fabs(work[p * nn + k])) p = i;
    // Written as a negated comparison so that a NaN pivot, left by an overflow in earlier steps,
    // is refused too.
    if (!(std::fabs(work[p * nn + k]) > tiny)) return 0;
    if (p != k) {
      for (std::size_t j = 0; j < nn; ++j) {
        std::swap(work[p * nn + j], work[k * nn + j]);
        std::swap(out[p * nn + j], out[k * nn + j]);
      }
    }
    // Copied first, because the loop overwrites this very element with 1 and the later columns
    // still need the old value.
    const double d = work[k * nn + k];
    for (std::size_t j = 0; j < nn; ++j) {
      work[k * nn + j] /= d;
      out[k * nn + j] /= d;
    }
    // Clears column k above the pivot as well as below, so no back substitution follows. `f` is a
    // copy for the same reason as `d`: its element becomes zero on the way.
    for (std::size_t i = 0; i < nn; ++i) {
      if (i == k) continue;
      const double f = work[i * nn + k];
      if (f == 0.0) continue;
      for (std::size_t j = 0; j < nn; ++j) {
        work[i * nn + j] -= f * work[k * nn + j];
        out[i * nn + j] -= f * out[k * nn + j];
      }
    }
  }
  // Finite input can still overflow: the 1 × 1 matrix 1e-310 passes the pivot test, but its
  // reciprocal is beyond the range of double.
  for (std::size_t i = 0; i < nn * nn; ++i)
    if (!std::isfinite(out[i])) return 0;
  return 1;
}

// ---- Vector_N --------------------------------------------------------------

bool Vector_N::Allocate(int length) {
  if (length < 0 || length > Max_Elements) {
    Error_Fct(nullptr, Level_Error, utilcore_texts::Vector_N_Length_Not_Possible, length);
    invalid_ = 1;
    return false;
  }
  // Overwrites `data_` without freeing it, so call this only on an object that holds no elements
  // yet.
  data_ = Zeroed(length);
  if (length > 0 && data_ == nullptr) {
    invalid_ = 1;
    return false;
  }
  length_ = length;
  return true;
}

Vector_N::Vector_N(int length, int element_size) {
  Check_Element_Size("Vector_N", element_size);
  Allocate(length);
}

Vector_N::Vector_N(const Vector_N& b) {
  if (Allocate(b.length_) && b.length_ > 0)
    std::memcpy(data_, b.data_, sizeof(double) * static_cast<std::size_t>(b.length_));
  // Joins the two marks, so neither a failed allocation here nor an invalid source is lost.
  invalid_ = invalid_ | b.invalid_;
}

Vector_N::Vector_N(Vector_N&& b) noexcept
    : data_(b.data_), length_(b.length_), invalid_(b.invalid_) {
  // The source must give up the pointer, or both destructors would free the same block.
  b.data_ = nullptr;
  b.length_ = 0;
}

Vector_N& Vector_N::operator=(const Vector_N& b) {
  if (this != &b) {
    // The copy is complete before the old elements are released; if its allocation fails, this
    // vector ends up empty and invalid.
    Vector_N copy(b);
    *this = std::move(copy);
  }
  return *this;
}

Vector_N& Vector_N::operator=(Vector_N&& b) noexcept {
  // Without this test a self-move would free the elements and then drop them.
  if (this != &b) {
    delete[] data_;
    data_ = b.data_;
    length_ = b.length_;
    invalid_ = b.invalid_;
    b.data_ = nullptr;
    b.length_ = 0;
  }
  return *this;
}

Vector_N::~Vector_N() { delete[] data_; }

double& Vector_N::operator[](int i) {
  if (i < 0 || i >= length_) {
    Error_Fct(nullptr, Level_Error, utilcore_texts::Vector_N_Element_Outside, i, length_ - 1);
    // Cleared at each miss, so a value written through an earlier stray index is not read back.
    spare_ = 0.0;
    return spare_;
  }
  return data_[i];
}

double Vector_N::operator[](int i) const {
  if (i < 0 || i >= length_) {
    Error_Fct(nullptr, Level_Error, utilcore_texts::Vector_N_Element_Outside, i, length_ - 1);
    return 0.0;
  }
  return data_[i];
}

Vector_N& Vector_N::operator+=(const Vector_N& b) {
  // A mismatch leaves `invalid_` as it was; the report is its only trace.
  if (b.length_ != length_) {
    Error_Fct(nullptr, Level_Error, utilcore_texts::Vector_N_Sum_Of_Lengths_And, length_, b.length_);
    return *this;
  }
  for (int i = 0; i < length_; ++i) data_[i] += b.data_[i];
  invalid_ = invalid_ | b.invalid_;
  return *this;
}

// ---- Matrix_NxM ------------------------------------------------------------

bool Matrix_NxM::Allocate(int columns, int rows) {
  // Negative sizes are tested first because two of them give a positive product. The product is
  // widened because 65536 × 65536 would not fit in an int.
  if (columns < 0 || rows < 0 || static_cast<long long>(columns) * rows > Max_Elements) {
    Error_Fct(nullptr, Level_Error, utilcore_texts::Matrix_NxM_Size_Not_Possible, columns, rows);
    invalid_ = 1;
    return false;
  }
  long long count = static_cast<long long>(columns) * rows;
  data_ = Zeroed(count);
  if (count > 0 && data_ == nullptr) {
    invalid_ = 1;
    return false;
  }
  columns_ = columns;
  rows_ = rows;
  return true;
}

Matrix_NxM::Matrix_NxM(int columns, int rows, int element_size) {
  Check_Element_Size("Matrix_NxM", element_size);
  Allocate(columns, rows);
}

Matrix_NxM::Matrix_NxM(const Matrix_NxM& b) {
  // An empty matrix allocates successfully yet has no block, hence the second test.
  if (Allocate(b.columns_, b.rows_) && data_ != nullptr)
    std::memcpy(data_, b.data_, sizeof(double) * static_cast<std::size_t>(b.columns_) * b.rows_);
  invalid_ = invalid_ | b.invalid_;
}

Matrix_NxM::Matrix_NxM(Matrix_NxM&& b) noexcept
    : data_(b.data_), columns_(b.columns_), rows_(b.rows_), invalid_(b.invalid_) {
  b.data_ = nullptr;
  b.columns_ = b.rows_ = 0;
}

Matrix_NxM& Matrix_NxM::operator=(const Matrix_NxM& b) {
  if (this != &b) {
    Matrix_NxM copy(b);
    *this = std::move(copy);
  }
  return *this;
}

Matrix_NxM& Matrix_NxM::operator=(Matrix_NxM&& b) noexcept {
  if (this != &b) {
    delete[] data_;
    data_ = b.data_;
    columns_ = b.columns_;
    rows_ = b.rows_;
    invalid_ = b.invalid_;
    b.data_ = nullptr;
    b.columns_ = b.rows_ = 0;
  }
  return *this;
}

Matrix_NxM::~Matrix_NxM() { delete[] data_; }

// A row outside the matrix comes with columns_ = -1: it was reported when it
// was asked for, so its elements quietly reach the spare.
double& Matrix_NxM::Row::operator[](int column) {
  if (columns_ < 0) {
    *spare_ = 0.0;
    return *spare_;
  }
  if (column < 0 || column >= columns_) {
    Error_Fct(nullptr, Level_Error, utilcore_texts::Matrix_NxM_Column_Outside, column, columns_ - 1);
    *spare_ = 0.0;
    return *spare_;
  }
  return data_[column];
}

double Matrix_NxM::Const_Row::operator[](int column) const {
  if (columns_ < 0) return 0.0;
  if (column < 0 || column >= columns_) {
    Error_Fct(nullptr, Level_Error, utilcore_texts::Matrix_NxM_Column_Outside, column, columns_ - 1);
    return 0.0;
  }
  return data_[column];
}

// The Row holds plain pointers to the elements and to `spare_`, so one taken before the matrix is
// assigned to or moved from must not be used afterwards.
Matrix_NxM::Row Matrix_NxM::operator[](int row) {
  if (row < 0 || row >= rows_) {
    Error_Fct(nullptr, Level_Error, utilcore_texts::Matrix_NxM_Row_Outside, row, rows_ - 1);
    return Row(nullptr, -1, &spare_);
  }
  return Row(data_ + static_cast<std::size_t>(row) * columns_, columns_, &spare_);
}

Matrix_NxM::Const_Row Matrix_NxM::operator[](int row) const {
  if (row < 0 || row >= rows_) {
    Error_Fct(nullptr, Level_Error, utilcore_texts::Matrix_NxM_Row_Outside, row, rows_ - 1);
    return Const_Row(nullptr, -1);
  }
  return Const_Row(data_ + static_cast<std::size_t>(row) * columns_, columns_);
}

// Element (i, j) moves from index i·columns + j to j·rows + i: with 3 columns and 2 rows, row 0,
// column 2 goes from index 2 to 4.
Matrix_NxM Matrix_NxM::operator~() const {
  Matrix_NxM r;
  if (!r.Allocate(rows_, columns_)) return r;
  for (int i = 0; i < rows_; ++i)
    for (int j = 0; j < columns_; ++j)
      r.data_[static_cast<std::size_t>(j) * rows_ + i] = data_[static_cast<std::size_t>(i) * columns_ + j];
  r.invalid_ = invalid_;
  return r;
}

Matrix_NxM Matrix_NxM::operator*(const Matrix_NxM& b) const {
  Matrix_NxM r;
  if (columns_ != b.rows_) {
    Error_Fct(nullptr, Level_Error, utilcore_texts::Matrix_NxM_Product_Of_Matrices,
              rows_, columns_, b.rows_, b.columns_);
    r.invalid_ = 1;
    return r;
  }
  // A failed `Allocate` has already marked `r` invalid.
  if (!r.Allocate(b.columns_, rows_)) return r;
  const std::size_t n = static_cast<std::size_t>(columns_), bc = static_cast<std::size_t>(b.columns_);
  for (std::size_t i = 0; i < static_cast<std::size_t>(rows_); ++i)
    for (std::size_t k = 0; k < n; ++k) {
      const double a = data_[i * n + k];
      // A zero factor adds nothing, even against a non-finite element of `b`.
      if (a == 0.0) continue;
      // With j innermost, both `r` and `b` are walked along their rows, in memory order.
      for (std::size_t j = 0; j < bc; ++j) r.data_[i * bc + j] += a * b.data_[k * bc + j];
    }
  r.invalid_ = invalid_ | b.invalid_;
  return r;
}

Vector_N Matrix_NxM::operator*(const Vector_N& v) const {
  Vector_N r;
  if (columns_ != v.length_) {
    Error_Fct(nullptr, Level_Error, utilcore_texts::Matrix_NxM_Product_By_Vector, rows_, columns_, v.length_);
    r.invalid_ = 1;
    return r;
  }
  if (!r.Allocate(rows_)) return r;
  const std::size_t n = static_cast<std::size_t>(columns_);
  for (std::size_t i = 0; i < static_cast<std::size_t>(rows_); ++i) {
    double s = 0.0;
    for (std::size_t k = 0; k < n; ++k) s += data_[i * n + k] * v.data_[k];
    r.data_[i] = s;
  }
  r.invalid_ = invalid_ | v.invalid_;
  return r;
}

Matrix_NxM Matrix_NxM::operator!() const {
  Matrix_NxM r;
  if (rows_ != columns_) {
    Error_Fct(nullptr, Level_Error, utilcore_texts::Matrix_NxM_Inverse_Not_Square, rows_, columns_);
    r.invalid_ = 1;
    return r;
  }
  if (!r.Allocate(columns_, rows_)) return r;
  // Inversion destroys its input, so it runs on a copy. The copy's mark covers both an invalid
  // operand and a failed allocation.
  Matrix_NxM work(*this);
  if (work.invalid_ || !Matrix_Invert_In_Place(work.data_, r.data_, rows_)) {
    // Singular: the caller reports it in its own words; zeros keep any
    // product with the result finite.
    if (r.data_ != nullptr)
      std::memset(r.data_, 0, sizeof(double) * static_cast<std::size_t>(rows_) * columns_);
    // The result keeps its n × n size here, whereas a non-square operand gives 0 × 0.
    r.invalid_ = 1;
  }
  return r;
}
