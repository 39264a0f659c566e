// Inside the writer: temporary-then-rename output files.
#include "support/datawriter/dw_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "support/datawriter/dw_texts.h"
#include "support/utilcore/aside_file.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/pixel_memory.h"

namespace dw {

namespace {

// Writes past the cache go in whole blocks of the device from an aligned
// buffer: 4 KiB suits every device's logical block.
constexpr std::size_t Direct_Align = 4096;
// The staging buffer: large enough that each write keeps the disk busy,
// small enough to be taken again from the pixel memory at every save.
constexpr std::size_t Direct_Chunk = std::size_t{8} << 20;

}  // namespace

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

void Safe_File::Write_Large(const void* head, std::size_t head_size, const void* body, std::uint64_t body_size) {
  if (!Ok()) return;
  if (written_ == 0 && Write_Direct(head, head_size, body, body_size) != 0) return;
  Write(head, head_size);
  const auto* from = static_cast<const unsigned char*>(body);
  constexpr std::uint64_t Chunk = std::uint64_t{1} << 24;
  for (std::uint64_t at = 0; at < body_size && Ok(); at += Chunk)
    Write(from + at, static_cast<std::size_t>(std::min(body_size - at, Chunk)));
}

int Safe_File::Write_Direct(const void* head, std::size_t head_size, const void* body, std::uint64_t body_size) {
  const int fd = fileno(file_);
  if (std::fflush(file_) != 0) return 0;
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags | O_DIRECT) != 0) return 0;
  void* raw = Pixel_Alloc(Direct_Chunk + Direct_Align);
  if (raw == nullptr) {
    (void)fcntl(fd, F_SETFL, flags);
    return 0;
  }
  auto* buffer = reinterpret_cast<unsigned char*>((reinterpret_cast<std::uintptr_t>(raw) + Direct_Align - 1) &
                                                  ~std::uintptr_t{Direct_Align - 1});
  const std::uint64_t total = head_size + body_size;
  const auto* h = static_cast<const unsigned char*>(head);
  const auto* b = static_cast<const unsigned char*>(body);
  int result = 1;
  for (std::uint64_t at = 0; at < total && result == 1;) {
    // The stream head-then-body from `at`, padded to whole blocks at its end.
    const std::size_t fill = static_cast<std::size_t>(std::min<std::uint64_t>(total - at, Direct_Chunk));
    std::size_t put = 0;
    if (at < head_size) {
      put = static_cast<std::size_t>(std::min<std::uint64_t>(head_size - at, fill));
      std::memcpy(buffer, h + at, put);
    }
    if (put < fill) std::memcpy(buffer + put, b + (at + put - head_size), fill - put);
    const std::size_t size = (fill + Direct_Align - 1) & ~(Direct_Align - 1);
    std::memset(buffer + fill, 0, size - fill);
    for (std::size_t done = 0; done < size;) {
      const ssize_t n = pwrite(fd, buffer + done, size - done, static_cast<off_t>(at + done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0 || static_cast<std::size_t>(n) % Direct_Align != 0) {
        // A file system that takes the flag but not the writes: the file
        // is emptied and written through the cache.
        const int e = n < 0 ? errno : EIO;
        result = at == 0 && done == 0 && e == EINVAL ? 0 : -1;
        if (result < 0) error_ = e;
        break;
      }
      done += static_cast<std::size_t>(n);
    }
    at += fill;
  }
  Pixel_Free(raw);
  // The padding of the last block goes; the stream's own writes continue
  // after the bytes written here.
  if (result == 1 && (ftruncate(fd, static_cast<off_t>(total)) != 0 ||
                      lseek(fd, static_cast<off_t>(total), SEEK_SET) != static_cast<off_t>(total))) {
    error_ = errno;
    result = -1;
  }
  if (fcntl(fd, F_SETFL, flags) != 0 && result == 1) {
    error_ = errno;
    result = -1;
  }
  if (result == 0 && ftruncate(fd, 0) != 0) {
    error_ = errno;
    result = -1;
  }
  if (result == 1) written_ += static_cast<std::size_t>(total);
  if (result < 0) ok_ = false;
  return result;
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
