#include "support/utilcore/aside_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace {

// Copies the whole of `from` into `to`; false with errno set.
bool Copy_Into(const char* from, FILE* to) {
  FILE* in = std::fopen(from, "rb");
  if (in == nullptr) return errno == ENOENT;  // nothing to append to yet
  std::vector<char> buffer(65536);
  bool ok = true;
  for (;;) {
    const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), in);
    if (n > 0 && std::fwrite(buffer.data(), 1, n, to) != n) ok = false;
    if (n < buffer.size()) break;
  }
  if (std::ferror(in) != 0) ok = false;
  const int saved = errno;
  std::fclose(in);
  errno = saved;
  return ok;
}

constexpr std::string_view Temp_Tail = ".tmp";
constexpr std::size_t Temp_Random = 6;

bool Letter_Or_Digit(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

}  // namespace

std::string Aside_Temp_Template(const std::string& path) { return path + std::string(Temp_Tail) + "XXXXXX"; }

bool Aside_Is_Temp_Of(std::string_view name, std::string_view final_name) {
  if (final_name.empty() || name.size() != final_name.size() + Temp_Tail.size() + Temp_Random) return false;
  if (name.substr(0, final_name.size()) != final_name) return false;
  if (name.substr(final_name.size(), Temp_Tail.size()) != Temp_Tail) return false;
  for (char c : name.substr(final_name.size() + Temp_Tail.size()))
    if (!Letter_Or_Digit(c)) return false;
  return true;
}

namespace {

// `name` is `final_name` followed by one or more temporary tails: a
// temporary of the file, or of one of its temporaries (a writer that writes
// aside into a temporary another writer made).
bool Leftover_Of(std::string_view name, std::string_view final_name) {
  constexpr std::size_t tail = Temp_Tail.size() + Temp_Random;
  while (name.size() > final_name.size()) {
    if (name.size() < final_name.size() + tail) return false;
    const std::string_view inner = name.substr(0, name.size() - tail);
    if (!Aside_Is_Temp_Of(name, inner)) return false;
    if (inner == final_name) return true;
    name = inner;
  }
  return false;
}

}  // namespace

int Aside_Remove_Leftovers(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
  const std::string leaf = slash == std::string::npos ? path : path.substr(slash + 1);
  if (leaf.empty()) return 0;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return 0;
  const int dir_fd = dirfd(dir);
  int removed = 0;
  while (const dirent* entry = readdir(dir)) {
    if (!Leftover_Of(entry->d_name, leaf)) continue;
    struct stat st {};
    if (fstatat(dir_fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
    if (unlinkat(dir_fd, entry->d_name, 0) == 0) ++removed;
  }
  closedir(dir);
  return removed;
}

bool Aside_File::Open(const char* path, bool append) {
  Abandon();
  if (path == nullptr || *path == '\0') {
    errno = EINVAL;
    return false;
  }
  std::string temp = Aside_Temp_Template(path);
  const int fd = mkstemp(temp.data());
  if (fd < 0) return false;
  // mkstemp makes the file private; a document gets the usual mode.
  const mode_t mask = umask(0);
  umask(mask);
  (void)fchmod(fd, 0666 & ~mask);
  file_ = fdopen(fd, "wb");
  if (file_ == nullptr) {
    const int saved = errno;
    close(fd);
    unlink(temp.c_str());
    errno = saved;
    return false;
  }
  path_ = path;
  temp_ = temp;
  if (append && !Copy_Into(path, file_)) {
    const int saved = errno;
    Abandon();
    errno = saved;
    return false;
  }
  return true;
}

bool Aside_File::Commit() {
  if (file_ == nullptr) {
    errno = EBADF;
    return false;
  }
  // On disk before the rename, so the final name never points at data a
  // crash of the machine could still lose.
  bool ok = std::fflush(file_) == 0 && std::ferror(file_) == 0 && fsync(fileno(file_)) == 0;
  int saved = errno;
  if (std::fclose(file_) != 0 && ok) {
    ok = false;
    saved = errno;
  }
  file_ = nullptr;
  if (ok && std::rename(temp_.c_str(), path_.c_str()) != 0) {
    ok = false;
    saved = errno;
  }
  if (!ok) unlink(temp_.c_str());
  temp_.clear();
  errno = saved;
  return ok;
}

void Aside_File::Abandon() {
  if (file_ == nullptr) return;
  std::fclose(file_);
  file_ = nullptr;
  unlink(temp_.c_str());
  temp_.clear();
}
