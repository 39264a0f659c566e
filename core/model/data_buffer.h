// Vorlan_Buffer: the container of bulk data that model objects own (cached
// grey and label rows, histograms, GPU-volume host copies, contour results,
// user buffers under an id): a flat data block or a row matrix, optionally an
// array of sub-buffers, and a priority that lets the owner free whole classes
// of buffers when memory is short.
//
// Threads: the owner's mutex serialises access to the contents. The layout
// (block, matrix, size, sub-buffer list) changes and is summed under one
// lock of all buffers (data_buffer.cpp), so Size_Get may run on any thread
// while another replaces the block. The lock bit (Class_A bit 0) is a flag
// that makes the getters answer NULL while the buffer is rewritten, not a
// mutex.
#pragma once

#include <cstdint>

#include "core/model/vorlan_base.h"

class Vorlan_Buffer : public Vorlan {
 public:
  // Sub-buffers: allocated with new[] and filled by the owning code (a
  // histogram keeps one or five, the contour code its own count); the buffer
  // destroys them in Data_Delete.
  Vorlan_Buffer* Sub_Pt = nullptr;
  std::uint16_t Sub_Nb = 0;

  // [any thread] Magic 0xAFBF, priority in Class_B; empty.
  Vorlan_Buffer();
  explicit Vorlan_Buffer(std::uint16_t priority);
  // [owner's thread] Data_Delete, then Matrix_Delete.
  ~Vorlan_Buffer();
  // Owning raw blocks: a copy would free them twice.
  Vorlan_Buffer(const Vorlan_Buffer&) = delete;
  Vorlan_Buffer& operator=(const Vorlan_Buffer&) = delete;

  // [owner's thread] A zeroed block of n bytes, now held (size = n). A block
  // already held is not released: delete it first. NULL (memory error
  // reported) when allocation fails; the buffer is then unchanged.
  void* Data_New(std::uint32_t n);
  // [owner's thread] As Data_New, but the block is not cleared: for a caller
  // that writes all n bytes at once (a download of a whole volume), which
  // then touches the fresh pages once, on the copy's workers, instead of
  // twice with the clearing done on one thread first.
  void* Data_New_Unset(std::uint32_t n);
  // [owner's thread] The same block when n equals the size; otherwise a new
  // block of n bytes holding the first min(size, n) old bytes, the rest zero,
  // and the old block released. NULL (buffer unchanged) on memory failure.
  void* Data_Grow(std::uint32_t n);
  // [owner's thread] The data block; NULL while locked. Owned by the buffer.
  void* Data_Get();
  // [owner's thread] Zeroes size bytes of the data block.
  void Data_Clear();
  // [owner's thread] Releases the data block and the sub-buffers; size 0.
  void Data_Delete();

  // [owner's thread] A matrix of `rows` rows of columns × element-size bytes
  // each (not cleared); size = rows × pointer size + all rows. A matrix
  // already held is not released. NULL (nothing kept, error reported) when
  // memory fails or the total passes 4 GiB.
  void** Matrix_New(std::uint16_t columns, std::uint16_t rows, std::uint16_t element_size);
  // [owner's thread] The row-pointer array; NULL while locked. Owned by the buffer.
  void** Matrix_Get();
  std::uint16_t Matrix_Get_X();
  std::uint16_t Matrix_Get_Y();
  std::uint16_t Matrix_Get_Dim();
  // [owner's thread] Zeroes every row.
  void Matrix_Clear();
  // [owner's thread] Copies each source row (columns × element size bytes)
  // into the same row; `source` must have as many rows of that length.
  void Matrix_Copy(void** source);
  // [owner's thread] Releases rows and row array, dimensions 0; size 0 always.
  void Matrix_Delete();

  // [any thread] Own size plus, recursively, the sub-buffers'.
  std::uint32_t Size_Get();

  // [owner's thread] Set / clear the lock bit.
  void Lock() { Class_A |= BUFFER_LOCKED; }
  void Unlock() { Class_A &= static_cast<std::uint16_t>(~BUFFER_LOCKED); }

 private:
  std::uint32_t size_ = 0;        // whichever of block and matrix was made last
  std::uint32_t data_bytes_ = 0;  // the data block's own length
  void* data_ = nullptr;
  void** rows_ = nullptr;
  std::uint16_t columns_ = 0;
  std::uint16_t row_count_ = 0;
  std::uint16_t element_size_ = 0;
};
