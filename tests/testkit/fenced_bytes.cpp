/*
 * Maps whole pages plus one more, takes all access from the last, and copies the bytes flush
 * against it.
 */
#include "tests/testkit/fenced_bytes.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

namespace testkit {

Fenced_Bytes::Fenced_Bytes(std::string_view bytes) : size_(bytes.size()) {
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  // With 4096-byte pages, 5000 bytes give a body of 8192 and start at offset 3192.
  const std::size_t body = (bytes.size() + page - 1) / page * page;
  length_ = body + page;
  void* map = mmap(nullptr, length_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (map == MAP_FAILED) return;
  base_ = static_cast<char*>(map);
  mprotect(base_ + body, page, PROT_NONE);
  data_ = base_ + body - bytes.size();
  if (!bytes.empty()) std::memcpy(data_, bytes.data(), bytes.size());
}

Fenced_Bytes::~Fenced_Bytes() {
  if (base_ != nullptr) munmap(base_, length_);
}

}  // namespace testkit
