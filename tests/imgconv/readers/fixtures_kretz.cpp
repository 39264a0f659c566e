// Kretz fixtures: the 16-byte magic, tagged entries (group, element, 32-bit
// length, value, least significant byte first) and the end marker.
#include "fixtures_kretz.h"

#include <cmath>

#include <gtest/gtest.h>

#include "imgconv/core/image_names.h"
#include "tests/testkit/byte_writer.h"

namespace vendor_fixtures {

using F = Image_Format_Id;
using testkit::Byte_Writer;

// The value goes in as raw bytes, and its length field is taken from `value.size()`, so a
// terminator or padding counts only if the caller put it in. An entry takes 2 + 2 + 4 = 8 bytes
// before its value, the 8 that the voxel offsets below add.
std::string Kretz_Entry(uint16_t group, uint16_t element, const std::string& value) {
  Byte_Writer w(testkit::Order::Little);
  w.u16(group).u16(element).u32(static_cast<uint32_t>(value.size())).text(value);
  return w.str();
}

// Eight bytes a value with no count in front: a reader can learn how many there are only from the
// entry's length, so three angles make a value of 24 bytes.
std::string Kretz_Doubles(std::initializer_list<double> values) {
  Byte_Writer w(testkit::Order::Little);
  for (double v : values) w.f64(v);
  return w.str();
}

std::string Kretz_Short(int16_t value) {
  return Byte_Writer(testkit::Order::Little).i16(value).str();
}

// The magic is padded with blanks to exactly 16 bytes, which the offset sums rely on. The end
// marker is an ordinary entry with a zero length, so a file without entries has 16 + 8 = 24 bytes.
std::string Kretz_File(const std::string& entries) {
  return "KRETZFILE 1.0   " + entries + Kretz_Entry(0xFFFF, 0xFFFF, "");
}

namespace {

// Three entries of 8 + 2 bytes, 30 in all, with elements 1, 2 and 3 for x, y and z.
std::string Sizes(int16_t x, int16_t y, int16_t z) {
  return Kretz_Entry(0xC000, 1, Kretz_Short(x)) + Kretz_Entry(0xC000, 2, Kretz_Short(y)) +
         Kretz_Entry(0xC000, 3, Kretz_Short(z));
}

// Keeps the closing zero inside the value, so "PID-115" is stored with length 8. The note in group
// 0xEF00 is passed without it.
std::string Text(const char* s) { return std::string(s) + '\0'; }

}  // namespace

// In both volume rows the voxel entry must stay last before the end marker, since the expected
// offset is summed from all that precedes it.
void Kretz_Rows(std::vector<Fixture>* t) {
  // Cartesian: sizes, a 0.5 mm voxel, an x offset of 2 voxels, 8-bit voxels.
  const std::string head = Kretz_Entry(0x0001, 0x0100, Byte_Writer().u16(1).str()) +
                           Kretz_Entry(0x0110, 1, Text("PID-115")) + Kretz_Entry(0x0110, 2, Text("DOE^JANE")) +
                           Kretz_Entry(0x0120, 1, Text("General")) + Kretz_Entry(0x0140, 2, Text("Voluson")) +
                           Kretz_Entry(0x0150, 0x0012, Kretz_Doubles({20.0})) +
                           Kretz_Entry(0xEF00, 250, "note\rmore") + Kretz_Entry(0x0777, 3, Text("v1.2")) +
                           Sizes(4, 3, 2) + Kretz_Entry(0xC100, 1, Kretz_Doubles({0.0005})) +
                           Kretz_Entry(0xC200, 1, Kretz_Doubles({2.0}));
  std::string voxels;
  // One byte for each of the 4 x 3 x 2 voxels, counting up from 10, so a voxel's value tells its
  // index.
  for (int i = 0; i < 24; ++i) voxels += static_cast<char>(10 + i);
  // 16 bytes of magic, the entries of `head`, then the 8 bytes that open the voxel entry.
  const unsigned cartesian_at = static_cast<unsigned>(16 + head.size() + 8);
  t->push_back({"kretz_cartesian.vol", "Kretz cartesian volume of 8-bit voxels",
                Kretz_File(head + Kretz_Entry(0xD000, 1, voxels)), {}, F::Kretz, {{4, 3, 2, 1, 8, 0, cartesian_at}},
                "", true, [](Kest_Image** l, bool) {
                  const Kest_Image* r = l[0];
                  EXPECT_STREQ(r->g4.us.technique, "CARTESIAN GRAY");
                  EXPECT_STREQ(r->g3.patient_ID, "PID-115");
                  EXPECT_STREQ(r->g3.hospital_name, "General");
                  EXPECT_STREQ(r->g4.model, "Voluson");
                  EXPECT_EQ(r->modality, Kest_Image_From_Modality_Str("US"));
                  // The file holds metres: 0.0005 becomes 0.5 mm, and the offset of 2 voxels
                  // becomes 2 x 0.5 = 1 mm.
                  EXPECT_FLOAT_EQ(r->g1.dim.x, 0.5f);
                  EXPECT_FLOAT_EQ(r->g1.org.x, 1.0f);
                  // The stored 20.0 is a rate: 1 / 20 = 0.05 here, and the rate itself in the
                  // region below.
                  EXPECT_NEAR(r->g1.dim.w, 0.05f, 1e-6);
                  ASSERT_EQ(r->g4.us.nb_region, 1);
                  // The region's limits are the last indices, 4 - 1 and 3 - 1, and its spacing is
                  // in centimetres, so 0.5 mm reads 0.05.
                  EXPECT_EQ(r->g4.us.region[0].region_max_x, 3);
                  EXPECT_EQ(r->g4.us.region[0].region_max_y, 2);
                  EXPECT_FLOAT_EQ(r->g4.us.region[0].physical_delta_x, 0.05f);
                  EXPECT_EQ(r->g4.us.region[0].pulse_repetition_frequency, 20u);
                  ASSERT_NE(r->data, nullptr);
                  // Index 5 is the second voxel of the second row: 10 + 5.
                  EXPECT_EQ(static_cast<const uint8_t*>(r->data)[5], 15);
                }});

  // Fan: depth samples in radians, the vertical axis in tenths of mm read
  // backwards, 16-bit voxels.
  const std::string fan = Kretz_Entry(0x0001, 0x0100, Byte_Writer().u16(17).str()) + Sizes(2, 3, 2) +
                          Kretz_Entry(0xC100, 0, Kretz_Doubles({0.001})) +
                          Kretz_Entry(0xC300, 1, Kretz_Doubles({-0.5, 0.5})) +
                          Kretz_Entry(0xC300, 2, Kretz_Doubles({0.3, 0.2, 0.1}));
  // Same sum as for the Cartesian file. The value that follows has 2 x 3 x 2 voxels of two bytes,
  // hence the 24 bytes in the row.
  const unsigned fan_at = static_cast<unsigned>(16 + fan.size() + 8);
  t->push_back({"kretz_fan.vol", "Kretz fan volume: angles in radians on both axes, 16-bit voxels",
                Kretz_File(fan + Kretz_Entry(0xD000, 1, std::string(24, '\x02'))), {}, F::Kretz,
                {{2, 3, 2, 1, 16, 0, fan_at}}, "", true, [](Kest_Image** l, bool) {
                  const Kest_Image* r = l[0];
                  EXPECT_STREQ(r->g4.us.technique, "GRAY");
                  EXPECT_EQ(r->g1.flip, 0x6548);
                  // 57.295776 turns radians into degrees. The two samples -0.5 and 0.5 give a
                  // start of -28.65 and, over their single gap, a step of one radian.
                  EXPECT_NEAR(r->g1.org.z, -0.5 * 57.295776, 1e-3);
                  EXPECT_NEAR(r->g1.dim.z, 57.295776, 1e-3);
                  EXPECT_NEAR(r->g1.org.y, 0.1 * 57.295776, 1e-3);  // the vertical axis starts at its end
                  // The step comes out positive although the samples fall from 0.3 to 0.1.
                  EXPECT_NEAR(r->g1.dim.y, 0.1 * 57.295776, 1e-3);
                }});

  // Detection reads 80 bytes: a comment entry brings the small files there.
  const std::string comment = Kretz_Entry(0xEF00, 250, std::string(64, 'c'));
  // 16 + 72 + 8 = 96 bytes, past the 80 needed. Without size entries x and y are reported as 0, z
  // and t as 1. The message's literals are split because a digit right after \x01 would be taken
  // into the escape.
  t->push_back({"kretz_empty.vol", "Kretz file with a comment and the end marker only", Kretz_File(comment), {},
                F::Kretz,
                {}, "Invalid image resolution (x:\x01" "0\x02,y:\x01" "0\x02,z:\x01" "1\x02,t:\x01" "1\x02)"});
  // Valid sizes come first, so the error is due to the cut alone: dropping 4 bytes leaves the end
  // marker's group and element without its length.
  const std::string cut = Kretz_File(comment + Sizes(2, 2, 1));
  t->push_back({"kretz_cut.vol", "Kretz file that ends inside an entry", cut.substr(0, cut.size() - 4), {},
                F::Kretz, {},
                "End of File while reading"});
}

}  // namespace vendor_fixtures
