/*
 * Builds small Siemens raw files in memory and pairs each with the record a reader must produce
 * from it. A builder per format writes values at fixed byte offsets, and the row functions wrap
 * the bytes in fixtures that carry the expected matrix, pixel offset, message and field checks.
 * The checks repeat the builders' literals, so a value changed in one place must be changed in the
 * other. Variant rows cover short files, unknown letters and modes, and parts that cross the end
 * of the header block. Both NUMARIS builders place their parts by record number and write the
 * directory last, over whatever lies at the start.
 */
#include "fixtures_siemens_raw.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "imgconv/core/image_names.h"
#include "tests/testkit/byte_writer.h"

namespace vendor_fixtures {

namespace {

using testkit::Byte_Writer;
using testkit::Order;
using F = Image_Format_Id;

// ---------------------------------------------------------------------------
// SOMATOM PLUS 4: 8192 big-endian header bytes, then 4 × 3 pixels.

std::string Plus4_File(const std::string& top, const std::string& left) {
  // One big-endian writer serves the header numbers and the pixels alike. The study comment at 292
  // and the patient ID at 1051 carry blanks on purpose: the row expects both without them.
  Byte_Writer w(Order::Big);
  w.text("SIEMENS DATA SET");
  w.at(157).text("General Hospital");
  w.at(238).text("none");
  w.at(292).text("  head study ");
  w.at(333).text("SOMATOM PLUS 4");
  w.at(426).text("19980317").text("142305");
  w.at(1024).text("Doe^Jane");
  w.at(1051).text(" P-77 ");
  w.at(1280).text("spiral");
  w.at(1800).f64(5.0);
  w.at(1864).f64(-12.5);
  w.at(4100).i32(3);
  w.at(4108).i32(17);
  w.at(4112).f64(-125.0).f64(-110.5).f64(42.0);
  w.at(4184).f64(310.0);
  w.at(4992).f64(250.0).f64(240.0);
  // The top letter goes to 5152 and the left one to 5156, in four bytes each. An empty left letter
  // makes the file that must come out without edge labels.
  w.at(5152).text(top, 4).text(left, 4);
  // Columns, then rows. 4 × 3 must agree with the 12 pixels written below and with the image the
  // rows expect.
  w.at(5340).i32(4).i32(3);
  w.at(5424).text("CHEST");
  w.at(8192);
  // The values run from 1000 to 1011, so checking the last one tests the pixel offset, the count
  // and the byte order together.
  for (int i = 0; i < 12; ++i) w.u16(static_cast<uint16_t>(1000 + i));
  return w.str();
}

void Plus4_Rows(std::vector<Fixture>* t) {
  // Width 4, height 3, 16 bits, unsigned, pixels at 8192: shared by the rows whose file is
  // complete.
  const Record_Expect image{4, 3, 1, 1, 16, 0, 8192};
  t->push_back({"2004_117-3.ima", "SOMATOM PLUS 4: fields, edge letters A and R, the study id from the file name",
                Plus4_File("A", "R"), {}, F::Somatom_Plus_4, {image}, "", true, [](Kest_Image** l, bool memory) {
                  const Kest_Image* r = l[0];
                  // The id is the name up to the dash without its underscore: 2004_117-3 gives
                  // 2004117. Data read from memory has no file name to take it from, so the id is
                  // empty there.
                  EXPECT_EQ(Text_Of(r->g1.study_ID), memory ? "" : "2004117");
                  EXPECT_EQ(Text_Of(r->g4.manufacturer), "SIEMENS");
                  EXPECT_EQ(Text_Of(r->g4.model), "SOMATOM PLUS 4");
                  EXPECT_EQ(Text_Of(r->g3.hospital_name), "General Hospital");
                  EXPECT_EQ(Text_Of(r->g1.study_comment), "head study");
                  EXPECT_EQ(Text_Of(r->g1.series_comment), "spiral");
                  EXPECT_EQ(Text_Of(r->g3.patient_ID), "P-77");
                  EXPECT_EQ(Text_Of(r->g3.patient_name.family), "Doe");
                  EXPECT_EQ(Text_Of(r->g4.anatomical_location), "CHEST");
                  EXPECT_EQ(r->g1.image_date.year, 1998);
                  EXPECT_EQ(r->g1.image_date.day, 17);
                  EXPECT_EQ(r->g1.series_num, 3);
                  EXPECT_EQ(r->g1.image_num, 17);
                  EXPECT_FLOAT_EQ(r->g1.thick.z, 5.0f);
                  EXPECT_FLOAT_EQ(r->g4.gantry_tilt, -12.5f);
                  EXPECT_FLOAT_EQ(r->g4.table_pos, 310.0f);
                  EXPECT_FLOAT_EQ(r->g1.fov.x, 250.0f);
                  EXPECT_FLOAT_EQ(r->g1.fov.y, 240.0f);
                  // Codes seen in these rows: 2 for R, 4 for A, 0 for no letter. The column code
                  // comes from the top letter and the row code from the left one.
                  EXPECT_EQ(r->g1.orient_col, 4);
                  EXPECT_EQ(r->g1.orient_row, 2);
                  EXPECT_NE(r->flags & Image_Flag_Edge_Labels, 0u);
                  EXPECT_EQ(r->image_type, Image_Type_Axial);
                  EXPECT_EQ(r->modality, Kest_Image_From_Modality_Str("CT"));
                  EXPECT_FLOAT_EQ(r->g2.rescale_intercept, -1024.0f);
                  EXPECT_EQ(r->g2.pix_size, 12);
                  ASSERT_NE(r->data, nullptr);
                  EXPECT_EQ(static_cast<const uint16_t*>(r->data)[11], 1011);
                }});
  // The edge letters decide the kind of image: head or feet make it a
  // topogram, sagittal when the other edge is anterior or posterior.
  struct Edges {
    const char *file, *top, *left;
    uint8_t row;
    uint16_t type;
    // The flag needs both letters. With A on top and nothing at the left the image is still axial,
    // but the flag stays off.
    bool labels;
  };
  // The check captures e by value because it is stored in the table and outlives this list. The
  // pointers inside the copy stay valid, as they point at string literals.
  for (const Edges& e : {Edges{"topo_cor.ima", "H", "R", 2, Image_Type_Coronal | Image_Type_Scout, true},
                         Edges{"topo_sag.ima", "H", "A", 4, Image_Type_Sagittal | Image_Type_Scout, true},
                         Edges{"no_left.ima", "A", "", 0, Image_Type_Axial, false}})
    t->push_back({e.file, "SOMATOM PLUS 4: the edge letters give the kind of image", Plus4_File(e.top, e.left), {},
                  F::Somatom_Plus_4, {image}, "", true, [e](Kest_Image** l, bool) {
                    EXPECT_EQ(l[0]->g1.orient_row, e.row) << e.file;
                    EXPECT_EQ(l[0]->image_type, e.type) << e.file;
                    EXPECT_EQ((l[0]->flags & Image_Flag_Edge_Labels) != 0, e.labels) << e.file;
                  }});
  // 5000 bytes end before the matrix at 5340, so no record is expected, just the message naming
  // both sizes.
  t->push_back({"short.ima", "SOMATOM PLUS 4: a file shorter than its header", Plus4_File("A", "R").substr(0, 5000),
                {}, F::Somatom_Plus_4, {}, "End of File while reading: (5000 /vs/ 8192) ({input})"});
}


// ---------------------------------------------------------------------------
// SOMATOM AR and VISION: 6144 big-endian header bytes, then the pixels.

struct Vision {
  // Decides the modality: the builder writes the same CT and MR values for either model, and the
  // checks show which of them are taken.
  std::string model;
  // The matrix follows from these: field of view over spacing, so 4 / 1 and 3 / 1 give 4 × 3
  // pixels.
  double fov_h, fov_v, spacing;
  // Written after the three age digits. 045Y is expected as 45 years, while 045W leaves the years
  // at 0.
  char age_unit;
  // Size of the pixel data, written as 16-bit words, so it should be even. It is independent of
  // the matrix, which lets a file hold fewer pixels than its header implies.
  int pixel_bytes;
};

std::string Vision_File(const Vision& v) {
  Byte_Writer w(Order::Big);
  // Three dates, then a time. The third date has day 7 where the others have 6, so the image date
  // check shows which one was used.
  for (int i : {1997, 5, 6, 1997, 5, 6, 1997, 5, 7, 9, 30, 0}) w.i32(i);
  w.at(52);
  for (int i : {9, 31, 5, 0, 9, 32, 15}) w.i32(i);
  w.at(96).text("SIEMENS");
  w.at(105).text("City Clinic", 25, ' ');
  w.at(280).text(" ").text(v.model, 18, ' ');
  w.at(768).text("Roe^Richard", 25, ' ');
  w.at(795).text("  ID-42", 12, ' ');
  w.at(808).i32(1950).i32(2).i32(28);
  w.at(851).text("045").u8(static_cast<uint8_t>(v.age_unit));
  w.at(1544).f64(8.0);
  w.at(1560).f64(500.0).f64(15.0);
  w.at(1592).f64(63.6);
  w.at(1767).text("Head", 16, ' ');
  w.at(1828).text("1H");
  w.at(2560).f64(1.5);
  w.at(3744).f64(v.fov_h).f64(v.fov_v);
  w.at(3768).f64(-2.0).f64(-1.5).f64(30.0).f64(0).f64(0).f64(1);
  w.at(3832).f64(1).f64(0).f64(0).f64(0).f64(1).f64(0);
  w.at(3904).text("fl2d1");
  w.at(5000).f64(v.spacing).f64(v.spacing);
  w.at(5517).text("F");
  w.at(5546).text("    12");
  // Each value in the text area ends at a zero byte. The doubled zero after kV leaves an empty
  // entry that must not stop the search before GT.
  w.at(5632).text("mA 150").u8(0).text("kV 130").u8(0).u8(0).text("GT 12.5").u8(0);
  w.at(5752).text("2");
  w.at(5944).text("4");
  w.at(6140).text("mA 9");  // runs to the end of the text area: not a value
  for (int i = 0; i < v.pixel_bytes / 2; ++i) w.u16(static_cast<uint16_t>(500 + i));
  return w.str();
}

// The message of the row with spacing 0 is split into two literals because a hex escape takes
// every hex digit after it: joined, \x01 and 0 would become the single byte \x10.
void Vision_Rows(std::vector<Fixture>* t) {
  const std::string ct = Vision_File({"SOMATOM AR.T", 4, 3, 1, 'Y', 24});
  t->push_back({"12345-7.ima", "SOMATOM AR: CT by its model, the text area's values, pixels after the header", ct,
                {}, F::Somatom_Ar, {{4, 3, 1, 1, 16, 0, 6144}}, "", true, [](Kest_Image** l, bool memory) {
                  const Kest_Image* r = l[0];
                  EXPECT_EQ(Text_Of(r->g1.study_ID), memory ? "" : "12345");
                  EXPECT_EQ(r->modality, Kest_Image_From_Modality_Str("CT"));
                  EXPECT_EQ(Text_Of(r->g4.model), "SOMATOM AR.T");
                  EXPECT_EQ(Text_Of(r->g3.hospital_name), "City Clinic");
                  EXPECT_EQ(Text_Of(r->g3.patient_ID), "ID-42");
                  EXPECT_EQ(Text_Of(r->g3.patient_name.family), "Roe");
                  EXPECT_EQ(Text_Of(r->g3.comments[0]), "fl2d1");
                  EXPECT_FLOAT_EQ(r->g4.tube_current, 150.0f);
                  EXPECT_FLOAT_EQ(r->g4.kvp, 130.0f);
                  EXPECT_FLOAT_EQ(r->g4.gantry_tilt, 12.5f);
                  EXPECT_EQ(r->g3.patient_age_years, 45);
                  EXPECT_EQ(r->g3.patient_sex, 'F');
                  EXPECT_EQ(r->g3.patient_birth_date.year, 1950);
                  EXPECT_EQ(r->g1.image_date.day, 7);
                  EXPECT_EQ(r->g1.image_num, 12);
                  EXPECT_EQ(r->g1.series_num, 4);
                  EXPECT_FLOAT_EQ(r->g1.thick.z, 8.0f);
                  // The coil name Head is in this file too, at 1767, but it is kept for MR images
                  // alone.
                  EXPECT_EQ(r->g4.mr.receiving_coil, nullptr);
                  ASSERT_NE(r->data, nullptr);
                  EXPECT_EQ(static_cast<const uint16_t*>(r->data)[0], 500);
                  EXPECT_EQ(static_cast<const uint16_t*>(r->data)[11], 511);
                }});
  // Differs from the CT file in the model and the age unit only, so every other difference between
  // the two checks comes from the modality.
  const std::string mr = Vision_File({"MAGNETOM VISION", 4, 3, 1, 'W', 24});
  t->push_back({"A123.ima", "VISION: MR by its model, the MR values; no study id from a name with letters", mr, {},
                F::Siemens_Vision, {{4, 3, 1, 1, 16, 0, 6144}}, "", true,
                [](Kest_Image** l, bool) {
                  const Kest_Image* r = l[0];
                  EXPECT_EQ(r->g1.study_ID, nullptr);
                  EXPECT_EQ(r->modality, Kest_Image_From_Modality_Str("MR"));
                  EXPECT_FLOAT_EQ(r->g4.mr.TR, 500.0f);
                  EXPECT_FLOAT_EQ(r->g4.mr.TE, 15.0f);
                  EXPECT_EQ(r->g4.mr.echo_num, 2);
                  EXPECT_FLOAT_EQ(r->g4.mr.field_strength, 1.5f);
                  EXPECT_EQ(Text_Of(r->g4.mr.receiving_coil), "Head");
                  EXPECT_EQ(Text_Of(r->g4.mr.imaging_nucleus), "1H");
                  EXPECT_EQ(r->g3.patient_age_years, 0);
                  // The text area of this file also holds mA 150, so this shows that the tube
                  // values are not taken over for MR.
                  EXPECT_NE(r->g4.tube_current, 150.0f);
                }});
  // A pixel spacing of 0 gives no matrix (the field of view over it is no
  // number of pixels), and a matrix larger than the file's pixels is refused
  // instead of read from before the file's start.
  t->push_back({"no_spacing.ima", "VISION: a pixel spacing of 0", Vision_File({"MAGNETOM", 250, 250, 0, 'Y', 24}), {},
                F::Siemens_Vision, {}, "Invalid image resolution (x:\x01" "0\x02"});
  // 250 / 0.48828125 is 512, and 512 × 512 × 2 bytes make the 524288 the message must name.
  t->push_back({"short_pixels.ima", "VISION: 512 x 512 pixels in a file that holds 24 bytes after its header",
                Vision_File({"MAGNETOM", 250, 250, 0.48828125, 'Y', 14}), {}, F::Siemens_Vision, {},
                "/vs/ 524288) ({input})"});
}

// ---------------------------------------------------------------------------
// NUMARIS 2: 5632 little-endian header bytes, the pixels at the offset the
// directory gives (4 × 3 of them).

// Copies a part into the block at `at`, cut at the block's end.
void Put(std::string* block, std::size_t at, const Byte_Writer& part) {
  // A part that starts at or past the end is dropped whole, since replace would throw for a
  // position beyond the string. A record number below the first one ends here too, because its
  // negative offset turns into a huge std::size_t.
  if (at >= block->size()) return;
  const std::string bytes = part.str();
  // Both lengths are cut to the room left, so the block never grows: 1804 bytes put at 4608 in a
  // block of 5632 write 1024. Zero bytes in the part replace what was there, unlike in Lay.
  block->replace(at, std::min(bytes.size(), block->size() - at), bytes.substr(0, block->size() - at));
}

// Lays the bytes a part sets (those not 0) over the block at `at`, cut at
// the block's end: parts that share records keep each other's fields.
void Lay(std::string* block, std::size_t at, const Byte_Writer& part) {
  // Zero bytes count as gaps here, so a field set to 0 cannot clear what an earlier part wrote at
  // the same place.
  const std::string bytes = part.str();
  for (std::size_t i = 0; i < bytes.size() && at + i < block->size(); ++i)
    if (bytes[i] != '\0') (*block)[at + i] = bytes[i];
}

std::string Numaris_2_File(const Numaris_2& n) {
  Byte_Writer w;
  w.text(Numaris_2_Block(n));
  // The pixel record follows the same rule as the parts: (16 - 5) × 512 = 5632, right behind the
  // block, or (11 - 5) × 1024 = 6144 with larger records. A number that lands lower would put the
  // pixels inside the block.
  w.at(static_cast<std::size_t>((n.numbers[3] - 5) * n.placed));
  for (int i = 0; i < 12; ++i) w.u16(static_cast<uint16_t>(100 + i));
  return w.str();
}

void Numaris_2_Rows(std::vector<Fixture>* t) {
  // Builds the bytes during the call, so the caller may change or drop n afterwards. The matrix is
  // fixed at 4 × 3; the pixel offset, message and check vary by row.
  const auto row = [t](const char* file, const char* why, const Numaris_2& n, unsigned pixels, const char* says,
                       std::function<void(const Kest_Image*)> check) {
    Fixture f{file, why, Numaris_2_File(n), {}, F::Numaris_2, {{4, 3, 1, 1, 16, 0, pixels}}, says};
    // Adapts a check of one record to the table's signature by passing the first image on. The
    // check is copied into the stored function, because the parameter is gone once the row is
    // added.
    if (check) f.check = [check](Kest_Image** l, bool) { check(l[0]); };
    f.forced = true;
    t->push_back(std::move(f));
  };
  row("numaris2.ima", "NUMARIS 2: the parts the directory places, their fields into the record", {}, 5632, "",
      [](const Kest_Image* r) {
        EXPECT_EQ(Text_Of(r->g4.manufacturer), "SIEMENS");
        EXPECT_EQ(Text_Of(r->g4.model), "MAGNETOM");
        EXPECT_EQ(r->modality, Kest_Image_From_Modality_Str("MR"));
        EXPECT_EQ(Text_Of(r->g3.patient_name.family), "Doe");
        EXPECT_EQ(Text_Of(r->g3.patient_ID), "PID-7");
        EXPECT_EQ(r->g3.patient_birth_date.year, 1950);
        EXPECT_EQ(r->g3.patient_birth_date.day, 3);
        EXPECT_EQ(r->g3.patient_sex, 'M');
        EXPECT_EQ(Text_Of(r->g3.physician_name.family), "Smith");
        EXPECT_EQ(r->g1.study_num, 0x1234);
        EXPECT_EQ(Text_Of(r->g1.study_comment), "brain");
        EXPECT_EQ(r->g2.pix_size, 12);
        EXPECT_EQ(r->g2.window_width, 400);
        EXPECT_EQ(r->g2.window_center, 40);
        EXPECT_EQ(r->g2.pix_largest, 4095);
        // The image part holds -1 for this at offset 196. The NUMARIS 1 file holds 1 and expects
        // 32.
        EXPECT_EQ(r->g3.patient_entry, 16);
        EXPECT_EQ(r->g3.patient_posture, 4);  // right lateral
        EXPECT_FLOAT_EQ(r->g4.scan_time, 120.5f);
        EXPECT_FLOAT_EQ(r->g3.patient_weight, 70.0f);
        EXPECT_EQ(Text_Of(r->g4.scanning_sequence), "SEM");
        EXPECT_FLOAT_EQ(r->g4.mr.TI, 300.0f);
        EXPECT_FLOAT_EQ(r->g4.mr.TR, 2000.0f);
        EXPECT_FLOAT_EQ(r->g4.mr.TE, 15.0f);
        EXPECT_EQ(r->g1.image_num, 7);
        EXPECT_FLOAT_EQ(r->g1.thick.z, 5.0f);
        EXPECT_FLOAT_EQ(r->g1.fov.x, 250.0f);
        EXPECT_FLOAT_EQ(r->g1.fov.y, 250.0f);
        EXPECT_FLOAT_EQ(r->g4.table_pos, 42.5f);
        EXPECT_EQ(r->g4.mr.echo_train, 2);
        EXPECT_FLOAT_EQ(r->g4.mr.field_strength, 1.5f);
        EXPECT_EQ(Text_Of(r->g4.mr.imaging_nucleus), "1H");
        EXPECT_EQ(Text_Of(r->g4.mr.receiving_coil), "Head");
        EXPECT_FLOAT_EQ(r->g4.recon_diameter, 300.0f);
        EXPECT_EQ(r->g1.orient_row, 1);  // right letter R: the left edge is left
        EXPECT_EQ(r->g1.orient_col, 4);
        EXPECT_NE(r->flags & Image_Flag_Edge_Labels, 0u);
        ASSERT_NE(r->data, nullptr);
        EXPECT_EQ(static_cast<const uint16_t*>(r->data)[11], 111);
      });
  // A record size that places the parts past the block is halved down to
  // 512; one that fits is kept.
  Numaris_2 halved;
  // Only the stated size changes; the parts stay on 512-byte records. Text record 11 would start
  // at 6 × 2048 = 12288, or at 6144 with 1024, both past the 5632 bytes. With 512 it starts at
  // 3072, where it really is.
  halved.record = 2048;
  row("numaris2_2048.ima", "NUMARIS 2: records of 2048 bytes halved until the parts fit", halved, 5632, "",
      [](const Kest_Image* r) {
        EXPECT_FLOAT_EQ(r->g4.mr.TR, 2000.0f);
        EXPECT_EQ(Text_Of(r->g3.patient_ID), "PID-7");
      });
  Numaris_2 kept;
  kept.record = kept.placed = 1024;
  // The default numbers would not fit at 1024 bytes, so the parts are packed closer: the image
  // part, record 10, starts at 5 × 1024 = 5120 and still ends inside the block. The installation
  // part, record 5, starts at 0 under the directory.
  kept.numbers = {5, 6, 8, 11, 9, 10};
  row("numaris2_1024.ima", "NUMARIS 2: records of 1024 bytes that fit are kept", kept, 6144, "",
      [](const Kest_Image* r) {
        EXPECT_FLOAT_EQ(r->g4.mr.TR, 2000.0f);
        EXPECT_EQ(r->g1.orient_col, 4);
      });
  // A part that starts inside the block but runs past its end is not read
  // at all; the others are.
  Numaris_2 cut;
  // (14 - 5) × 512 = 4608, which leaves 1024 bytes for a part of 1804. The place is behind the
  // image part, so the patient and image fields stay whole.
  cut.numbers[1] = 14;
  row("numaris2_cut.ima", "NUMARIS 2: a measurement part across the block's end", cut, 5632,
      "Part of the header (=Measurement) is out of bounds!", [](const Kest_Image* r) {
        EXPECT_FLOAT_EQ(r->g4.mr.TR, 0.0f);
        EXPECT_EQ(r->g4.scanning_sequence, nullptr);
        EXPECT_EQ(Text_Of(r->g3.patient_ID), "PID-7");
      });
  Numaris_2 other;
  // Only the right letter is unknown: the column code still comes from the top letter, but the
  // edge label flag needs both.
  other.right = 'X';
  other.system = "SOMATOM";
  // The default mode 600 is expected as SEM; 300 has no name, so the scanning sequence stays null.
  other.mode = 300;
  row("numaris2_ct.ima", "NUMARIS 2: SOMATOM makes CT; an unknown letter and mode leave their fields", other, 5632, "",
      [](const Kest_Image* r) {
        EXPECT_EQ(r->modality, Kest_Image_From_Modality_Str("CT"));
        EXPECT_EQ(Text_Of(r->g4.model), "SOMATOM");
        EXPECT_EQ(r->g1.orient_row, 0);
        EXPECT_EQ(r->g1.orient_col, 4);
        EXPECT_EQ(r->flags & Image_Flag_Edge_Labels, 0u);
        EXPECT_EQ(r->g4.scanning_sequence, nullptr);
      });
  Numaris_2 eleven;
  // The count is all that differs from the good file, and it alone must get the file refused, with
  // no record.
  eleven.entries = 11;
  Fixture refused{"numaris2_11.ima", "NUMARIS 2: a directory of 11 entries", Numaris_2_File(eleven), {},
                  F::Numaris_2, {}};
  refused.forced = true;
  t->push_back(refused);
  Fixture short_file{"numaris2_short.ima", "NUMARIS 2: a file shorter than its header",
                     Numaris_2_File({}).substr(0, 5000), {}, F::Numaris_2, {},
                     "End of File while reading: (5000 /vs/ 5632) ({input})"};
  short_file.forced = true;
  t->push_back(short_file);
}

// ---------------------------------------------------------------------------
// NUMARIS 1: 4096 big-endian header bytes with VAX floats in the same order;
// the pixels (little-endian, 4 × 3 of them) at the record the directory gives.

struct Numaris_1 {
  // Record numbers of the installation, measurement, image text and pixels.
  std::array<int16_t, 4> numbers = {1, 2, 3, 8};
  // The right letter gives the left edge by its opposite, so L yields row code 2. The top letter U
  // yields column code 5.
  char right = 'L', top = 'U';
  int16_t orientation = 1;  // coronal
  // Counts from 1 and selects one of the seven echo times. 9 lies beyond them, and the echo time
  // is then expected to stay 0.
  int16_t echo = 2;
};

std::string Numaris_1_File(const Numaris_1& n) {
  constexpr int16_t Record = 512;
  std::string block(4096, '\0');
  // Record numbers count from the start of the file, without the 5 that NUMARIS 2 subtracts: the
  // parts lie at 512, 1024 and 1536, the pixels at 8 × 512 = 4096.
  const auto at = [&n](int part) { return static_cast<std::size_t>(n.numbers[part] * Record); };

  Byte_Writer inst(Order::Big);
  inst.at(10).i16(4).i16(3).at(24).i16(4095);
  inst.at(38).i16(300).i16(50).at(76).i16(0).i16(4095).i16(2000);
  inst.at(258).i16(1).i16(3);
  Lay(&block, at(0), inst);

  Byte_Writer meas(Order::Big);
  meas.at(138).i16(2).i16(4);
  meas.at(180).text("Body", 16, ' ');
  meas.at(222).i16(n.echo).i16(11).i16(20).i16(n.orientation);
  // The first value is in minutes: 2.5 is expected as a scan time of 150 seconds. The repetition
  // and inversion times, 0.5 and 0.1, are expected as stored.
  meas.at(472).vax(2.5f).vax(0.5f).vax(0.1f);
  meas.at(756).vax(1.0f);
  // Thickness 5 and gap 1 add up to the slice distance of 6 that the row checks.
  meas.at(772).vax(5.0f).vax(1.0f);
  // The times follow the gap directly, all different, so the check can tell which was chosen: echo
  // 2 takes 25.
  for (float te : {11.0f, 25.0f, 33.0f, 44.0f, 55.0f, 66.0f, 77.0f}) meas.vax(te);
  meas.at(952).text("1H", 8, ' ');
  meas.at(1020).vax(-42.5f);
  // This part covers 1024 to 2047 and so runs over the text part's start at 1536. The text fields
  // fall in its gap between 484 and 756, and Lay keeps both sets of fields.
  Lay(&block, at(1), meas);

  Byte_Writer text(Order::Big);
  text.at(15).text("Klinikum", 25, ' ').text("Roe^Jim", 25, ' ');
  text.at(80).text("  N1-9", 12, ' ').at(99).u8(static_cast<uint8_t>(n.top));
  text.at(120).text("03-MAR-1991").at(160).text("10:20:30.00");
  text.at(236).u8(static_cast<uint8_t>(n.right));
  Lay(&block, at(2), text);

  Byte_Writer dir(Order::Big);
  dir.i16(4).i16(2).i16(Record).at(20);
  for (int16_t number : n.numbers) dir.i16(number).i16(0);
  // Put writes the directory's zero bytes as well. Its 36 bytes need record 0 to themselves, so
  // the parts start at record 1.
  Put(&block, 0, dir);

  // A fresh writer in its default little-endian order: the pixels do not follow the big-endian
  // header.
  Byte_Writer w;
  w.text(block).at(at(3));
  for (int i = 0; i < 12; ++i) w.u16(static_cast<uint16_t>(200 + i));
  return w.str();
}

void Numaris_1_Rows(std::vector<Fixture>* t) {
  // Takes finished bytes and a list of records, so that the short file can be cut first and expect
  // none. That row passes nullptr, which makes an empty function and leaves the fixture's check
  // unset.
  const auto row = [t](const char* file, const char* why, std::string bytes, std::vector<Record_Expect> records,
                       const char* says, std::function<void(const Kest_Image*)> check) {
    Fixture f{file, why, std::move(bytes), {}, F::Numaris_1, std::move(records), says};
    if (check) f.check = [check](Kest_Image** l, bool) { check(l[0]); };
    f.forced = true;
    t->push_back(std::move(f));
  };
  const std::vector<Record_Expect> image{{4, 3, 1, 1, 16, 0, 4096}};
  row("numaris1.ima", "NUMARIS 1: parts at records 1, 2 and 3, pixels at 8; the table position is not a weight",
      Numaris_1_File({}), image, "", [](const Kest_Image* r) {
        EXPECT_EQ(Text_Of(r->g4.manufacturer), "SIEMENS");
        EXPECT_EQ(Text_Of(r->g4.model), "MAGNETOM");
        EXPECT_EQ(r->modality, Kest_Image_From_Modality_Str("MR"));
        EXPECT_EQ(r->g2.pix_size, 12);
        EXPECT_EQ(r->g2.pix_high_bit, 11);
        EXPECT_EQ(r->g2.window_width, 300);
        EXPECT_EQ(r->g2.window_center, 50);
        EXPECT_EQ(r->g2.pix_largest, 4095);
        EXPECT_EQ(r->g3.patient_entry, 32);
        EXPECT_EQ(r->g3.patient_posture, 4);
        EXPECT_EQ(r->g4.mr.nb_phase_steps, 2);
        EXPECT_FLOAT_EQ(r->g4.mr.nex, 4.0f);
        EXPECT_EQ(Text_Of(r->g4.mr.receiving_coil), "Body");
        EXPECT_EQ(r->g4.mr.echo_num, 2);
        EXPECT_FLOAT_EQ(r->g4.mr.TE, 25.0f);  // the second echo's time
        EXPECT_EQ(r->g1.image_num, 11);
        EXPECT_EQ(r->image_type, Image_Type_Coronal);
        EXPECT_FLOAT_EQ(r->g4.scan_time, 150.0f);
        EXPECT_FLOAT_EQ(r->g4.mr.TR, 0.5f);
        EXPECT_FLOAT_EQ(r->g4.mr.TI, 0.1f);
        EXPECT_FLOAT_EQ(r->g4.mr.field_strength, 1.0f);
        EXPECT_FLOAT_EQ(r->g1.thick.z, 5.0f);
        EXPECT_FLOAT_EQ(r->g1.dim.z, 6.0f);
        EXPECT_EQ(Text_Of(r->g4.mr.imaging_nucleus), "1H");
        EXPECT_NE(r->g3.patient_weight, -42.0f);
        EXPECT_NE(r->g3.patient_weight, -42.5f);
        EXPECT_EQ(Text_Of(r->g3.hospital_name), "Klinikum");
        EXPECT_EQ(Text_Of(r->g3.patient_name.family), "Roe");
        EXPECT_EQ(Text_Of(r->g3.patient_ID), "N1-9");
        EXPECT_EQ(r->g1.image_date.year, 1991);
        EXPECT_EQ(r->g1.image_date.month, 3);
        int hour = 0, minute = 0;
        float second = 0;
        ASSERT_NE(Get_Kest_Time(&r->g1.image_time, &hour, &minute, &second), 0);
        EXPECT_EQ(hour * 100 + minute, 1020);
        EXPECT_EQ(r->g1.orient_row, 2);  // right letter L: the left edge is right
        EXPECT_EQ(r->g1.orient_col, 5);
        EXPECT_NE(r->flags & Image_Flag_Edge_Labels, 0u);
        ASSERT_NE(r->data, nullptr);
        EXPECT_EQ(static_cast<const uint16_t*>(r->data)[11], 211);
      });
  Numaris_1 odd;
  odd.right = 'X';
  odd.orientation = 5;
  odd.echo = 9;
  row("numaris1_odd.ima", "NUMARIS 1: an unknown letter, orientation and echo number leave their fields",
      Numaris_1_File(odd), image, "", [](const Kest_Image* r) {
        EXPECT_EQ(r->g1.orient_row, 0);
        EXPECT_EQ(r->flags & Image_Flag_Edge_Labels, 0u);
        EXPECT_EQ(r->image_type & (Image_Type_Sagittal | Image_Type_Coronal), 0);
        EXPECT_FLOAT_EQ(r->g4.mr.TE, 0.0f);
      });
  // A part that starts inside the block but runs past its end is not read.
  Numaris_1 cut;
  // Record 7 starts at 3584, which leaves 512 bytes for a part of 1024.
  cut.numbers[1] = 7;
  row("numaris1_cut.ima", "NUMARIS 1: a measurement part across the block's end", Numaris_1_File(cut), image,
      "Part of the header (=Measurement) is out of bounds!", [](const Kest_Image* r) {
        EXPECT_FLOAT_EQ(r->g4.mr.TR, 0.0f);
        EXPECT_EQ(r->g4.mr.receiving_coil, nullptr);
        EXPECT_EQ(Text_Of(r->g3.patient_ID), "N1-9");
      });
  row("numaris1_short.ima", "NUMARIS 1: a file shorter than its header", Numaris_1_File({}).substr(0, 3000), {},
      "End of File while reading: (3000 /vs/ 4096) ({input})", nullptr);
}

}  // namespace

// Fills each part at its own offsets and then places it. Number 3 is skipped here, since the
// pixels go behind the block in Numaris_2_File.
std::string Numaris_2_Block(const Numaris_2& n) {
  std::string block(5632, '\0');
  // Records count from 5, so record 6 of 512 bytes starts at 512 and record 7 at 1024.
  const auto at = [&n](int part) { return static_cast<std::size_t>((n.numbers[part] - 5) * n.placed); };

  Byte_Writer inst;
  inst.text("MR01").text("City Clinic", 12, ' ').text("VB10", 8, ' ').text("4711", 32, ' ');
  Put(&block, at(0), inst);

  Byte_Writer meas;
  meas.at(12).vax(120.5f).vax(70.0f);
  meas.at(40).i32(30).i32(n.mode);
  meas.at(264).vax(300.0f).vax(2000.0f);
  meas.at(364).i32(7).vax(10.0f).vax(20.0f).vax(30.0f);
  meas.at(392).vax(5.0f);
  meas.at(400).vax(250.0f).vax(42.5f);
  // Two 16-bit halves in one word: the low one, 2, is the echo train the row expects. Reading all
  // 32 bits would give 196610.
  meas.at(512).i32(0x00030002);
  meas.at(520).vax(15.0f);
  meas.at(884).vax(1.5f);
  meas.at(980).text("1H", 8, ' ').text("Head", 32, ' ');
  meas.at(1020).vax(300.0f);
  meas.at(1800).i32(1);
  Put(&block, at(1), meas);

  Byte_Writer text;
  text.at(2).text("MAGNETOM", 14, ' ');
  // The letter is the second of four characters, at 392, with blanks around it; the right one sits
  // the same way at 404.
  text.at(391).text(std::string{' ', n.top, ' ', ' '});
  text.at(403).text(std::string{' ', n.right, ' ', ' '});
  text.at(411).text(n.system, 9, ' ');
  text.at(451);
  Put(&block, at(2), text);

  Byte_Writer patient;
  patient.text("Doe^John", 26, ' ').at(28).text(" PID-7", 12, ' ').text("1950-04-03");
  patient.at(52).text("M ").at(84).text("Smith^Ann", 26, ' ');
  patient.at(112).i32(0x1234).text("  brain", 8, ' ');
  Put(&block, at(4), patient);

  Byte_Writer image;
  image.at(138).i16(4).i16(3).at(148).i16(4095);
  image.at(158).i16(400).i16(40).at(184).i16(0).i16(4095);
  image.at(196).i16(-1).i16(3).at(210);
  Put(&block, at(5), image);

  // The directory last: an installation part at record 5 lies over it.
  Byte_Writer dir;
  // The count is written as given, while eleven slots follow whatever it says.
  dir.i16(n.entries).i16(2).i16(n.record);
  dir.at(8);
  std::array<int16_t, 11> entry{};
  // Slots 0 to 3 take the first four numbers, slots 9 and 10 the patient and image parts (9 - 5 =
  // 4, 10 - 5 = 5). Slots 4 to 8 stay 0.
  for (int k : {0, 1, 2, 3, 9, 10}) entry[k] = n.numbers[k < 4 ? k : k - 5];
  for (int16_t e : entry) dir.i16(e).i16(0);
  // 8 + 11 × 4 = 52 bytes, zeros included, replace the start of the block, so the directory stays
  // whole even when a part begins at 0.
  Put(&block, 0, dir);
  return block;
}

void Siemens_Raw_Rows(std::vector<Fixture>* t) {
  Plus4_Rows(t);
  Vision_Rows(t);
  Numaris_2_Rows(t);
  Numaris_1_Rows(t);
}

}  // namespace vendor_fixtures
