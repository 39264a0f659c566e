// Inside the writer: an output file written under a temporary name beside
// its target and renamed into place by Commit only when every write and
// the close succeeded; dropped (temporary removed) otherwise.
#pragma once

#include <cstddef>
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
  // Bounded formatted text (a line longer than 1,023 bytes is a failure).
  void Print(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // Closes, then renames into place. True when the file is in place; false
  // after a report, the target untouched.
  [[nodiscard]] bool Commit();
  std::size_t Written() const { return written_; }

 private:
  const char* who_;
  std::string path_;
  std::string temp_;
  std::FILE* file_ = nullptr;
  bool ok_ = true;
  int error_ = 0;
  std::size_t written_ = 0;
};

}  // namespace dw
