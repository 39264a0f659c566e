// Philips MRH1 and JUSTFF and Philips/Hitachi HDL1 fixtures, each file
// written byte by byte from its format's layout.
#include "fixtures_philips.h"

#include <gtest/gtest.h>

#include "support/dicomlib/values.h"
#include "tests/testkit/byte_writer.h"

namespace vendor_fixtures {

namespace {

using testkit::Byte_Writer;
using testkit::Order;
using F = Image_Format_Id;

// The cast holds for 16-bit samples only, and data is not tested here: the caller puts ASSERT_NE
// on it before reading through the pointer.
const int16_t* Pixels16(const Kest_Image* r) { return static_cast<const int16_t*>(r->data); }

// ---------------------------------------------------------------------------
// MRH1: keyed blocks, the image block's row deltas after 2,048 bytes.
std::string Mrh1_File(const std::string& deltas, bool end = true, int32_t pnam = 0) {
  // With pnam at 0 the PNAM block's length is true, as its data is empty. Another value puts a
  // false length in the middle of an otherwise whole chain.
  std::string f = Mrh1_Block("MRH1", "v1.0") + Mrh1_Block("PNAM", "", pnam) + Mrh1_Block("SDAT", "19990101");
  // The block's length counts the 2,048 filler bytes as well as the deltas, so five deltas make a
  // block of 2,053 bytes.
  f += Mrh1_Block("IMG1", std::string(2048, '\x11') + deltas);
  // Without this block the chain stops right after the pixel data, and the read of the next 8-byte
  // block head gets 0 bytes.
  if (end) f += Mrh1_Block("EOF1", "");
  return f;
}

void Mrh1_Rows(std::vector<Fixture>* t) {
  // Offset of the IMG1 key: three blocks of 8 + 4, 8 + 0 and 8 + 8 bytes.
  constexpr unsigned Img1 = 12 + 8 + 16;
  // A byte is a signed delta to the pixel before it, with bit 7 set when bit 6 is. 0x3F gives 63;
  // 0x40 becomes 0xC0, -64, and gives -1; 0x7F becomes 0xFF, -1, and gives -2; 0x80 stays -128 and
  // gives -130; 0xC0 is -64 and gives -194. The sixth pixel has no delta and must be 0, not a
  // repeat of -194.
  t->push_back({"head.mrh1", "MRH1 blocks up to EOF1; row deltas with bit 6 copied into bit 7",
                Mrh1_File("\x3F\x40\x7F\x80\xC0"), {}, F::Philips_Mrh1, {{256, 256, 1, 1, 16, 1, Img1}}, "", true,
                [](Kest_Image** l, bool) {
                  const Kest_Image* r = l[0];
                  ASSERT_NE(r->data, nullptr);
                  const int16_t* p = Pixels16(r);
                  EXPECT_EQ(std::vector<int16_t>(p, p + 6), (std::vector<int16_t>{63, -1, -2, -130, -194, 0}));
                  EXPECT_EQ(r->g2.pix_size, 12);
                  EXPECT_STREQ(r->g4.manufacturer, "Philips");
                }});
  // The PNAM head ends at byte 20, so a length of -16 would lead back to byte 4, inside the first
  // block, and the chain could be walked again without end.
  t->push_back({"backwards.mrh1", "MRH1 block of negative length is refused, not walked back to",
                Mrh1_File("", true, -16), {}, F::Philips_Mrh1, {}, "Invalid block length \x01-16"});
  t->push_back({"noend.mrh1", "MRH1 chain that ends without EOF1", Mrh1_File("\x01", false), {}, F::Philips_Mrh1,
                {}, "End of File while reading: (0 /vs/ 8) ({input})"});
}

// ---------------------------------------------------------------------------
// JUSTFF: magic, a start byte, items up to the pixel item.
std::string Be16(int v) { return {static_cast<char>(v >> 8), static_cast<char>(v)}; }
// The casts keep the low eight bits of each shifted value, so a negative length comes out in two's
// complement: -20 is FF FF FF EC.
std::string Be32(int32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}
std::string Be_Float(float f) {
  Byte_Writer w(Order::Big);
  w.f32(f);
  return w.str();
}

// Detection looks at 80 bytes: a comment item leads so that short files
// are still found.
std::string Justff_File(const std::string& items, int pixels) {
  // The count 9 keeps the two NULs, at which a plain literal would end. The comment item adds a
  // 7-byte head and 64 characters, so 9 + 71 bytes already make up the 80 that detection looks at,
  // whatever the items are.
  std::string f = std::string("JUSTFF\0\0\x01", 9) + Justff_Item(9, 5, std::string(64, 'c')) + items;
  std::string data;
  for (int i = 0; i < pixels; ++i) data += Be16(100 * i);
  // The pixel item goes last, so whatever is in items is met before it, and the file ends with the
  // samples.
  return f + Justff_Item(601, 6, data);
}

void Justff_Rows(std::vector<Fixture>* t) {
  // Tags 105 and 106 give the size 4 x 3, one as a 2-byte value, the other as a 4-byte one. Tags
  // 110 and 114 both carry a window centre, so the later 50.5 must replace 40. The last three
  // items must not keep the reader from the pixel item.
  const std::string items = Justff_Item(1, 5, "DOE^JANE") + Justff_Item(2, 5, "P123") + Justff_Item(5, 5, "045Y") +
                            Justff_Item(104, 1, "\x01") + Justff_Item(105, 2, Be16(4)) +
                            Justff_Item(106, 3, Be32(3)) + Justff_Item(110, 4, Be_Float(40.0f)) +
                            Justff_Item(114, 4, Be_Float(50.5f)) + Justff_Item(111, 4, Be_Float(400.0f)) +
                            Justff_Item(112, 7, "20240115") + Justff_Item(113, 8, "101530.50") +
                            Justff_Item(203, 4, Be_Float(120.0f)) + Justff_Item(406, 4, Be_Float(2.5f)) +
                            Justff_Item(500, 5, "Philips") + Justff_Item(999, 3, Be32(7)) +
                            Justff_Item(300, 6, "\x01\x02") + Justff_Item(8, 5, std::string());
  const std::string file = Justff_File(items, 12);
  // 12 samples of 2 bytes end the file, so the pixels start 24 bytes before its end, however the
  // items above change.
  const unsigned offset = static_cast<unsigned>(file.size() - 24);
  t->push_back({"axial.justff", "JUSTFF items up to the pixel item; unknown tags and blocks skipped", file, {},
                F::Philips_Justff, {{4, 3, 1, 1, 16, 0, offset}}, "", true, [](Kest_Image** l, bool) {
                  const Kest_Image* r = l[0];
                  EXPECT_STREQ(r->g3.patient_ID, "P123");
                  EXPECT_EQ(r->g3.patient_age_years, 45);
                  EXPECT_EQ(r->g3.patient_age_months, 0);
                  EXPECT_EQ(r->g2.window_center, 50);  // the last centre read
                  EXPECT_EQ(r->g2.window_width, 400);
                  EXPECT_EQ(r->image_type, 1);
                  EXPECT_FLOAT_EQ(r->g4.kvp, 120.0f);
                  EXPECT_FLOAT_EQ(r->g1.thick.z, 2.5f);
                  // No item of the file carries -1000: the reader supplies this intercept itself.
                  EXPECT_FLOAT_EQ(r->g2.rescale_intercept, -1000.0f);
                  EXPECT_EQ(Get_Kest_Date(&r->g1.image_date), 20240115);
                  EXPECT_EQ(r->g1.image_time.hour, 10);
                  EXPECT_EQ(r->g1.image_time.minute, 15);
                  EXPECT_STREQ(r->g4.manufacturer, "Philips");
                  ASSERT_NE(r->data, nullptr);
                  EXPECT_EQ(static_cast<const uint16_t*>(r->data)[11], 1100);
                }});
  // Type 3 takes 4 bytes and tag 105 brings 2. With 0 for that dimension there is no image to
  // describe, so no record is expected although the pixels are there.
  t->push_back({"intshort.justff", "JUSTFF int item of 2 bytes: logged, the value 0",
                Justff_File(Justff_Item(105, 3, Be16(4)) + Justff_Item(106, 2, Be16(3)), 12), {}, F::Philips_Justff,
                {}, "expecting int value but got 2 bytes"});
  t->push_back({"backwards.justff", "JUSTFF item of negative length is refused, not walked back to",
                Justff_File(Justff_Item(105, 2, Be16(4), -20), 12), {}, F::Philips_Justff, {},
                "invalid item length \x01-20"});
  // The item's data starts at byte 87, and 87 + 0x7FFFFFF0 passes INT32_MAX: a signed 32-bit sum
  // of position and length would overflow before it could be compared with the file's size.
  t->push_back({"huge.justff", "JUSTFF item longer than the file",
                Justff_File(Justff_Item(2, 5, "P1", 0x7FFFFFF0), 40), {}, F::Philips_Justff, {},
                "End of File while reading"});
}

// ---------------------------------------------------------------------------
// HDL1: the 1,024-byte header, then the pixels.
void Hdl1_Rows(std::vector<Fixture>* t) {
  t->push_back({"ct.hdl1", "Philips HDL1 CT header, raw big-endian pixels", Hdl1_File(false, ' ', Be16_Values({-1000, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 3000})),
                {}, F::Philips_Hdl1, {{4, 3, 1, 1, 16, 1, 1024}}, "", true, [](Kest_Image** l, bool) {
                  const Kest_Image* r = l[0];
                  EXPECT_STREQ(r->g4.manufacturer, "Philips");
                  // The header holds just "05  " at byte 122; the reader puts the product name
                  // before it and drops the blanks.
                  EXPECT_STREQ(r->g4.model, "TOMOSCAN 05");
                  EXPECT_STREQ(r->g3.hospital_name, "ST LUKE");
                  EXPECT_STREQ(r->g3.comments[0], "COMMENT ONE");
                  EXPECT_FLOAT_EQ(r->g4.scan_time, 1.5f);
                  EXPECT_FLOAT_EQ(r->g4.kvp, 120.0f);
                  EXPECT_FLOAT_EQ(r->g1.dim.x, 0.5f);
                  EXPECT_EQ(r->g1.image_num, 12);
                  EXPECT_EQ(r->image_type, 1);
                  EXPECT_EQ(r->g3.patient_posture, 1);
                  EXPECT_EQ(r->g3.patient_entry, 16);
                  EXPECT_EQ(r->g3.patient_sex, 'F');
                  EXPECT_EQ(r->g2.window_center, 40);
                  EXPECT_EQ(r->g2.window_width, 400);
                  ASSERT_NE(r->data, nullptr);
                  EXPECT_EQ(static_cast<const int16_t*>(r->data)[11], 3000);
                }});
  // Line 0 from column 0: a three-byte delta of -200, -10 and +10; line 1
  // ends on two pixels of -1000, line 2 on one after a 5.
  const std::string compack = Be16_Values({0, 0, 4, 1000}) + std::string("\x80\xFF\x38\x0A\xF6", 5) +
                              Be16_Values({1, 1, 3, 0}) + std::string("\x80\x03\xE8\x00", 4) +
                              Be16_Values({2, 0, 3, 5}) + std::string("\x00\x80\x03\xED", 4);
  t->push_back({"compack.hdl1", "Philips HDL1 COMPACK lines, the -1000 ends turned to the fill",
                Hdl1_File(false, '1', compack), {}, F::Philips_Hdl1, {{4, 3, 1, 1, 16, 1, 1024}}, "", true,
                [](Kest_Image** l, bool) {
                  const auto* p = static_cast<const int16_t*>(l[0]->data);
                  ASSERT_NE(p, nullptr);
                  EXPECT_EQ(std::vector<int16_t>(p, p + 12),
                            (std::vector<int16_t>{1200, 1190, 1200, -2048, -2048, -2048, -2048, -2048, 5, -2048,
                                                  -2048, -2048}));
                }});
  t->push_back({"mr.hdl1", "Hitachi MR header: model, sequence, protocol and field strength",
                Hdl1_File(true, ' ', Be16_Values({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11})), {}, F::Hitachi_Mpr,
                {{4, 3, 1, 1, 16, 1, 1024}}, "", true, [](Kest_Image** l, bool) {
                  const Kest_Image* r = l[0];
                  EXPECT_STREQ(r->g4.manufacturer, "Hitachi");
                  EXPECT_STREQ(r->g4.model, "MRP7000");
                  EXPECT_STREQ(r->g4.scanning_sequence, "SE");
                  EXPECT_STREQ(r->g1.series_comment, "Protocol: 3=SE, 9=Other");
                  EXPECT_STREQ(r->g4.mr.receiving_coil, "HEAD COIL");
                  EXPECT_FLOAT_EQ(r->g4.mr.field_strength, 1.5f);
                  EXPECT_FLOAT_EQ(r->g4.mr.TR, 500.0f);
                  EXPECT_EQ(r->g4.mr.echo_train, 2);
                  EXPECT_EQ(r->g4.mr.echo_num, 1);
                  // The mask leaves the low three bits, so other flags in image_type do not matter
                  // here.
                  EXPECT_EQ(r->image_type & 7, 1);
                }});
  std::string odd = Hdl1_File(false, ' ', Be16_Values({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
  // Byte 112 is where Hdl1_File puts the image code, ' ' or 'P'.
  odd[112] = 'X';
  t->push_back({"oddcode.hdl1", "HDL1 image code outside both layouts: said, read as CT", odd, {}, F::Philips_Hdl1,
                {{4, 3, 1, 1, 16, 1, 1024}}, "Unrecognize image code: \x01X"});
  t->push_back({"cut.hdl1", "HDL1 file shorter than its header", odd.substr(0, 600), {}, F::Philips_Hdl1, {},
                "End of File while reading: (600 /vs/ 1024) ({input})"});
}

}  // namespace

std::string Be16_Values(const std::vector<int>& values) {
  std::string s;
  for (const int v : values) s += Be16(v);
  return s;
}

// The at() calls go to fixed offsets of the layout, and the texts between them follow one another
// without a gap. A text must therefore keep its width: one character more shifts its neighbours up
// to the next at().
std::string Hdl1_File(bool mr, char compression, const std::string& pixels) {
  Byte_Writer w(Order::Big);
  w.text("HDL1").at(66).u16(4).u16(3).at(100).text("SY01").text("V1.0").text("I").text("C");
  w.text(mr ? "SR" : "__").text(mr ? "P" : " ").text("_").at(120).text(std::string(1, compression)).text("_");
  w.text(mr ? "MP70" : "05  ").at(128).text("ST LUKE", 20).text("DOE^JOHN", 26).text("P0001", 9);
  w.at(184).text("  12").text("A").text("F").text("500101").text("990315").text("101530");
  // Bytes 218 to 221 mean different things by kind: "500 " is the TR of an MR image, "1.5s" the
  // scan time of a CT one, read as 1.5 without its unit.
  w.at(214).text("2.0 ").text(mr ? "500 " : "1.5s").at(224).text(mr ? "20 " : "120");
  w.at(228).text(mr ? "0  " : "200").at(232).text("   150").text("  1000").text("   0");
  w.at(252).text("250").at(256).text(mr ? "12 " : "AP ").text(mr ? "2" : "I").at(263).text(mr ? "1" : "C");
  w.at(268).text(mr ? "T" : " ").text(" ").text("R").text("A").text("HF").text("S ").text("COMMENT ONE", 26);
  w.at(406).text("39").at(416).u16(500).u16(500).u16(1000).i16(0).i16(0).at(428).text(" 250");
  if (mr) w.at(827).u8(2).i32(63000000).at(850).i16(150).at(978).i32(120).text("HEAD COIL");
  // These two numbers, window centre and width, end at byte 1024 and so fix the header's length:
  // the pixels are appended right behind.
  w.at(1020).u16(40).u16(400);
  return w.str() + pixels;
}

// Data_Length is INT32_MIN so that 0 and small negative lengths can still be asked for and are
// written as given. A false length changes the head alone; the data is written whole.
std::string Mrh1_Block(const char* key, const std::string& data, int32_t length) {
  Byte_Writer w(Order::Little);
  w.text(key, 4).i32(length == Data_Length ? static_cast<int32_t>(data.size()) : length).text(data);
  return w.str();
}

std::string Justff_Item(int tag, int type, const std::string& data, int32_t length) {
  return Be16(tag) + std::string(1, static_cast<char>(type)) +
         Be32(length == Data_Length ? static_cast<int32_t>(data.size()) : length) + data;
}

void Philips_Rows(std::vector<Fixture>* t) {
  Mrh1_Rows(t);
  Justff_Rows(t);
  Hdl1_Rows(t);
}

}  // namespace vendor_fixtures
