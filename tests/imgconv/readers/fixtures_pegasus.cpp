#include "fixtures_pegasus.h"

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "tests/testkit/byte_writer.h"

namespace vendor_fixtures {

namespace {

using testkit::Byte_Writer;
using testkit::Order;
using F = Image_Format_Id;

void Expect_Level_Shift(Kest_Image** l) {
  const Kest_Image* r = l[0];
  EXPECT_EQ(r->format, F::Pegasus);
  EXPECT_TRUE(r->flags & Image_Flag_Mirror_Y);
  ASSERT_NE(r->data, nullptr);
  const auto* p = static_cast<const uint8_t*>(r->data);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(p[i], 128) << i;
}

}  // namespace

// A 4 x 4, 8-bit grey JPEG 2000 code stream with no decomposition and one
// empty packet: every code block is left out, so each sample decodes to the
// level shift, 128. A comment right after the size segment puts the maker's
// name where detection looks for it (byte 86).
std::string Pegasus_Stream() {
  Byte_Writer w(Order::Big);
  w.u16(0xFF4F);                                          // start of code stream
  w.u16(0xFF51).u16(41).u16(0);                           // image and tile size, no profile
  w.u32(4).u32(4).u32(0).u32(0).u32(4).u32(4).u32(0).u32(0);
  w.u16(1).u8(7).u8(1).u8(1);                             // one unsigned 8-bit component
  const std::string before = "Vorlan reader fixture, written by  ";  // 35 bytes: the name at 86
  // Detection takes no file under 512 bytes: the comment makes up the length.
  const std::string name = "Pegasus Imaging Corp" + std::string(400, '.');
  w.u16(0xFF64).u16(static_cast<uint16_t>(4 + before.size() + name.size())).u16(1).text(before + name);
  w.u16(0xFF52).u16(12).u8(0).u8(0).u16(1).u8(0);         // coding style: one layer, no transform
  w.u8(0).u8(4).u8(4).u8(0).u8(1);                        // no decomposition, 64 x 64 blocks, 5-3
  w.u16(0xFF5C).u16(4).u8(0x40).u8(8 << 3);               // no quantisation, exponent 8
  w.u16(0xFF90).u16(10).u16(0).u32(15).u8(0).u8(1);       // the one tile: 12 + 2 + 1 bytes
  w.u16(0xFF93).u8(0);                                    // its one packet, empty
  w.u16(0xFFD9);
  return w.str();
}

void Pegasus_Rows(std::vector<Fixture>* t) {
  const std::string stream = Pegasus_Stream();
  t->push_back({"lonely.pgs", "Pegasus stream alone: the record from the stream, its samples decoded", stream, {},
                F::Pegasus, {{4, 4, 1, 1, 8, 0, 0}}, {}, true,
                [](Kest_Image** l, bool) { Expect_Level_Shift(l); }});
}

}  // namespace vendor_fixtures
