// Inside dicomlib: the one bounded byte reader every element read goes
// through, and the element-header decoder built on it. Not for other callers.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "support/utilcore/fields.h"

// The 16/32-bit number at `p` (order bit 0: big endian). Inline: every
// element header reads four to six of them; `p` is never NULL here.
template <typename U>
inline U Dicom_Load(int order, const uint8_t* p) {
  U v;
  std::memcpy(&v, p, sizeof v);
  if (((order & 1) != 0) != (std::endian::native == std::endian::big)) {
    if constexpr (sizeof(U) == 2) v = __builtin_bswap16(v);
    if constexpr (sizeof(U) == 4) v = __builtin_bswap32(v);
  }
  return v;
}

struct Dicom_Cursor {
  const uint8_t* data = nullptr;
  std::size_t size = 0;
  std::size_t pos = 0;

  bool has(std::size_t n) const { return pos <= size && n <= size - pos; }
  std::size_t left() const { return pos <= size ? size - pos : 0; }
  bool seek(std::size_t p) {
    if (p > size) return false;
    pos = p;
    return true;
  }
  bool skip(std::size_t n) {
    if (!has(n)) return false;
    pos += n;
    return true;
  }
  // The 16/32-bit number at pos + at (order bit 0: big endian), without moving.
  bool peek16(int order, std::size_t at, uint16_t* v) const {
    if (!has(at) || size - pos - at < 2) return false;
    *v = Dicom_Load<uint16_t>(order, data + pos + at);
    return true;
  }
  bool peek32(int order, std::size_t at, uint32_t* v) const {
    if (!has(at) || size - pos - at < 4) return false;
    *v = Dicom_Load<uint32_t>(order, data + pos + at);
    return true;
  }
  const uint8_t* here() const { return data + pos; }
};

struct Dicom_Header {
  uint16_t group = 0;
  uint16_t element = 0;
  uint16_t vr = 0;
  int32_t length = 0;
  uint32_t size = 0;  // bytes of the header
};

// Whether two bytes are a VR the readers know.
bool Dicom_Is_VR(uint8_t a, uint8_t b);
// Whether a VR has the 32-bit length form in explicit VR.
bool Dicom_VR_Long(uint16_t vr);
// Decodes the header at the cursor's position without moving it. 1 / 0.
int Dicom_Decode_Header(const Dicom_Cursor& c, int mode, Dicom_Header* h);
int Dicom_Decode_Header_Fuji(const Dicom_Cursor& c, int mode, Dicom_Header* h);
// Guesses the mode of the data set at the cursor (0, 1, 8 or 9).
int Dicom_Guess_Mode(const Dicom_Cursor& c);
