// Fixtures of the older CT, MR and PET readers (GE CT 9800, GE PACE, GE
// Signa 3, GE Sytec, Elscint CT, Imatron, GE GEMS PET), each file written
// byte by byte from its format's layout.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/dicomlib/values.h"
#include "tests/testkit/byte_writer.h"
#include "tests/testkit/float_encode.h"
#include "vendor_fixtures.h"

namespace vendor_fixtures {

namespace {

using testkit::Byte_Writer;
using testkit::Order;
using F = Image_Format_Id;

// Builds files of seven older scanner formats in memory and pairs each with what its reader must
// give back. The file functions lay out fields with a Byte_Writer: at() moves to an absolute
// offset and the chained calls write on from there. The row functions add to one shared table the
// file, its format id, the expected counts and pixel offset of each image, an error text where one
// is due and a check of the decoded images. Those checks fetch samples through Pixels, which
// copies res_x * res_y * res_z values, so T must match the stored sample type.
template <typename T>
std::vector<T> Pixels(const Kest_Image* r) {
  const auto* p = static_cast<const T*>(r->data);
  return std::vector<T>(p, p + static_cast<std::size_t>(r->res_x) * r->res_y * r->res_z);
}

// A Data General float at the writer's position.
void Dg(Byte_Writer& w, std::size_t at, float v) {
  w.at(at);
  const auto b = testkit::Encode_Float2(v);
  w.raw(b.data(), b.size());
}
// Unlike Dg this writes at the current position, so the caller must move there first, as
// Imatron_File does with 1024 + 22.
void Vax(Byte_Writer& w, float v) {
  const auto b = testkit::Encode_VAX_F(v);
  w.raw(b.data(), b.size());
}

// ---------------------------------------------------------------------------
// GE Sytec: 5,820 header bytes, big-endian.
std::string Sytec_File(const std::vector<int16_t>& pixels) {
  Byte_Writer w(Order::Big);
  w.at(7).text("Sytec").at(126).text("CITY HOSPITAL", 32).at(204).text("SY-12", 12).at(217).text("DOE^JOHN", 24);
  // The date at 328 is in seconds since 1970: 946684800 is the start of 2000-01-01 UTC, which
  // gives the year 2000 the row checks.
  w.at(328).i32(946684800).at(402).text("HEAD SCAN", 40);
  // The run from 2204 ends with width 4 at 2216 and height 3 at 2218, right before the field at
  // 2220; another field in the chain would shift both counts.
  w.at(1124).i16(1).at(2192).i16(7).i16(3).i16(12).at(2204).i32(0).f32(1.5f).f32(5.0f).i16(4).i16(3);
  w.at(2220).f32(250.0f).at(2228).f32(2.0f).f32(1.5f).f32(0.5f).f32(0.5f).at(2316).f32(-40.0f);
  w.f32(10.0f).f32(20.0f).f32(30.0f);  // slice centre
  // B, A, C: rows run along (0.6, 0.8, 0), columns along z.
  w.at(2344).f32(4.0f).f32(6.0f).f32(3.0f).f32(1.0f).f32(2.0f).f32(3.0f).f32(1.0f).f32(2.0f).f32(8.0f);
  w.at(2408).i32(120).i32(200).f32(0.0f).at(3256).i32(16).at(3264).i32(400).i32(40).at(5820);
  for (int16_t p : pixels) w.i16(p);
  return w.str();
}

void Sytec_Rows(std::vector<Fixture>* t) {
  t->push_back({"slice.syt", "GE Sytec: counts, directions from three points, signed big-endian pixels",
                Sytec_File({-1024, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 1000}), {}, F::Ge_Sytec,
                {{4, 3, 1, 1, 16, 1, 5820}}, "", true, [](Kest_Image** l, bool) {
                  const Kest_Image* r = l[0];
                  EXPECT_EQ(Text_Of(r->g3.hospital_name), "CITY HOSPITAL");
                  EXPECT_EQ(Text_Of(r->g4.model), "Sytec");
                  EXPECT_EQ(r->g1.image_num, 12);
                  // B - A is (3, 4, 0) with length 5, which gives (0.6, 0.8, 0), and C - A is (0,
                  // 0, 5), which gives z. The expected y is -0.8, so the reader has to turn the
                  // sign of that axis.
                  EXPECT_NEAR(r->g1.orient_h.x, 0.6f, 1e-5);
                  EXPECT_NEAR(r->g1.orient_h.y, -0.8f, 1e-5);
                  EXPECT_NEAR(r->g1.orient_v.z, 1.0f, 1e-5);
                  EXPECT_EQ(r->g1.study_date.year, 2000);
                  EXPECT_FLOAT_EQ(r->g2.rescale_intercept, -1024.0f);
                  EXPECT_EQ(r->g2.window_width, 0);
                  EXPECT_EQ(Pixels<int16_t>(r)[11], 1000);
                }});
  // The file is cut inside the header, at 3000 of 5820 bytes. The row lists no image and expects
  // both numbers in the message.
  t->push_back({"cut.syt", "GE Sytec shorter than its header", Sytec_File({}).substr(0, 3000), {}, F::Ge_Sytec, {},
                "End of File while reading: (3000 /vs/ 5820)"});
}

// ---------------------------------------------------------------------------
// GE CT 9800: block table, global, exam and image headers, the image map and
// the difference-coded pixels.
}  // namespace

// The table at 66 must agree with the absolute offsets used below: 256, 512 and 768 give bytes
// 512, 1024 and 1536 for the three header blocks, 1024 gives the image map at 2048 and 1280 gives
// the pixels at 2560.
std::string Ct9800_File(const Ct9800& c) {
  Byte_Writer w(Order::Big);
  // Positions are counted in half words: p gives 4 × (p / 2) bytes.
  w.text("9800").at(66).i16(256).i16(512).i16(768).i16(0).i16(1024).i16(1280);
  w.at(78).i16(0).i16(0).i16(0).i16(0).i16(0).i16(0);
  // The month comes first, then day and year: 5, 6, 1999.
  w.at(512 + 6).text("A1").at(512 + 12).i16(5).i16(6).i16(1999).i16(7).i16(8).i16(9);
  w.at(1024 + 6).i16(42).at(1024 + 22).text("CT-77", 12).text("SMITH^ANN", 30);
  w.at(1024 + 94).text("GENERAL", 24).at(1024 + 152).text("ABDOMEN", 80);
  w.at(1536 + 26).i16(3).text("AXIALS", 30).at(1536 + 92).i16(2).i16(5).at(1536 + 98).i16(1).i16(2);
  Dg(w, 1536 + 176, 5.0f);
  w.at(1536 + 180).i16(120).i16(300);
  Dg(w, 1536 + 192, -12.5f);
  w.at(1536 + 246).i16(c.size).at(1536 + 262).i16(c.detectors).at(1536 + 272).i16(c.views);
  Dg(w, 1536 + 286, 2.0f * c.size);
  Dg(w, 1536 + 290, 2.0f * c.size);
  w.at(1536 + 320).i16(400).i16(40).at(1536 + 348).i16(c.map ? 1 : 0);
  Dg(w, 1536 + 430, 2.0f);
  w.at(1536 + 434).i16(c.file_type).at(1536 + 470).i16(c.scout).at(2048);
  // An entry is half the length of a line's stored run, so 2 stands for 4 pixels. The map has the
  // 512 bytes up to 2560, so more than 256 entries would run into the place of the pixel code.
  for (int16_t g : c.lines) w.i16(g);
  w.at(2560);
  w.raw(c.code.data(), c.code.size());
  return w.str();
}

namespace {

void Ct9800_Rows(std::vector<Fixture>* t) {
  // Lines keep 4, 2, 0 and 4 pixels; the first codes are 1500, 1501, 1500.
  const Ct9800 axial{1, 4, 0, 0, 0, true, {2, 1, 0, 2},
                     {0x05, 0xDC, 0x81, 0xFF, 0x82, 0x82, 0x00, 0x64, 0x85, 0xC1, 0x0F, 0xFF, 0xFF}};
  t->push_back({"axial.9800", "GE CT 9800 with the image map: fill outside each line's stored run",
                Ct9800_File(axial), {}, F::Ge_Ct_9800, {{4, 4, 1, 1, 16, 0, 2560}}, "", true,
                [](Kest_Image** l, bool) {
                  const Kest_Image* r = l[0];
                  const std::vector<uint16_t> want{1500, 1501, 1500, 1502, 0, 1504, 100, 0,
                                                   0,    0,    0,    0,    105, 42, 4095, 4094};
                  EXPECT_EQ(Pixels<uint16_t>(r), want);
                  EXPECT_EQ(Text_Of(r->g3.patient_ID), "CT-77");
                  EXPECT_EQ(Text_Of(r->g1.series_comment), "AXIALS");
                  EXPECT_EQ(r->g1.study_num, 42);
                  EXPECT_EQ(r->g1.image_num, 5);
                  EXPECT_EQ(r->g3.patient_entry, 16);
                  EXPECT_EQ(r->g3.patient_posture, 1);
                  EXPECT_EQ(r->g1.study_date.year, 1999);
                  EXPECT_EQ(r->g1.study_date.month, 5);
                  EXPECT_FLOAT_EQ(r->g2.rescale_intercept, -1000.0f);
                  // Storage must be set here, where the map leaves some pixels without stored
                  // values, and null for the scout, which has no map.
                  ASSERT_NE(r->g2.storage, nullptr);
                }});
  // 8 detectors by 10 views: a first value of 1500, then 79 steps of 0.
  std::vector<uint8_t> flat = {0x05, 0xDC};
  // 0x80 is a step of 0. The 81 bytes are two for the first value and one for each of the other 79
  // of the 8 x 10 pixels.
  flat.resize(81, 0x80);
  // The size field says 512 while the row expects 8 x 10, so a reader that took its counts from
  // the size would fail.
  const Ct9800 scout{2, 512, 8, 10, 2, false, {}, flat};
  t->push_back({"scout.9800", "GE CT 9800 scout: detectors and views give the counts, coronal plane",
                Ct9800_File(scout), {}, F::Ge_Ct_9800, {{8, 10, 1, 1, 16, 0, 2560}}, "", true,
                [](Kest_Image** l, bool) {
                  EXPECT_EQ(l[0]->image_type, 20);
                  EXPECT_EQ(l[0]->g2.storage, nullptr);
                }});
}

}  // namespace

// ---------------------------------------------------------------------------
// GE PACE: study block, image block at 512, pixels at 1536.
std::string Pace_File(const Pace& p) {
  Byte_Writer w(Order::Big);
  w.text("!STD").at(6).u8(p.modality).u8(11).at(10).text("000123").text("1998/07/06").text("10:20:30.500");
  w.text("P-4711", 16).text("ROE^RICHARD", 26).text("45;12 ").text("70    ").text("M");
  w.at(96).text("GE MEDICAL", 24).text("CT9800", 14).text("1950/01/02").text("COUNTY", 32);
  w.at(256).text("CHEST", 250, ' ');
  w.at(512).text("!IMG").at(522).text("STUDYX").text("04").text("A3").text("B7");
  w.at(544).text("1998/07/06").text("10:21:00.000").at(576).text("F ").text("S ").text("CHEST ").text("H L ");
  w.at(512 + 84).f32(15.0f).f32(-5.0f).f32(0.0f);
  w.at(512 + 112).text("10.0").at(512 + 150).text("AX  ");
  w.at(512 + 360).f32(1.0f).f32(0.0f).f32(0.0f).f32(0.0f).f32(-1.0f).f32(0.0f);
  w.at(512 + 400).text("25.6").i16(0).i16(0).f32(0.0f).f32(-1024.0f);
  // The last word of this run tells how the pixels are stored: with 0x20 they are plain 16-bit
  // samples, with 0 they go through the delta and run code.
  w.at(512 + 416).i16(p.width).i16(p.height).f32(1.0f).i16(40).i16(400).i16(p.plain ? 0x20 : 0);
  // A stated length of 0 or more is written as given, so that a row can claim a length its pixels
  // do not have; a negative one stands for the true byte count.
  w.at(512 + 538).i32(p.stated >= 0 ? p.stated : static_cast<int32_t>(p.pixels.size())).at(512 + 576).text("SERIES ONE", 16, ' ');
  w.at(1536);
  w.raw(p.pixels.data(), p.pixels.size());
  // Short pixel data is filled out to 2048: the four code bytes of long.pace would otherwise end
  // the file at 1540.
  if (w.size() < 2048) w.at(2048);
  return w.str();
}

namespace {

void Pace_Rows(std::vector<Fixture>* t) {
  Byte_Writer plain(Order::Big);
  // The samples run from -100 to 155, so reading them as unsigned or in the wrong byte order
  // changes the first one.
  for (int i = 0; i < 256; ++i) plain.i16(static_cast<int16_t>(i - 100));
  t->push_back({"plain.pace", "GE PACE plain pixels: signed big-endian, read at 1536",
                Pace_File({1, 16, 16, true, plain.bytes()}), {}, F::Ge_Pace, {{16, 16, 1, 1, 16, 1, 1536}}, "", true,
                [](Kest_Image** l, bool) {
                  const Kest_Image* r = l[0];
                  // Past 99 a letter serves as the tens digit, with A as 10 and B as 11: B7 is 11
                  // * 10 + 7 = 117 and A3 is 103, while 04 is plain 4.
                  EXPECT_EQ(r->g1.image_num, 117);
                  EXPECT_EQ(r->g1.acquisition_num, 103);
                  EXPECT_EQ(r->g1.series_num, 4);
                  EXPECT_EQ(r->g3.patient_entry, 32);
                  EXPECT_EQ(r->g3.patient_posture, 1);
                  EXPECT_EQ(Text_Of(r->g4.manufacturer), "GE MEDICAL");
                  EXPECT_EQ(Text_Of(r->g1.study_comment), "CHEST");
                  // The age text "45;12" holds years before the semicolon and days after it.
                  EXPECT_EQ(r->g3.patient_age_years, 45);
                  EXPECT_EQ(r->g3.patient_age_days, 12);
                  EXPECT_EQ(Pixels<int16_t>(r)[0], -100);
                  EXPECT_EQ(Pixels<int16_t>(r)[255], 155);
                }});
  // 100, delta on: +1, -1, a run of three, delta off: 300, two toggles, 5 and
  // a run of eight.
  const std::vector<uint8_t> code{0x00, 0x64, 0x80, 0x01, 0xFF, 0x81, 0x03, 0x80, 0x01,
                                  0x2C, 0x80, 0x80, 0x00, 0x05, 0x81, 0x08};
  t->push_back({"delta.pace", "GE PACE compressed pixels: delta toggles and runs",
                Pace_File({1, 4, 4, false, code}), {}, F::Ge_Pace, {{4, 4, 1, 1, 16, 1, 1536}}, "", true,
                [](Kest_Image** l, bool) {
                  // 0x80 switches delta mode and 0x81 n repeats the last value n more times. With
                  // delta on, 0x01 and 0xFF step to 101 and back to 100, and 0x81 0x03 adds three
                  // more. With it off again, 0x012C is 300. The next two toggles cancel out, so
                  // 0x0005 is read as a plain 5, and the run of eight makes nine of them, 16
                  // pixels in all.
                  const std::vector<int16_t> want{100, 101, 100, 100, 100, 100, 300, 5, 5, 5, 5, 5, 5, 5, 5, 5};
                  EXPECT_EQ(Pixels<int16_t>(l[0]), want);
                }});
  // A stated length past the end of the input reads only what is there.
  const std::vector<uint8_t> short_code{0x00, 0x07, 0x81, 0x0F};
  // The four bytes are a complete image, 7 and then a run of 15 more, so the length of 100000 must
  // not make the read fail.
  t->push_back({"long.pace", "GE PACE stating more compressed bytes than the file holds",
                Pace_File({1, 4, 4, false, short_code, 100000}), {}, F::Ge_Pace, {{4, 4, 1, 1, 16, 1, 1536}}, "",
                true, [](Kest_Image** l, bool) { EXPECT_EQ(Pixels<int16_t>(l[0])[15], 7); }});
  // The pixels and counts are those of plain.pace, so the modality code alone brings about the
  // refusal.
  t->push_back({"dc.pace", "GE PACE of modality code 16 is refused", Pace_File({16, 16, 16, true, plain.bytes()}),
                {}, F::Ge_Pace, {}, "Unsupported Modality \"DC\" in PACE header"});
}

// ---------------------------------------------------------------------------
// GE Signa 3: eight blocks, 14,336 bytes, then 12-bit pixels.
std::string Signa3_File() {
  Byte_Writer w(Order::Big);
  w.at(3072).text("STUDY HEAD").at(3072 + 64).text("00042").at(3072 + 88).i16(11).i16(3).i16(91).at(3072 + 102);
  w.i16(9).i16(30).i16(15).text("BLOGGS^FRED", 32).text("S3-PID", 12).at(3072 + 156).text("06M").at(3072 + 160).text("f");
  w.at(3072 + 262).text("KNEE STUDY", 60);
  w.at(4096 + 62).text("007").at(4096 + 104).text("T1 SAG", 60).at(4096 + 226).i16(2).text("SHOULDER", 16);
  // The field strength is stored in gauss: 15000 comes back as 1.5 tesla.
  w.at(4096 + 276).i16(1).at(4096 + 296).i16(15000);
  Dg(w, 4096 + 302, 240.0f);
  Dg(w, 4096 + 306, 1.0f);
  Dg(w, 4096 + 310, 2.0f);
  Dg(w, 4096 + 314, 10.0f);
  w.at(4096 + 318).i16(1).i16(0).at(4096 + 402).i16(4);
  w.at(5120 + 88).text("013");
  Dg(w, 5120 + 146, 2.5f);
  Dg(w, 5120 + 154, 5.0f);
  Dg(w, 5120 + 158, 1.0f);
  // Times are stored in microseconds: 500000 comes back as a TR of 500 milliseconds.
  Dg(w, 5120 + 164, 500000.0f);
  Dg(w, 5120 + 172, 20000.0f);
  w.at(14336);
  for (int i = 0; i < 16; ++i) w.i16(static_cast<int16_t>(100 * i));
  return w.str();
}

void Signa3_Rows(std::vector<Fixture>* t) {
  t->push_back({"knee.sig", "GE Signa 3: study, series and image blocks, 12 bits in 16", Signa3_File(), {},
                F::Ge_Signa_3, {{4, 4, 1, 1, 16, 0, 14336}}, "", true, [](Kest_Image** l, bool) {
                  const Kest_Image* r = l[0];
                  EXPECT_EQ(r->g1.study_num, 42);
                  EXPECT_EQ(r->g1.series_num, 7);
                  EXPECT_EQ(r->g1.image_num, 13);
                  // The study block holds 11, 3, 91 as day, month and two-digit year. The reader
                  // gives this as the image date in 1991 and has to leave the study date unset.
                  EXPECT_EQ(r->g1.image_date.year, 1991);
                  EXPECT_EQ(r->g1.image_date.month, 3);
                  EXPECT_EQ(r->g1.study_date.set, 0);
                  // The header holds a lower-case f, so the reader must raise the case; the age of
                  // 6 months comes from "06M".
                  EXPECT_EQ(r->g3.patient_sex, 'F');
                  EXPECT_EQ(r->g3.patient_age_months, 6);
                  // The word "surface" is not in the file as text; the reader has to derive it
                  // from a code and put it before the stored name.
                  EXPECT_EQ(Text_Of(r->g4.mr.receiving_coil), "surface SHOULDER");
                  EXPECT_EQ(r->g3.patient_posture, 2);
                  EXPECT_NEAR(r->g4.mr.field_strength, 1.5f, 1e-5);
                  EXPECT_NEAR(r->g4.mr.TR, 500.0f, 1e-2);
                  // The slice distance is the thickness of 5 plus the gap of 1.
                  EXPECT_NEAR(r->g1.dim.z, 6.0f, 1e-5);
                  EXPECT_EQ(Pixels<uint16_t>(r)[15], 1500);
                }});
}

// ---------------------------------------------------------------------------
// Elscint CT: 1,024 little-endian header bytes, the line table, the pixels.
std::string Elscint_File(int16_t compression, const std::vector<int16_t>& lengths, const std::string& pixels) {
  Byte_Writer w(Order::Little);
  w.u8(0xCE).u8(0xFA).at(4).text("COHEN^DAVID", 20).text("EL-5", 13).at(38).u16(17).u16(4).at(43).u8(0);
  // The bytes 0x2B 0x79 are the little-endian word 0x792B, a packed birth date: the low five bits
  // give day 11, the next four month 9 and the upper seven 60, for 1960.
  w.at(100).text("DR WHO", 20).text("NO COMMENT", 40).u8(0x2B).u8(0x79).text("M").at(180).i32(0);
  w.at(184).i16(480).at(188).i16(0).at(192).i16(500).i16(150).i16(150).i16(30).i16(50).at(216).i16(50);
  w.i16(120).i16(250).i16(300).at(226).i16(20).at(300).i32(1).at(332).text("B1").at(348).u8(0x03);
  w.at(370).i16(4).i16(4).i16(256).i16(compression).i16(0x02).at(398).i16(1040).i16(400);
  w.at(570).text("HAIFA", 20).at(1024);
  // An entry is the length of a line's record in 16-bit words, 0 for a line that is absent. Start,
  // first value, count, one pair of code bytes and the last value make 5; without code it is 4.
  // The table has room for 1024 entries before the pixels at 3072.
  for (int16_t n : lengths) w.i16(n);
  w.at(3072);
  w.raw(pixels.data(), pixels.size());
  return w.str();
}

// One compressed line: start, first value, count, the code (stored in
// swapped pairs), the last value.
std::string Elscint_Line(uint16_t start, uint16_t first, uint16_t count, std::vector<uint8_t> code, uint16_t last) {
  Byte_Writer w(Order::Little);
  w.u16(start).u16(first).u16(count);
  // The code must have an even number of bytes: an odd one at the end would not be swapped, and
  // the record would no longer be whole words. Testing i + 1 < size also lets empty code pass
  // without a size of 0 wrapping round.
  for (std::size_t i = 0; i + 1 < code.size(); i += 2) std::swap(code[i], code[i + 1]);
  w.raw(code.data(), code.size()).u16(last);
  return w.str();
}

void Elscint_Rows(std::vector<Fixture>* t) {
  Byte_Writer raw(Order::Little);
  for (int i = 0; i < 16; ++i) raw.u16(static_cast<uint16_t>(1000 + i));
  t->push_back({"raw.els", "Elscint CT with compression word 0: raw little-endian pixels at 3072",
                Elscint_File(0, {}, raw.str()), {}, F::Elscint, {{4, 4, 1, 1, 16, 0, 3072}}, "", true,
                [](Kest_Image** l, bool) {
                  const Kest_Image* r = l[0];
                  EXPECT_EQ(r->g3.patient_birth_date.year, 1960);
                  EXPECT_EQ(r->g3.patient_birth_date.month, 9);
                  EXPECT_EQ(r->g3.patient_birth_date.day, 11);
                  EXPECT_EQ(r->g1.study_num, 17);
                  // The header stores 1040, so the reader takes 1000 off the window centre.
                  EXPECT_EQ(r->g2.window_center, 40);
                  EXPECT_EQ(r->image_type, 1);
                  EXPECT_EQ(r->g3.patient_entry, 16);
                  EXPECT_EQ(r->g3.patient_posture, 1);
                  EXPECT_NEAR(r->g4.gantry_tilt, 1.5f, 1e-5);
                  EXPECT_EQ(Text_Of(r->g4.filter), "B1");
                  EXPECT_EQ(r->g2.storage, nullptr);
                  EXPECT_EQ(Pixels<uint16_t>(r)[15], 1015);
                }});
  // Line 0: 100, +5, -3, last 200; line 1 absent; line 2 from column 1: 50,
  // +1000 (two bytes), last 7; line 3: count 0, its first value only.
  const std::string lines = Elscint_Line(0, 100, 3, {0x05, 0x7D}, 200) + Elscint_Line(1, 50, 2, {0x83, 0xE8}, 7) +
                            Elscint_Line(2, 9, 0, {}, 0);
  t->push_back({"lines.els", "Elscint CT line compression: runs, an absent line, a line of count 0",
                Elscint_File(1, {5, 0, 5, 4}, lines), {}, F::Elscint, {{4, 4, 1, 1, 16, 0, 3072}}, "", true,
                [](Kest_Image** l, bool) {
                  // A code byte with a clear top bit is a signed 7-bit step: 0x7D is 125 - 128 =
                  // -3, so 105 becomes 102. A set top bit begins a two-byte step: 0x83E8 without
                  // that bit is 1000, so 50 becomes 1050. The count covers the first value and the
                  // steps, and the last value follows, so count 3 fills four pixels.
                  const std::vector<uint16_t> want{100, 105, 102, 200, 0, 0, 0, 0, 0, 50, 1050, 7, 0, 0, 9, 0};
                  EXPECT_EQ(Pixels<uint16_t>(l[0]), want);
                  EXPECT_NE(l[0]->g2.storage, nullptr);
                }});
}

// ---------------------------------------------------------------------------
// Imatron: block 0, file-header directory and data, slice-header directory,
// pointer table, one header data block per slice, pixels.
struct Imatron_Entry {
  // Written into seven bytes, so a key may have at most seven characters.
  const char* key;
  char type;
  // The position counts 16-bit words from 1 within the data block, and the count is in units of
  // the type, bytes for 'B'. IADATE at word 7 has 9 bytes and one filler, so it takes up words 7
  // to 11, and PIXLEN follows at word 12, which is byte (12 - 1) * 2 = 22.
  uint16_t position, count;
};

void Directory(Byte_Writer& w, std::size_t at, const std::vector<Imatron_Entry>& entries) {
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // An entry is 12 bytes: 7 of key, 1 of type and two words. This has to equal the 6 words an
    // entry stated in block 0.
    w.at(at + 12 * i).text(entries[i].key, 7).u8(static_cast<uint8_t>(entries[i].type));
    w.u16(entries[i].position).u16(entries[i].count);
  }
}

// Block numbers count 512 bytes each from the start of the file: 1 is byte 512, 2 is 1024, 3 is
// 1536 and 4 is 2048. The slice pointers 5 and 6 lead to 2560 and 3072 in the same way, so a block
// that moves needs its number changed too.
std::string Imatron_File() {
  Byte_Writer w(Order::Little);
  // FH block 1 (4 entries), FHD 2, SH 3 (7 entries), SHPT 4, 6 words an entry.
  w.u16(1).u16(6).u16(2).u16(3).u16(7).u16(4).u16(6).u16(3).u16(0).u16(1).u16(1).u16(1).u16(1).u16(1).u16(0);
  Directory(w, 512, {{"IDATYP", 'I', 1, 1}, {"NLEVEL", 'I', 2, 1}, {"IPATID", 'B', 3, 6}, {"ISTUDY", 'I', 6, 1},
                     {"IADATE", 'B', 7, 9}, {"PIXLEN", 'F', 12, 1}});
  w.at(1024).i16(0).i16(3).text("IMA-1 ").i16(1).text("12JAN1995").u8(0);
  w.at(1024 + 22);
  Vax(w, 0.5f);
  Directory(w, 1536, {{"NROWS", 'I', 1, 1}, {"NCOLS", 'I', 2, 1}, {"IRING", 'I', 3, 1}, {"ITARGT", 'I', 4, 1},
                      {"INOUT", 'I', 5, 1}, {"ISDATP", 'I', 6, 1}, {"IPATOR", 'I', 7, 1}});
  w.at(2048).u16(5).u16(6).u16(0);
  w.at(2560).i16(4).i16(4).i16(1).i16(2).i16(150).i16(7).i16(-6);
  // Slice 1 states 8 x 8, but the 4 x 4 of slice 0 must hold for both: the 32 samples below are
  // just two slices of 16.
  w.at(3072).i16(8).i16(8).i16(0).i16(2).i16(0).i16(0).i16(1);
  w.at(3584);
  for (int i = 0; i < 32; ++i) w.u16(static_cast<uint16_t>(i));
  return w.str();
}

void Imatron_Rows(std::vector<Fixture>* t) {
  t->push_back({"ebct.ima", "Imatron: a pointer table ending after two of three slices, slice 0's counts kept",
                Imatron_File(), {}, F::Imatron, {{4, 4, 2, 1, 16, 0, 3584}}, "", true, [](Kest_Image** l, bool) {
                  const Kest_Image* r = l[0];
                  EXPECT_EQ(Text_Of(r->g3.patient_ID), "IMA-1");
                  EXPECT_EQ(Text_Of(r->g1.study_comment), "LOCALIZATION");
                  EXPECT_EQ(r->image_type, 16);
                  EXPECT_EQ(r->g1.image_date.year, 1995);
                  EXPECT_EQ(r->g1.image_date.month, 1);
                  EXPECT_EQ(r->g1.image_date.day, 12);
                  EXPECT_EQ(r->g3.patient_entry, 32);
                  EXPECT_EQ(r->g3.patient_posture, 2);
                  EXPECT_NE(r->flags & 0x80u, 0u);
                  EXPECT_NEAR(r->g1.thick.x, 0.5f, 1e-6);
                  EXPECT_EQ(Pixels<uint16_t>(r)[31], 31);
                }});
}

// ---------------------------------------------------------------------------
// GE GEMS PET: header lines, dictionary, data lines and blobs.
struct Pet_Image {
  // The id of the frame the image belongs to. Pet_File names its frames F1, F2 and so on, so an id
  // past the last one belongs to no frame.
  const char* frame;
  // The slice number within the frame, counted from 1.
  int slot;
  // The first of the 2 x 2 pixels; the other three count up from it by one.
  int16_t first;
};

// The file and where each image's blob starts (in the order written).
std::string Pet_File(const std::vector<int>& frames, const std::vector<Pet_Image>& images, std::vector<unsigned>* at,
                     const std::string& exam_when = "2001-05-06 07:08:09",
                     const std::string& scan_when = "2001-05-06 07:10:00", const std::string& set_id = "1.2.840.1.7") {
  std::string f = "GEMS PET Export File\n";
  for (int i = 2; i <= 8; ++i) f += "header line " + std::to_string(i) + "\n";
  // A dictionary line names a group and its columns, and the data lines further down give their
  // values in that order, so a new column must go into both. The empty line after the image group
  // ends the dictionary.
  f += "patient|patient_name|patient_identifier|birthdate|sex\n";
  f += "exam|exam_id|exam_desc|exam_datetime|manufacturer\n";
  f += "scan|scan_datetime|tracer_name|scan_fov\n";
  f += "frame|frame_id|slice_count|acq_start|table_height\n";
  f += "imageset|image_set_id|is_description\n";
  f += "image|image_id|frame_id|slice_number|image_array_width|image_array_height|image_depth|image_time|"
       "image_pixels|patient_s|scale_factor\n\n";
  f += "patient|DOE^JANE|PET-9|1950-02-03|1\n";
  f += "exam|1.2.840.1|WHOLE BODY FDG|" + exam_when + "|GE MEDICAL SYSTEMS\n";
  f += "scan|" + scan_when + "|FDG|60|\n";
  f += "imageset|" + set_id + "|WB|\n";
  // The minute of acq_start is "1" followed by k, so the time is well formed for at most ten
  // frames.
  for (std::size_t k = 0; k < frames.size(); ++k)
    f += "frame|F" + std::to_string(k + 1) + "|" + std::to_string(frames[k]) + "|2001-05-06 07:1" +
         std::to_string(k) + ":00|12.5\n";
  int blob = 0;
  for (const Pet_Image& im : images) {
    ++blob;
    f += "image|I" + std::to_string(blob) + "|" + im.frame + "|" + std::to_string(im.slot) + "|2|2|16|0|blob" +
         std::to_string(blob) + "|" + std::to_string(10 * blob) + "|0.5\n";
    // The blob's byte count comes first: 2 x 2 pixels of two bytes are 8. It must change along
    // with the pixel loop below.
    f += "8\nblob" + std::to_string(blob) + "\nbinary\n";
    // Taken after the blob's text lines and before its pixels, so it is the offset the reader must
    // report. Offsets are added to what `at` already holds, hence the callers' clear() between
    // files.
    at->push_back(static_cast<unsigned>(f.size()));
    Byte_Writer w(Order::Big);
    for (int i = 0; i < 4; ++i) w.i16(static_cast<int16_t>(im.first + i));
    f += w.str() + "\n";
  }
  // The dictionary has no roi group, and the file must read all the same.
  f += "roi|anything\n";
  return f;
}

void Pet_Rows(std::vector<Fixture>* t) {
  std::vector<unsigned> at;
  // The blob of F2 starts with 0x0A0A, two newline bytes, so a reader that looked for line ends
  // inside a blob would lose its place.
  const std::string three = Pet_File({1, 1, 1}, {{"F1", 1, 10}, {"F2", 1, 0x0A0A}, {"F3", 1, -5}}, &at);
  t->push_back({"wb.pet", "GE GEMS PET: three frames of one image each, pixels in blobs", three, {}, F::Gems_Pet,
                {{2, 2, 1, 1, 16, 1, at[0]}, {2, 2, 1, 1, 16, 1, at[1]}, {2, 2, 1, 1, 16, 1, at[2]}}, "", true,
                [](Kest_Image** l, bool) {
                  EXPECT_EQ(Text_Of(l[0]->g3.patient_ID), "PET-9");
                  EXPECT_EQ(l[0]->g3.patient_sex, 'F');
                  EXPECT_EQ(Text_Of(l[2]->g1.study_comment), "WHOLE BODY FDG");
                  EXPECT_EQ(Text_Of(l[1]->g4.nm.image_type_3), "WHOLE BODY");
                  // The series number starts from the last part of the image set id, 7 in
                  // "1.2.840.1.7", and goes up by one with each frame, which gives 9 for the
                  // third.
                  EXPECT_EQ(l[0]->g1.series_num, 7);
                  EXPECT_EQ(l[2]->g1.series_num, 9);
                  EXPECT_EQ(l[2]->g1.acquisition_num, 3);
                  EXPECT_FLOAT_EQ(l[1]->g2.rescale_slope, 0.5f);
                  EXPECT_EQ(Pixels<int16_t>(l[1])[1], 0x0A0B);
                  EXPECT_EQ(Pixels<int16_t>(l[2])[0], -5);
                  EXPECT_EQ(l[0]->g1.study_date.year, 2001);
                }});
  at.clear();
  // The time of a date-time value follows the first blank among its first
  // twelve characters, or starts at the fourteenth without one; a blank as
  // the twelfth character leaves no time. An image set id without a "." is
  // the series number whole.
  const std::string when =
      Pet_File({1, 1}, {{"F1", 1, 10}, {"F2", 1, 20}}, &at, "2001-05-06XXX07:08:09", "2001-05-06T 07:10:00", "987");
  t->push_back({"when.pet", "GE GEMS PET: date-time values without a blank and with one as the twelfth character",
                when, {}, F::Gems_Pet, {{2, 2, 1, 1, 16, 1, at[0]}, {2, 2, 1, 1, 16, 1, at[1]}}, "", true,
                [](Kest_Image** l, bool) {
                  EXPECT_EQ(l[0]->g1.study_date.year, 2001);
                  EXPECT_EQ(l[0]->g1.study_date.day, 6);
                  EXPECT_NE(l[0]->g1.study_time.set, 0);
                  // "2001-05-06XXX" has 13 characters and no blank, so the fourteenth starts
                  // "07:08:09".
                  EXPECT_EQ(l[0]->g1.study_time.hour, 7);
                  EXPECT_EQ(l[0]->g1.study_time.minute, 8);
                  EXPECT_EQ(l[0]->g1.study_time.second, 9);
                  EXPECT_EQ(l[0]->g1.series_date.month, 5);
                  // In "2001-05-06T 07:10:00" the T is the eleventh character and the blank the
                  // twelfth, so the date is set and the time is not.
                  EXPECT_EQ(l[0]->g1.series_time.set, 0);
                  EXPECT_EQ(l[0]->g1.series_num, 987);
                  EXPECT_EQ(l[1]->g1.series_num, 988);
                }});
  at.clear();
  // Four blobs are written and two images expected: at[0] is the replaced image and at[3] the one
  // that names F9, so the row uses at[1] and at[2].
  const std::string twice = Pet_File({2}, {{"F1", 1, 1}, {"F1", 1, 100}, {"F1", 2, 200}, {"F9", 1, 0}}, &at);
  t->push_back({"twice.pet",
                "GE GEMS PET: a second image line for the same slot replaces the first, an image of no frame is "
                "reported, and the file still reads",
                twice, {}, F::Gems_Pet, {{2, 2, 1, 1, 16, 1, at[1]}, {2, 2, 1, 1, 16, 1, at[2]}},
                "Unable to locate frame/image relationship!", true, [](Kest_Image** l, bool) {
                  EXPECT_EQ(Pixels<int16_t>(l[0])[0], 100);
                  EXPECT_EQ(Pixels<int16_t>(l[1])[3], 203);
                }});
  // The exam line between the two patient lines means the reader must look past the group just
  // before to find the repeat.
  const std::string again =
      "GEMS PET Export File\nsecond line\nthird line\n4\n5\n6\n7\n8\npatient|patient_name\nexam|exam_id\n"
      "patient|sex\n\n";
  t->push_back({"dict.pet", "GE GEMS PET whose dictionary names a group twice", again, {}, F::Gems_Pet, {},
                "reading dictionary"});
}

}  // namespace

// Rows join the table in this order; a new group of rows needs its call here to be part of it.
void Legacy_Rows(std::vector<Fixture>* t) {
  Sytec_Rows(t);
  Ct9800_Rows(t);
  Pace_Rows(t);
  Signa3_Rows(t);
  Elscint_Rows(t);
  Imatron_Rows(t);
  Pet_Rows(t);
}

}  // namespace vendor_fixtures
