// Inside the field readers: shared byte access. Not for other callers.
#pragma once

#include <cstdint>

namespace field_bytes {

// [any thread] True when `data` is set; otherwise warns naming `who`.
bool Check(const void* data, const char* who);

// [any thread] The `n` (at most 8) bytes at `data` as an unsigned number,
// bit 0 of `order` set meaning most significant byte first.
uint64_t Read(int order, const void* data, int n);

}  // namespace field_bytes
