/*
 * Converts header bytes of either byte order to host numbers and back. The Get_ readers pass Check
 * first, which warns and makes them answer 0 for a null address, then Load fetches the word. The
 * Put_ functions go the other way: Place lays out the bytes and the result carries them inside an
 * integer.
 */
#include "support/utilcore/fields.h"

#include <bit>
#include <cstring>

#include "support/utilcore/field_bytes.h"
#include "support/utilcore/identity.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/utilcore_texts.h"

namespace field_bytes {

bool Check(const void* data, const char* who) {
  if (data != nullptr) return true;
  Error_Fct(hwnd, Level_Warning, utilcore_texts::No_Data_To_Read, who);
  return false;
}

// n must not exceed 8, the size of the local buffer. Bytes 01 02 give 0x0102 with order 1 and
// 0x0201 with order 0.
uint64_t Read(int order, const void* data, int n) {
  unsigned char b[8];
  std::memcpy(b, data, static_cast<std::size_t>(n));
  uint64_t v = 0;
  for (int i = 0; i < n; ++i) {
    int k = (order & 1) ? i : n - 1 - i;  // most significant byte first in the loop
    v = (v << 8) | b[k];
  }
  return v;
}

}  // namespace field_bytes

using field_bytes::Check;
using field_bytes::Read;

namespace {

// The hot path of every header reader: one unaligned load and at most one
// byte swap, instead of a loop over the bytes.
template <typename U>
U Load(int order, const void* data) {
  U v;
  std::memcpy(&v, data, sizeof v);
  constexpr bool host_big = std::endian::native == std::endian::big;
  // Swaps only when the data's order differs from the machine's: on a little-endian host, order 1
  // swaps and order 0 loads as is.
  if (((order & 1) != 0) != host_big) {
    if constexpr (sizeof(U) == 2) v = __builtin_bswap16(v);
    if constexpr (sizeof(U) == 4) v = __builtin_bswap32(v);
    if constexpr (sizeof(U) == 8) v = __builtin_bswap64(v);
  }
  return v;
}

}  // namespace

int16_t Get_Short(int order, const void* data) {
  return Check(data, "Get_Short") ? static_cast<int16_t>(Load<uint16_t>(order, data)) : 0;
}

uint16_t Get_UShort(int order, const void* data) {
  return Check(data, "Get_UShort") ? Load<uint16_t>(order, data) : 0;
}

int32_t Get_Int(int order, const void* data) {
  return Check(data, "Get_Int") ? static_cast<int32_t>(Load<uint32_t>(order, data)) : 0;
}

uint32_t Get_UInt(int order, const void* data) {
  return Check(data, "Get_UInt") ? Load<uint32_t>(order, data) : 0;
}

float Get_Float(int order, const void* data) {
  if (!Check(data, "Get_Float")) return 0.0f;
  // The swap is done on the integer, so the float only ever holds the finished bit pattern.
  uint32_t bits = Load<uint32_t>(order, data);
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

double Get_Double(int order, const void* data) {
  if (!Check(data, "Get_Double")) return 0.0;
  uint64_t bits = Load<uint64_t>(order, data);
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

namespace {

// The bytes of `value` (its `n` low bytes) laid out in memory in the order asked.
void Place(int order, uint64_t value, int n, unsigned char* out) {
  for (int i = 0; i < n; ++i) {
    // For n = 4 the shifts run 24, 16, 8, 0 with order 1, and 0, 8, 16, 24 with order 0, whatever
    // the host's order.
    int shift = 8 * ((order & 1) ? n - 1 - i : i);
    out[i] = static_cast<unsigned char>(value >> shift);
  }
}

}  // namespace

int32_t Put_Int(int order, int32_t value) {
  unsigned char b[4];
  Place(order, static_cast<uint32_t>(value), 4, b);
  int32_t r;
  std::memcpy(&r, b, sizeof r);
  // The result is for copying, not arithmetic: on a little-endian host, Put_Int(1, 1) returns
  // 0x01000000.
  return r;
}

int16_t Put_Short(int order, int16_t value) {
  unsigned char b[2];
  Place(order, static_cast<uint16_t>(value), 2, b);
  int16_t r;
  std::memcpy(&r, b, sizeof r);
  return r;
}
