// Field readers for binary headers and pixels in either byte order.
//
// The first argument of every reader is the byte order of the DATA, not of
// the machine: bit 0 clear means least significant byte first (little-endian,
// "II" TIFF files), bit 0 set most significant byte first (big-endian, "MM"
// files). Only bit 0 counts, so a transfer-syntax byte whose bit 0 marks big
// endian can be passed as it is. The address need not be aligned. A NULL
// address answers 0 after a warning.
//
// Out-of-range conversions are defined: a decoded value beyond the float
// range gives ±FLT_MAX, never undefined behaviour.
#pragma once

#include <cstdint>

// [any thread] Signed / unsigned 16-bit value at `data`.
[[nodiscard]] int16_t Get_Short(int order, const void* data);
[[nodiscard]] uint16_t Get_UShort(int order, const void* data);

// [any thread] Signed / unsigned 32-bit value at `data`.
[[nodiscard]] int32_t Get_Int(int order, const void* data);
[[nodiscard]] uint32_t Get_UInt(int order, const void* data);

// [any thread] IEEE 754 single / double precision value at `data`.
[[nodiscard]] float Get_Float(int order, const void* data);
[[nodiscard]] double Get_Double(int order, const void* data);

// [any thread] VAX F-floating value at `data`, as an IEEE float. The four
// bytes are read as one 32-bit word in the given order (0: as a VAX stores
// it, bytes b0 b1 b2 b3 giving the word b3b2b1b0; 1: the four bytes
// reversed, as big-endian files written from VAX data hold them). In that
// word bits 0-15 hold sign (bit 15), exponent (bits 7-14, excess 128) and the
// high fraction bits (0-6), bits 16-31 the low fraction bits; value =
// ±0.1f × 2^(e−128). Exponent 0 gives 0, also for the reserved operand (sign
// set, exponent 0): no NaN reaches pixel arithmetic.
[[nodiscard]] float Get_FloatVAX(int order, const void* data);

// [any thread] Data General single float at `data`: sign (bit 31), a 7-bit
// excess-64 base-16 exponent (bits 24-30) and a 24-bit fraction, value =
// ±0.f × 16^(e−64). The word is read in the given order (1: as the big-endian
// headers hold it; 0: the four bytes reversed first).
[[nodiscard]] float Get_Float2(int order, const void* data);

// [any thread] The integer whose memory holds `value`'s bytes in the given
// order, ready to be copied into a file or buffer (order 0 puts the least
// significant byte first).
[[nodiscard]] int32_t Put_Int(int order, int32_t value);
[[nodiscard]] int16_t Put_Short(int order, int16_t value);
