/*
 * Answers questions about paths and creates folders, deletes files or makes paths absolute. The
 * filesystem queries and changes report through an error_code, so a failed one becomes a 0 answer.
 */
#include "support/utilcore/file_status.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "support/utilcore/identity.h"

namespace fs = std::filesystem;

namespace {

bool Empty(const char* path) { return path == nullptr || path[0] == '\0'; }

}  // namespace

int Is_File(const char* path) {
  if (Empty(path)) return 0;
  std::error_code ec;
  return fs::is_regular_file(fs::path(path), ec) ? 1 : 0;
}

int Is_File(const char* folder, const char* name, const char* extension) {
  std::string path;
  if (folder) path += folder;
  if (name) path += name;
  if (extension) path += extension;
  return Is_File(path.c_str());
}

int Is_Dir(const char* path) {
  if (Empty(path)) return 0;
  std::error_code ec;
  return fs::is_directory(fs::path(path), ec) ? 1 : 0;
}

int Is_Tree(const char* path) {
  if (!Is_Dir(path)) return 0;
  std::error_code ec;
  fs::directory_iterator it(fs::path(path), ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    // A separate error code keeps one unreadable entry from ending the walk.
    std::error_code ec_entry;
    if (it->is_directory(ec_entry)) return 1;
  }
  return 0;
}

int Create_Dir(const char* path) {
  if (Empty(path)) return 0;
  fs::path folder(path);
  std::error_code ec;
  fs::create_directories(folder, ec);
  // Looking again, rather than trusting ec, makes a folder that already existed count as success.
  return Is_Dir(path);
}

int Kestrovane_Delete_File(const char* path) {
  if (Empty(path)) return 0;
  fs::path file(path);
  std::error_code ec;
  // The link itself is examined, so a dangling link or a link to a folder can be removed while its
  // target stays.
  fs::file_status status = fs::symlink_status(file, ec);
  if (ec || !fs::exists(status) || fs::is_directory(status)) return 0;
  return fs::remove(file, ec) && !ec ? 1 : 0;
}

int Path_To_Abs(char* path, std::size_t size) {
  if (path == nullptr || size == 0) return 0;
  std::size_t length = strnlen(path, size);
  if (length == size) return 0;  // not terminated inside its buffer
  std::string text(path, length);
  std::error_code ec;
  fs::path absolute = fs::absolute(fs::path(text.empty() ? "." : text), ec);
  if (ec) return 0;
  std::string result = absolute.lexically_normal().string();
  bool want_slash = !text.empty() && text.back() == '/';
  if (want_slash && result.back() != '/') result += '/';
  // Normalising "a/.." leaves a trailing '/', dropped here unless the input had one; the size test
  // keeps the root "/".
  if (!want_slash && result.size() > 1 && result.back() == '/') result.pop_back();
  // One byte is needed for the terminator. The buffer is written only after this check, so a
  // failure leaves it unchanged.
  if (result.size() >= size) return 0;
  std::memcpy(path, result.c_str(), result.size() + 1);
  return 1;
}

int Path_To_Abs(char* path) { return Path_To_Abs(path, Util_Path_Max); }
