// The bytes the header reader and the format probe read: an open file or a
// stream in memory with its slot of dicomlib's position ring, read through
// one set of positioned, bounded calls that report failures in the reader's
// words. Internal to imgconv/dicom.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/os/os_handle.h"

struct Nema_Source {
  Win_Handle window = nullptr;
  int source = 1;             // 1 a file descriptor, other values a stream
  int handle = -1;            // descriptor or ring slot
  const char* input = nullptr;  // file name (messages) or the stream's bytes
  uint32_t size = 0;          // bytes that may be read
  bool owns = false;          // the descriptor was opened here

  // Opens `input` read-only (source 1) or takes a ring slot for a stream.
  // False after the reader's messages.
  bool Open(Win_Handle owner, int kind, const char* name_or_bytes, uint32_t bytes, int line);
  // Uses a descriptor or slot that the caller opened.
  void Borrow(Win_Handle owner, int kind, int fd_or_slot, const char* name_or_bytes, uint32_t bytes);
  void Close();
  ~Nema_Source() { Close(); }

  // The current position; false (after messages for a file) when unknown.
  bool Tell(int64_t* pos, int line) const;
  // Moves to `pos`; false after messages.
  bool Seek(int64_t pos, int line);
  // Reads n bytes at `pos` without moving; false when they are not all there
  // (messages only when `report`).
  bool Read_At(int64_t pos, void* out, std::size_t n, bool report, int line) const;
  // The text shown for the data in messages.
  const char* Shown() const;
};

// Source name the reader's position traces give.
inline constexpr char Nema_Source_Name[] = "local_NEMA";
