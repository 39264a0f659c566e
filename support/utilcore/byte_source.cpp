// File, memory and mapped-file byte sources, and the per-thread session that
// lets the readers of one slice share its file.
#include "support/utilcore/byte_source.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <vector>

namespace {

// Relaxed order is enough because this is only a running total; no other data is published through
// it.
std::atomic<uint64_t> Opens{0};

// depth counts the live sessions on this thread, and kept holds a reference to each source opened
// while depth is above zero.
struct Session_State {
  int depth = 0;
  std::vector<std::shared_ptr<Byte_Source>> kept;
};

// Per-thread cache. Key: the path. Invalidated: the outermost session
// releases every source kept; a source a reader still holds is never handed
// out again. Test: tests/support/utilcore/test_byte_source.cpp
// (Byte_Source.SessionOpensAPathOnceAndNeverHandsOutAHeldSource).
thread_local Session_State Session;

// The descriptor of `path` and its size; -1 with *error set.
int Open_Measured(const char* path, uint64_t* size, int* error) {
  if (path == nullptr) {
    *error = EINVAL;
    return -1;
  }
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *error = errno;
    return -1;
  }
  struct stat st {};
  // errno is copied out before the close, which could overwrite it.
  if (::fstat(fd, &st) != 0) {
    *error = errno;
    ::close(fd);
    return -1;
  }
  // Counted only once the size is known, so a path that opens but cannot be measured adds nothing,
  // while one whose mapping fails later still counts.
  Opens.fetch_add(1, std::memory_order_relaxed);
  *size = st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
  return fd;
}

}  // namespace

std::shared_ptr<Byte_Source> Byte_Source::Open_File(const char* path, int* error) {
  int dummy = 0;
  int& err = error != nullptr ? *error : dummy;
  uint64_t size = 0;
  const int fd = Open_Measured(path, &size, &err);
  if (fd < 0) return nullptr;
  std::shared_ptr<Byte_Source> s(new Byte_Source());
  s->kind_ = Kind::File;
  s->name_ = path;
  s->size_ = size;
  s->fd_ = fd;
  return s;
}

std::shared_ptr<Byte_Source> Byte_Source::Open_Mapped(const char* path, int* error) {
  int dummy = 0;
  int& err = error != nullptr ? *error : dummy;
  uint64_t size = 0;
  const int fd = Open_Measured(path, &size, &err);
  if (fd < 0) return nullptr;
  void* map = nullptr;
  // mmap refuses a length of zero, so an empty file keeps a null map; reads stop at the size check
  // and the destructor has nothing to unmap.
  if (size > 0) {
    map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (map == MAP_FAILED) {
      err = errno;
      ::close(fd);
      return nullptr;
    }
  }
  ::close(fd);
  // The mapping outlives its descriptor, so fd_ stays -1 here and the destructor only unmaps.
  std::shared_ptr<Byte_Source> s(new Byte_Source());
  s->kind_ = Kind::Mapped;
  s->name_ = path;
  s->size_ = size;
  s->map_ = map;
  s->data_ = static_cast<const uint8_t*>(map);
  return s;
}

std::shared_ptr<Byte_Source> Byte_Source::Memory(const void* bytes, uint64_t size,
                                                 const char* name) {
  std::shared_ptr<Byte_Source> s(new Byte_Source());
  s->kind_ = Kind::Memory;
  s->name_ = name != nullptr ? name : "";
  s->data_ = static_cast<const uint8_t*>(bytes);
  // A null block gets size 0, so no read ever reaches the null pointer.
  s->size_ = bytes != nullptr ? size : 0;
  return s;
}

Byte_Source::Byte_Source(Kind kind, const uint8_t* data, uint64_t size, int fd, bool owns_fd, const char* name)
    : kind_(kind), name_(name != nullptr ? name : ""), size_(size), fd_(fd), owns_fd_(owns_fd), data_(data) {}

Byte_Source Byte_Source::View(const void* bytes, uint64_t size, const char* name) {
  return Byte_Source(Kind::Memory, static_cast<const uint8_t*>(bytes), bytes != nullptr ? size : 0, -1, false,
                     name);
}

Byte_Source Byte_Source::Borrow_Descriptor(int fd, uint64_t size, const char* name) {
  // A negative descriptor gets size 0, so reads end before pread. Passing false for ownership
  // leaves the closing to the caller.
  return Byte_Source(Kind::File, nullptr, fd >= 0 ? size : 0, fd, false, name);
}

Byte_Source::~Byte_Source() {
  if (fd_ >= 0 && owns_fd_) ::close(fd_);
  if (map_ != nullptr) ::munmap(map_, size_);
}

std::size_t Byte_Source::Read_Some(uint64_t pos, void* out, std::size_t n, int* error) const {
  int dummy = 0;
  int& err = error != nullptr ? *error : dummy;
  err = 0;
  // Tested first so that size_ - pos below cannot wrap. With size 10, pos 8 and n 5, n is cut to
  // 2.
  if (pos >= size_) return 0;
  if (n > size_ - pos) n = static_cast<std::size_t>(size_ - pos);
  if (kind_ != Kind::File) {
    if (n > 0) std::memcpy(out, data_ + pos, n);
    return n;
  }
  std::size_t done = 0;
  auto* to = static_cast<uint8_t*>(out);
  // pread may return fewer bytes than asked, so the loop continues from done until n is filled,
  // the file ends or an error stops it.
  while (done < n) {
    const ssize_t got = ::pread(fd_, to + done, n - done, static_cast<off_t>(pos + done));
    if (got < 0) {
      // A signal interrupted the call before any data came; the same range is asked for again.
      if (errno == EINTR) continue;
      err = errno;
      break;
    }
    if (got == 0) break;  // the file shrank since it was measured
    done += static_cast<std::size_t>(got);
  }
  return done;
}

bool Byte_Source::Read_At(uint64_t pos, void* out, std::size_t n, int* error) const {
  int dummy = 0;
  int& err = error != nullptr ? *error : dummy;
  err = 0;
  // Comparing with the room left avoids overflow in pos + n. With size 100, pos 96 and n 8, 8
  // exceeds 4 and nothing is read; zero bytes at pos 100 succeed.
  if (pos > size_ || n > size_ - pos) return false;
  // A failure here may leave the first part of out already written.
  return Read_Some(pos, out, n, &err) == n;
}

bool Byte_Source::Seek(uint64_t pos) {
  if (pos > size_) return false;
  at_ = pos;
  return true;
}

bool Byte_Source::Read(void* out, std::size_t n, int* error) {
  // at_ moves only after a full read, so a failed one can be retried from the same position.
  if (!Read_At(at_, out, n, error)) return false;
  at_ += n;
  return true;
}

uint64_t Byte_Source_Opens() { return Opens.load(std::memory_order_relaxed); }

// The depth is per thread, so a session must end on the thread that began it.
Byte_Source_Session::Byte_Source_Session() { ++Session.depth; }

Byte_Source_Session::~Byte_Source_Session() {
  // Clearing drops only the list's references; a source a reader still holds stays open until that
  // reader lets go.
  if (--Session.depth == 0) Session.kept.clear();
}

std::shared_ptr<Byte_Source> Byte_Source_Open(const char* path, int* error) {
  // A use count of 1 means only the list holds the source, so no reader can have its position
  // moved by another.
  if (path != nullptr && Session.depth > 0)
    for (const auto& kept : Session.kept)
      if (kept.use_count() == 1 && std::strcmp(kept->name(), path) == 0) {
        // The previous reader may have left the position anywhere; a reused source must start at 0
        // like a new one.
        kept->Seek(0);
        return kept;
      }
  std::shared_ptr<Byte_Source> opened = Byte_Source::Open_File(path, error);
  // When the kept source for a path is busy, the new one joins it, so one path can appear several
  // times.
  if (opened != nullptr && Session.depth > 0) Session.kept.push_back(opened);
  return opened;
}
