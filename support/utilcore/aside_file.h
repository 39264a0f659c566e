// A text or data file written under a temporary name beside its final one
// and renamed into place only once every write and the close succeeded, so a
// crash or a full disk never leaves half a file under the final name.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

// Every file this program writes aside lives, until its rename, under its
// final name followed by ".tmp" and six letters or digits (mkstemp's
// template), in the same folder. A write killed before its rename leaves
// that file behind; the rule lets the next write of the same file find such
// leftovers exactly, without touching anything a user named. No reader
// takes ".tmpXXXXXX" for an extension it knows.

// [any thread] The mkstemp template for a temporary of `path`.
std::string Aside_Temp_Template(const std::string& path);
// [any thread] True when the leaf name `name` is a temporary of the leaf
// name `final_name` under the rule above.
bool Aside_Is_Temp_Of(std::string_view name, std::string_view final_name);
// [any thread] Removes the temporaries of `path` and the temporaries of
// those (regular files, links not followed) left in its folder by writes
// that never finished. Answers the
// number removed. The caller must be the only writer of `path` just now: a
// write in progress would lose its temporary.
int Aside_Remove_Leftovers(const std::string& path);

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
