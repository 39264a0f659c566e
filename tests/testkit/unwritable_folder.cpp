/*
 * Takes away the right to write in a folder in two steps, and tries after each by really making a
 * file. The members note which steps took effect, so the destructor undoes just those.
 */
#include "tests/testkit/unwritable_folder.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace testkit {

namespace {

// Sets or clears the immutable flag of `folder`; false when refused.
bool Immutable(const std::string& folder, bool on, std::string* why) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    if (why != nullptr) *why = folder + ": " + std::strerror(errno);
    return false;
  }
  int flags = 0;
  // The flags are read first so that the other ones keep their values.
  bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (done) {
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    done = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  if (!done && why != nullptr) *why = "the immutable flag of " + folder + ": " + std::strerror(errno);
  close(fd);
  return done;
}

}  // namespace

bool Folder_Takes_Files(const std::string& folder) {
  const std::string probe = folder + "/.write_probe";
  // O_EXCL keeps an existing file of this name from being opened and then removed; the answer is
  // false in that case.
  const int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  close(fd);
  (void)unlink(probe.c_str());
  return true;
}

Unwritable_Folder::Unwritable_Folder(std::string folder) : folder_(std::move(folder)) {
  struct stat st {};
  if (stat(folder_.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    why_ = folder_ + " is no folder";
    return;
  }
  mode_ = st.st_mode & 07777;
  // A mode of 0755 becomes 0555, which does not hold back root.
  moded_ = chmod(folder_.c_str(), mode_ & ~0222u) == 0;
  if (Folder_Takes_Files(folder_)) immutable_ = Immutable(folder_, true, &why_);
  ok_ = !Folder_Takes_Files(folder_);
  if (!ok_ && why_.empty()) why_ = "a file can still be made in " + folder_;
}

Unwritable_Folder::~Unwritable_Folder() {
  // The flag goes first, because the mode of an immutable folder cannot be changed.
  if (immutable_) (void)Immutable(folder_, false, nullptr);
  if (moded_) (void)chmod(folder_.c_str(), mode_);
}

}  // namespace testkit
