// The bytes the header reader and the format probe read: an open file or a
// stream in memory, read through one set of positioned, bounded calls that
// report failures in the reader's words. Internal to imgconv/dicom.
//
// A stream is read where it lies, the position kept here as for a file:
// no slot of dicomlib's position ring is taken; a slot a caller hands in
// (Borrow) is read from its position and given the position back on Close.
//
// A file is read in blocks: the position is kept here (the descriptor's own
// position is neither used nor moved) and small reads are served from one
// window of the file held in memory, so walking a header costs a few large
// reads instead of several system calls an element. Reads larger than the
// window go straight into the caller's buffer. A read the window cannot
// serve (the file changed under the reader) is made the unbuffered way, with
// that way's outcome and messages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/os/os_handle.h"
#include "support/utilcore/byte_source.h"

struct Nema_Source {
  Message_Owner window = nullptr;
  int source = 1;             // 1 a file descriptor, other values a stream
  int handle = -1;            // descriptor (files), or the borrowed ring slot
  const char* input = nullptr;  // file name (messages) or the stream's bytes
  uint32_t size = 0;          // bytes that may be read
  bool owns = false;          // the descriptor is closed here

  Nema_Source() = default;
  Nema_Source(const Nema_Source&) = delete;
  Nema_Source& operator=(const Nema_Source&) = delete;
  ~Nema_Source() { Close(); }

  // Opens `input` read-only (source 1), or reads the `bytes` of a stream at `input`.
  // False after the reader's messages.
  bool Open(Message_Owner owner, int kind, const char* name_or_bytes, uint32_t bytes, int line);
  // Uses a descriptor or slot that the caller opened (a descriptor is read
  // from its current position on, by positioned reads that leave its own
  // position as it is).
  void Borrow(Message_Owner owner, int kind, int fd_or_slot, const char* name_or_bytes, uint32_t bytes);
  // Uses the descriptor of a file whose size the caller has just measured,
  // read from the start: Borrow without asking the system again.
  void Borrow_Measured(Message_Owner owner, int fd, const char* name, uint64_t file_bytes);
  void Close();

  // The current position; false (after messages for a file) when unknown.
  bool Tell(int64_t* pos, int line) const;
  // Moves to `pos`; false after messages.
  bool Seek(int64_t pos, int line);
  // Reads n bytes at `pos` without moving; false when they are not all there
  // (messages only when `report`).
  bool Read_At(int64_t pos, void* out, std::size_t n, bool report, int line) const;
  // The text shown for the data in messages.
  const char* Shown() const;
  // All the bytes there are: the file's size, or the stream slot's.
  [[nodiscard]] uint32_t Whole_Size() const;

  // From the current position, with the outcome and messages of dicomlib's
  // element calls of the same names (NEMA_Get_Data_Element and its Fuji
  // form, NEMA_Read_Buffer, NEMA_Skip, NEMA_Read_Int, NEMA_Read_Str), bounded
  // by the file's real end as those are.
  // The element header, bounded by `end` bytes (0: the file's end); moves past it.
  [[nodiscard]] bool Header(int mode, bool fuji, uint32_t end, uint16_t* group, uint16_t* element,
                            uint16_t* vr, int32_t* length);
  // The next `length` bytes in a new buffer of length + 2 ending in two zero
  // bytes (C allocator, freed by the caller); NULL when they are not all there.
  [[nodiscard]] uint8_t* Read_Value(int mode, int32_t length);
  // The same into `out`, which has room for length + 2 bytes; false when
  // they are not all there (position unchanged, `out` partly written).
  [[nodiscard]] bool Read_Value_Into(int mode, int32_t length, uint8_t* out);
  [[nodiscard]] bool Skip(int32_t length);
  [[nodiscard]] bool Read_Int(int mode, int32_t length, int32_t* value);
  [[nodiscard]] bool Read_Str(int32_t length, char* text, std::size_t text_size);

  // Bytes of the window; reads up to Window_Bytes - Window_Align come from it.
  static constexpr std::size_t Window_Bytes = 64 * 1024;
  static constexpr std::size_t Window_Align = 4 * 1024;
  static constexpr std::size_t First_Fill_Bytes = 8 * 1024;
  // Values above this size that the window does not hold are read straight
  // into their own buffer.
  static constexpr std::size_t Direct_Bytes = 16 * 1024;

 private:
  // The `n` bytes at `pos` from the window, refilled when they are outside
  // it; NULL when they are past the file's end, larger than the window
  // serves, or cannot be read.
  const uint8_t* Window(uint64_t pos, std::size_t n) const;
  // The `n` bytes at `pos` when the window holds them, else NULL.
  const uint8_t* Held(uint64_t pos, std::size_t n) const;
  // Reads up to n bytes at `pos` with the descriptor: the bytes read, with
  // *err the error that stopped it (0 at the file's end).
  std::size_t Read_Some(uint64_t pos, void* out, std::size_t n, int* err) const;
  // Whether a value of `length` bytes from the position is read by
  // Fill_Value: a file source, within the file and the positions kept.
  bool Fits_Value(int32_t length) const;
  // Reads the `n` bytes at `pos` (the position) into `out` with two zero
  // bytes after them and moves past them; false when the window or the
  // descriptor does not give them all (position unchanged).
  bool Fill_Value(uint64_t pos, std::size_t n, uint8_t* out);
  // Read_Value through dicomlib's buffer read, for what Fill_Value does not take.
  uint8_t* Read_Value_Apart(int mode, int32_t length);
  // Hands the position to the descriptor before an unbuffered call, and back.
  bool To_Descriptor() const;
  bool From_Descriptor();

  // A stream's element call, as dicomlib's slot form makes it: on a view of
  // the stream (`limit` its size when the stream's is unknown) from the
  // position, which moves to where the call left the view.
  template <typename T, typename Read>
  T Stream(uint32_t limit, T fail, Read read) {
    const uint32_t whole = size != 0 ? size : limit;
    if (input == nullptr || at_ < 0 || whole == 0) return fail;
    Byte_Source view = Byte_Source::View(input, whole);
    if (!view.Seek(static_cast<uint64_t>(at_))) return fail;
    const T answer = read(view);
    at_ = static_cast<int64_t>(view.Tell());
    return answer;
  }

  std::shared_ptr<Byte_Source> bytes_;  // a file opened here
  int64_t at_ = 0;            // the position (-1: a stream slot that names nothing)
  int slot_ = -1;             // a borrowed stream slot
  uint64_t file_end_ = 0;     // file sources: the size the file had when opened
  mutable std::unique_ptr<uint8_t[]> buffer_;
  mutable uint64_t window_pos_ = 0;
  mutable std::size_t window_len_ = 0;
  mutable int window_fills_ = 0;
};

// Source name the reader's position traces give.
inline constexpr char Nema_Source_Name[] = "local_NEMA";
