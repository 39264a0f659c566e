/*
 * Copies a byte range of an open input into memory, cutting the range to the input's size before
 * allocating.
 */
#include "imgconv/readers/reader_whole.h"

#include <cstdint>
#include <new>

#include "support/utilcore/memory_error.h"

bool Reader_Read_Whole(Reader_Input& input, const char* var, std::vector<uint8_t>* bytes, uint64_t from,
                       uint64_t to, Reader_Input::Where where) {
  bytes->clear();
  // Seek takes a signed offset, so a larger value is refused before the cast could turn it
  // negative.
  if (from > INT64_MAX || !input.Seek(static_cast<int64_t>(from), where)) return false;
  const uint64_t end = to < input.size() ? to : input.size();
  const uint64_t n = end > from ? end - from : 0;
  try {
    bytes->resize(n);
  } catch (const std::exception&) {
    Error_Memory(Memory_Call::Malloc, where, input.module(), var, static_cast<long long>(n), 1);
    return false;
  }
  // An empty range succeeds without a read.
  return n == 0 || input.Read(bytes->data(), n, where);
}
