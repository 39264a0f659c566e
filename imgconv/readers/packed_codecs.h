// Pixel codes of the Philips (MRH1, HDL1), Hitachi and Shimadzu SCT
// formats, written as pure functions over bytes already read: each reads
// only the bytes it is given and writes only inside the pixels it is given
// room for, whatever counts, columns or line numbers the code holds. Any
// thread.
#pragma once

#include <cstddef>
#include <cstdint>

// MRH1 row deltas: from byte 2048 of an image block's `n` bytes, rows of up
// to 256 one-byte deltas (bit 6 copied into bit 7, a signed byte) added to a
// value that restarts at 0 on each row; stored held to -1024..4096 (the
// running value itself is not held). Pixels are written one after the other
// from out[0], at most `count`. Answers the pixels written.
std::size_t Mrh1_Decode(const uint8_t* block, std::size_t n, int16_t* out, std::size_t count);

// HDL1 value as stored by COMPACK and PACK: outside -5000..15000 it becomes
// 15000.
[[nodiscard]] inline int16_t Hdl1_Clamp(int16_t v) {
  return static_cast<uint16_t>(v + 5000) > 20000 ? int16_t{15000} : v;
}

// HDL1 COMPACK: line records {line, first column, count N, start value}
// (big-endian 16-bit) then N-1 byte deltas (0x80 announces a big-endian
// 16-bit delta) subtracted from the running value, into a `width` x `lines`
// image. A line number other than the next expected stops the decoding:
// *bad_line gets the expected number and false is answered. Values that
// would fall outside their row, or past the bytes, are not written.
// *whole_lines (when given) gets the lines decoded whole, all their values
// present: fewer than `lines` when the bytes end early.
bool Hdl1_Decode_Compack(const uint8_t* block, std::size_t n, int width, int lines, int16_t* out,
                         int* bad_line, int* whole_lines = nullptr);

// HDL1 PACK: the pixels of the circular reconstruction field, rows 0 to
// lines-2, big-endian 16-bit, held as COMPACK holds them. Stops at the end
// of the bytes. Answers the pixels written.
std::size_t Hdl1_Decode_Pack(const uint8_t* block, std::size_t n, int width, int lines, int16_t* out);
// The half width PACK stores on row `row` of a `width` x `lines` image.
[[nodiscard]] int Hdl1_Pack_Half_Width(int width, int lines, int row);
// The pixels PACK stores in such an image: what a whole code writes.
[[nodiscard]] std::size_t Hdl1_Pack_Stored(int width, int lines);

// SCT one line of words (big-endian 16-bit already read, no end mark) into
// a row of `width` pixels: a start column, an absolute value, then words of
// two signed byte differences where 0x80 makes the next word absolute.
// Answers 0 and the failure's number (1 to 4, the column in *column) when a
// pixel would fall outside the row, else 1.
int Sct_Decode_Line(const uint16_t* words, std::size_t n, int16_t* row, int width, int* failure,
                    int* column);
