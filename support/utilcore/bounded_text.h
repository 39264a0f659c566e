// Text written piece by piece at a running end into a buffer of fixed size,
// always ended by a NUL and cut as snprintf cuts it. Code that builds a short
// text for every file or line of a read (sort keys, names, normalised script
// lines) writes its pieces here instead of through a formatted print.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstring>

class Bounded_Text {
 public:
  Bounded_Text(char* out, std::size_t size) : out_(out), size_(size) {
    if (size_ != 0) out_[0] = '\0';
  }
  // What fits of `text`.
  Bounded_Text& Text(const char* text) {
    if (at_ + 1 >= size_) {
      cut_ = cut_ || text[0] != '\0';
      return *this;
    }
    const std::size_t n = strnlen(text, size_ - 1 - at_);
    cut_ = cut_ || text[n] != '\0';
    return Put(text, n);
  }
  // What fits of the `n` bytes at `text`.
  Bounded_Text& Text(const char* text, std::size_t n) {
    const std::size_t room = at_ + 1 < size_ ? size_ - 1 - at_ : 0;
    if (n > room) {
      cut_ = true;
      n = room;
    }
    return Put(text, n);
  }
  Bounded_Text& Char(char c) { return Text(&c, 1); }
  // As "%0<width>d" writes `value`.
  Bounded_Text& Number(long long value, int width) {
    const unsigned long long magnitude =
        value < 0 ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
    char digits[20];
    const char* end = std::to_chars(digits, digits + sizeof digits, magnitude).ptr;
    if (value < 0) {
      Char('-');
      --width;
    }
    for (auto pad = width - (end - digits); pad > 0; --pad) Char('0');
    return Text(digits, static_cast<std::size_t>(end - digits));
  }
  // Whether a piece or part of one did not fit.
  [[nodiscard]] bool Cut() const { return cut_; }

 private:
  Bounded_Text& Put(const char* text, std::size_t n) {
    if (n == 0) return *this;
    std::memcpy(out_ + at_, text, n);
    at_ += n;
    out_[at_] = '\0';
    return *this;
  }

  char* out_;
  std::size_t size_;
  std::size_t at_ = 0;
  bool cut_ = false;
};
