/*
 * Edits C strings in place and builds one quoted script argument. The trimming functions work out
 * which part of the text survives and hand it to Keep_Range, which shifts it to the front, so the
 * caller's pointer remains the start of the result. Case changes and the file name clean-up
 * overwrite characters where they stand. No state is kept between calls.
 */
#include "support/utilcore/strings.h"

#include <cstring>

namespace {

bool Is_Blank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// Moves the part [from, from + n) to the start of `text` and ends it there.
void Keep_Range(char* text, const char* from, std::size_t n) {
  // The two ranges overlap when the kept part is longer than the shift, which memmove allows and
  // memcpy does not.
  if (from != text) std::memmove(text, from, n);
  text[n] = '\0';
}

char Closing_Of(char open) {
  switch (open) {
    case '(': return ')';
    case '[': return ']';
    case '{': return '}';
    case '<': return '>';
    default: return '\0';
  }
}

bool Unsafe_In_Name(unsigned char c) {
  // This test also catches 0, which strchr would otherwise find as the terminator of its set.
  if (c < 0x20 || c == 0x7F) return true;
  return std::strchr("/\\:*?\"<>|", c) != nullptr;
}

}  // namespace

char* Str_Strip_Spaces(char* text) {
  if (text == nullptr) return nullptr;
  const char* begin = text;
  while (Is_Blank(*begin)) ++begin;
  std::size_t n = std::strlen(begin);
  while (n > 0 && Is_Blank(begin[n - 1])) --n;
  Keep_Range(text, begin, n);
  return text;
}

char* Str_Strip_Quotes(char* text) {
  if (text == nullptr) return nullptr;
  if (text[0] != '"') return text;
  // A lone quote gives n = 0 and an empty result; "ab" with its quotes gives n = 3, then 2.
  std::size_t n = std::strlen(text + 1);
  if (n > 0 && text[n] == '"') --n;  // text[n] is the last character after the shift
  Keep_Range(text, text + 1, n);
  return text;
}

char* Str_Strip_Parenthesis(char* text) {
  if (text == nullptr) return nullptr;
  char close = Closing_Of(text[0]);
  if (close == '\0') return text;
  std::size_t n = std::strlen(text);
  if (n < 2 || text[n - 1] != close) return text;
  Keep_Range(text, text + 1, n - 2);
  return text;
}

char* Str_To_Lower(char* text) {
  if (text == nullptr) return nullptr;
  for (char* p = text; *p; ++p) {
    if (*p >= 'A' && *p <= 'Z') *p = static_cast<char>(*p - 'A' + 'a');
  }
  return text;
}

char* Str_To_Upper(char* text) {
  if (text == nullptr) return nullptr;
  for (char* p = text; *p; ++p) {
    if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');
  }
  return text;
}

char* Str_2_Windows(char* text, std::size_t size) {
  if (text == nullptr) return nullptr;
  // The only case where the text grows, so the only one that looks at size.
  if (text[0] == '\0') {
    if (size < 2) return nullptr;
    text[0] = '_';
    text[1] = '\0';
    return text;
  }
  bool only_dots = true;
  for (char* p = text; *p; ++p) {
    if (Unsafe_In_Name(static_cast<unsigned char>(*p))) *p = '_';
    if (*p != '.') only_dots = false;
  }
  if (only_dots) {
    for (char* p = text; *p; ++p) *p = '_';
  }
  return text;
}

bool Script_Quote_Argument(const char* text, std::string* out) {
  out->assign(1, '"');
  // A NULL text skips the loop and yields an empty pair of quotes; 50% yields "50%%".
  for (const char* p = text; p != nullptr && *p != '\0'; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c == '"' || c < 0x20 || c == 0x7F) {
      out->clear();
      return false;
    }
    if (c == '%') *out += '%';
    *out += char(c);
  }
  *out += '"';
  return true;
}
