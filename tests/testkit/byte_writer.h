// Builds binary fixtures from a readable description: fields in either byte
// order, appended in sequence.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace testkit {

enum class Order { Little, Big };

class Byte_Writer {
 public:
  explicit Byte_Writer(Order order = Order::Little) : order_(order) {}

  Byte_Writer& order(Order o) { order_ = o; return *this; }
  Byte_Writer& u8(uint8_t v);
  Byte_Writer& u16(uint16_t v);
  Byte_Writer& u32(uint32_t v);
  Byte_Writer& u64(uint64_t v);
  Byte_Writer& i16(int16_t v) { return u16(static_cast<uint16_t>(v)); }
  Byte_Writer& i32(int32_t v) { return u32(static_cast<uint32_t>(v)); }
  Byte_Writer& f32(float v);
  Byte_Writer& f64(double v);
  // A VAX F-floating number: as a VAX stores it in little-endian order, its
  // four bytes reversed in big-endian order (the field readers' orders 0 and 1).
  Byte_Writer& vax(float v);
  // The text's bytes, without terminator, padded with `pad` up to `width` when given.
  Byte_Writer& text(std::string_view s, std::size_t width = 0, char pad = '\0');
  Byte_Writer& raw(const void* data, std::size_t n);
  Byte_Writer& fill(std::size_t n, uint8_t value = 0);
  // Pads with `value` up to `offset`, so the next field lands there (a
  // layout written in the order of its offsets). An offset already passed
  // is a mistake of the fixture: the writer then throws.
  Byte_Writer& at(std::size_t offset, uint8_t value = 0);

  std::size_t size() const { return bytes_.size(); }
  const std::vector<uint8_t>& bytes() const { return bytes_; }
  std::string str() const { return std::string(bytes_.begin(), bytes_.end()); }
  uint8_t* data() { return bytes_.data(); }

 private:
  void put(uint64_t v, int n);
  Order order_;
  std::vector<uint8_t> bytes_;
};

}  // namespace testkit
