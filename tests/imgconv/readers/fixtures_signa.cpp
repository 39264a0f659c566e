// GE Signa 4, 5 and 5B fixtures: the blocks written field by field at their
// offsets (big-endian), placed in the file as the layout says.
#include "fixtures_signa.h"

#include <cmath>
#include <string_view>

#include <gtest/gtest.h>

#include "imgconv/core/image_names.h"
#include "tests/testkit/byte_writer.h"

namespace vendor_fixtures {

namespace {

using testkit::Byte_Writer;
using testkit::Order;
using F = Image_Format_Id;
using L = Signa::Layout;

// Opens the suite, exam, series and image blocks alike. It is written as text, so the terminating
// zero is not part of it.
constexpr char Id[] = "SU01";

// A zeroed area whose fields are written at their offsets.
class Area {
 public:
  explicit Area(std::size_t n) : bytes_(n, '\0') {}
  Area& put(std::size_t at, const Byte_Writer& w) {
    // The offset must not exceed the size, or replace throws. A field that runs over the end makes
    // the area longer, so fields have to fit for a block to keep its stated length.
    bytes_.replace(at, w.size(), w.str());
    return *this;
  }
  Area& i16(std::size_t at, int16_t v) { return put(at, Byte_Writer(Order::Big).i16(v)); }
  Area& i32(std::size_t at, int32_t v) { return put(at, Byte_Writer(Order::Big).i32(v)); }
  Area& f32(std::size_t at, float v) { return put(at, Byte_Writer(Order::Big).f32(v)); }
  Area& text(std::size_t at, std::string_view s) { return put(at, Byte_Writer().text(s)); }
  const std::string& str() const { return bytes_; }
  // Places `b` at `at`, growing as needed.
  void place(std::size_t at, const std::string& b) {
    // New room is filled with zeros, so a gap between two blocks reads as zero bytes. Where blocks
    // overlap, the one placed last wins.
    if (bytes_.size() < at + b.size()) bytes_.resize(at + b.size(), '\0');
    bytes_.replace(at, b.size(), b);
  }

 private:
  std::string bytes_;
};

std::string Suite() { return Area(114).text(0, Id).put(6, Byte_Writer().u8(1)).text(7, "SIGNA").text(20, "05").str(); }

// Signa 5 (g 0) and 5B (g 1) blocks, the same values at each one's offsets.
std::string Exam_5(int g, bool ct) {
  // Picks the offset by generation: the first for Signa 5, the second for 5B. The fields drift
  // apart by 2 and then 4 bytes, as with 80 and 82, then 84 and 88.
  const auto o = [g](int a, int b) { return static_cast<std::size_t>(g == 0 ? a : b); };
  Area a(1024);
  a.text(0, Id).i16(8, 1234).text(10, "VORLAN HOSPITAL").i32(o(80, 82), 15000);
  // The two 3s are the age and its unit: the check expects 21 days, 3 times 7.
  a.text(o(84, 88), "PID42").text(o(97, 101), "DOE^JANE").i16(o(122, 126), 3).i16(o(124, 128), 3);
  a.i16(o(126, 130), 0).f32(o(128, 132), 60.5f).i32(o(208, 212), Signa_Exam_Seconds);
  a.text(o(212, 216), "SMITH^JOHN").text(o(282, 286), "BRAIN").text(o(305, 309), ct ? "CTX" : "MR ");
  return a.str();
}

std::string Serie_5(int g, bool ct) {
  const auto o = [g](int a, int b) { return static_cast<std::size_t>(g == 0 ? a : b); };
  Area a(1020);
  // The value at 74 is the only one that depends on ct: 1 for CT, 2 for MR.
  a.text(0, Id).i16(10, 7).text(20, "AXIAL T1").i16(68, 1).i16(74, ct ? 1 : 2).i32(76, 1).i32(80, 1);
  a.text(o(84, 86), "HEA").text(o(92, 94), "ROUTINE");
  return a.str();
}

// Corners of an axial plane 2 mm wide and 1.5 mm high at S 10.
void Corners(Area* a, std::size_t tl, std::size_t tr, std::size_t br) {
  // Each corner is three floats, R, A and S. The top edge runs 2 mm, 4 pixels of 0.5, and the
  // right edge 1.5 mm, 3 pixels of 0.5. S is 10 at all three, which makes the plane axial.
  a->f32(tl, 0.0f).f32(tl + 4, 0.0f).f32(tl + 8, 10.0f);
  a->f32(tr, 2.0f).f32(tr + 4, 0.0f).f32(tr + 8, 10.0f);
  a->f32(br, 2.0f).f32(br + 4, -1.5f).f32(br + 8, 10.0f);
}

std::string Image_5(int g, bool ct) {
  const auto o = [g](int a, int b) { return static_cast<std::size_t>(g == 0 ? a : b); };
  Area a(1024);
  // The scan time is in seconds for CT and microseconds for MR, so 2.5 and 2500000 both mean 2.5
  // seconds.
  a.text(0, Id).i16(12, 5).i32(o(18, 20), Signa_Exam_Seconds).f32(o(22, 24), ct ? 2.5f : 2500000.0f);
  a.f32(o(26, 28), 5.0f).i16(o(30, 32), 4).i16(o(32, 34), 3).f32(o(50, 52), 0.5f).f32(o(54, 56), 0.5f);
  a.text(o(72, 74), "IOPAMIDOL").text(o(87, 89), "BARIUM").i16(o(106, 108), 3);
  a.i16(o(114, 116), 2).f32(o(116, 118), 1.0f).f32(o(126, 130), 12.5f);
  Corners(&a, o(154, 160), o(166, 172), o(178, 184));
  if (ct) {
    a.f32(o(206, 212), 120.0f).i32(o(216, 224), 140).i32(o(220, 228), 200).f32(o(224, 232), 15.0f);
    // 5B has a second voltage field. It differs from the 120 above so that the check, which
    // expects 130, shows that this one is preferred.
    if (g == 1) a.i32(334, 130);
  } else {
    // Microseconds: 500000 and 20000 are expected as 500 and 20 ms. These offsets suit Signa 5
    // only; in a 5B block 194 would fall inside the last corner, which covers 184 to 195.
    a.i32(194, 500000).i32(198, 0).i32(202, 20000).i16(210, 2).i16(212, 1);
  }
  return a.str();
}

std::string Exam_4(bool ct) {
  // Signa 4 packs its fields without alignment, so numbers sit at odd offsets such as 7 and 117.
  // The weight is an integer here, not a float as in Signa 5.
  Area a(1024);
  a.text(0, Id).i16(7, 1234).text(9, "VORLAN HOSPITAL").text(81, "PID42").text(93, "DOE^JANE");
  a.i16(117, 3).i16(119, 3).i16(121, 0).i32(123, 60).i32(201, Signa_Exam_Seconds).text(205, "SMITH^JOHN");
  a.text(272, "BRAIN").text(294, ct ? "CT" : "MR").i32(77, 15000);
  return a.str();
}

std::string Serie_4(bool ct) {
  Area a(1020);
  a.text(0, Id).i16(9, 7).i32(15, Signa_Exam_Seconds).text(19, "AXIAL T1").i16(70, ct ? 1 : 2);
  a.i32(72, 1).i32(76, 1).text(80, "HEA").text(86, "ROUTINE");
  return a.str();
}

std::string Image_4(bool ct) {
  Area a(1024);
  a.text(0, Id).i16(11, 5).i32(17, Signa_Exam_Seconds).f32(21, ct ? 2.5f : 2500000.0f).f32(25, 5.0f);
  a.i16(29, 4).i16(31, 3).f32(49, 0.5f).f32(53, 0.5f).i16(111, 2).f32(113, 1.0f).f32(122, 12.5f);
  a.text(69, "IOPAMIDOL").text(84, "BARIUM").i16(103, 3);
  Corners(&a, 150, 162, 174);
  if (ct)
    a.f32(201, 120.0f).i32(211, 140).i32(215, 200).f32(219, 15.0f);
  else
    a.i32(189, 500000).i32(197, 20000).i16(205, 2).i16(207, 1);
  return a.str();
}

}  // namespace

std::string Signa_Pixels(int count) {
  Byte_Writer w(Order::Big);
  // Each value is ten times its index, so pixel 11 must read 110. Beyond index 6553 the values
  // wrap at 16 bits.
  for (int i = 0; i < count; ++i) w.u16(static_cast<uint16_t>(10 * i));
  return w.str();
}

std::string Signa_File(const Signa& s) {
  Area file(0);
  // Filler that is neither zero nor a header, so the pixel header has to be found at base.
  file.place(0, std::string(static_cast<std::size_t>(s.base), 'x'));
  const int64_t b = s.base;
  // A shifted exam is what selects the 5B offsets; there is no separate switch for them.
  const bool five_b = s.exam_shift != 0;
  const std::string suite = Suite();
  const std::string exam = s.layout == L::Database_4 ? Exam_4(s.ct) : Exam_5(five_b ? 1 : 0, s.ct);
  const std::string serie = s.layout == L::Database_4 ? Serie_4(s.ct) : Serie_5(five_b ? 1 : 0, s.ct);
  std::string image = s.layout == L::Database_4 ? Image_4(s.ct) : Image_5(five_b ? 1 : 0, s.ct);

  Area h(156);
  h.text(0, "IMGF").i32(8, s.width).i32(12, s.height).i32(16, 16).i32(20, s.compression);
  h.i32(24, 40).i32(28, 400).i32(32, s.fill).i32(56, 200).i32(60, 10);
  int64_t at = 156;  // from the pixel header on, relative to base
  switch (s.layout) {
    case L::Explicit:
      // The positions and lengths follow on from each other: 156 + 114 = 270, 270 + 1024 = 1294,
      // 1294 + 1020 = 2314. They leave out exam_shift, so with a shift of 2 the blocks really lie
      // 2 bytes after the stated places.
      h.i32(124, 156).i32(128, 114).i32(132, 270).i32(136, 1024).i32(140, 1294).i32(144, 1020);
      h.i32(148, 2314).i32(152, 1024);
      file.place(b + 156, suite);
      file.place(b + 270 + s.exam_shift, exam);
      file.place(b + 1294 + s.exam_shift, serie);
      file.place(b + 2314 + s.exam_shift, image);
      at = 2314 + s.exam_shift + 1024;
      break;
    case L::Fixed: {
      h.i32(80, s.histogram);
      // A histogram position counts from the pixel header; 0 puts the suite at the start of the
      // file. With 151 the suite covers the last 5 of the header's 156 bytes.
      const int64_t suite_at = s.histogram != 0 ? b + s.histogram : 0;
      // The image block is 2 bytes shorter in this layout, so the pixels come 2158 + 1022 = 3180
      // bytes after the suite.
      image.resize(1022);
      file.place(b, h.str());
      file.place(suite_at, suite);
      file.place(suite_at + 114, exam);
      file.place(suite_at + 1138, serie);
      file.place(suite_at + 2158, image);
      at = suite_at + 2158 + 1022 - b;
      break;
    }
    case L::Database_5:
      h.i32(56, 0).i32(104, 156).i32(108, 16);
      // A directory of the four block lengths. The blocks follow it without gaps from 172 on, so
      // each start is the sum of the lengths before it.
      file.place(b + 156, Area(16).i32(0, 114).i32(4, 1024).i32(8, 1020).i32(12, 1024).str());
      file.place(b + 172, suite + exam + serie + image);
      at = 172 + 114 + 1024 + 1020 + 1024;
      break;
    case L::Database_4:
      h.i32(56, 0).i32(104, 156).i32(108, 16);
      // The directory holds zeros, so lengths lead nowhere. The gaps of 10, 20 and 4 bytes between
      // the blocks below mean that adding up block sizes would miss them too.
      file.place(b + 156, Area(16).i32(0, 0).str());
      file.place(b + 225, suite);
      file.place(b + 349, exam);
      file.place(b + 1393, serie);
      file.place(b + 2417, image);
      at = 2417 + 1024;
      break;
  }
  if (!s.unpack.empty()) {
    // The unpack table goes between the last block and the pixels, so at has to move on before the
    // pixel offset is written.
    h.i32(64, static_cast<int32_t>(at)).i32(68, static_cast<int32_t>(s.unpack.size()));
    file.place(b + at, s.unpack);
    at += static_cast<int64_t>(s.unpack.size());
  }
  // The pixel offset is known only now, which is why the header is placed after the blocks.
  h.i32(4, static_cast<int32_t>(at));
  if (s.layout == L::Fixed) {
    // The suite may lie inside the pixel header: the header goes first.
    Area head(0);
    head.place(0, file.str());
    // The header is cut where the suite begins: with 151 its first 151 bytes are written and the
    // identifier at the suite's start survives.
    head.place(b, h.str().substr(0, s.histogram != 0 && s.histogram < 156 ? s.histogram : 156));
    file = head;
  } else {
    file.place(b, h.str());
  }
  file.place(b + at, s.pixels);
  return file.str();
}

namespace {

Fixture Row(std::string file, const char* why, const Signa& s, int sign, std::function<void(Kest_Image**, bool)> check) {
  const std::string bytes = Signa_File(s);
  // Works because Signa_File puts the pixels last: the plain file has 3338 bytes before them. For
  // coded pixels this is the position of their length word.
  const unsigned offset = static_cast<unsigned>(bytes.size() - s.pixels.size());
  return {std::move(file), why, bytes, {}, F::Ge_Signa_5, {{s.width, s.height, 1, 1, 16, sign, offset}}, "", true,
          std::move(check)};
}

// What every layout of the MR fixture gives.
void Expect_MR_Record(const Kest_Image* r, bool signa_4 = false) {
  EXPECT_EQ(r->modality, Kest_Image_From_Modality_Str("MR"));
  EXPECT_EQ(r->g1.study_num, 1234);
  EXPECT_EQ(Text_Of(r->g3.hospital_name), "VORLAN HOSPITAL");
  EXPECT_EQ(Text_Of(r->g3.patient_ID), "PID42");
  EXPECT_EQ(Text_Of(r->g1.study_comment), "BRAIN");
  EXPECT_EQ(Text_Of(r->g1.series_comment), "AXIAL T1");
  EXPECT_EQ(Text_Of(r->g4.manufacturer), "GE");
  EXPECT_EQ(r->g1.series_num, 7);
  EXPECT_EQ(r->g1.image_num, 5);
  EXPECT_EQ(r->g3.patient_sex, 'F');
  EXPECT_EQ(r->g3.patient_age_days, 21);
  EXPECT_EQ(r->g3.patient_posture, 1);
  EXPECT_EQ(r->g3.patient_entry, 16);
  EXPECT_FLOAT_EQ(r->g4.mr.field_strength, 1.5f);
  EXPECT_FLOAT_EQ(r->g4.scan_time, 2.5f);
  EXPECT_FLOAT_EQ(r->g1.thick.z, 5.0f);
  EXPECT_FLOAT_EQ(r->g1.dim.x, 0.5f);
  EXPECT_FLOAT_EQ(r->g1.dim.z, 6.0f);  // MR: the spacing plus the thickness
  EXPECT_FLOAT_EQ(r->g4.mr.TR, 500.0f);
  EXPECT_FLOAT_EQ(r->g4.mr.TE, 20.0f);
  EXPECT_EQ(r->g4.mr.echo_num, 1);
  EXPECT_EQ(r->image_type, 1);  // axial
  // The corners' R and A axes point against the record's x and y.
  EXPECT_FLOAT_EQ(r->g1.orient_h.x, -1.0f);
  EXPECT_FLOAT_EQ(r->g1.orient_v.y, 1.0f);
  EXPECT_FLOAT_EQ(r->g1.org.z, 10.0f);
  EXPECT_EQ(r->g2.pix_fill, -32768);
  EXPECT_EQ(r->g2.window_center, 40);
  EXPECT_EQ(r->g2.window_width, 400);
  // Signa 4 keeps the contrast agents of CT images only.
  EXPECT_EQ(Text_Of(r->g4.contrast_IV), signa_4 ? "" : "IOPAMIDOL");
  ASSERT_NE(r->data, nullptr);
  EXPECT_EQ(static_cast<const uint16_t*>(r->data)[11], 110);
}

}  // namespace

void Signa_Rows(std::vector<Fixture>* t) {
  const std::string pixels = Signa_Pixels(12);
  Signa plain;
  plain.pixels = pixels;
  t->push_back(Row("explicit.sig5", "Signa 5, the blocks where the pixel header says", plain, 0,
                   [](Kest_Image** l, bool) { Expect_MR_Record(l[0]); }));
  Signa moved = plain;
  moved.base = 3172;
  t->push_back(Row("explicit_3172.sig5", "Signa 5 whose pixel header starts at 3,172", moved, 0,
                   [](Kest_Image** l, bool) { Expect_MR_Record(l[0]); }));
  Signa fixed = plain;
  fixed.layout = L::Fixed;
  // Inside the 156 header bytes, so this row also tests a suite that overlaps the pixel header.
  fixed.histogram = 151;
  t->push_back(Row("fixed_151.sig5", "Signa 5 fixed layout from histogram position 151: signed pixels", fixed, 1,
                   [](Kest_Image** l, bool) { Expect_MR_Record(l[0]); }));
  Signa database = plain;
  database.layout = L::Database_5;
  t->push_back(Row("database.sig5", "Signa 5 in the database form", database, 0,
                   [](Kest_Image** l, bool) { Expect_MR_Record(l[0]); }));
  Signa four = plain;
  four.layout = L::Database_4;
  t->push_back(Row("search.sig4", "Signa 4: the blocks found by the suite identifier", four, 0,
                   [](Kest_Image** l, bool) { Expect_MR_Record(l[0], true); }));
  Signa five_b = plain;
  five_b.ct = true;
  // Also turns the blocks into 5B ones. It goes with ct, as the MR fields have no 5B offsets.
  five_b.exam_shift = 2;
  t->push_back(Row("moved_exam.sig5b", "Signa 5B: the exam 2 bytes after where the pixel header says", five_b, 0,
                   [](Kest_Image** l, bool) {
                     const Kest_Image* r = l[0];
                     EXPECT_EQ(r->modality, Kest_Image_From_Modality_Str("CT"));
                     EXPECT_EQ(r->image_type, 1);  // the plane replaced the series' scout
                     EXPECT_FLOAT_EQ(r->g4.kvp, 130.0f);
                     EXPECT_FLOAT_EQ(r->g4.tube_current, 200.0f);
                     EXPECT_FLOAT_EQ(r->g4.gantry_tilt, 15.0f);
                     EXPECT_FLOAT_EQ(r->g1.dim.z, 1.0f);  // CT: the spacing alone
                     EXPECT_EQ(Text_Of(r->g4.contrast_IV), "IOPAMIDOL");
                     EXPECT_EQ(Text_Of(r->g4.contrast_oral), "BARIUM");
                     EXPECT_EQ(Text_Of(r->g3.patient_ID), "PID42");
                   }));

  // The worked example of the difference code after a length word.
  Signa coded = plain;
  coded.width = coded.height = 2;
  coded.compression = 3;
  // The length word says 7 bytes. C0 announces a full value, 0100, which is 256; 05 adds 5 for
  // 261; 7F is -1 in 7 bits for 260; 80 10 is a 14-bit difference of 16 for 276. The size is given
  // because the literal contains zero bytes.
  coded.pixels = std::string("\x00\x00\x00\x07\xC0\x01\x00\x05\x7F\x80\x10", 11);
  t->push_back(Row("coded.sig5", "Signa 5 difference-coded pixels after their length word", coded, 0,
                   [](Kest_Image** l, bool) {
                     const auto* p = static_cast<const uint16_t*>(l[0]->data);
                     ASSERT_NE(p, nullptr);
                     EXPECT_EQ(p[0], 256);
                     EXPECT_EQ(p[1], 261);
                     EXPECT_EQ(p[2], 260);
                     EXPECT_EQ(p[3], 276);
                     EXPECT_NE(l[0]->g2.storage, nullptr);  // codes 2 to 4 keep one, tables or not
                   }));
  // Packed rows: row 0 one fill pixel then two stored, row 1 all stored.
  Signa packed = plain;
  packed.width = 3;
  packed.height = 2;
  packed.compression = 2;
  packed.fill = 0x7777;
  // Two 16-bit numbers per row, the first stored column and the count: (1, 2) and (0, 3). The
  // counts add up to the 5 pixels stored.
  packed.unpack = std::string("\x00\x01\x00\x02\x00\x00\x00\x03", 8);
  packed.pixels = Signa_Pixels(5);
  t->push_back(Row("packed.sig5", "Signa 5 packed rows with their unpack table", packed, 0, [](Kest_Image** l, bool) {
    const auto* p = static_cast<const uint16_t*>(l[0]->data);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::vector<uint16_t>(p, p + 6), (std::vector<uint16_t>{0x7777, 0, 10, 20, 30, 40}));
    ASSERT_NE(l[0]->g2.storage, nullptr);
  }));
}

}  // namespace vendor_fixtures
