// Fonar MR fixtures: header files of coded blocks, the pixels in the file
// of the header's name without its extension.
#include "fixtures_fonar.h"

#include <cmath>
#include <functional>

#include <gtest/gtest.h>

#include "tests/testkit/byte_writer.h"

namespace vendor_fixtures {

using F = Image_Format_Id;
using testkit::Byte_Writer;
using testkit::Order;

namespace {

// Wraps a body in its length prefix. The length counts its own two bytes, so the body is padded to
// length - 2 and the whole block is exactly `length` bytes. `fields` must not write past length -
// 2, or the next block would no longer start where this length says. The prefix stays big-endian
// even when the body is little-endian.
std::string Block(const std::string& code, std::size_t length, const std::function<void(Byte_Writer&)>& fields) {
  Byte_Writer body(code.back() == '3' ? Order::Little : Order::Big);
  body.text(code);
  fields(body);
  body.at(length - 2);
  Byte_Writer out(Order::Big);
  out.u16(static_cast<uint16_t>(length)).raw(body.bytes().data(), body.size());
  return out.str();
}

}  // namespace

// The text at offset 16 is the one the first row expects back as the software version.
std::string Fonar_Index() {
  return Block("!IND00", 90, [](Byte_Writer& w) {
    w.at(16).text("V4.2", 5);
    w.at(50).text("!PAT00").at(56).u16(1).at(60).u16(0x10).at(64).u16(0x20).u16(0x100);
  });
}

// The fields from 14 on are fixed in width, and the last one ends at 234, the full body of a
// 236-byte block; widening one means raising the length too.
std::string Fonar_Patient00(const std::string& name, const std::string& id) {
  return Block("!PAT00", 236, [&](Byte_Writer& w) {
    w.at(14).text(name, 40).text(id, 20).text("05-MAR-61", 12).text("M").at(88).text("knee", 30);
    w.text("SMITH^ANN", 30).text("BROWN^TOM", 30).text("Fonar Hospital", 40).text("UPRIGHT", 16);
  });
}

// The coil name ends at 256 + 20 = 276, which fills the body of this 278-byte block. The date and
// time are passed as text, so a row can choose a 12-hour form such as "03:25 PM".
std::string Fonar_Series02(const std::string& date, const std::string& time, const std::string& protocol) {
  return Block("!SCN02", 278, [&](Byte_Writer& w) {
    w.at(24).text(date, 10).text(time, 10).text("00:05:00", 10).text("SE", 16);
    w.at(104).text(protocol, 40).at(194).text("axial knee", 28).at(256).text("KNEE COIL", 20);
  });
}

std::string Fonar_Descriptor(const Fonar_Image& d, bool little) {
  const std::string code = std::string(d.scout ? "!SCT0" : "!IMG0") + (little ? "3" : "2");
  return Block(code, d.scout ? 354 : 102, [&](Byte_Writer& w) {
    // The two 32-bit values after the code are big-endian in both variants, so the order is
    // switched for them and then set back; without the switch back, the numbers after them would
    // be big-endian in a little-endian block.
    const Order own = little ? Order::Little : Order::Big;
    w.order(Order::Big).u32(0x11).u32(0x22).order(own).i16(d.number).at(18).f32(1.0f / d.cols).f32(d.fov_cm);
    // The field of view is written in cm and checked in mm: 25.6 becomes 256.
    w.f32(d.x).f32(d.y).f32(d.z).f32(d.thick).f32(d.spacing).i16(d.angle1).i16(d.angle2);
    w.u16(d.cols).u16(d.rows).i16(d.te).i16(d.tr).at(76).text(d.top, 2).at(80).text(d.left, 2);
    // A scout carries its own sequence, protocol and coil texts in the longer body; the coil ends
    // at 332 + 20 = 352, its last byte. A 102-byte image block has no room for them.
    if (d.scout) w.at(155).text("FLASH", 16).at(204).text("PILOT TE 10", 40).at(332).text("BODY", 20);
  });
}

std::string Fonar_Pixels(int count) {
  Byte_Writer w(Order::Big);
  for (int i = 0; i < count; ++i) w.u16(static_cast<uint16_t>(i));
  return w.str();
}

void Fonar_Rows(std::vector<Fixture>* t) {
  const std::string multi_part = "Multi-part file format!";
  // A scout, two images at the angles 0 and 30, two more at 0 and 0: three
  // series, each record's pixels after the previous ones'.
  std::string three = Fonar_Index() + Fonar_Patient00("DOE^JOHN", "12345") +
                      Fonar_Series02("14-DEC-26", "03:25 PM", "SE TE 20");
  // The values in braces follow the struct's order: scout, number, two angles, x, y, z, top and
  // left labels. Sizes, spacing and timing keep their defaults.
  three += Fonar_Descriptor({true, 0, 0, 0, 1, 2, 3, "A", "R"}, false);
  for (int16_t k = 1; k <= 2; ++k)
    three += Fonar_Descriptor({false, k, 0, 30, 10, 20, 30.0f + k, "AS", "R"}, false);
  for (int16_t k = 3; k <= 4; ++k) three += Fonar_Descriptor({false, k, 0, 0, 0, 0, 6.0f * k, "S", "R"}, false);
  // An image is 4 x 3 pixels of 2 bytes, 24 bytes. The scout starts at 0, the next two images at
  // 24 and the last two at 24 + 48 = 72, and five images need 60 pixels. The last pair has the
  // scout's angles but still forms a record of its own, because the pair between them has others.
  t->push_back({"123.45.SI", "Fonar series: scout, then two series at other angles, pixels in \"123.45\"", three,
                {{"123.45", Fonar_Pixels(60)}}, F::Fonar,
                {{4, 3, 1, 1, 16, 0, 0}, {4, 3, 2, 1, 16, 0, 24}, {4, 3, 2, 1, 16, 0, 72}}, "", false,
                [](Kest_Image** l, bool) {
                  const Kest_Image* scout = l[0];
                  const Kest_Image* oblique = l[1];
                  EXPECT_EQ(scout->g1.study_num, 123);
                  EXPECT_EQ(scout->g1.series_num, 45);
                  // The first record keeps the 45 from the name, and each later one adds 100: 145,
                  // then 245.
                  EXPECT_EQ(oblique->g1.series_num, 145);
                  EXPECT_EQ(l[2]->g1.series_num, 245);
                  // Bit 0x10 of the image type marks a record that holds a scout.
                  EXPECT_TRUE(scout->image_type & 0x10);
                  EXPECT_FALSE(oblique->image_type & 0x10);
                  EXPECT_STREQ(scout->g4.mr.sequence_variant, "PILOT");
                  EXPECT_STREQ(scout->g4.mr.pulse_seq, "FLASH");  // the scout's replaces the series'
                  EXPECT_STREQ(oblique->g4.software_version, "V4.2");
                  EXPECT_STREQ(oblique->g3.patient_ID, "12345");
                  EXPECT_EQ(oblique->g3.patient_sex, 'M');
                  EXPECT_STREQ(oblique->g3.patient_name.family, "DOE");
                  EXPECT_STREQ(oblique->g3.physician_name.name, "SMITH^ANN");
                  EXPECT_STREQ(oblique->g3.radiologist_name.name, "BROWN^TOM");
                  EXPECT_STREQ(oblique->g3.hospital_name, "Fonar Hospital");
                  EXPECT_STREQ(oblique->g1.series_comment, "axial knee");
                  EXPECT_EQ(oblique->g1.series_time.hour, 15);  // 03:25 PM
                  EXPECT_EQ(oblique->g1.series_time.minute, 25);
                  EXPECT_FLOAT_EQ(oblique->g1.fov.x, 256.0f);
                  EXPECT_FLOAT_EQ(oblique->g1.thick.z, 5.0f);
                  EXPECT_FLOAT_EQ(oblique->g4.mr.TR, 500.0f);
                  // Top "AS" at 30 degrees.
                  EXPECT_NEAR(oblique->g1.orient_v.y, std::cos(M_PI / 6), 1e-4);
                  // The label "AS" tilted by 30 degrees gives cos 30 = 0.866 along y and -sin 30 =
                  // -0.5 along z; the plain "S" of the last series gives -1 along z.
                  EXPECT_NEAR(oblique->g1.orient_v.z, -0.5, 1e-4);
                  EXPECT_NEAR(l[2]->g1.orient_v.z, -1.0, 1e-6);
                  ASSERT_NE(oblique->data, nullptr);
                  // Pixels count up from 0 through the whole file, so the first value of a record
                  // is its byte offset halved: 24 / 2 = 12 and 72 / 2 = 36.
                  EXPECT_EQ(static_cast<const uint16_t*>(oblique->data)[0], 12);
                  EXPECT_EQ(static_cast<const uint16_t*>(l[2]->data)[0], 36);
                },
                multi_part});

  // Little-endian descriptors, an unknown block before them, a name without
  // a dot: one series holding the scout and two images.
  std::string one = Fonar_Index() + std::string("\x00\x10!XYZ00", 8) + std::string(8, '\0');
  // The unknown block before this is 16 bytes long, as its length 0x0010 says, so a reader can
  // step over it; the row expects a message about it and still a full record. Scout and images
  // share the angles 5 and 5 here, which keeps them in one series.
  one += Fonar_Descriptor({true, 0, 5, 5, 1, 2, 3, "A", "L"}, true);
  for (int16_t k = 1; k <= 2; ++k) one += Fonar_Descriptor({false, k, 5, 5, 0, 0, 2.0f * k, "A", "L"}, true);
  t->push_back({"123AB-00009.SI", "Fonar little-endian descriptors after an unknown block: one series of three",
                one, {{"123AB-00009", Fonar_Pixels(36)}}, F::Fonar, {{4, 3, 3, 1, 16, 0, 0}},
                "Unrecognized code: \x01 !XYZ00", false,
                [](Kest_Image** l, bool) {
                  const Kest_Image* r = l[0];
                  EXPECT_EQ(l[1], nullptr);
                  EXPECT_EQ(r->g1.study_num, 123);
                  EXPECT_EQ(r->g1.series_num, 9);
                  EXPECT_TRUE(r->image_type & 0x10);
                  ASSERT_NE(r->g1.org_vect, nullptr);
                  EXPECT_EQ(r->g1.org_vect[0].z, 0.0f);  // the scout writes no entry
                  // Entry 2 is the image with k = 2, at z = 2.0 x 2 = 4.
                  EXPECT_EQ(r->g1.org_vect[2].z, 4.0f);
                },
                multi_part});

  // The empty braces after the header bytes mean no pixel file is supplied, and no record is
  // expected.
  t->push_back({"fonar_lonely.SI", "Fonar header whose pixel file is not beside it",
                Fonar_Index() + Fonar_Patient00("DOE^JANE", "7"), {}, F::Fonar, {},
                "missing associated pixel data files", false, {}, multi_part});
  // The length 0x1388 is 5000, but the block has only 48 bytes in the file.
  t->push_back({"fonar_cut.SI", "Fonar block whose length runs past the end of the file",
                Fonar_Index() + std::string("\x13\x88!IMG02", 8) + std::string(40, '\0'), {}, F::Fonar, {},
                "does not fit in the file", false, {}, multi_part});
}

}  // namespace vendor_fixtures
