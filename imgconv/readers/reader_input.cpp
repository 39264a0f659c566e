// The bytes of one header read and the family's failure lines.
#include "imgconv/readers/reader_input.h"

#include <cerrno>
#include <climits>
#include <new>

#include "imgconv/readers/reader_texts.h"
#include "support/dicomlib/element.h"
#include "support/utilcore/error_count.h"
#include "support/utilcore/error_text.h"
#include "support/utilcore/fields.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"

namespace {

// Bytes a text header is read ahead by.
constexpr std::size_t Char_Chunk = 4096;

// The End of File line prints with %d, so a count beyond the int range shows as 2147483647 instead
// of wrapping to a negative number.
int As_Int(uint64_t v) { return v > INT_MAX ? INT_MAX : static_cast<int>(v); }

}  // namespace

// In these readers Has runs before the index is formed, so an offset past the end never reaches
// bytes_. The byte order is applied at each call: changing it with order() affects later reads
// without loading the block again.
int16_t Header_Block::Short(uint64_t o) const { return Has(o, 2) ? Get_Short(order_, &bytes_[o]) : 0; }
uint16_t Header_Block::UShort(uint64_t o) const { return Has(o, 2) ? Get_UShort(order_, &bytes_[o]) : 0; }
int32_t Header_Block::Int(uint64_t o) const { return Has(o, 4) ? Get_Int(order_, &bytes_[o]) : 0; }
uint32_t Header_Block::UInt(uint64_t o) const { return Has(o, 4) ? Get_UInt(order_, &bytes_[o]) : 0; }
float Header_Block::Float(uint64_t o) const { return Has(o, 4) ? Get_Float(order_, &bytes_[o]) : 0.0f; }
float Header_Block::Float_VAX(uint64_t o) const {
  return Has(o, 4) ? Get_FloatVAX(order_, &bytes_[o]) : 0.0f;
}
float Header_Block::Float2(uint64_t o) const { return Has(o, 4) ? Get_Float2(order_, &bytes_[o]) : 0.0f; }
double Header_Block::Double(uint64_t o) const { return Has(o, 8) ? Get_Double(order_, &bytes_[o]) : 0.0; }

// The view points into the block's own bytes, so it is valid only while the block lives and is not
// assigned anew. An area that runs over the end is shortened: offset 510 in a block of 512 leaves
// 2 bytes, whatever the width.
std::string_view Header_Block::Text(uint64_t offset, std::size_t width) const {
  if (offset >= bytes_.size()) return {};
  const std::size_t room = bytes_.size() - offset;
  const std::size_t n = width < room ? width : room;
  const char* text = reinterpret_cast<const char*>(bytes_.data() + offset);
  std::size_t len = 0;
  while (len < n && text[len] != '\0') ++len;
  return {text, len};
}

void Reader_Report_End_Of_File(Message_Owner window, const char* module, int line, uint64_t got,
                               uint64_t asked, const char* input) {
  Error_Fct(window, Level_Trace, reader_text::Trace_Site, module, line);
  Error_Fct(window, Level_Warning, reader_text::End_Of_File, As_Int(got), As_Int(asked), input);
}

bool Reader_Pixels_Held(const Reader_Input& input, uint64_t at, uint64_t bytes, Reader_Input::Where where) {
  // Comparing with what is held from `at` avoids the sum at + bytes, which could overflow with
  // values from a header. With 1000 bytes of input, 500 asked at 600 leave 400 held, and the call
  // fails reporting 400 against 500. The input's position does not move.
  const uint64_t held = input.size() > at ? input.size() - at : 0;
  if (bytes <= held) return true;
  Reader_Report_End_Of_File(input.window(), input.module(), where, held, bytes, input.name());
  return false;
}

void Reader_Header_Cut(Message_Owner window, const char* end_mark) {
  Error_Fct(window, Flag_Error_Error, reader_text::Header_Cut, end_mark);
}

void Reader_Images_Missing(Message_Owner window, const std::string& which) {
  Error_Fct(window, Flag_Error_Error, reader_text::Images_Missing, which.c_str());
  Error_Fct_Error_Stands();
}

void Reader_Report_Read_Error(Message_Owner window, const char* module, int line, int error,
                              const char* input) {
  Error_Fct(window, Level_Trace, reader_text::Trace_Site, module, line);
  Error_Fct(window, Level_Warning, reader_text::Error_Reading, input);
  Error_Fct(window, Level_Warning, "%s", Error_Perror(error));
}

bool Reader_Input::Open(const Kest_Image* r, Where where) {
  // This stands as the reason when the record has no usable input and no open is even tried.
  int error = ENOENT;
  const char* shown = "";
  if (r != nullptr && r->source == Image_Source_Stream && r->input != nullptr) {
    bytes_ = Byte_Source::Memory(r->input, r->file_size);
  } else if (r != nullptr && r->source == Image_Source_File && r->input != nullptr) {
    shown = r->input;
    bytes_ = Byte_Source_Open(r->input, &error);
  }
  return Opened(error, shown, where);
}

// Goes through Opened for its reset of position and look-ahead; the result can be ignored because
// the pointer is never null here.
void Reader_Input::Borrow(Byte_Source& bytes) {
  // An alias without an owner: the source is never released through it.
  bytes_ = std::shared_ptr<Byte_Source>(std::shared_ptr<Byte_Source>{}, &bytes);
  (void)Opened(0, "", 0);
}

bool Reader_Input::Open_File(const std::string& path, Where where) {
  int error = ENOENT;
  bytes_ = Byte_Source_Open(path.c_str(), &error);
  return Opened(error, path.c_str(), where);
}

// Shared end of every way to open. The look-ahead is emptied so Get_Char cannot serve bytes of an
// earlier input; buffer_at_ may stay stale, since an empty buffer covers no position.
bool Reader_Input::Opened(int error, const char* shown, Where where) {
  pos_ = 0;
  buffer_.clear();
  failed_ = false;
  if (bytes_ != nullptr) return true;
  Error_Fct(window_, Level_Trace, reader_text::Trace_Site, module_, where);
  Error_Fct(window_, Level_Warning, reader_text::Unable_To_Open);
  Error_Fct(window_, Level_Warning, "%s", Error_Perror(error));
  Error_Fct(window_, Level_Warning, reader_text::File_Of, shown);
  return false;
}

// The position moves only after a full read. After a short one it stays where it was, though `out`
// may already hold the bytes that were there.
bool Reader_Input::Read(void* out, std::size_t n, Where where) {
  if (bytes_ == nullptr) return false;
  int error = 0;
  const std::size_t got = bytes_->Read_Some(pos_, out, n, &error);
  if (got == n) {
    pos_ += n;
    return true;
  }
  const int line = where;
  // A short read with an error code is a system failure; without one the input simply ended.
  if (error != 0)
    Reader_Report_Read_Error(window_, module_, line, error, name());
  else
    Reader_Report_End_Of_File(window_, module_, line, got, n, name());
  return false;
}

bool Reader_Input::Read_Bytes(uint64_t n, std::vector<uint8_t>* out, const char* var, Where where) {
  if (bytes_ == nullptr) return false;
  // The test keeps the subtraction from wrapping: a position at or past the end leaves 0 bytes.
  const uint64_t left = pos_ < bytes_->size() ? bytes_->size() - pos_ : 0;
  if (n > left) {
    Reader_Report_End_Of_File(window_, module_, where, left, n, name());
    return false;
  }
  try {
    out->resize(static_cast<std::size_t>(n));
  } catch (const std::bad_alloc&) {
    Error_Memory(Memory_Call::Malloc, where, module_, var, static_cast<long long>(n), 1);
    return false;
  }
  return Read(out->data(), out->size(), where);
}

// *block is replaced only when all n bytes were read; on failure it keeps its former content and
// order.
bool Reader_Input::Read_Block(std::size_t n, int order, Header_Block* block, Where where) {
  std::vector<uint8_t> bytes;
  if (!Read_Bytes(n, &bytes, "block", where)) return false;
  *block = Header_Block(std::move(bytes), order);
  return true;
}

bool Reader_Input::Seek(int64_t pos, Where where) {
  // The sign is tested before the cast, which would turn a negative position into a huge one. A
  // position equal to the size is accepted, and At_End then holds.
  if (bytes_ != nullptr && pos >= 0 && static_cast<uint64_t>(pos) <= bytes_->size()) {
    pos_ = static_cast<uint64_t>(pos);
    return true;
  }
  Error_Fct(window_, Level_Trace, reader_text::Trace_Site, module_, where);
  Error_Fct(window_, Level_Warning, reader_text::Seek_Failed,
            static_cast<long>(pos));
  // No system call has failed at this point, so EINVAL supplies the reason text.
  Error_Fct(window_, Level_Warning, "%s", Error_Perror(EINVAL));
  Error_Fct(window_, Level_Warning, reader_text::File_Of, name());
  return false;
}

int Reader_Input::Get_Char(Where where) {
  if (bytes_ == nullptr || failed_) return -1;
  // The look-ahead is checked against pos_ on each call, so Read and Seek may be mixed with
  // Get_Char without clearing it: a position outside the buffered range just causes a refill from
  // there.
  if (pos_ < buffer_at_ || pos_ >= buffer_at_ + buffer_.size()) {
    if (pos_ >= bytes_->size()) return -1;
    buffer_.resize(Char_Chunk);
    int error = 0;
    const std::size_t got = bytes_->Read_Some(pos_, buffer_.data(), Char_Chunk, &error);
    // Shrinking to what arrived keeps the range exact: for a 5000-byte input read from the start,
    // the second chunk holds 904 bytes.
    buffer_.resize(got);
    buffer_at_ = pos_;
    // The position was below the size, so getting nothing is a failure and not the end. failed_
    // makes later calls return -1 at once, so these lines are written once per opened input.
    if (got == 0) {
      failed_ = true;
      Error_Fct(window_, Level_Trace, reader_text::Trace_Site, module_, where);
      Error_Fct(window_, Level_Warning, reader_text::Text_Reading_File, name());
      Error_Fct(window_, Level_Warning, "%s", Error_Perror(error != 0 ? error : EIO));
      return -1;
    }
  }
  // The old position picks the byte and pos_ then steps on. Bytes are unsigned, 0 to 255, so none
  // can be mistaken for -1.
  return buffer_[pos_++ - buffer_at_];
}
