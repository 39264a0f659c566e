/*
 * Serialises directories in two passes: it first works out where long data and blocks will lie,
 * then writes entries holding those offsets. File does the same one level up, measuring each
 * directory before it writes the chain, so a block is built several times and its maker must
 * return the same length each time. Sub-directories recurse through Directory_Bytes, with offsets
 * still counted from the start of the whole file.
 */
#include "tiff_writer.h"

#include <algorithm>

namespace tiff_writer {

namespace {

// Types from 13 on have size 0: Data writes none of their values, though Count still counts them.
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
      // A RATIONAL keeps numerator and denominator as separate values, so each is one 32-bit
      // write, and {3, 2} fills 8 bytes with a count of 1.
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

std::string Directory_Bytes(testkit::Order order, const Directory& d, uint32_t at, uint32_t next) {
  // Two bytes of entry count, 12 an entry, 4 for the next offset: two entries at 8 put the data at
  // 8 + 2 + 24 + 4 = 38.
  const uint32_t data_at = at + 2 + 12 * static_cast<uint32_t>(d.size()) + 4;
  // Long data first, then the blocks, each at an even offset.
  uint32_t long_size = 0;
  for (const Entry& e : d) {
    if (e.block) continue;
    const uint32_t n = static_cast<uint32_t>(Data(order, e).size());
    if (n > 4) long_size += n + n % 2;
  }
  std::vector<uint32_t> block_at;
  uint32_t pos = data_at + long_size;
  for (const Entry& e : d) {
    if (!e.block) continue;
    block_at.push_back(pos);
    const uint32_t n = static_cast<uint32_t>(e.block(order, pos).size());
    pos += n + n % 2;
  }
  testkit::Byte_Writer w(order);
  std::string long_data, blocks;
  uint32_t next_data = data_at;
  std::size_t k = 0;
  w.u16(static_cast<uint16_t>(d.size()));
  for (const Entry& e : d) {
    if (e.block) {
      const uint32_t where = block_at[k++];
      w.u16(e.tag).u16(e.type).u32(e.count != UINT32_MAX ? e.count : 1);
      // A SHORT offset sits in the first two bytes of the value field in either byte order, and
      // can hold places below 65,536.
      if (e.type == 3) {
        w.u16(static_cast<uint16_t>(where)).u16(0);
      } else {
        w.u32(where);
      }
      std::string b = e.block(order, where);
      if (b.size() % 2 != 0) b += '\0';
      blocks += b;
      continue;
    }
    const std::string bytes = Data(order, e);
    w.u16(e.tag).u16(e.type).u32(Count(e));
    if (bytes.size() <= 4) {
      w.text(bytes, 4);
    } else {
      w.u32(next_data);
      long_data += bytes;
      if (bytes.size() % 2 != 0) long_data += '\0';
      // Must grow by the same padded length as long_size did, or later offsets miss their data.
      next_data += static_cast<uint32_t>(bytes.size() + bytes.size() % 2);
    }
  }
  w.u32(next);
  w.text(long_data).text(blocks);
  return w.str();
}

std::string File(testkit::Order order, const std::string& pixels, const std::vector<Directory>& dirs, bool loop) {
  // A directory's size does not depend on where it lies.
  std::vector<uint32_t> at;
  uint32_t pos = Pixels_At + static_cast<uint32_t>(pixels.size());
  // Nine pixel bytes end at 17, so the first directory goes to 18. Directory lengths are even,
  // which keeps the later ones even too.
  pos += pos % 2;
  for (const Directory& d : dirs) {
    at.push_back(pos);
    pos += static_cast<uint32_t>(Directory_Bytes(order, d, pos).size());
  }
  testkit::Byte_Writer w(order);
  w.text(order == testkit::Order::Little ? "II" : "MM").u16(42).u32(dirs.empty() ? 0 : at[0]);
  w.text(pixels).at(dirs.empty() ? w.size() : at[0]);
  for (std::size_t k = 0; k < dirs.size(); ++k) {
    const bool last = k + 1 == dirs.size();
    w.text(Directory_Bytes(order, dirs[k], at[k], last ? (loop ? at[0] : 0) : at[k + 1]));
  }
  return w.str();
}

Entry Block(uint16_t tag, Block_Maker make, uint16_t type) { return {tag, type, {}, {}, UINT32_MAX, std::move(make)}; }

Entry Sub_Directory(uint16_t tag, Directory entries) {
  return Block(tag, [entries = std::move(entries)](testkit::Order order, uint32_t at) {
    return Directory_Bytes(order, entries, at);
  });
}

Entry Raw_Block(uint16_t tag, std::string bytes) {
  return Block(tag, [bytes = std::move(bytes)](testkit::Order, uint32_t) { return bytes; });
}

Entry Byte_Text(uint16_t tag, const std::string& bytes) {
  Entry e{tag, 1, {}};
  for (const char c : bytes) e.values.push_back(static_cast<uint8_t>(c));
  return e;
}

Directory Grey_8(uint32_t width, uint32_t height, uint32_t at) {
  return {Short(256, {width}),      Short(257, {height}), Short(258, {8}),   Short(259, {1}),
          Short(262, {1}),          Long(273, {at}),      Short(277, {1}),   Short(278, {height}),
          Long(279, {width * height})};
}

}  // namespace tiff_writer
