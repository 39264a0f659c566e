// Sort keys and dump indentation shared by the trees.
#include "core/model/tree_common.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "support/utilcore/memory_error.h"

int Tree_Key_Set(char** key, const char* format, va_list args) {
  char work[TREE_KEY_MAX + 1];
  const int n = format != nullptr ? std::vsnprintf(work, sizeof work, format, args) : -1;
  std::free(*key);
  *key = nullptr;
  if (n < 0) return 0;
  *key = strdup(work);
  if (*key == nullptr) {
    MEMORY_ERROR_STRDUP("sort_key");
    return 0;
  }
  return 1;
}

// The C library's comparison orders bytes as unsigned char too, a word at a
// time: the keys of one series share their whole length, and every slice of
// a read compares its key with a node's at each level.
int Tree_Key_Compare(const char* a, const char* b) {
  const int order = std::strcmp(a, b);
  return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

void Tree_Indent(char* out, int depth) {
  const int steps = depth < 0 ? 0 : (depth > 16 ? 16 : depth);
  const int n = 8 + 4 * steps;
  std::memset(out, ' ', std::size_t(n));
  out[n] = '\0';
}
