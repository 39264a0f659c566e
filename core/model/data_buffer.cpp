// Data blocks and row matrices of a buffer.
#include "core/model/data_buffer.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "core/model/model_texts.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/pixel_memory.h"

namespace {

// Reported under the buffer's own source name, whatever this file is called.
constexpr char kSource[] = "class_buffer";

// A zeroed block of n bytes (at least one). Large blocks (the GPU volume's
// host copies are tens of MiB) come from the pixel memory, whose 2 MiB pages
// are kept across series: fresh 4 KiB pages from the system cost more to
// fault in than the copy into them takes. Released with Pixel_Free.
void* Zeroed_Block(std::uint32_t n) {
  const std::size_t bytes = n > 0 ? n : 1;
  void* block = Pixel_Alloc(bytes);
  if (block != nullptr) std::memset(block, 0, bytes);
  return block;
}

// The buffer check: a NULL buffer does nothing, a foreign magic carries on.
bool Checked(const Vorlan_Buffer* b, const char* method, int line) {
  return Vorlan_Check(b, Vorlan_Family::Buffer, method, kSource, line) != 0;
}

// The layout of every buffer (block, matrix, size, sub-buffer list) changes
// and is summed under this one lock: a GPU download replaces the block of a
// host copy under the GPU lock while the GUI thread sums the node's buffer
// sizes under the node's mutex, and the sum must not read a size or walk a
// sub-buffer list that is being freed. One lock for all buffers, so nothing
// nests across two; recursive, since a buffer frees its sub-buffers under it.
// Innermost in the lock order; held over the bookkeeping (and the copy of a
// grown block), never over the owner's use of the contents.
std::recursive_mutex layout_mutex;

void Free_Rows(void** rows, std::uint16_t count) {
  if (rows == nullptr) return;
  for (std::uint16_t i = 0; i < count; ++i) std::free(rows[i]);
  std::free(rows);
}

}  // namespace

#define BUFFER_CHECK(method, fail) \
  if (!Checked(this, "Vorlan_Buffer::" method, __LINE__)) return fail

Vorlan_Buffer::Vorlan_Buffer() : Vorlan_Buffer(0) {}

Vorlan_Buffer::Vorlan_Buffer(std::uint16_t priority) {
  Class_Magic = MAGIC_BUFFER;
  Class_B = priority;
}

Vorlan_Buffer::~Vorlan_Buffer() {
  Checked(this, "Vorlan_Buffer::Destructor", __LINE__);
  Data_Delete();
  Matrix_Delete();
}

void* Vorlan_Buffer::Data_New(std::uint32_t n) {
  BUFFER_CHECK("Data_New", nullptr);
  void* block = Zeroed_Block(n);
  if (block == nullptr) {
    Error_Memory(Memory_Call::Calloc, __LINE__, kSource, "data", n, 1);
    return nullptr;
  }
  const std::lock_guard<std::recursive_mutex> hold(layout_mutex);
  data_ = block;
  data_bytes_ = n;
  size_ = n;
  return data_;
}

void* Vorlan_Buffer::Data_New_Unset(std::uint32_t n) {
  BUFFER_CHECK("Data_New_Unset", nullptr);
  void* block = Pixel_Alloc(n > 0 ? n : 1);
  if (block == nullptr) {
    Error_Memory(Memory_Call::Calloc, __LINE__, kSource, "data", n, 1);
    return nullptr;
  }
  const std::lock_guard<std::recursive_mutex> hold(layout_mutex);
  data_ = block;
  data_bytes_ = n;
  size_ = n;
  return data_;
}

void* Vorlan_Buffer::Data_Grow(std::uint32_t n) {
  BUFFER_CHECK("Data_Grow", nullptr);
  const std::lock_guard<std::recursive_mutex> hold(layout_mutex);
  if (n == data_bytes_ && data_ != nullptr) return data_;
  void* block = Zeroed_Block(n);
  if (block == nullptr) {
    Error_Memory(Memory_Call::Calloc, __LINE__, kSource, "data", n, 1);
    return nullptr;
  }
  if (data_ != nullptr) std::memcpy(block, data_, n < data_bytes_ ? n : data_bytes_);
  Pixel_Free(data_);
  data_ = block;
  data_bytes_ = n;
  size_ = n;
  return data_;
}

void* Vorlan_Buffer::Data_Get() {
  BUFFER_CHECK("Data_Get", nullptr);
  return (Class_A & BUFFER_LOCKED) != 0 ? nullptr : data_;
}

void Vorlan_Buffer::Data_Clear() {
  BUFFER_CHECK("Data_Clear", );
  // The block's own length: the size field may describe a matrix made later.
  if (data_ != nullptr) std::memset(data_, 0, data_bytes_);
}

void Vorlan_Buffer::Data_Delete() {
  BUFFER_CHECK("Data_Delete", );
  const std::lock_guard<std::recursive_mutex> hold(layout_mutex);
  Pixel_Free(data_);
  data_ = nullptr;
  data_bytes_ = 0;
  delete[] Sub_Pt;
  Sub_Pt = nullptr;
  Sub_Nb = 0;
  size_ = 0;
}

void** Vorlan_Buffer::Matrix_New(std::uint16_t columns, std::uint16_t rows, std::uint16_t element_size) {
  BUFFER_CHECK("Matrix_New", nullptr);
  const std::uint64_t row_bytes = std::uint64_t(columns) * element_size;
  const std::uint64_t total = std::uint64_t(rows) * sizeof(void*) + std::uint64_t(rows) * row_bytes;
  if (total > UINT32_MAX) {
    Error_Fct(hwnd, Level_Error, model_texts::Vorlan_Buffer_Matrix_New_X_X_Bytes_Do,
              unsigned(columns), unsigned(rows), unsigned(element_size));
    return nullptr;
  }
  void** table = static_cast<void**>(std::calloc(rows > 0 ? rows : 1, sizeof(void*)));
  if (table == nullptr) {
    Error_Memory(Memory_Call::Malloc, __LINE__, kSource, "rows", rows, sizeof(void*));
    return nullptr;
  }
  for (std::uint16_t i = 0; i < rows; ++i) {
    table[i] = std::malloc(row_bytes > 0 ? row_bytes : 1);
    if (table[i] == nullptr) {
      Error_Memory(Memory_Call::Malloc, __LINE__, kSource, "rows[i]", columns, element_size);
      Free_Rows(table, i);
      return nullptr;
    }
  }
  const std::lock_guard<std::recursive_mutex> hold(layout_mutex);
  rows_ = table;
  columns_ = columns;
  row_count_ = rows;
  element_size_ = element_size;
  size_ = std::uint32_t(total);
  return rows_;
}

void** Vorlan_Buffer::Matrix_Get() {
  BUFFER_CHECK("Matrix_Get", nullptr);
  return (Class_A & BUFFER_LOCKED) != 0 ? nullptr : rows_;
}

std::uint16_t Vorlan_Buffer::Matrix_Get_X() {
  BUFFER_CHECK("Matrix_Get", 0);
  return columns_;
}

std::uint16_t Vorlan_Buffer::Matrix_Get_Y() {
  BUFFER_CHECK("Matrix_Get", 0);
  return row_count_;
}

std::uint16_t Vorlan_Buffer::Matrix_Get_Dim() {
  BUFFER_CHECK("Matrix_Get", 0);
  return element_size_;
}

void Vorlan_Buffer::Matrix_Clear() {
  BUFFER_CHECK("Matrix_Clear", );
  if (rows_ == nullptr) return;
  const std::size_t row_bytes = std::size_t(columns_) * element_size_;
  for (std::uint16_t i = 0; i < row_count_; ++i) std::memset(rows_[i], 0, row_bytes);
}

void Vorlan_Buffer::Matrix_Copy(void** source) {
  BUFFER_CHECK("Matrix_Copy", );
  if (rows_ == nullptr || source == nullptr) return;
  const std::size_t row_bytes = std::size_t(columns_) * element_size_;
  for (std::uint16_t i = 0; i < row_count_; ++i) {
    if (source[i] != nullptr) std::memcpy(rows_[i], source[i], row_bytes);
  }
}

void Vorlan_Buffer::Matrix_Delete() {
  BUFFER_CHECK("Matrix_Delete", );
  const std::lock_guard<std::recursive_mutex> hold(layout_mutex);
  if (rows_ != nullptr) {
    Free_Rows(rows_, row_count_);
    rows_ = nullptr;
    columns_ = row_count_ = element_size_ = 0;
  }
  size_ = 0;
}

std::uint32_t Vorlan_Buffer::Size_Get() {
  BUFFER_CHECK("Size_Get", 0);
  const std::lock_guard<std::recursive_mutex> hold(layout_mutex);
  std::uint32_t total = size_;
  if (Sub_Pt != nullptr) {
    for (std::uint16_t i = 0; i < Sub_Nb; ++i) total += Sub_Pt[i].Size_Get();
  }
  return total;
}
