#include <cstddef>

#include "support/utilcore/strings.h"

namespace {

// Reads the set that starts at pattern[0] == '['. Answers the length of the
// set's text (0 when it has no closing ']': the '[' is then an ordinary
// character) and whether `c` belongs to it.
std::size_t Match_Set(const char* pattern, unsigned char c, bool* hit) {
  std::size_t i = 1;
  bool negate = pattern[i] == '!' || pattern[i] == '^';
  if (negate) ++i;
  std::size_t first = i;
  bool found = false;
  // A ']' right after the opening (or its negation) is a member, not the end.
  while (pattern[i] != '\0' && (pattern[i] != ']' || i == first)) {
    unsigned char lo = static_cast<unsigned char>(pattern[i]);
    if (pattern[i + 1] == '-' && pattern[i + 2] != '\0' && pattern[i + 2] != ']') {
      unsigned char hi = static_cast<unsigned char>(pattern[i + 2]);
      if (lo <= c && c <= hi) found = true;
      i += 3;
    } else {
      if (c == lo) found = true;
      ++i;
    }
  }
  if (pattern[i] != ']') return 0;
  *hit = found != negate;
  return i + 1;
}

// How many pattern characters the element at `pattern` takes, and whether it
// accepts the text character `c`. The element is not '*'.
std::size_t Match_One(const char* pattern, unsigned char c, bool* hit) {
  if (*pattern == '?') {
    *hit = true;
    return 1;
  }
  if (*pattern == '[') {
    std::size_t n = Match_Set(pattern, c, hit);
    if (n > 0) return n;
  }
  *hit = static_cast<unsigned char>(*pattern) == c;
  return 1;
}

}  // namespace

// Every element but '*' takes exactly one text character, so only the last
// '*' seen needs remembering: on a mismatch it takes one more character and
// the rest of the pattern is tried again from there. Earlier stars never need
// revisiting, which bounds the work to text length × pattern length.
int Str_Match(const char* text, const char* pattern) {
  if (text == nullptr || pattern == nullptr) return 0;
  const char* t = text;
  const char* p = pattern;
  const char* star_p = nullptr;
  const char* star_t = nullptr;
  while (*t != '\0') {
    if (*p == '*') {
      while (*p == '*') ++p;
      if (*p == '\0') return 1;
      star_p = p;
      star_t = t;
      continue;
    }
    bool hit = false;
    std::size_t n = *p != '\0' ? Match_One(p, static_cast<unsigned char>(*t), &hit) : 0;
    if (hit) {
      p += n;
      ++t;
    } else if (star_p != nullptr) {
      p = star_p;
      t = ++star_t;
    } else {
      return 0;
    }
  }
  while (*p == '*') ++p;
  return *p == '\0' ? 1 : 0;
}
