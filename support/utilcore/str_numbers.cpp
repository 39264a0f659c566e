#include <cstdio>
#include <cstring>

#include "support/utilcore/strings.h"

namespace {

// Results of calls without a buffer: several can share one message line.
constexpr int Ring_Size = 8;
// Per thread, not a cache: each answer valid for this thread's next seven
// calls.
thread_local char Ring[Ring_Size][Int_Text_Size];
thread_local int Ring_Next = 0;

char* Target(char* buffer) {
  if (buffer != nullptr) return buffer;
  char* slot = Ring[Ring_Next];
  Ring_Next = (Ring_Next + 1) % Ring_Size;
  return slot;
}

// The magnitude of `value` without overflowing on the most negative number.
unsigned long long Magnitude(long long value) {
  return value < 0 ? 0ULL - static_cast<unsigned long long>(value)
                   : static_cast<unsigned long long>(value);
}

}  // namespace

char* Int_2_Str(long long value, char* buffer) {
  char* out = Target(buffer);
  char digits[Int_Text_Size];
  int nd = std::snprintf(digits, sizeof digits, "%llu", Magnitude(value));
  if (nd <= 0) nd = 0;
  std::size_t o = 0;
  if (value < 0) out[o++] = '-';
  for (int i = 0; i < nd; ++i) {
    if (i > 0 && (nd - i) % 3 == 0) out[o++] = ',';
    out[o++] = digits[i];
  }
  out[o] = '\0';  // at most 1 + 20 digits + 6 commas: well inside Int_Text_Size
  return out;
}

char* Int_2_Byte(long long count, char* buffer) {
  static const char* const units[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
  char* out = Target(buffer);
  const char* sign = count < 0 ? "-" : "";
  unsigned long long n = Magnitude(count);
  if (n < 1024) {
    std::snprintf(out, Int_Text_Size, "%s%llu B", sign, n);
    return out;
  }
  double v = static_cast<double>(n) / 1024.0;
  int u = 0;
  // The unit is chosen on the rounded value so that 1023.96 KB reads 1.0 MB.
  while (u < 5 && v >= 1023.95) {
    v /= 1024.0;
    ++u;
  }
  std::snprintf(out, Int_Text_Size, "%s%.1f %s", sign, v, units[u]);
  return out;
}
