#include <cstring>

#include "support/utilcore/strings.h"

namespace {

// Where the calling thread's current text goes on; each thread splits its
// own texts without disturbing another's.
// Not a cache.
thread_local char* Strtok_Next = nullptr;

bool Is_Delimiter(char c, const char* delimiters) {
  return delimiters != nullptr && c != '\0' && std::strchr(delimiters, c) != nullptr;
}

}  // namespace

char* Str_Strtok(char* text, const char* delimiters) {
  char* p = text != nullptr ? text : Strtok_Next;
  if (p == nullptr) return nullptr;
  while (Is_Delimiter(*p, delimiters)) ++p;
  if (*p == '\0') {
    Strtok_Next = nullptr;
    return nullptr;
  }
  char* token = p;
  // From quote to quote: a quoted run (a whole path) is passed at once, and
  // outside quotes the next quote or delimiter is searched for.
  char stops[16] = "\"";
  const std::size_t n = delimiters != nullptr ? std::strlen(delimiters) : 0;
  if (n + 2 <= sizeof stops) {
    if (n > 0) std::memcpy(stops + 1, delimiters, n);
    stops[n + 1] = '\0';
    for (;;) {
      p += std::strcspn(p, stops);
      if (*p != '"') break;
      char* close = std::strchr(p + 1, '"');
      if (close == nullptr) {
        p += std::strlen(p);
        break;
      }
      p = close + 1;
    }
  } else {
    bool quoted = false;
    for (; *p != '\0'; ++p) {
      if (*p == '"') {
        quoted = !quoted;
      } else if (!quoted && Is_Delimiter(*p, delimiters)) {
        break;
      }
    }
  }
  if (*p == '\0') {
    Strtok_Next = nullptr;
  } else {
    *p = '\0';
    Strtok_Next = p + 1;
  }
  return token;
}
