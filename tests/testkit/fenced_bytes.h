// Bytes placed against an unreadable page, so that a reader reading one
// byte past them stops the test (a memory stream with nothing after it).
#pragma once

#include <cstddef>
#include <string_view>

namespace testkit {

class Fenced_Bytes {
 public:
  explicit Fenced_Bytes(std::string_view bytes);
  ~Fenced_Bytes();
  Fenced_Bytes(const Fenced_Bytes&) = delete;
  Fenced_Bytes& operator=(const Fenced_Bytes&) = delete;
  // The first byte; NULL when the pages could not be mapped.
  const char* data() const { return data_; }
  std::size_t size() const { return size_; }

 private:
  char* base_ = nullptr;
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t length_ = 0;
};

}  // namespace testkit
