/*
 * Appends fixture fields to one growing byte vector. Multi-byte integers go through put, which
 * applies the current byte order, and floats join them as bit patterns. Text, raw bytes and fill
 * ignore the order.
 */
#include "tests/testkit/byte_writer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>

#include "tests/testkit/float_encode.h"

namespace testkit {

void Byte_Writer::put(uint64_t v, int n) {
  for (int i = 0; i < n; ++i) {
    // For 0x1234 in two bytes, little-endian shifts by 0 then 8 and gives 34 12; big-endian shifts
    // by 8 then 0 and gives 12 34.
    int shift = order_ == Order::Little ? 8 * i : 8 * (n - 1 - i);
    bytes_.push_back(static_cast<uint8_t>(v >> shift));
  }
}

Byte_Writer& Byte_Writer::u8(uint8_t v) { bytes_.push_back(v); return *this; }
Byte_Writer& Byte_Writer::u16(uint16_t v) { put(v, 2); return *this; }
Byte_Writer& Byte_Writer::u32(uint32_t v) { put(v, 4); return *this; }
Byte_Writer& Byte_Writer::u64(uint64_t v) { put(v, 8); return *this; }

Byte_Writer& Byte_Writer::f32(float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  return u32(bits);
}

Byte_Writer& Byte_Writer::f64(double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, 8);
  return u64(bits);
}

Byte_Writer& Byte_Writer::vax(float v) {
  std::array<uint8_t, 4> b = Encode_VAX_F(v);
  if (order_ == Order::Big) std::reverse(b.begin(), b.end());
  return raw(b.data(), b.size());
}

Byte_Writer& Byte_Writer::text(std::string_view s, std::size_t width, char pad) {
  bytes_.insert(bytes_.end(), s.begin(), s.end());
  // A text longer than width is kept whole.
  for (std::size_t i = s.size(); i < width; ++i) bytes_.push_back(static_cast<uint8_t>(pad));
  return *this;
}

Byte_Writer& Byte_Writer::raw(const void* data, std::size_t n) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  bytes_.insert(bytes_.end(), p, p + n);
  return *this;
}

Byte_Writer& Byte_Writer::fill(std::size_t n, uint8_t value) {
  bytes_.insert(bytes_.end(), n, value);
  return *this;
}

Byte_Writer& Byte_Writer::at(std::size_t offset, uint8_t value) {
  // Without this check the unsigned subtraction below would wrap to a huge count. An offset equal
  // to the size adds nothing.
  if (offset < bytes_.size()) throw std::logic_error("Byte_Writer::at: offset already written");
  return fill(offset - bytes_.size(), value);
}

}  // namespace testkit
