// Shimadzu SCT-5000 and MR fixtures, each file written byte by byte from
// its format's layout.
#include "fixtures_shimadzu.h"

#include <gtest/gtest.h>

#include "support/dicomlib/values.h"
#include "tests/testkit/byte_writer.h"

namespace vendor_fixtures {

namespace {

using testkit::Byte_Writer;
using testkit::Order;
using F = Image_Format_Id;

// Copies the pixels of all slices into a vector, slice after slice and row by row, so that a test
// can index them or compare ranges. `r->data` must not be null; the callers assert that first.
std::vector<int16_t> Pixels(const Kest_Image* r) {
  const auto* p = static_cast<const int16_t*>(r->data);
  return std::vector<int16_t>(p, p + static_cast<std::size_t>(r->res_x) * r->res_y * r->res_z);
}

constexpr uint16_t E = 0x8080;  // end of a line

void Sct_Rows(std::vector<Fixture>* t) {
  // From the bottom row up: row 3 from column 0 (a difference word ending
  // on 0x80), row 2 from column 1, row 1 one pixel; two end marks finish.
  const std::vector<uint16_t> words{E, 0, 100, 0x0102, 0x0280, E, 1, 0xFFFB, 0xFF80, E, 2, 7, E, E};
  // After an end mark come the start column, an absolute value, then words of two signed byte
  // differences. Row 3: 100, then 0x0102 adds 1 and 2 (101, 103), and 0x0280 adds 2 (105) and
  // stops at 0x80. Row 2 starts at index 2 * 4 + 1 = 9 with 0xFFFB = -5, and 0xFF80 takes it to
  // -6. Row 1 puts 7 at 4 + 2 = 6.
  t->push_back({"slice.sct", "Shimadzu SCT lines from the bottom row up, differences and absolute words",
                Sct_File(4, 0, words), {}, F::Shimadzu_Sct, {{4, 4, 1, 1, 16, 1, 512}}, "", true,
                [](Kest_Image** l, bool) {
                  const Kest_Image* r = l[0];
                  ASSERT_NE(r->data, nullptr);
                  const std::vector<int16_t> p = Pixels(r);
                  EXPECT_EQ(p[6], 7);
                  EXPECT_EQ(p[9], -5);
                  EXPECT_EQ(p[10], -6);
                  EXPECT_EQ(std::vector<int16_t>(p.begin() + 12, p.end()), (std::vector<int16_t>{100, 101, 103, 105}));
                  EXPECT_EQ(r->g2.pix_fill, -2000);
                  EXPECT_EQ(r->g3.patient_sex, 'M');
                  EXPECT_EQ(r->g3.patient_age_years, 45);
                  EXPECT_STREQ(r->g3.patient_ID, "ID42");
                  EXPECT_STREQ(r->g3.hospital_name, "KYOTO HOSP");
                  EXPECT_FLOAT_EQ(r->g4.exposure, 250.0f);
                  EXPECT_FLOAT_EQ(r->g4.scan_time, 1.4f);
                  EXPECT_EQ(r->g3.patient_posture, 2);
                  EXPECT_EQ(r->g3.patient_entry, 16);
                  EXPECT_EQ(r->g4.contrast_kind, 1);
                  // 18 minutes 20 seconds lies 130 seconds before the 10:20:30 that Sct_File
                  // writes from offset 290.
                  EXPECT_EQ(r->g4.contrast_start.minute, 18);
                  EXPECT_EQ(r->g4.contrast_start.second, 20);
                  EXPECT_EQ(r->g2.window_center, 40);
                  EXPECT_EQ(r->g2.window_width, 400);
                  EXPECT_EQ(r->image_type, 1);
                  EXPECT_EQ(Get_Kest_Date(&r->g1.image_date), 19950314);
                }});
  // The matrix stays 4, so only z is 0 in the message. The literal is split after each \x01
  // because a hex escape would otherwise take in the digit that follows.
  t->push_back({"empty.sct", "Shimadzu SCT without image data: no slices", Sct_File(4, -32768, {E, E, E}), {},
                F::Shimadzu_Sct, {}, "Invalid image resolution (x:\x01" "4\x02,y:\x01" "4\x02,z:\x01" "0"});
}

void Mr_Rows(std::vector<Fixture>* t) {
  t->push_back({"two.smr", "Shimadzu MR: two slices at their records' offsets, positions along the normal",
                Shimadzu_Mr_File(2, {0, 0}), {}, F::Shimadzu_Mr, {{4, 3, 2, 1, 16, 1, 0}}, "", true,
                [](Kest_Image** l, bool) {
                  const Kest_Image* r = l[0];
                  EXPECT_EQ(r->g1.orient_row, 2);  // RIGHT
                  EXPECT_EQ(r->g1.orient_col, 5);  // bottom FEET
                  EXPECT_EQ(r->image_type & 7, 1);
                  EXPECT_STREQ(r->g3.hospital_name, "OSAKA");
                  EXPECT_EQ(r->g3.patient_sex, 'F');
                  EXPECT_STREQ(r->g4.model, "Shimadzu MR");
                  EXPECT_EQ(r->g1.image_time.hour, 10);
                  ASSERT_NE(r->data, nullptr);
                  const std::vector<int16_t> p = Pixels(r);
                  EXPECT_EQ(p[0], 0);
                  EXPECT_EQ(p[11], 11);
                  // Each slice has 12 pixels, so index 12 is the first of the second slice; its
                  // values start at 100, which shows a slice read from the wrong block.
                  EXPECT_EQ(p[12], 100);
                  EXPECT_EQ(p[23], 111);
                }});
  // Both slices' pixels are still written in full, so the refusal comes from the size of -20 and
  // not from a short file.
  t->push_back({"backwards.smr", "Shimadzu MR slice record of negative block size is refused",
                Shimadzu_Mr_File(2, {-20, 0}), {}, F::Shimadzu_Mr, {}, "Invalid slice size \x01-20"});
}

}  // namespace

// Fills the header at fixed offsets in ascending order, ending at 512 where the words begin. Only
// `matrix` (at 342) and `type` (at 356) vary; the rest are constants that Sct_Rows checks in part.
std::string Sct_File(int16_t matrix, int16_t type, const std::vector<uint16_t>& words) {
  Byte_Writer w(Order::Big);
  w.text("YAMADA TARO").at(26).text("ID42").at(52).text("M/45").at(60).text("95").at(66).text("3").at(72);
  w.text("14").at(78).text("KYOTO HOSP").at(136).text("250mAs").at(262).text("R").at(274).text("A");
  w.at(280).i16(1).i16(2).i16(3).i16(14).i16(1995).i16(10).i16(20).i16(30);
  w.at(300).i16(5).i16(1).i16(120).i16(120).i16(200).i16(0);
  w.at(318).i16(1).i16(2).i16(10).i16(250).at(338).i16(3).i16(-4).i16(matrix);
  w.at(350).i16(7).at(354).i16(9).i16(type).at(364).i16(1).i16(40).i16(400).at(512);
  for (uint16_t v : words) w.u16(v);
  return w.str();
}

// The records follow `sizes` while the header's count and the pixel blocks follow `slices`, so the
// two should agree in number. Pixels are laid out as for size 0 whatever `sizes` holds.
std::string Shimadzu_Mr_File(int16_t slices, const std::vector<int16_t>& sizes) {
  Byte_Writer w(Order::Big);
  w.text("ST01").at(0x24).text("F").at(0x3E).text("OSAKA").at(0x50).text("95-03-14").text("10:20:30");
  w.at(0x70).text("TR=500").at(0x78).text("TE=20").at(0x80).text("TI=0");
  w.at(0x98).text("RIGHT").at(0x9E).text("FEET").at(0xA4).text("TRN");
  w.at(0x104).i16(slices).at(0x10A).i16(4).i16(3).at(2048);
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    w.at(2048 + 256 * i).i16(sizes[i]).at(2048 + 256 * i + 8).i16(static_cast<int16_t>(100 + 50 * i));
    w.at(2048 + 256 * i + 52).text("SLICE");
  }
  // After the lead that grows with the table, blocks of size 0: each slice
  // 4,096 bytes after the one before.
  const std::size_t head = ((slices + 7) / 16 + 1) * 4096;
  // The header and records are big-endian but the pixels are little-endian, so the order may
  // change only once the records are done.
  w.order(Order::Little);
  for (int s = 0; s < slices; ++s) {
    w.at(head + 4096 * static_cast<std::size_t>(s));
    for (int i = 0; i < 12; ++i) w.i16(static_cast<int16_t>(100 * s + i));
  }
  return w.str();
}

void Shimadzu_Rows(std::vector<Fixture>* t) {
  Sct_Rows(t);
  Mr_Rows(t);
}

}  // namespace vendor_fixtures
