/*
 * Filters message text byte by byte into a caller's bounded buffer.
 */
#include "support/utilcore/plain_text.h"

char* Plain_Text_Copy(char* out, std::size_t size, const char* text) {
  if (out == nullptr || size == 0) return out;
  std::size_t n = 0;
  if (text != nullptr) {
    // Dropped bytes take no room; a size of 4 keeps three bytes plus the terminator.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p && n + 1 < size; ++p) {
      unsigned char c = *p;
      if (c == '\t' || c == '\n' || (c >= 0x20 && c != 0x7F && c <= 239)) out[n++] = static_cast<char>(c);
    }
  }
  out[n] = '\0';
  return out;
}
