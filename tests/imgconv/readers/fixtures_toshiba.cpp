// Toshiba fixtures: NM files of ACR-NEMA headers behind 64-byte blocks, PD
// data sets of 512-byte blocks, VF block databases.
#include "fixtures_toshiba.h"

#include <algorithm>
#include <cstring>

#include <gtest/gtest.h>

#include "support/dicomlib/values.h"
#include "tests/imgconv/dicom/nema_fixture.h"
#include "tests/testkit/byte_writer.h"
#include "tests/testkit/float_encode.h"

namespace vendor_fixtures {

using F = Image_Format_Id;
using testkit::Byte_Writer;
using testkit::Order;

// Builds Toshiba NM, PD and VF test files byte by byte and pairs them with the records and
// messages a reader must give. The writers put headers at fixed or caller-given offsets and fill
// samples with counting values, so that a read from a wrong place shows as a wrong number. The row
// functions call these writers, add companion files for the PD data set, and append rows to the
// caller's table with checks of the decoded fields. Texts, numbers and offsets written here are
// repeated in the checks, so both sides must change together.
std::string Toshiba_Nm_File(const std::vector<Nm_Region>& regions, uint16_t used, std::size_t size) {
  Byte_Writer w(Order::Big);
  for (std::size_t k = 0; k < regions.size(); ++k) {
    const Nm_Region& g = regions[k];
    // The 64-byte block and the data set behind it share the region's KiB: a region of 1 KiB
    // leaves 1024 - 64 = 960 bytes for the data set. Offsets within the region count from here.
    const std::size_t start = w.size();
    w.u16(0).u16(static_cast<uint16_t>(regions.size())).u16(g.kib).u16(g.pixel_kib);
    // The count of used regions stands in the first block alone; later blocks hold 0 there.
    w.at(start + 26).u16(k == 0 ? used : 0).at(start + 64);
    // A placeholder takes just its 64 bytes, so the next region starts right behind it, not on a
    // KiB boundary.
    if (g.kib == 0) continue;
    nema_fixture::Data_Set d(false, Order::Big);
    d.el(0x0008, 0x0010, "SH", "ACR-NEMA 1.0").el(0x0008, 0x0060, "CS", "NM");
    d.el(0x0008, 0x0070, "LO", "TOSHIBA_MEC ").el(0x0010, 0x0010, "PN", "NUCLEAR^NORA");
    // ACR-NEMA values have an even length, so an odd number of digits gets a blank behind it: 8
    // becomes "8 ", 12 stays as it is.
    const std::string number = std::to_string(g.image_number) + (std::to_string(g.image_number).size() % 2 ? " " : "");
    d.el(0x0020, 0x0013, "IS", number);
    d.us(0x0028, 0x0010, g.rows).us(0x0028, 0x0011, g.columns).us(0x0028, 0x0100, 16);
    d.us(0x0028, 0x0101, 16).us(0x0028, 0x0102, 15).us(0x0028, 0x0103, 0);
    w.text(d.str()).at(start + g.kib * 1024u);
  }
  // Pixels: every 16-bit word holds its own index in the file.
  while (w.size() + 2 <= size) w.u16(static_cast<uint16_t>(w.size() / 2));
  return w.str();
}

// Writes the file header, then gathers series and image headers into one list and writes them by
// rising block, so that the file grows from front to back whatever order the caller lists the
// blocks in.
std::string Toshiba_Pd_File(const std::vector<Pd_Series>& series, const std::vector<uint8_t>& numbers) {
  Byte_Writer w(Order::Little);
  w.text("STUDY001PD", 14).text("DOE^JANE", 36, ' ').text("  KNEE STUDY ", 36, ' ').text("CITY HOSPITAL");
  w.at(206).u16(static_cast<uint16_t>(series.size()));
  // An absent series still writes its 0 here. That keeps the slots of this table in step with
  // `numbers`: the third series has the third number even when the second is absent.
  for (const Pd_Series& s : series) w.u16(s.block);
  w.at(408).u8('F').at(410);
  for (uint8_t n : numbers) w.u8(n);
  // Headers in block order: series headers, then their image headers.
  struct Header {
    uint16_t block;
    const Pd_Series* series;  // NULL: an image header
  };
  std::vector<Header> headers;
  for (const Pd_Series& s : series) {
    if (s.block == 0) continue;
    headers.push_back({s.block, &s});
    for (uint16_t b : s.images) headers.push_back({b, nullptr});
  }
  std::sort(headers.begin(), headers.end(), [](const Header& a, const Header& b) { return a.block < b.block; });
  for (const Header& h : headers) {
    // Writing a header fills its block to the end, so a second entry for block 3 finds 1536 below
    // a size of 2048 and is skipped, while block 4 finds exactly 2048 and is written. An image at
    // block 0 is skipped too, as the file header lies there.
    if (h.block * 512u < w.size()) continue;  // shared by two series: written once
    w.at(h.block * 512u);
    if (h.series != nullptr) {
      const Pd_Series& s = *h.series;
      w.u16(1).text("14-Dec-26").at(h.block * 512u + 48).text("WHO^DOCTOR", 36, ' ').text("OPERA^TOR", 36, ' ');
      w.at(h.block * 512u + 250).u16(s.columns).u16(s.rows).u16(0).text(s.orientation, 3);
      w.at(h.block * 512u + 314).u16(static_cast<uint16_t>(s.images.size()));
      for (uint16_t b : s.images) w.u16(b);
    } else {
      // The parity of the block picks the time, so that images in neighbouring blocks differ:
      // block 3 gets 10:11:12 and block 4 gets 10:11:13.
      w.u16(0).text(h.block % 2 ? "10:11:12" : "10:11:13").at(h.block * 512u + 148);
      // VAX floats have a byte order of their own, so their four bytes go in raw, past the
      // writer's little-endian order. The check finds 0.5 again as thick.x and 5.0 as thick.z.
      for (float f : {0.5f, 0.75f, 5.0f}) w.raw(testkit::Encode_VAX_F(f).data(), 4);
      w.at(h.block * 512u + 180).raw(testkit::Encode_VAX_F(12.5f).data(), 4);
    }
    w.at(h.block * 512u + 512);
  }
  return w.str();
}

// Puts the time at byte 8, the date at byte 16 and the pixels at byte 512. The samples climb from
// 0 to 4095 and start again, once every eight rows of 512.
std::string Toshiba_Pd_Pilot(const std::string& time, const std::string& date) {
  Byte_Writer w(Order::Little);
  w.at(8).text(time, 8).text(date, 9).at(512);
  for (int i = 0; i < 512 * 512; ++i) w.u16(static_cast<uint16_t>(i % 4096));
  return w.str();
}

// Later writes win: pixels fill the whole file, blocks go over them, and values go over both.
// Overlaps are not reported, so the caller must choose offsets that keep blocks, values and pixels
// apart.
std::string Toshiba_Vf_File(bool big, const std::vector<Vf_Block>& blocks, const std::vector<Vf_Value>& values,
                            std::size_t size) {
  const Order order = big ? Order::Big : Order::Little;
  // The pixels everywhere first, then blocks and values written over them.
  Byte_Writer pixels(order);
  while (pixels.size() + 2 <= size) pixels.u16(static_cast<uint16_t>(pixels.size() / 2));
  std::string file = pixels.str();
  file.resize(size, '\0');
  // Replacing past the end makes the file longer than `size`, and a start beyond the end throws
  // std::out_of_range, so `size` has to cover each block and value.
  auto put = [&](uint32_t at, const std::string& bytes) { file.replace(at, bytes.size(), bytes); };
  auto type_word = [&](uint16_t type) -> uint32_t {
    // In file order the marker's bytes are 00 FF 00 24 when big-endian and 00 24 00 FF when
    // little-endian.
    if (type == 0xFFFF) return big ? 0x00FF0024u : 0xFF002400u;
    // The little-endian form swaps the two type bytes before the word itself is written
    // little-endian. Type 44 (0x2C) thus lies in the file as 00 2C 00 00, against 00 00 00 2C in a
    // big-endian file.
    return big ? type : static_cast<uint16_t>((type >> 8) | (type << 8));
  };
  // A record is four 32-bit words, which is where the 16 in the block's offsets comes from. Inline
  // text goes in as characters, so its order is the same in both kinds of file.
  auto record = [&](Byte_Writer& w, const Vf_Record& r) {
    w.u32(r.id).u32(type_word(r.type)).u32(r.length);
    if (!r.inline_text.empty()) w.text(r.inline_text, 4); else w.u32(r.value);
  };
  for (const Vf_Block& b : blocks) {
    Byte_Writer w(order);
    const auto a = static_cast<uint16_t>(32);
    // These offsets count from the start of the block, behind its 32-byte head. The study's root,
    // with five attributes and one link, has its links at 32 + 80 = 112 and its end at 128.
    const auto links = static_cast<uint16_t>(a + 16 * b.attributes.size());
    const auto end = static_cast<uint16_t>(links + 16 * b.links.size());
    w.text(big ? "VF" : "FV").u8(b.type).at(8).u16(a).u16(links).u16(end).u16(end).at(32);
    for (const Vf_Record& r : b.attributes) record(w, r);
    for (const Vf_Record& r : b.links) record(w, r);
    put(b.at, w.str());
  }
  for (const Vf_Value& v : values) {
    Byte_Writer w(order);
    for (float f : v.floats) w.f32(f);
    for (int32_t i : v.ints) w.i32(i);
    w.text(v.bytes);
    put(v.at, w.str());
  }
  return file;
}

// The blocks form a chain by file offset: the root at 0 links to the series at 0x100, which links
// to the images at 0x200 and 0x280. A single link fits in the record's value; the series has two,
// 8 bytes, so its record points to a list at 0x460. The pixels of 4 x 3 words take 24 bytes each,
// at 0x800 and 0x818.
std::string Toshiba_Vf_Study(bool big) {
  // Root (patient and study) -> series -> two images, the second linking
  // back to the first (walked once).
  const std::vector<Vf_Block> blocks = {
      {0x000, 1,
       {{22001, 44, 4, 0, "ST42"}, {22002, 44, 3, 0, "DOE"}, {22027, 44, 4, 0, "P123"},
        {22015, 36, 4, 1000000000}, {22032, 44, 12, 0x4A0}},
       {{1, 0xF002, 4, 0x100}}},
      {0x100, 2,
       {{10, 0xFFFF, 4, 2},  // marker code 10: two images in the series
        {9, 36, 4, 1},
        {103, 1, 8, 0x400},
        {43201, 44, 6, 0x410},
        {166004, 6, 12, 0x420},
        {166005, 6, 12, 0x430},
        {186001, 5, 4, 0},
        {166003, 5, 4, 0},
        {166007, 5, 8, 0x440},
        {83002, 6, 12, 0x450}},
       {{2, 0xF002, 8, 0x460}}},
      {0x200, 3, {{7113, 36, 4, 50}}, {{100, 34, 24, 0x800}}},
      {0x280, 3, {}, {{100, 34, 24, 0x818}, {3, 0xF002, 4, 0x200}}},
  };
  std::vector<Vf_Block> b = blocks;
  // Inline floats: the image position 0.01 m and the thickness 0.005 m.
  auto inline_float = [&](float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
  };
  // The zeros in the table are replaced by position, so an attribute added before these two moves
  // the indices. The float's bits go in as a plain 32-bit word, which gives the right bytes in
  // both orders.
  b[1].attributes[6].value = inline_float(0.01f);
  b[1].attributes[7].value = inline_float(0.005f);
  // Each offset here must match the value of a record above. Texts with NULs at the end are given
  // a length, as a bare literal would stop at the first NUL.
  const std::vector<Vf_Value> values = {
      {0x400, {}, {3, 4}},
      {0x410, {}, {}, std::string("SAG T1\0\0", 8)},
      {0x420, {0.0f, 1.0f, 0.0f}},
      {0x430, {0.0f, 0.0f, -1.0f}},
      {0x440, {0.2f, 0.24f}},
      {0x450, {0.001f, 0.002f, 0.003f}},
      {0x460, {}, {0x200, 0x280}},
      {0x4A0, {}, {}, std::string("knee, left\0\0", 12)},
  };
  // The size ends exactly with the second image: 0x818 + 24 = 0x830.
  return Toshiba_Vf_File(big, b, values, 0x830);
}

namespace {

void Vf_Rows(std::vector<Fixture>* t) {
  for (bool big : {true, false}) {
    t->push_back({big ? "study_be.vf" : "study_le.vf",
                  big ? "Toshiba VF big-endian (\"VF\"): root, series, two images"
                      : "Toshiba VF little-endian (\"FV\"): the same records, type words swapped",
                  Toshiba_Vf_Study(big), {}, F::Toshiba_Vf,
                  {{4, 3, 1, 1, 16, 1, 0x800}, {4, 3, 1, 1, 16, 1, 0x818}}, "", false,
                  [](Kest_Image** l, bool) {
                    // A missing second record ends the check here, before the lines below read
                    // through it.
                    ASSERT_NE(l[1], nullptr);
                    const Kest_Image* a = l[0];
                    EXPECT_STREQ(a->g1.study_ID, "ST42");
                    EXPECT_STREQ(a->g3.patient_ID, "P123");
                    EXPECT_STREQ(l[1]->g1.study_comment, "knee, left");
                    EXPECT_STREQ(a->g1.series_comment, "SAG T1");
                    EXPECT_STREQ(a->g4.manufacturer, "Toshiba");
                    EXPECT_STREQ(a->g3.patient_name.family, "DOE");
                    EXPECT_NE(Get_Kest_Date(&a->g1.study_date), 0);
                    EXPECT_EQ(a->g1.series_num, 101);
                    EXPECT_EQ(a->g1.image_num, 5);
                    EXPECT_EQ(l[1]->g1.series_num, 101);
                    EXPECT_EQ(l[1]->g1.image_num, 6);
                    EXPECT_EQ(a->image_type, 2 | 32);  // "SAG", a column direction given
                    EXPECT_FLOAT_EQ(a->g1.thick.z, 5.0f);
                    EXPECT_FLOAT_EQ(a->g4.table_pos, 10.0f);
                    // The file holds 0.2 and then 0.24 in metres: the first is the height and the
                    // second the width, both given in millimetres.
                    EXPECT_FLOAT_EQ(a->g1.fov.x, 240.0f);
                    EXPECT_FLOAT_EQ(a->g1.fov.y, 200.0f);
                    ASSERT_NE(l[1]->data, nullptr);
                  },
                  "Multi-part file format!"});
  }
}

std::string Words(int n) {
  Byte_Writer w(Order::Little);
  for (int i = 0; i < n; ++i) w.u16(static_cast<uint16_t>(i));
  return w.str();
}

// Covers a table with a gap: the absent middle series gives no record, and the two others have the
// same series number, yet they stay separate records with image numbers 1 and 2.
void Pd_Rows(std::vector<Fixture>* t) {
  // Series 0 (two images, "ZYX"), series 1 absent, series 2 (one image,
  // "XYZ") with the same series number as series 0; a slice part, a pilot
  // with a version ending.
  const std::vector<Pd_Series> series = {{1, 4, 3, "ZYX", {3, 4}}, {0, 0, 0, "", {}}, {2, 4, 3, "XYZ", {5}}};
  // The part's name follows the slot in the series table, counted from 1, so slots 0 and 2 go with
  // P01 and P03. Words(24) is two images of 4 x 3 samples, Words(12) is one.
  t->push_back(
      {"knee.PD", "Toshiba PD: two series present, a slice part, a pilot named with \";2\"",
       Toshiba_Pd_File(series, {4, 9, 4}),
       {{"knee.S00", "TOSHIBA MRT-200 VERSION 5\nHead First\nSupine\n\f"},
        {"knee.P01", Words(24)},
        {"knee.P03", Words(12)},
        {"knee.G00;2", Toshiba_Pd_Pilot("09:08:07", "13-Dec-26")}},
       F::Toshiba_Pd,
       {{4, 3, 2, 1, 16, 0, 0}, {4, 3, 1, 1, 16, 0, 0}, {512, 512, 1, 1, 16, 0, 512}},
       "",
       false,
       [](Kest_Image** l, bool) {
         ASSERT_NE(l[2], nullptr);
         const Kest_Image* a = l[0];
         EXPECT_STREQ(a->g1.study_ID, "STUDY001PD");
         EXPECT_STREQ(a->g1.study_comment, "KNEE STUDY");
         EXPECT_STREQ(a->g3.hospital_name, "CITY HOSPITAL");
         EXPECT_STREQ(a->g4.model, "MRT-200");
         EXPECT_EQ(a->g3.patient_sex, 'F');
         EXPECT_EQ(a->g3.patient_entry, 16);
         EXPECT_EQ(a->g3.patient_posture, 1);
         EXPECT_EQ(a->g1.series_num, 4);
         EXPECT_EQ(l[1]->g1.series_num, 4);
         EXPECT_EQ(a->g1.image_num, 1);
         EXPECT_EQ(l[1]->g1.image_num, 2);
         // The mask keeps the low three bits, so other flags in the type do not matter to this
         // check.
         EXPECT_EQ(a->image_type & 0x7, 2);  // "ZYX": sagittal
         EXPECT_EQ(a->g1.orient_row, 4);
         EXPECT_EQ(a->g1.orient_col, 5);
         EXPECT_FLOAT_EQ(a->g1.thick.z, 5.0f);
         EXPECT_FLOAT_EQ(l[1]->g1.thick.x, 0.5f);
         EXPECT_EQ(Get_Kest_Date(&a->g1.series_date), 20261214);
         EXPECT_NE(Text_Of(a->file_data).find("knee.P01"), std::string::npos);
         EXPECT_NE(Text_Of(l[1]->file_data).find("knee.P03"), std::string::npos);
         const Kest_Image* pilot = l[2];
         EXPECT_EQ(pilot->g1.series_num, 3);
         EXPECT_NE(Text_Of(pilot->file_data).find("knee.G00;2"), std::string::npos);
         EXPECT_EQ(Get_Kest_Date(&pilot->g1.study_date), 20261213);
         ASSERT_NE(a->data, nullptr);
         // The last of the 24 samples, which shows that both slices were read in sequence.
         EXPECT_EQ(static_cast<const uint16_t*>(a->data)[23], 23);
       },
       "Multi-part file format!"});
}

void Nm_Rows(std::vector<Fixture>* t) {
  // Two regions of 1 KiB, pixels at 2 and 3 KiB.
  t->push_back({"two_regions.nm", "Toshiba NM with two headers: one record each, pixels where each block says",
                Toshiba_Nm_File({{1, 2, 4, 8, 1}, {1, 3, 4, 8, 2}}, 2, 4096), {}, F::Toshiba_Nema_Nm,
                {{8, 4, 1, 1, 16, 0, 2048}, {8, 4, 1, 1, 16, 0, 3072}}, "", true, [](Kest_Image** l, bool memory) {
                  ASSERT_NE(l[1], nullptr);
                  EXPECT_EQ(l[0]->g1.image_num, 1);
                  EXPECT_EQ(l[1]->g1.image_num, 2);
                  if (!memory) {
                    EXPECT_STREQ(l[0]->file_data, l[1]->file_data);
                    EXPECT_NE(std::string(Text_Of(l[1]->file_data)).find("two_regions.nm"), std::string::npos);
                  }
                  // Big-endian words, each its own index in the file.
                  ASSERT_NE(l[1]->data, nullptr);
                  EXPECT_EQ(static_cast<const uint16_t*>(l[1]->data)[3], 3072 / 2 + 3);
                }});
  // The cut leaves 1500 - 1088 = 412 bytes behind the second region's 64-byte block, where its
  // header needs 960. The message must give both numbers, and no record is expected, not even for
  // the complete first region.
  t->push_back({"cut.nm", "Toshiba NM whose second region runs past the end of the file",
                Toshiba_Nm_File({{1, 2, 4, 8, 1}, {1, 3, 4, 8, 2}}, 2, 4096).substr(0, 1500), {},
                F::Toshiba_Nema_Nm, {}, "End of File while reading: (412 /vs/ 960) ({input})"});
}

}  // namespace

void Toshiba_Rows(std::vector<Fixture>* t) {
  Nm_Rows(t);
  Pd_Rows(t);
  Vf_Rows(t);
}

}  // namespace vendor_fixtures
