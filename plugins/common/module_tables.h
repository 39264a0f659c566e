// The fixed-size tables a module hands out through its array variables:
// allocated zeroed at Init, with the module's memory report when that fails,
// and freed at Exit.
#pragma once

#include <cstddef>
#include <new>

#include "support/utilcore/memory_error.h"

namespace module_tables {

// A zeroed table of `count` entries in `table`; false after the memory
// report naming `source` and `line`.
template <typename T>
bool Allocate(T*& table, std::size_t count, const char* source, int line) {
  table = new (std::nothrow) T[count]();
  if (table != nullptr) return true;
  Error_Memory(Memory_Call::New, line, source, nullptr, 0, 0);
  return false;
}

template <typename T>
void Release(T*& table) {
  delete[] table;
  table = nullptr;
}

}  // namespace module_tables
