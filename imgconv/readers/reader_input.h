// The vendor readers' kit: the bytes of one header read.
//
// Contract of every reader in imgconv/readers/ (the family's rules, written
// once here):
// - A reader reads the record's input only through a Reader_Input: the file
//   through the slice's Byte_Source session (never open/fopen), a stream
//   record from its own block. Every read is bounded by the bytes there and
//   every offset, count or length taken from a header is checked against
//   them (Header_Block::Has, Reader_Input::Seek) before it is used.
// - The failure lines of the family (unable to open, error reading, End of
//   File while reading, seek failure) are written here, in one place, with
//   the reader's module and its source line in the trace line.
// - No state between calls: work state lives in the call (no module statics,
//   no shared stream-position ring), so any reader may run on several
//   threads at once, each on its own record.
// - A header reader allocates only into the record (freed with it) or into
//   locals released before it returns.
// - A read that reports an error does not succeed: the core's header and
//   pixel dispatchers fail it when the calling thread's error count grew
//   (support/utilcore/error_count.h). A reader that by its format goes on
//   after an error that only names what it left out (a frame, a header
//   part) marks that error with Error_Fct_Error_Stands right after it.
// - A read that fails says why: an error or warning line, never only a
//   trace.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "imgconv/core/kest_image.h"
#include "platform/os/os_handle.h"
#include "support/utilcore/byte_source.h"

// A fixed-size header read whole: field reads at offsets inside it, in the
// byte order given (utilcore's field readers: 0 least significant byte
// first, 1 most significant first). A read outside the block answers 0 and
// never touches memory beyond it; offsets that come from the file itself are
// tested with Has first, so the reader can say what is wrong.
class Header_Block {
 public:
  Header_Block() = default;
  explicit Header_Block(std::vector<uint8_t> bytes, int order = 0)
      : bytes_(std::move(bytes)), order_(order) {}

  [[nodiscard]] std::size_t size() const { return bytes_.size(); }
  [[nodiscard]] const uint8_t* data() const { return bytes_.data(); }
  void order(int o) { order_ = o; }
  [[nodiscard]] int order() const { return order_; }
  // True when the n bytes at `offset` lie inside the block.
  [[nodiscard]] bool Has(uint64_t offset, uint64_t n) const {
    return offset <= bytes_.size() && n <= bytes_.size() - offset;
  }
  [[nodiscard]] uint8_t Byte(uint64_t offset) const { return Has(offset, 1) ? bytes_[offset] : 0; }
  [[nodiscard]] int8_t Signed_Byte(uint64_t offset) const { return static_cast<int8_t>(Byte(offset)); }
  [[nodiscard]] int16_t Short(uint64_t offset) const;
  [[nodiscard]] uint16_t UShort(uint64_t offset) const;
  [[nodiscard]] int32_t Int(uint64_t offset) const;
  [[nodiscard]] uint32_t UInt(uint64_t offset) const;
  [[nodiscard]] float Float(uint64_t offset) const;
  [[nodiscard]] float Float_VAX(uint64_t offset) const;
  [[nodiscard]] float Float2(uint64_t offset) const;
  [[nodiscard]] double Double(uint64_t offset) const;
  // The text of a fixed-width area: at most `width` bytes, up to the first
  // NUL, cut at the end of the block. Untrimmed.
  [[nodiscard]] std::string_view Text(uint64_t offset, std::size_t width) const;
  // Address of `offset` when n bytes are there, else NULL.
  [[nodiscard]] const uint8_t* At(uint64_t offset, uint64_t n) const {
    return Has(offset, n) ? bytes_.data() + offset : nullptr;
  }

 private:
  std::vector<uint8_t> bytes_;
  int order_ = 0;
};

// The input of one header read. Created per call; reads at its own position
// (the source's position is not used, so a source shared with the probe
// stays untouched).
class Reader_Input {
 public:
  // The caller's source line, for the trace line of a failure (a default
  // argument both compilers fill with the line of the call).
  using Where = int;

  // `module` names the reader's source in trace lines ("local_Analyze").
  Reader_Input(Message_Owner window, const char* module) : window_(window), module_(module) {}

  // [any thread] Opens the record's input: its file (source 1) or its stream
  // (source 2). false after the "Unable to open file" lines.
  [[nodiscard]] bool Open(const Kest_Image* record, Where where = __builtin_LINE());
  // [any thread] Opens a companion file the reader has named itself (never
  // a name taken from the header: see reader_companion.h). false after the
  // same lines.
  [[nodiscard]] bool Open_File(const std::string& path, Where where = __builtin_LINE());

  // Reads a source the caller holds (a format probe's), borrowed: it must
  // outlive this input.
  void Borrow(Byte_Source& bytes);

  // The name messages give: the file's path, "from stream" for a stream.
  [[nodiscard]] const char* name() const { return bytes_ ? bytes_->name() : ""; }
  [[nodiscard]] uint64_t size() const { return bytes_ ? bytes_->size() : 0; }
  [[nodiscard]] uint64_t Tell() const { return pos_; }
  [[nodiscard]] bool At_End() const { return pos_ >= size(); }
  [[nodiscard]] Message_Owner window() const { return window_; }
  [[nodiscard]] const char* module() const { return module_; }
  // The opened bytes themselves, for a reader that hands them to a decoding
  // library (which reads them through its own bounded callbacks); NULL
  // before Open.
  [[nodiscard]] std::shared_ptr<Byte_Source> source() const { return bytes_; }

  // Reads n bytes at the position and moves past them. false after the
  // family's lines: "End of File while reading: (%d /vs/ %d) (%s)" when the
  // input ends first, "Error reading file %s" when the system fails.
  [[nodiscard]] bool Read(void* out, std::size_t n, Where where = __builtin_LINE());
  // n bytes at the position into *out, n being a length the file gave: it
  // is checked against the bytes left before anything is allocated (the
  // End of File lines when it is longer; a memory report naming `var` when
  // the room cannot be had).
  [[nodiscard]] bool Read_Bytes(uint64_t n, std::vector<uint8_t>* out, const char* var = "buf",
                                Where where = __builtin_LINE());
  // The same into a block of n bytes in the byte order `order`; a block
  // longer than what is left fails before anything is allocated.
  [[nodiscard]] bool Read_Block(std::size_t n, int order, Header_Block* block,
                                Where where = __builtin_LINE());
  // Moves to `pos`; false after the seek failure lines when it lies before
  // the start or past the end.
  [[nodiscard]] bool Seek(int64_t pos, Where where = __builtin_LINE());

  // Next byte of a text header, or -1 at the end of the input or after a
  // read failure (Failed() tells, and the "reading file" lines are written).
  [[nodiscard]] int Get_Char(Where where = __builtin_LINE());
  [[nodiscard]] bool Failed() const { return failed_; }

 private:
  Message_Owner window_;
  const char* module_;
  std::shared_ptr<Byte_Source> bytes_;
  uint64_t pos_ = 0;
  bool failed_ = false;
  [[nodiscard]] bool Opened(int error, const char* shown, Where where);
  // Look-ahead of Get_Char: bytes at [buffer_at_, buffer_at_ + buffer_.size()).
  std::vector<uint8_t> buffer_;
  uint64_t buffer_at_ = 0;
};

// The family's failure lines, for the readers that meet the same failures
// outside a Reader_Input. `module` and `line` name the reader's source.
void Reader_Report_End_Of_File(Message_Owner window, const char* module, int line, uint64_t got,
                               uint64_t asked, const char* input);
void Reader_Report_Read_Error(Message_Owner window, const char* module, int line, int error,
                              const char* input);

// The `bytes` of pixels a header places at `at` lie whole in the input: true,
// else false after the End of File lines with what the input holds from
// there against what the header asks (a file cut short, or a matrix no file
// of the format holds). Pixels are taken where the header puts them, never
// from the input's last bytes: those move with every byte a cut file lost.
[[nodiscard]] bool Reader_Pixels_Held(const Reader_Input& input, uint64_t at, uint64_t bytes,
                                      Reader_Input::Where where = __builtin_LINE());

// A header whose format closes it with a mark (a line, a form feed) and
// that ends before it: what it describes cannot be trusted, and this error
// fails the read.
void Reader_Header_Cut(Message_Owner window, const char* end_mark);
// A file of several images that ends before the last of them: the images
// read whole stand, and this error names the ones missing (`which`, such as
// "pages after page 2"); it is marked as standing, so the read goes on with
// the others.
void Reader_Images_Missing(Message_Owner window, const std::string& which);
