// Encoders for the older float formats, so fixtures of the field readers and
// of the image readers can be written from ordinary numbers.
#pragma once

#include <array>
#include <cstdint>

namespace testkit {

// The 4 bytes of `value` as a VAX F-floating number, in the order a VAX
// stores them (the readers' byte order 0). Zero, NaN and values below the
// VAX range give 0; values above it the largest VAX number.
std::array<uint8_t, 4> Encode_VAX_F(float value);

// The 4 bytes of `value` as a Data General single float, most significant
// byte first (the readers' byte order 1). The fraction is rounded to nearest.
std::array<uint8_t, 4> Encode_Float2(float value);

}  // namespace testkit
