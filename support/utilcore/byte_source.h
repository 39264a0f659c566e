// The bytes a reader reads: a file, a block of memory or a mapped file behind
// one set of bounded, positioned reads.
//
// Contract for every reader that takes a Byte_Source:
// - The size is taken once, when the source is made; no read goes past it,
//   even when the file grows or shrinks afterwards (a shrunk file gives a
//   short read, never bytes from beyond the recorded size).
// - Read_At reads at an absolute position and leaves the source's position
//   alone; Read reads at the position the source keeps and moves it. The
//   source's reads never use nor move its descriptor's own position.
// - A read answers all the bytes asked for or false; *error is then the
//   system's error, or 0 when the bytes lie past the end. The source reports
//   nothing: messages stay in the words of the reader that asked.
// - A source is used by one thread at a time; different sources may be read
//   on different threads at once.
//
// Opening a slice opens its file once: a Byte_Source_Session, alive while a
// slice goes through the format probe, the header reader and the pixel
// reader, hands all three the same source for the same path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class Byte_Source {
 public:
  enum class Kind { File, Memory, Mapped };

  // A file read through its descriptor. NULL with *error set when it cannot
  // be opened or measured. Counted in Byte_Source_Opens.
  [[nodiscard]] static std::shared_ptr<Byte_Source> Open_File(const char* path, int* error);
  // A file mapped into memory (an empty file is a memory source of no
  // bytes). NULL with *error set. Counted in Byte_Source_Opens.
  [[nodiscard]] static std::shared_ptr<Byte_Source> Open_Mapped(const char* path, int* error);
  // `size` bytes at `bytes`, borrowed: they must outlive the source.
  [[nodiscard]] static std::shared_ptr<Byte_Source> Memory(const void* bytes, uint64_t size,
                                                           const char* name = "from stream");
  // The same as a value, for a source that lives for one call (no allocation).
  [[nodiscard]] static Byte_Source View(const void* bytes, uint64_t size, const char* name = "from stream");
  // A descriptor the caller owns and keeps open, `size` bytes long (measured
  // by the caller), read with positioned reads; not counted as an open.
  [[nodiscard]] static Byte_Source Borrow_Descriptor(int fd, uint64_t size, const char* name);

  Byte_Source(const Byte_Source&) = delete;
  Byte_Source& operator=(const Byte_Source&) = delete;
  ~Byte_Source();

  Kind kind() const { return kind_; }
  uint64_t size() const { return size_; }
  // The path of a file, the name given to a memory source.
  const char* name() const { return name_.c_str(); }
  // The open descriptor of a file source (owned by the source), else -1.
  int descriptor() const { return kind_ == Kind::File ? fd_ : -1; }
  // The bytes of a memory or mapped source, else NULL.
  const uint8_t* bytes() const { return kind_ == Kind::File ? nullptr : data_; }

  // Reads n bytes at `pos`; false when they are not all there.
  [[nodiscard]] bool Read_At(uint64_t pos, void* out, std::size_t n, int* error) const;
  // Up to n bytes at `pos`, stopping at the end or at an error (*error, 0
  // at the end). The count read.
  std::size_t Read_Some(uint64_t pos, void* out, std::size_t n, int* error) const;

  uint64_t Tell() const { return at_; }
  // Moves to `pos`; false (nothing moved) past the end.
  bool Seek(uint64_t pos);
  // Reads n bytes at the position and moves past them; false (nothing moved)
  // when they are not all there.
  [[nodiscard]] bool Read(void* out, std::size_t n, int* error);

 private:
  Byte_Source() = default;
  Byte_Source(Kind kind, const uint8_t* data, uint64_t size, int fd, bool owns_fd, const char* name);

  Kind kind_ = Kind::Memory;
  std::string name_;
  uint64_t size_ = 0;
  uint64_t at_ = 0;
  int fd_ = -1;
  bool owns_fd_ = true;  // closed with the source
  const uint8_t* data_ = nullptr;
  void* map_ = nullptr;  // the mapping to release, when mapped
};

// Files opened through Byte_Source since the program started (all threads).
[[nodiscard]] uint64_t Byte_Source_Opens();

// The sources opened on this thread while it lives are kept and handed out
// again for the same path, so a slice read end to end opens its file once.
// Sessions nest; the outermost one releases what was kept. A source that a
// reader still holds is not handed to a second reader (each moves its own
// descriptor position only through its own source): the second gets a new one.
class Byte_Source_Session {
 public:
  Byte_Source_Session();
  ~Byte_Source_Session();
  Byte_Source_Session(const Byte_Source_Session&) = delete;
  Byte_Source_Session& operator=(const Byte_Source_Session&) = delete;
};

// [any thread] The file source of `path`: the one this thread's session
// keeps for it when no reader holds it, else a newly opened one (kept when a
// session is alive). NULL with *error set.
[[nodiscard]] std::shared_ptr<Byte_Source> Byte_Source_Open(const char* path, int* error);
