#include "tiff_writer.h"

#include <algorithm>

namespace tiff_writer {

namespace {

uint32_t Size_Of_Type(uint16_t type) {
  static const uint32_t sizes[13] = {1, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
  return type < 13 ? sizes[type] : 0;
}

// The entry's data bytes in the file's order.
std::string Data(testkit::Order order, const Entry& e) {
  testkit::Byte_Writer w(order);
  if (e.type == 2) {
    w.text(e.text).u8(0);
  } else {
    for (const uint32_t v : e.values) {
      if (Size_Of_Type(e.type) == 1) w.u8(static_cast<uint8_t>(v));
      if (Size_Of_Type(e.type) == 2) w.u16(static_cast<uint16_t>(v));
      if (Size_Of_Type(e.type) == 4 || e.type == 5) w.u32(v);
    }
  }
  return w.str();
}

uint32_t Count(const Entry& e) {
  if (e.count != UINT32_MAX) return e.count;
  if (e.type == 2) return static_cast<uint32_t>(e.text.size() + 1);
  return static_cast<uint32_t>(e.type == 5 ? e.values.size() / 2 : e.values.size());
}

}  // namespace

std::string File(testkit::Order order, const std::string& pixels, const std::vector<Directory>& dirs, bool loop) {
  // Each directory's size: its entries, the next offset, its long data.
  std::vector<uint32_t> at;
  uint32_t pos = Pixels_At + static_cast<uint32_t>(pixels.size());
  pos += pos % 2;
  for (const Directory& d : dirs) {
    at.push_back(pos);
    uint32_t size = 2 + 12 * static_cast<uint32_t>(d.size()) + 4;
    for (const Entry& e : d) {
      const uint32_t n = static_cast<uint32_t>(Data(order, e).size());
      if (n > 4) size += n + n % 2;
    }
    pos += size;
  }
  testkit::Byte_Writer w(order);
  w.text(order == testkit::Order::Little ? "II" : "MM").u16(42).u32(dirs.empty() ? 0 : at[0]);
  w.text(pixels).at(dirs.empty() ? w.size() : at[0]);
  for (std::size_t k = 0; k < dirs.size(); ++k) {
    const Directory& d = dirs[k];
    uint32_t data_at = at[k] + 2 + 12 * static_cast<uint32_t>(d.size()) + 4;
    std::string long_data;
    w.u16(static_cast<uint16_t>(d.size()));
    for (const Entry& e : d) {
      const std::string bytes = Data(order, e);
      w.u16(e.tag).u16(e.type).u32(Count(e));
      if (bytes.size() <= 4) {
        w.text(bytes, 4);
      } else {
        w.u32(data_at);
        long_data += bytes;
        if (bytes.size() % 2 != 0) long_data += '\0';
        data_at += static_cast<uint32_t>(bytes.size() + bytes.size() % 2);
      }
    }
    const bool last = k + 1 == dirs.size();
    w.u32(last ? (loop ? at[0] : 0) : at[k + 1]);
    w.text(long_data);
  }
  return w.str();
}

Directory Grey_8(uint32_t width, uint32_t height, uint32_t at) {
  return {Short(256, {width}),      Short(257, {height}), Short(258, {8}),   Short(259, {1}),
          Short(262, {1}),          Long(273, {at}),      Short(277, {1}),   Short(278, {height}),
          Long(279, {width * height})};
}

}  // namespace tiff_writer
