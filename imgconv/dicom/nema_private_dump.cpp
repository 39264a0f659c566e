// Exclusive creation through mkstemps: O_CREAT | O_EXCL, mode 0600, so a
// name planted in the scratch folder beforehand is never written through.
#include "imgconv/dicom/nema_private_dump.h"

#include <unistd.h>

#include <cstdlib>

#include "support/utilcore/identity.h"
#include "support/utilcore/messages.h"

// Writes a block of bytes into a new scratch file and returns its path, or an empty string when no
// file was kept.
std::string Nema_Private_Dump(const char* stem, const char* extension, const void* data,
                              std::size_t size) {
  if (Flag_Trace == 0 || Kest_Scratch_Dir[0] == '\0' || stem == nullptr) return {};
  std::string path(Kest_Scratch_Dir);
  if (path.back() != '/') path.push_back('/');
  const std::string suffix = extension != nullptr ? extension : "";
  path += std::string(stem) + "_XXXXXX" + suffix;
  // The X characters are replaced inside `path` itself, so it holds the real name afterwards; the
  // suffix length tells where they end.
  const int fd = mkstemps(path.data(), static_cast<int>(suffix.size()));
  if (fd < 0) return {};
  const auto* p = static_cast<const unsigned char*>(data);
  std::size_t left = data != nullptr ? size : 0;
  bool ok = true;
  while (ok && left > 0) {
    // A write may take fewer bytes than asked, so the loop goes on from what was taken.
    const ssize_t n = write(fd, p, left);
    if (n <= 0) {
      ok = false;
    } else {
      p += n;
      left -= static_cast<std::size_t>(n);
    }
  }
  if (close(fd) != 0) ok = false;
  if (!ok) {
    unlink(path.c_str());
    return {};
  }
  return path;
}
