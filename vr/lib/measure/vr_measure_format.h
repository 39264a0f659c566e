// The value text of a length: two decimals below 100, one below 1000, none
// above, so the display keeps about the same width.
#pragma once

#include <cstddef>
#include <cstdio>

// [any thread] Writes the text of `value` into `out`.
inline void Vr_Measure_Format_Length(float value, char* out, std::size_t size) {
  const char* format = value < 100.0f ? "%.2f" : value < 1000.0f ? "%.1f" : "%.0f";
  std::snprintf(out, size, format, static_cast<double>(value));
}
