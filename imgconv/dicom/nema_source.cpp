// Positioned, bounded reads of a file or a stream for the header reader.
#include "imgconv/dicom/nema_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "imgconv/dicom/nema_parsers.h"
#include "support/dicomlib/element.h"
#include "support/utilcore/messages.h"

namespace {

void System_Text(Win_Handle window, int err) { Error_Fct(window, 2, "%s", std::strerror(err)); }

}  // namespace

bool Nema_Source::Open(Win_Handle owner, int kind, const char* name_or_bytes, uint32_t bytes,
                       int line) {
  Close();
  window = owner;
  source = kind;
  input = name_or_bytes;
  size = bytes;
  if (kind != 1) {
    if (name_or_bytes == nullptr) return false;
    handle = File_Work_File_Open(bytes);
    return true;
  }
  if (name_or_bytes == nullptr) return false;
  handle = open(name_or_bytes, O_RDONLY | O_CLOEXEC);
  if (handle < 0) {
    const int err = errno;
    Error_Fct(window, 11, "file:%s line:%d", Nema_Source_Name, line);
    Error_Fct(window, 2, NEMA_ERROR " Unable to open file");
    System_Text(window, err);
    Error_Fct(window, 2, "file: (%s)", name_or_bytes);
    return false;
  }
  owns = true;
  // The size given may be stale or unknown: the file itself bounds every read.
  struct stat st {};
  if (fstat(handle, &st) == 0 && st.st_size >= 0) {
    const uint64_t real = static_cast<uint64_t>(st.st_size);
    const uint32_t cap = real > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(real);
    if (size == 0 || size > cap) size = cap;
  }
  return true;
}

void Nema_Source::Borrow(Win_Handle owner, int kind, int fd_or_slot, const char* name_or_bytes,
                         uint32_t bytes) {
  Close();
  window = owner;
  source = kind;
  handle = fd_or_slot;
  input = name_or_bytes;
  size = bytes;
  if (kind == 1 && fd_or_slot >= 0) {
    struct stat st {};
    if (fstat(fd_or_slot, &st) == 0 && st.st_size >= 0 &&
        (size == 0 || static_cast<uint64_t>(st.st_size) < size))
      size = static_cast<uint64_t>(st.st_size) > UINT32_MAX ? UINT32_MAX
                                                             : static_cast<uint32_t>(st.st_size);
  } else if (kind != 1 && fd_or_slot >= 0 && fd_or_slot < File_Work_File_Slots) {
    File_Work_File_Size[fd_or_slot] = bytes;
  }
}

void Nema_Source::Close() {
  if (owns && handle >= 0) close(handle);
  owns = false;
  handle = -1;
}

const char* Nema_Source::Shown() const {
  if (source == 1) return input != nullptr ? input : "";
  return "from stream";
}

bool Nema_Source::Tell(int64_t* pos, int line) const {
  if (source != 1) {
    if (handle < 0 || handle >= File_Work_File_Slots) return false;
    *pos = File_Work_File_Pos[handle];
    return true;
  }
  const off_t at = lseek(handle, 0, SEEK_CUR);
  if (at < 0) {
    const int err = errno;
    Error_Fct(window, 11, "file:%s line:%d", Nema_Source_Name, line);
    Error_Fct(window, 2, "using lseek()");
    System_Text(window, err);
    Error_Fct(window, 2, "file: (%s)", Shown());
    return false;
  }
  *pos = at;
  return true;
}

bool Nema_Source::Seek(int64_t pos, int line) {
  bool ok = pos >= 0 && pos <= static_cast<int64_t>(size) && pos <= INT32_MAX;
  int err = EINVAL;
  if (ok && source != 1) {
    ok = handle >= 0 && handle < File_Work_File_Slots;
    if (ok) File_Work_File_Pos[handle] = static_cast<int32_t>(pos);
  } else if (ok) {
    ok = lseek(handle, static_cast<off_t>(pos), SEEK_SET) >= 0;
    err = errno;
  }
  if (ok) return true;
  Error_Fct(window, 11, "file:%s line:%d", Nema_Source_Name, line);
  Error_Fct(window, 2, NEMA_ERROR " while seeking pos %ld", static_cast<long>(pos));
  if (source == 1) {
    System_Text(window, err);
    Error_Fct(window, 2, "file: (%s)", Shown());
  }
  return false;
}

bool Nema_Source::Read_At(int64_t pos, void* out, std::size_t n, bool report, int line) const {
  if (pos < 0 || pos > static_cast<int64_t>(size) || n > size - static_cast<uint64_t>(pos)) {
    if (report) {
      Error_Fct(window, 11, "file:%s line:%d", Nema_Source_Name, line);
      const int64_t have = pos >= 0 && pos < static_cast<int64_t>(size) ? size - pos : 0;
      Error_Fct(window, 2, "End of File while reading: (%d /vs/ %d) (%s)", static_cast<int>(have),
                static_cast<int>(n), Shown());
    }
    return false;
  }
  if (source != 1) {
    std::memcpy(out, input + pos, n);
    return true;
  }
  std::size_t done = 0;
  auto* bytes = static_cast<uint8_t*>(out);
  while (done < n) {
    const ssize_t r = pread(handle, bytes + done, n - done, static_cast<off_t>(pos + done));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      const int err = errno;
      if (report) {
        Error_Fct(window, 11, "file:%s line:%d", Nema_Source_Name, line);
        Error_Fct(window, 2, "Error reading file %s", Shown());
        System_Text(window, err);
      }
      return false;
    }
    if (r == 0) {
      if (report) {
        Error_Fct(window, 11, "file:%s line:%d", Nema_Source_Name, line);
        Error_Fct(window, 2, "End of File while reading: (%d /vs/ %d) (%s)",
                  static_cast<int>(done), static_cast<int>(n), Shown());
      }
      return false;
    }
    done += static_cast<std::size_t>(r);
  }
  return true;
}
