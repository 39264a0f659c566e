/*
 * Turns an ordinary float into the four bytes of an older format by splitting it with frexp and
 * packing sign, exponent and fraction again. The two encoders share no state and differ in
 * exponent base and byte order.
 */
#include "tests/testkit/float_encode.h"

#include <cmath>

namespace testkit {

std::array<uint8_t, 4> Encode_VAX_F(float value) {
  std::array<uint8_t, 4> out{0, 0, 0, 0};
  if (!(value == value) || value == 0.0f) return out;
  uint32_t sign = std::signbit(value) ? 1u : 0u;
  int ex = 0;
  double fr = std::frexp(std::fabs(static_cast<double>(value)), &ex);  // 0.5 <= fr < 1
  // The fraction lies in [0.5, 1) as frexp gives it, so 1.0 is 0.5 × 2^1: exponent 129, fraction
  // 0, bytes 80 40 00 00.
  int exponent = ex + 128;
  uint32_t fraction = 0;
  // Infinity is tested by itself because frexp leaves ex unspecified for it.
  if (std::isinf(value) || exponent > 255) {
    exponent = 255;
    fraction = 0x7FFFFF;
  } else if (exponent <= 0) {
    return out;
  } else {
    fraction = static_cast<uint32_t>(std::ldexp(fr, 24)) - 0x800000u;  // exact: 24 bits
  }
  // Word 0: sign, exponent, high fraction bits; word 1: low fraction bits.
  uint32_t word0 = (sign << 15) | (static_cast<uint32_t>(exponent) << 7) | (fraction >> 16);
  uint32_t word1 = fraction & 0xFFFFu;
  out[0] = static_cast<uint8_t>(word0);
  out[1] = static_cast<uint8_t>(word0 >> 8);
  out[2] = static_cast<uint8_t>(word1);
  out[3] = static_cast<uint8_t>(word1 >> 8);
  return out;
}

std::array<uint8_t, 4> Encode_Float2(float value) {
  std::array<uint8_t, 4> out{0, 0, 0, 0};
  if (!(value == value) || value == 0.0f) return out;
  uint32_t sign = std::signbit(value) ? 1u : 0u;
  double m = std::fabs(static_cast<double>(value));
  if (std::isinf(value)) m = 1e300;
  int ex = 0;
  double fr = std::frexp(m, &ex);  // m = fr × 2^ex
  // Base 16: m = frac × 16^k with 1/16 <= frac < 1.
  int k = (ex + 3) >= 0 ? (ex + 3) / 4 : -((-(ex + 3) + 3) / 4);
  // The shift lies between -3 and 0, so up to three low bits are rounded off. 1.0 gives k = 1 and
  // frac = 1/16, packed as 41 10 00 00.
  double frac = std::ldexp(fr, ex - 4 * k);
  double scaled = std::nearbyint(std::ldexp(frac, 24));
  if (scaled >= 16777216.0) {  // rounding carried into a new hex digit
    scaled = std::nearbyint(scaled / 16.0);
    ++k;
  }
  int exponent = k + 64;
  uint32_t fraction = static_cast<uint32_t>(scaled);
  if (exponent > 127) {
    exponent = 127;
    fraction = 0xFFFFFF;
  } else if (exponent < 0) {
    return out;
  }
  uint32_t word = (sign << 31) | (static_cast<uint32_t>(exponent) << 24) | fraction;
  out[0] = static_cast<uint8_t>(word >> 24);
  out[1] = static_cast<uint8_t>(word >> 16);
  out[2] = static_cast<uint8_t>(word >> 8);
  out[3] = static_cast<uint8_t>(word);
  return out;
}

}  // namespace testkit
