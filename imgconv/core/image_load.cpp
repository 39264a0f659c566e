// Whole-file load.
#include "imgconv/core/image_load.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "imgconv/core/image_hooks.h"
#include "support/dicomlib/element.h"
#include "support/utilcore/error_text.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"

namespace {

// Closes the descriptor on every way out.
class Fd_Guard {
 public:
  explicit Fd_Guard(int fd) : fd_(fd) {}
  // A failed open leaves a negative descriptor, which must not be closed. Copying is ruled out
  // because two guards would close the same descriptor.
  ~Fd_Guard() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd_Guard(const Fd_Guard&) = delete;
  Fd_Guard& operator=(const Fd_Guard&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

char* Kest_Get_File(Message_Owner window, const char* file, unsigned* size) {
  // The hook replaces the whole function, so it also receives a NULL file name and none of the
  // checks below apply to it.
  if (User_Get_File != nullptr) return User_Get_File(window, file, size);
  if (file == nullptr) return nullptr;

  struct stat status {};
  if (::stat(file, &status) != 0) return nullptr;
  if (status.st_size < 0 || static_cast<unsigned long long>(status.st_size) > Kest_Get_File_Max) {
    Error_Fct(window, Flag_Error_Error,
              STYLE_WARNING " File too large to load (%lld bytes): " STYLE_BLUE "%s",
              static_cast<long long>(status.st_size), file);
    return nullptr;
  }
  // The narrowing is exact because the size was checked above. *size is set before the file is
  // read, so it can hold a length even when the result is NULL.
  const unsigned length = static_cast<unsigned>(status.st_size);
  if (size != nullptr) *size = length;

  // Widened before adding one so the sum is not made in 32 bits. An empty file gives a one-byte
  // buffer holding just the NUL, not a NULL result.
  char* buf = static_cast<char*>(std::malloc(static_cast<std::size_t>(length) + 1));
  if (buf == nullptr) {
    Error_Memory(Memory_Call::Malloc, __LINE__, "conv_get_file", "buf",
                 static_cast<long long>(length) + 1, 1);
    return nullptr;
  }

  Fd_Guard fd(::open(file, O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) {
    // Saved at once, since the first message call may change errno before the second one reports
    // it.
    const int err = errno;
    Error_Fct(window, Flag_Error_Error, STYLE_WARNING " Unable to open file " STYLE_BLUE "%s", file);
    Error_Fct(window, Flag_Error_Error, "%s", Error_Perror(err));
    std::free(buf);
    return nullptr;
  }

  // One request may return less than asked for (large files, signals), so
  // read until the size is reached or the file ends early.
  std::size_t done = 0;
  while (done < length) {
    const ssize_t got = ::read(fd.get(), buf + done, length - done);
    if (got < 0) {
      // A signal interrupted the call before any byte arrived, so the same request is repeated.
      if (errno == EINTR) continue;
      const int err = errno;
      Error_Fct(window, Flag_Error_Error, STYLE_WARNING " Error reading file " STYLE_BLUE "%s", file);
      Error_Fct(window, Flag_Error_Error, "%s", Error_Perror(err));
      std::free(buf);
      return nullptr;
    }
    // The file ended before the size stat gave, for example because it was shortened meanwhile;
    // the check after the loop turns this into a failure.
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  if (done != length) {
    Error_Fct(window, Flag_Error_Error,
              STYLE_WARNING " End of File while reading: (%d /vs/ %d) (%s)",
              static_cast<int>(done), static_cast<int>(length), file);
    std::free(buf);
    return nullptr;
  }
  buf[length] = '\0';
  return buf;
}

// The host's two file hooks belong together: a buffer must be released by the counterpart of what
// allocated it.
void Kest_Free_File(char* buffer) {
  if (User_Free_File != nullptr) {
    User_Free_File(buffer);
    return;
  }
  std::free(buffer);
}
