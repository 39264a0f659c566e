/*
 * Settles NULL paths before strcmp can see them, then reduces its result to -1, 0 or 1.
 */
#include "core/model/file_match.h"

#include <cstring>

int File_Path_Compare(const char* stored, const char* path) {
  if (stored == nullptr || path == nullptr) {
    if (stored == path) return 0;
    return stored == nullptr ? -1 : 1;
  }
  const int c = std::strcmp(stored, path);  // strcmp compares as unsigned char
  return c == 0 ? 0 : (c < 0 ? -1 : 1);
}
