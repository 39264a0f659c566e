// Inside the writer: an output file written under a temporary name beside
// its target and renamed into place by Commit only when every write and
// the close succeeded; dropped (temporary removed) otherwise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace dw {

class Safe_File {
 public:
  // Creates the temporary file; Ok() answers false (after a report naming
  // `who`) when it cannot.
  Safe_File(const char* who, const std::string& path);
  ~Safe_File();
  Safe_File(const Safe_File&) = delete;
  Safe_File& operator=(const Safe_File&) = delete;

  bool Ok() const { return file_ != nullptr && ok_; }
  // Writes bytes; a failure is remembered and ends every later write.
  void Write(const void* data, std::size_t size);
  // Writes `head` then `body` as the first bytes of the file, past the page
  // cache where the file system allows it: a volume of hundreds of
  // megabytes written through the cache takes as many fresh pages, which
  // on a virtual machine cost several times the disk's own time. Through
  // Write otherwise; the bytes on disk are the same either way.
  void Write_Large(const void* head, std::size_t head_size, const void* body, std::uint64_t body_size);
  // Bounded formatted text (a line longer than 1,023 bytes is a failure).
  void Print(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // Closes, then renames into place. True when the file is in place; false
  // after a report, the target untouched.
  [[nodiscard]] bool Commit();
  std::size_t Written() const { return written_; }

 private:
  // Write_Large past the cache: 1 written, 0 not possible here (nothing
  // written, the file as it was), -1 failed (remembered as for Write).
  int Write_Direct(const void* head, std::size_t head_size, const void* body, std::uint64_t body_size);

  const char* who_;
  std::string path_;
  std::string temp_;
  std::FILE* file_ = nullptr;
  bool ok_ = true;
  int error_ = 0;
  std::size_t written_ = 0;
};

}  // namespace dw
