#include "support/utilcore/export_names.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <string>

#include "support/utilcore/strings.h"

namespace {

constexpr int Free_Path_Tries = 999;

bool Is_Blank(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// Cut to `max` bytes, stepping back over UTF-8 continuation bytes so a
// multi-byte character is never split.
void Cut_Utf8(std::string* s, std::size_t max) {
  if (s->size() <= max) return;
  std::size_t end = max;
  while (end > 0 && (static_cast<unsigned char>((*s)[end]) & 0xC0) == 0x80) --end;
  s->resize(end);
}

}  // namespace

std::string Export_Name_Part(const char* text, std::size_t max_bytes) {
  std::string part;
  for (const char* p = text; p != nullptr && *p != '\0'; ++p)
    if (!Is_Blank(static_cast<unsigned char>(*p))) part += *p;
  if (!part.empty()) (void)Str_2_Windows(part.data(), part.size() + 1);
  const std::size_t dots = part.find_first_not_of('.');
  part.erase(0, dots == std::string::npos ? part.size() : dots);
  Cut_Utf8(&part, max_bytes);
  if (part.empty()) part = "_";
  return part;
}

bool Export_Free_Path(const std::string& folder, const std::string& base, const char* extension, std::string* out) {
  const std::string ext = extension != nullptr ? extension : "";
  for (int n = 1; n <= Free_Path_Tries; ++n) {
    std::string path = folder + base + (n == 1 ? std::string() : "-" + std::to_string(n)) + ext;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) {
      *out = std::move(path);
      return true;
    }
  }
  out->clear();
  return false;
}

bool Export_Place(const std::string& temp, const std::string& final) {
  if (renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, final.c_str(), RENAME_NOREPLACE) == 0) return true;
  int error = errno;
  // File systems without the exclusive rename: a hard link is just as
  // exclusive (it fails on an existing name); the temporary name goes after.
  if (error == EINVAL || error == ENOSYS || error == ENOTSUP) {
    error = link(temp.c_str(), final.c_str()) == 0 ? 0 : errno;
  }
  (void)unlink(temp.c_str());
  errno = error;
  return error == 0;
}
