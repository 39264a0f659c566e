#include <cstring>

#include "support/utilcore/strings.h"

namespace {

// Where the calling thread's current text goes on; each thread splits its
// own texts without disturbing another's.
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
  bool quoted = false;
  for (; *p != '\0'; ++p) {
    if (*p == '"') {
      quoted = !quoted;
    } else if (!quoted && Is_Delimiter(*p, delimiters)) {
      break;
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
