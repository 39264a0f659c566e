// pQCT fixtures: the prefix, the detector, patient and picture records, and
// a multi-image file's strips.
#include "fixtures_pqct.h"

#include <gtest/gtest.h>

#include "imgconv/core/image_record.h"
#include "tests/testkit/byte_writer.h"

namespace vendor_fixtures {

using F = Image_Format_Id;
using testkit::Byte_Writer;

namespace {

// Size of one strip's pixels: 25 rows of 416 two-byte values, 20,800 bytes.
constexpr int Strip_Bytes = 416 * 25 * 2;

// Writes a string behind a single byte that holds its length, so `s` must not exceed 255
// characters.
void Counted(Byte_Writer& w, const std::string& s) { w.u8(static_cast<uint8_t>(s.size())).text(s); }

// Appends the detector record (1069 bytes) and the patient record (520 bytes), each opening with
// its own length. Offsets count from the record's start because Pqct_File puts 8 bytes before them
// for a single image and 16 for a multi-image file.
void Records(Byte_Writer& w, const Pqct& p) {
  const std::size_t det = w.size();
  w.i32(1069).f64(0.5).u16(3).at(det + 22).u16(1).f64(10.0).f64(0.5).at(det + 48).f64(600.0).f64(-3.0);
  w.at(det + 394).f64(p.x_inter).at(det + 1042);
  // The count byte and the name share the 14 bytes before the field at 1056, which leaves room for
  // 13 characters; "XCT3000.TYP" with its count takes 12.
  Counted(w, p.device);
  w.at(det + 1056).f32(0.3f).f32(58.0f).u8(2).u8(p.slice).u8(0).at(det + 1069);
  const std::size_t pat = w.size();
  w.i32(520).u16(2).at(pat + 10).i32(4711).i32(p.birth).at(pat + 22);
  Counted(w, "Doe, John");
  w.at(pat + 520);
}

}  // namespace

std::string Pqct_File(const Pqct& p) {
  Byte_Writer w;
  // 1609 is where a single image's pixels start: these 8 bytes, the records' 1069 and 520, and 12
  // for the picture record. The single-image rows expect the same offset, so a change to any
  // length must be made there too.
  w.i32(5).i32(1609);
  if (p.strips == 0) {
    Records(w, p);
    w.i32(12).u16(0).u16(0).u16(4).u16(3);
    for (int16_t v = 0; v < 12; ++v) w.i16(v);
    return w.str();
  }
  w.i32(0).i32(p.strips);
  Records(w, p);
  // The size is taken before the table is written, so the table's 4 bytes an entry are added by
  // hand. For 17 entries that is 1605 + 68 = 1673 for `a`, and 1673 + 8 + 20,800 = 22,481 for `b`.
  const uint32_t a = static_cast<uint32_t>(w.size() + 4 * static_cast<std::size_t>(p.strips));
  const uint32_t b = a + 8 + Strip_Bytes;
  // However many entries there are, they point in turn at just two stored blocks, each an 8-byte
  // lead and one strip of a single value.
  for (int i = 0; i < p.strips; ++i) w.u32(i % 2 == 0 ? a : b);
  for (int16_t value : {100, 200}) {
    w.i32(8).i32(0);
    for (int k = 0; k < Strip_Bytes / 2; ++k) w.i16(value);
  }
  return w.str();
}

void Pqct_Rows(std::vector<Fixture>* t) {
  const std::string multi_part = "Multi-part file format!";
  t->push_back({"xct3000.pqct", "pQCT single image: XCT3000 calibration, slice 3 of a 0.5 mm spacing",
                Pqct_File({"XCT3000.TYP", 0, 3}), {}, F::Pqct, {{4, 3, 1, 1, 16, 1, 1609}}, "", false,
                [](Kest_Image** l, bool) {
                  const Kest_Image* r = l[0];
                  EXPECT_FLOAT_EQ(r->g2.rescale_intercept, -341.0f);
                  EXPECT_FLOAT_EQ(r->g2.rescale_slope, 1.495f);
                  EXPECT_EQ(r->g1.image_num, 3);
                  EXPECT_EQ(r->g1.series_num, 2);
                  EXPECT_STREQ(r->g3.patient_ID, "4711");
                  EXPECT_EQ(r->g3.patient_sex, 'M');
                  EXPECT_EQ(r->g3.patient_birth_date.year, 1961);
                  EXPECT_STREQ(r->g3.patient_name.family, "Doe");
                  EXPECT_STREQ(r->g2.pix_units, "mg/cc");
                  EXPECT_FLOAT_EQ(r->g4.kvp, 58.0f);
                },
                multi_part});
  t->push_back({"unknown_device.pqct", "pQCT device type without calibration: said, read on",
                Pqct_File({"XCT9999.TYP", 0, 1, 1961030}), {}, F::Pqct, {{4, 3, 1, 1, 16, 1, 1609}},
                "Your Device Type is: \x01XCT9999.TYP", false,
                [](Kest_Image** l, bool) {
                  EXPECT_FLOAT_EQ(l[0]->g2.rescale_intercept, 0.0f);
                  EXPECT_FALSE(l[0]->g3.patient_birth_date.set);  // seven digits
                },
                multi_part});
  // Sixteen strips of 25 rows, each with one separator row, fill 16 * 26 = 416 rows. The 17th
  // entry points at the block of 100s, so reading it as a strip would upset the equal counts
  // below.
  t->push_back({"strips17.pqct", "pQCT multi-image file of 17 entries: 16 strips and their separator rows",
                Pqct_File({"XCT3000.TYP", 0, 1, 19610305, 17}), {}, F::Pqct, {{416, 416, 1, 1, 16, 1, 0}}, "",
                false,
                [](Kest_Image** l, bool) {
                  const Kest_Image* r = l[0];
                  ASSERT_NE(r->data, nullptr);
                  const auto* px = static_cast<const int16_t*>(r->data);
                  // The picture is turned and mirrored by the record's flags, so
                  // count values rather than place them.
                  int hundred = 0, two_hundred = 0, separator = 0;
                  for (int i = 0; i < 416 * 416; ++i) {
                    hundred += px[i] == 100;
                    two_hundred += px[i] == 200;
                    separator += px[i] == 0x0404;
                  }
                  EXPECT_EQ(hundred, 8 * 25 * 416);
                  EXPECT_EQ(two_hundred, 8 * 25 * 416);
                  EXPECT_EQ(separator, 16 * 416);
                  // The strips' positions travel with a copy of the record.
                  Kest_Image* copy = static_cast<Kest_Image*>(std::calloc(1, sizeof(Kest_Image)));
                  ASSERT_NE(copy, nullptr);
                  EXPECT_EQ(Kest_Image_Header_Copy(nullptr, copy, r), 1);
                  EXPECT_NE(copy->g2.storage, nullptr);
                  // The copy needs a storage block of its own, since it is freed next while `r` is
                  // still in use.
                  EXPECT_NE(copy->g2.storage, r->g2.storage);
                  Kest_Image_Header_Free(nullptr, copy);
                },
                multi_part});
}

}  // namespace vendor_fixtures
