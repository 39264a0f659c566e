// Inside the writer: temporary-then-rename output files.
#include "support/datawriter/dw_file.h"

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <sys/stat.h>

#include "support/datawriter/dw_texts.h"
#include "support/utilcore/aside_file.h"
#include "support/utilcore/messages.h"

namespace dw {

Safe_File::Safe_File(const char* who, const std::string& path) : who_(who), path_(path) {
  // The program's one rule for temporaries, so the next save of this file
  // can find what a killed one left.
  std::string name = Aside_Temp_Template(path);
  int fd = mkstemp(name.data());
  if (fd < 0) {
    Error_Fct(hwnd, Level_Warning, dw_text::Create_Failed, who_, path_.c_str(), std::strerror(errno));
    ok_ = false;
    return;
  }
  // mkstemp makes the file private; a saved file gets the usual permissions.
  mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  temp_ = name;
  file_ = fdopen(fd, "wb");
  if (file_ == nullptr) {
    error_ = errno;
    close(fd);
    unlink(temp_.c_str());
    Error_Fct(hwnd, Level_Warning, dw_text::Create_Failed, who_, path_.c_str(), std::strerror(error_));
    ok_ = false;
  }
}

Safe_File::~Safe_File() {
  if (file_ != nullptr) {
    std::fclose(file_);
    unlink(temp_.c_str());
  }
}

void Safe_File::Write(const void* data, std::size_t size) {
  if (!Ok() || size == 0) return;
  if (std::fwrite(data, 1, size, file_) != size) {
    error_ = errno ? errno : EIO;
    ok_ = false;
    return;
  }
  written_ += size;
}

void Safe_File::Print(const char* format, ...) {
  if (!Ok()) return;
  char line[1024];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  if (n < 0 || static_cast<std::size_t>(n) >= sizeof line) {
    error_ = EOVERFLOW;
    ok_ = false;
    return;
  }
  Write(line, static_cast<std::size_t>(n));
}

bool Safe_File::Commit() {
  if (file_ == nullptr) return false;
  if (ok_ && std::fflush(file_) != 0) {
    error_ = errno;
    ok_ = false;
  }
  if (ok_ && fsync(fileno(file_)) != 0) {
    error_ = errno;
    ok_ = false;
  }
  std::FILE* f = file_;
  file_ = nullptr;
  if (std::fclose(f) != 0 && ok_) {
    error_ = errno;
    ok_ = false;
  }
  if (!ok_) {
    unlink(temp_.c_str());
    Error_Fct(hwnd, Level_Warning, dw_text::Write_Failed, who_, path_.c_str(), std::strerror(error_ ? error_ : EIO));
    return false;
  }
  if (std::rename(temp_.c_str(), path_.c_str()) != 0) {
    int e = errno;
    unlink(temp_.c_str());
    Error_Fct(hwnd, Level_Warning, dw_text::Rename_Failed, who_, path_.c_str(), std::strerror(e));
    return false;
  }
  return true;
}

}  // namespace dw
