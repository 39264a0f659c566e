// A text or data file written under a temporary name beside its final one
// and renamed into place only once every write and the close succeeded, so a
// crash or a full disk never leaves half a file under the final name.
#pragma once

#include <cstdio>
#include <string>

class Aside_File {
 public:
  Aside_File() = default;
  Aside_File(const Aside_File&) = delete;
  Aside_File& operator=(const Aside_File&) = delete;
  // An open file that was never committed is abandoned: the final name keeps
  // what it held before.
  ~Aside_File() { Abandon(); }

  // [owner's thread] Opens a new temporary file in the folder of `path`;
  // with `append`, an existing file at `path` is copied into it first so
  // writes go after its content. False with errno set on failure.
  [[nodiscard]] bool Open(const char* path, bool append);

  // The stream to write into while open, else NULL.
  FILE* Stream() const { return file_; }
  bool Is_Open() const { return file_ != nullptr; }
  const std::string& Path() const { return path_; }

  // [owner's thread] Flushes to disk, closes and renames into place; false (errno set, the
  // temporary file removed, the final name untouched) when a write, the
  // close or the rename failed. Closed afterwards in both cases.
  [[nodiscard]] bool Commit();

  // [owner's thread] Closes and removes the temporary file.
  void Abandon();

 private:
  FILE* file_ = nullptr;
  std::string path_;
  std::string temp_;
};
