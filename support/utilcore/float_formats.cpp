// Floating-point encodings of older machines, decoded to IEEE.
#include <cfloat>
#include <cmath>

#include "support/utilcore/field_bytes.h"
#include "support/utilcore/fields.h"

namespace {

// Narrowing a double outside the float range is undefined; saturate first.
float To_Float(double v) {
  if (v > FLT_MAX) return FLT_MAX;
  if (v < -FLT_MAX) return -FLT_MAX;
  return static_cast<float>(v);
}

}  // namespace

float Get_FloatVAX(int order, const void* data) {
  if (!field_bytes::Check(data, "Get_FloatVAX")) return 0.0f;
  uint32_t w = static_cast<uint32_t>(field_bytes::Read(order, data, 4));
  uint32_t sign = (w >> 15) & 1u;
  int exponent = static_cast<int>((w >> 7) & 0xFFu);
  if (exponent == 0) return 0.0f;  // zero, or the reserved operand (see header)
  uint32_t fraction = ((w & 0x7Fu) << 16) | (w >> 16);
  // 0.1f with the hidden bit: (2^23 + f) / 2^24.
  double v = std::ldexp(static_cast<double>(0x800000u | fraction), exponent - 128 - 24);
  return To_Float(sign ? -v : v);
}

float Get_Float2(int order, const void* data) {
  if (!field_bytes::Check(data, "Get_Float2")) return 0.0f;
  uint32_t w = static_cast<uint32_t>(field_bytes::Read(order, data, 4));
  uint32_t sign = w >> 31;
  int exponent = static_cast<int>((w >> 24) & 0x7Fu);
  uint32_t fraction = w & 0xFFFFFFu;
  double v = std::ldexp(static_cast<double>(fraction), 4 * (exponent - 64) - 24);
  return To_Float(sign ? -v : v);
}
