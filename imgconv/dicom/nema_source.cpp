// Positioned, bounded reads of a file or a stream for the header reader.
#include "imgconv/dicom/nema_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "imgconv/dicom/nema_parsers.h"
#include "support/dicomlib/element.h"
#include "support/utilcore/fields.h"
#include "support/utilcore/messages.h"

namespace {

void System_Text(Message_Owner window, int err) { Error_Fct(window, Level_Warning, "%s", std::strerror(err)); }

// Saturates instead of wrapping: a file of 5,000,000,000 bytes counts as 4,294,967,295, where a
// plain cast would give 705,032,704 and cut off most of it.
uint32_t Capped(uint64_t bytes) { return bytes > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(bytes); }

// The size of an open file, 0 when unknown.
uint64_t File_Size(int fd) {
  struct stat st {};
  // A failed fstat and a size of zero or less both come out as 0, so the bounds built on this
  // value then admit no bytes.
  return fstat(fd, &st) == 0 && st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

// Positions the element calls accept (dicomlib keeps them in 32-bit words).
constexpr uint64_t Last_Position = INT32_MAX;

// A window kept for the thread's next source: a file's probe and header read
// each walk the header through one, and a fresh block of this size from the
// C allocator costs a merge of its freed small blocks every time.
// Per thread, not a cache: memory reused, never its contents (a source fills
// its window before reading it).
thread_local std::unique_ptr<uint8_t[]> Spare_Window;

}  // namespace

// Kind 1 is a file opened by name; any other kind takes name_or_bytes as the data itself, which is
// not copied here and so must outlive its use by this source. Closing first drops the position and
// window of an earlier source. A false answer for a file has already been reported, while a null
// pointer is refused without a message.
bool Nema_Source::Open(Message_Owner owner, int kind, const char* name_or_bytes, uint32_t bytes,
                       int line) {
  Close();
  window = owner;
  source = kind;
  input = name_or_bytes;
  size = bytes;
  if (kind != 1) {
    // A stream is read where it lies: the position is kept here, and no
    // slot of dicomlib's ring is taken.
    return name_or_bytes != nullptr;
  }
  if (name_or_bytes == nullptr) return false;
  int err = 0;
  bytes_ = Byte_Source_Open(name_or_bytes, &err);
  if (bytes_ == nullptr) {
    Error_Fct(window, Level_Trace, "file:%s line:%d", Nema_Source_Name, line);
    Error_Fct(window, Level_Warning, NEMA_ERROR " Unable to open file");
    System_Text(window, err);
    Error_Fct(window, Level_Warning, "file: (%s)", name_or_bytes);
    return false;
  }
  // Close() above has cleared owns and it stays false here, so the descriptor is left to bytes_
  // and Close() does not call close() on it.
  handle = bytes_->descriptor();
  // The size given may be stale or unknown: the file itself bounds every read.
  file_end_ = bytes_->size();
  const uint32_t cap = Capped(file_end_);
  // A given size can only narrow the file: 5000 for a file of 3000 bytes becomes 3000, while 2000
  // stays 2000. Seek and Read_At keep to this size, whereas Window, Skip and the value reads go by
  // file_end_.
  if (size == 0 || size > cap) size = cap;
  return true;
}

// Takes over a descriptor or ring slot the caller already holds and goes on from its current
// position. Because owns stays false, Close leaves the caller's descriptor open.
void Nema_Source::Borrow(Message_Owner owner, int kind, int fd_or_slot, const char* name_or_bytes,
                         uint32_t bytes) {
  Close();
  window = owner;
  source = kind;
  handle = fd_or_slot;
  input = name_or_bytes;
  size = bytes;
  if (kind == 1 && fd_or_slot >= 0) {
    file_end_ = File_Size(fd_or_slot);
    // A descriptor that cannot seek answers -1 here, and reading then starts at 0.
    const off_t here = lseek(fd_or_slot, 0, SEEK_CUR);
    at_ = here > 0 ? here : 0;
    if (size == 0 || file_end_ < size) size = Capped(file_end_);
  } else if (kind != 1 && fd_or_slot >= 0 && fd_or_slot < File_Work_File_Slots) {
    // The caller's slot: read from its position, which is handed back on Close.
    File_Work_File_Size[fd_or_slot] = bytes;
    slot_ = fd_or_slot;
    at_ = File_Work_File_Pos[fd_or_slot];
  } else if (kind != 1) {
    // The negative position is the mark of an unusable stream: Tell and Seek refuse it, Whole_Size
    // answers 0, and Close has no slot to write back to.
    at_ = -1;  // names nothing readable
  }
}

// As Borrow for a file, but with the size supplied by the caller, so neither fstat nor lseek is
// called. The position starts at 0 wherever the descriptor stands, and file_bytes becomes the
// bound for the window and value reads.
void Nema_Source::Borrow_Measured(Message_Owner owner, int fd, const char* name, uint64_t file_bytes) {
  Close();
  window = owner;
  source = 1;
  handle = fd;
  input = name;
  file_end_ = fd >= 0 ? file_bytes : 0;
  size = Capped(file_end_);
}

void Nema_Source::Close() {
  // Must come before slot_ and at_ are reset below. The slot's position is a 32-bit word, so a
  // position that does not fit, or the -1 of an unusable stream, leaves it as it was.
  if (slot_ >= 0 && at_ >= 0 && at_ <= INT32_MAX) File_Work_File_Pos[slot_] = static_cast<int32_t>(at_);
  slot_ = -1;
  if (owns && handle >= 0) close(handle);
  bytes_.reset();
  owns = false;
  handle = -1;
  at_ = 0;
  file_end_ = 0;
  // Only one block is kept per thread. If a spare is already there, for instance when two sources
  // were open at once, the reset below frees this one.
  if (buffer_ && !Spare_Window) Spare_Window = std::move(buffer_);
  buffer_.reset();
  // A zero length makes Held refuse, so bytes of this source cannot be served for the next one.
  window_len_ = 0;
  window_fills_ = 0;
}

const char* Nema_Source::Shown() const {
  if (source == 1) return input != nullptr ? input : "";
  return "from stream";
}

// For a file this is the measured size, not the possibly smaller `size` that bounds Seek and
// Read_At.
uint32_t Nema_Source::Whole_Size() const {
  if (source == 1) return Capped(file_end_);
  return input != nullptr && at_ >= 0 ? size : 0;
}

bool Nema_Source::Tell(int64_t* pos, int line) const {
  if (source != 1) {
    if (input == nullptr || at_ < 0) return false;
    *pos = at_;
    return true;
  }
  if (handle < 0) {
    Error_Fct(window, Level_Trace, "file:%s line:%d", Nema_Source_Name, line);
    Error_Fct(window, Level_Warning, "using lseek()");
    System_Text(window, EBADF);
    Error_Fct(window, Level_Warning, "file: (%s)", Shown());
    return false;
  }
  *pos = at_;
  return true;
}

// Moves only at_; the descriptor is not touched until To_Descriptor. The end itself is a valid
// target: with a size of 3000, position 3000 is accepted and 3001 refused. A refused seek leaves
// the position as it was.
bool Nema_Source::Seek(int64_t pos, int line) {
  bool ok = pos >= 0 && pos <= static_cast<int64_t>(size) && pos <= INT32_MAX;
  if (ok && source != 1) {
    ok = input != nullptr && at_ >= 0;
    if (ok) at_ = pos;
  } else if (ok) {
    ok = handle >= 0;
    if (ok) at_ = pos;
  }
  if (ok) return true;
  Error_Fct(window, Level_Trace, "file:%s line:%d", Nema_Source_Name, line);
  Error_Fct(window, Level_Warning, NEMA_ERROR " while seeking pos %ld", static_cast<long>(pos));
  if (source == 1) {
    // No system call has failed at this point, so errno means nothing and the code to show is
    // chosen by hand.
    System_Text(window, handle >= 0 ? EINVAL : EBADF);
    Error_Fct(window, Level_Warning, "file: (%s)", Shown());
  }
  return false;
}

// Answers how many bytes arrived, looping because pread may deliver fewer than asked. Fewer than n
// with *err at 0 means the end of the file; otherwise *err holds the errno. pread leaves the
// descriptor's own offset alone, which is why at_ has to be carried over separately.
std::size_t Nema_Source::Read_Some(uint64_t pos, void* out, std::size_t n, int* err) const {
  std::size_t done = 0;
  auto* bytes = static_cast<uint8_t*>(out);
  *err = 0;
  while (done < n) {
    const ssize_t r = pread(handle, bytes + done, n - done, static_cast<off_t>(pos + done));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) *err = errno;
    if (r <= 0) break;
    done += static_cast<std::size_t>(r);
  }
  return done;
}

const uint8_t* Nema_Source::Held(uint64_t pos, std::size_t n) const {
  // The offset is compared before it is subtracted from the length, so the unsigned arithmetic
  // cannot wrap. With a window of 1000 bytes at 4096, position 5000 has offset 904: 96 bytes are
  // held, 97 are not.
  if (window_len_ != 0 && pos >= window_pos_ && pos - window_pos_ <= window_len_ &&
      n <= window_len_ - (pos - window_pos_))
    return buffer_.get() + (pos - window_pos_);
  return nullptr;
}

// Answers a pointer to n bytes at pos, refilling the buffer when they are not held. The pointer is
// good only until the next refill or Close, so callers copy or decode at once. NULL is not
// reported here; it sends Read_At, Header and the value reads to their slower paths.
const uint8_t* Nema_Source::Window(uint64_t pos, std::size_t n) const {
  if (pos > file_end_ || n > file_end_ - pos) return nullptr;
  if (const uint8_t* held = Held(pos, n)) return held;
  // Aligned starts let a window begun at a small read also serve what comes
  // just before it (the probe's and the reader's looks back at the preamble).
  if (n > Window_Bytes - Window_Align) return nullptr;
  if (!buffer_) {
    buffer_ = std::move(Spare_Window);
    if (!buffer_) buffer_.reset(new (std::nothrow) uint8_t[Window_Bytes]);
    if (!buffer_) return nullptr;
  }
  // Rounding down puts up to Window_Align - 1 bytes before pos, which is why the limit on n above
  // leaves that much room: pos - start + n then fits the buffer.
  const uint64_t start = pos - pos % Window_Align;
  const uint64_t left = file_end_ - start;
  // The first fill is small: a probe looks at a few bytes, and most headers
  // end within it. Later fills take the whole window.
  std::size_t want = window_fills_ == 0 ? First_Fill_Bytes : Window_Bytes;
  if (want < pos - start + n) want = Window_Bytes;
  ++window_fills_;
  const std::size_t len = left < want ? static_cast<std::size_t>(left) : want;
  int err = 0;
  const std::size_t done = Read_Some(start, buffer_.get(), len, &err);
  window_pos_ = start;
  window_len_ = done;
  // The fill can fall short of the measured size, through a read error or a file that has shrunk.
  // What did arrive stays held for later calls.
  if (pos - start > done || n > done - (pos - start)) return nullptr;
  return buffer_.get() + (pos - start);
}

// Reads at an absolute position and leaves at_ alone. The range test checks pos against size
// first, so the subtraction for n cannot wrap. With `report` false a failure stays silent, for
// callers that are only trying.
bool Nema_Source::Read_At(int64_t pos, void* out, std::size_t n, bool report, int line) const {
  if (pos < 0 || pos > static_cast<int64_t>(size) || n > size - static_cast<uint64_t>(pos)) {
    if (report) {
      Error_Fct(window, Level_Trace, "file:%s line:%d", Nema_Source_Name, line);
      const int64_t have = pos >= 0 && pos < static_cast<int64_t>(size) ? size - pos : 0;
      Error_Fct(window, Level_Warning, "End of File while reading: (%d /vs/ %d) (%s)", static_cast<int>(have),
                static_cast<int>(n), Shown());
    }
    return false;
  }
  if (source != 1) {
    std::memcpy(out, input + pos, n);
    return true;
  }
  if (const uint8_t* from = Window(static_cast<uint64_t>(pos), n)) {
    std::memcpy(out, from, n);
    return true;
  }
  // Reached when the request is too large for the window or its fill failed. Reading straight into
  // `out` also yields the errno that Window discards.
  int err = 0;
  const std::size_t done = Read_Some(static_cast<uint64_t>(pos), out, n, &err);
  if (done == n) return true;
  if (report) {
    Error_Fct(window, Level_Trace, "file:%s line:%d", Nema_Source_Name, line);
    if (err != 0) {
      Error_Fct(window, Level_Warning, "Error reading file %s", Shown());
      System_Text(window, err);
    } else {
      Error_Fct(window, Level_Warning, "End of File while reading: (%d /vs/ %d) (%s)", static_cast<int>(done),
                static_cast<int>(n), Shown());
    }
  }
  return false;
}

// Hands at_ to the descriptor before a call that reads through `handle`; From_Descriptor must
// follow it, or at_ would still point before the bytes that call consumed.
bool Nema_Source::To_Descriptor() const {
  return handle >= 0 && lseek(handle, static_cast<off_t>(at_), SEEK_SET) >= 0;
}

bool Nema_Source::From_Descriptor() {
  const off_t here = lseek(handle, 0, SEEK_CUR);
  if (here < 0) return false;
  at_ = here;
  return true;
}

// Reads one element header at the current position and moves past it. Each output pointer may be
// null in the window path. An `end` of 0 sets no limit beyond the file itself.
bool Nema_Source::Header(int mode, bool fuji, uint32_t end, uint16_t* group, uint16_t* element,
                         uint16_t* vr, int32_t* length) {
  if (source == 1) {
    uint64_t stop = file_end_;
    if (end != 0 && end < stop) stop = end;
    const uint64_t pos = static_cast<uint64_t>(at_);
    const uint8_t* bytes = nullptr;
    std::size_t n = 0;
    if (pos <= stop && stop - pos >= 8) {
      // A DICOM element header takes 8 bytes, or 12 in the explicit form with a 32-bit length.
      // With 10 bytes left before `stop`, 10 are passed and the decoder judges whether they
      // suffice.
      n = stop - pos < 12 ? static_cast<std::size_t>(stop - pos) : 12;
      bytes = Window(pos, n);
    }
    if (bytes != nullptr) {
      uint16_t g = 0, e = 0, v = 0;
      int32_t l = 0;
      const int used = NEMA_Decode_Data_Element(bytes, n, mode, fuji, &g, &e, &v, &l);
      // Refused before at_ or an output changes, so the caller still stands at the start of this
      // header.
      if (used == 0 || pos + static_cast<uint64_t>(used) > Last_Position) return false;
      at_ += used;
      if (group) *group = g;
      if (element) *element = e;
      if (vr) *vr = v;
      if (length) *length = l;
      return true;
    }
    if (!To_Descriptor()) return false;
  } else {
    return Stream(end, 0, [&](Byte_Source& b) {
             return fuji ? NEMA_Get_Data_Element_Fuji(window, b, mode, group, element, vr, length, end)
                         : NEMA_Get_Data_Element(window, b, mode, group, element, vr, length, end);
           }) != 0;
  }
  const int ok = fuji ? NEMA_Get_Data_Element_Fuji(window, source, handle, input, mode, group,
                                                   element, vr, length, end)
                      : NEMA_Get_Data_Element(window, source, handle, input, mode, group, element,
                                              vr, length, end);
  // The position is taken over even when the call failed, so at_ agrees with wherever it left the
  // descriptor.
  if (!From_Descriptor()) return false;
  return ok != 0;
}

// Callers pass at_ as pos, and `out` must have room for n + 2 bytes, since two zeros are put after
// the value. The position moves only on success, so after a failure the same value can be tried
// again by Read_Value_Apart.
bool Nema_Source::Fill_Value(uint64_t pos, std::size_t n, uint8_t* out) {
  int err = 0;
  // A value the window holds is copied from it; a large one the window does
  // not hold goes straight into its buffer.
  const bool direct = n > Direct_Bytes && Held(pos, n) == nullptr;
  const uint8_t* from = direct ? nullptr : Window(pos, n);
  if (from != nullptr) std::memcpy(out, from, n);
  if (from == nullptr && !(direct && Read_Some(pos, out, n, &err) == n)) return false;
  out[n] = 0;
  out[n + 1] = 0;
  at_ += static_cast<int64_t>(n);
  return true;
}

// A negative length is refused here; DICOM's undefined length 0xFFFFFFFF arrives as -1 in this
// signed type. The end of the value must also stay within Last_Position.
bool Nema_Source::Fits_Value(int32_t length) const {
  if (source != 1 || length < 0) return false;
  const uint64_t pos = static_cast<uint64_t>(at_);
  const auto n = static_cast<std::size_t>(length);
  return pos <= file_end_ && n <= file_end_ - pos && pos + n <= Last_Position;
}

uint8_t* Nema_Source::Read_Value_Apart(int mode, int32_t length) {
  if (source != 1)
    return Stream(0, static_cast<uint8_t*>(nullptr),
                  [&](Byte_Source& b) { return NEMA_Read_Buffer(window, b, mode, length); });
  if (!To_Descriptor()) return nullptr;
  uint8_t* out = NEMA_Read_Buffer(window, source, handle, input, mode, length);
  // Without a known position the next read would start at the wrong place, so the value is given
  // up and freed.
  if (source == 1 && !From_Descriptor()) {
    std::free(out);
    return nullptr;
  }
  return out;
}

// The caller owns the result and releases it with std::free. Checking the length against the file
// before malloc keeps a damaged length from asking for a huge block on this path.
uint8_t* Nema_Source::Read_Value(int mode, int32_t length) {
  if (Fits_Value(length)) {
    const auto n = static_cast<std::size_t>(length);
    auto* out = static_cast<uint8_t*>(std::malloc(n + 2));
    if (out != nullptr) {
      if (Fill_Value(static_cast<uint64_t>(at_), n, out)) return out;
      std::free(out);
    }
  }
  return Read_Value_Apart(mode, length);
}

// `out` needs length + 2 bytes on both paths, as the two bytes after the value are copied too. A
// negative length must be refused first, because the cast to size_t would turn it into an enormous
// count.
bool Nema_Source::Read_Value_Into(int mode, int32_t length, uint8_t* out) {
  if (length < 0) return false;
  if (Fits_Value(length) && Fill_Value(static_cast<uint64_t>(at_), static_cast<std::size_t>(length), out))
    return true;
  uint8_t* apart = Read_Value_Apart(mode, length);
  if (apart == nullptr) return false;
  std::memcpy(out, apart, static_cast<std::size_t>(length) + 2);
  std::free(apart);
  return true;
}

// For a file this is arithmetic on at_ alone. Skipping exactly to the end is allowed; a length
// that goes past it is refused and the position stays.
bool Nema_Source::Skip(int32_t length) {
  if (source != 1) return Stream(0, 0, [&](Byte_Source& b) { return NEMA_Skip(window, b, length); }) != 0;
  if (length < 0 || handle < 0) return false;
  const uint64_t pos = static_cast<uint64_t>(at_);
  const auto n = static_cast<uint64_t>(length);
  if (pos > file_end_ || n > file_end_ - pos || pos + n > Last_Position) return false;
  at_ += length;
  return true;
}

bool Nema_Source::Read_Int(int mode, int32_t length, int32_t* value) {
  if (source != 1)
    return Stream(0, 0, [&](Byte_Source& b) { return NEMA_Read_Int(window, b, mode, length, value); }) != 0;
  if (length < 2 || handle < 0) return false;
  // Lengths 2 and 3 read a 16-bit value, 4 and above the first 32 bits. The whole element is still
  // skipped: a length of 8 decodes 4 bytes and moves 8. *value is written only once that skip has
  // succeeded.
  const std::size_t n = length >= 4 ? 4 : 2;
  const uint8_t* b = Window(static_cast<uint64_t>(at_), n);
  if (b == nullptr) return false;
  const int32_t v = n == 4 ? Get_Int(mode & 1, b) : Get_UShort(mode & 1, b);
  if (!Skip(length)) return false;
  if (value) *value = v;
  return true;
}

bool Nema_Source::Read_Str(int32_t length, char* text, std::size_t text_size) {
  if (source != 1)
    return Stream(0, 0, [&](Byte_Source& b) { return NEMA_Read_Str(window, b, length, text, text_size); }) != 0;
  if (length < 0 || text == nullptr || text_size == 0 || handle < 0) return false;
  std::size_t n = static_cast<std::size_t>(length);
  // Long text is cut to fit but skipped in full: with a length of 20 and a text_size of 16, 15
  // bytes are copied, the zero goes to text[15] and the position moves 20. The text counts only
  // when the answer is true.
  if (n > text_size - 1) n = text_size - 1;
  const uint8_t* b = Window(static_cast<uint64_t>(at_), n);
  if (b == nullptr) return false;
  std::memcpy(text, b, n);
  if (!Skip(length)) return false;
  text[n] = 0;
  return true;
}
