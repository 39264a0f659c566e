/*
 * Builds SOMATOM PLUS and SOMATOM DR files in memory and adds them to the fixture table with the
 * header fields, pixels or error text expected from reading them. Plus_Block makes only the
 * 4096-byte header, and its rows append the pixels themselves. Dr_File takes its pixels
 * ready-made, either as plain words or as the output of Dr_Coded, and places them after the
 * header. The writers go through each header in ascending offsets, and many checks repeat
 * constants written there, so the two must change together.
 */
#include "fixtures_siemens_ct.h"

#include <cstdint>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "imgconv/core/image_names.h"
#include "tests/testkit/byte_writer.h"
#include "tests/testkit/float_encode.h"

namespace vendor_fixtures {

using testkit::Byte_Writer;
using testkit::Order;
using F = Image_Format_Id;

namespace {

// Appends `v` as a four-byte VAX F float. The bytes go in raw because that format has its own byte
// order, which the writer's little-endian setting must not touch. Returns the writer so that calls
// can be chained.
Byte_Writer& Vax(Byte_Writer& w, float v) {
  const auto bytes = testkit::Encode_VAX_F(v);
  return w.raw(bytes.data(), bytes.size());
}

}  // namespace

// Writes the header up to 4096, where pixels must follow directly. Fields without an `at` of their
// own rely on the width of the one before: the scan time lands at 0x43C because the 300 at 0x438
// takes four bytes.
std::string Plus_Block(const Plus& p) {
  Byte_Writer w(Order::Little);
  w.at(0x270);
  Vax(w, p.scale);
  w.at(0x298).text("SOMATOM PLUS");
  w.at(0x354).text("17-MAR-1998", 12, ' ').text("14:23:05");
  w.at(0x36B).text("02-JAN-1950").text("M");
  w.at(0x430).i32(137).at(0x438).i32(300);
  Vax(w, 1.5f);
  w.i32(8);
  w.at(0x458).i32(p.pilot);
  w.at(0x4AC).i32(200);
  w.at(0x504).i32(p.vertical_sign).i32(p.table_sign);
  w.at(0x530).i32(p.diameter);
  Vax(w, p.zoom);
  w.at(0x608).i32(p.table);
  // This date is a day later than the one at 0x354, so the check for day 18 fails if the image
  // date is taken from there.
  w.at(0x618).i32(p.number).text("18-MAR-1998", 12, ' ').text("09:10:11.00", 12, ' ');
  // The blanks around this text, and the one before the patient ID below, must be gone from the
  // expected "contrast" and "P123".
  w.at(0x680).text("  contrast  ", 40, ' ');
  w.at(0xC00).text(p.model, 24, ' ');
  w.at(0xC1E).text("Stadtspital", 30, ' ');
  w.at(0xC60).text("Muster^Hans", 24, ' ').text(" P123", 12, ' ');
  w.at(0xCC1).text(p.tilt, 12, ' ');
  w.at(0xCD9).text("CE").text(p.centre_h, 10, ' ').text(p.centre_v, 10, ' ');
  w.at(0xCFD).text(p.left, 10, ' ').text(p.top, 10, ' ').text("STUDYC", 10, ' ');
  w.at(4096);
  return w.str();
}

// Writes two 16-bit counts for each row, the pixels left uncoded at its left and right ends, then
// the difference bytes of all rows as one stream.
std::string Dr_Coded(const std::vector<std::pair<int16_t, int16_t>>& rows, const std::vector<uint8_t>& stream) {
  Byte_Writer w(Order::Little);
  for (const auto& [c, d] : rows) w.i16(c).i16(d);
  std::vector<uint8_t> s = stream;
  // The loop below takes bytes in pairs, so an odd stream needs one more byte or `s[k + 1]` would
  // run past the end.
  if (s.size() % 2 != 0) s.push_back(0);
  // The bytes of each pair are swapped: a stream of 10, 1 is stored as 1, 10.
  for (std::size_t k = 0; k < s.size(); k += 2) w.u8(s[k + 1]).u8(s[k]);
  return w.str();
}

std::string Dr_File(const Dr& d) {
  Byte_Writer w(Order::Little);
  // On tape a 2048-byte block comes first, so all later offsets are relative to `at` and the
  // pixels move from 2048 to 4096.
  const std::size_t at = d.tape ? 2048 : 0;
  if (d.tape) {
    w.text("PS").text(d.archive, 2).text("001").text("ID 4711", 37, ' ').text("017").text("17-MAR-98").text(
        "08:15:30");
  }
  w.at(at + 2).i16(d.model);
  w.at(at + 26).i16(512);
  w.at(at + 34).text("SN 4711", 32, ' ').text(d.archive, 2).i16(9).i16(4).i16(d.matrix);
  w.at(at + 130).text(d.scan_mode, 2);
  for (int16_t v : {250, 3, 125, 250, 4, -15, 310, 120}) w.i16(v);
  w.at(at + 170).i16(30);
  w.at(at + 190).i16(1);
  w.at(at + 238).u8(1).u8(3);
  w.at(at + 310).i16(400).i16(40);
  // The annotation: its first line names the system and the hospital.
  w.at(at + 512).text("SOMATOM DR", 15, ' ').text("Klinikum Nord", 25, ' ').text("Meier^Anna", 37, ' ');
  w.at(at + 512 + 97).text(d.top, 2);
  w.at(at + 512 + 204).text("042");
  // The annotation has lines of 40 characters, so 236 and 276 are the same column of two
  // successive lines: the right-hand label is written downwards, one letter a line. A missing
  // letter becomes a blank.
  w.at(at + 512 + 236).u8(d.right.empty() ? ' ' : static_cast<uint8_t>(d.right[0]));
  w.at(at + 512 + 276).u8(d.right.size() < 2 ? ' ' : static_cast<uint8_t>(d.right[1]));
  w.at(d.tape ? 4096 : 2048);
  w.text(d.pixels);
  return w.str();
}

namespace {

// Adds an image whose matrix has to come from the file's length, and one whose length allows none.
void Plus_Rows(std::vector<Fixture>* t) {
  Byte_Writer pixels(Order::Little);
  for (int i = 0; i < 256 * 256; ++i) pixels.u16(static_cast<uint16_t>(i % 4096));
  Plus axial;
  axial.model = "SOMATOM PLUS S";
  t->push_back({"plus_axial.ima", "SOMATOM PLUS: a 256 x 256 axial image, the matrix from the file's size",
                Plus_Block(axial) + pixels.str(), {}, F::Somatom_Plus, {{256, 256, 1, 1, 16, 0, 4096}}, "", true,
                [](Kest_Image** l, bool) {
                  const Kest_Image* r = l[0];
                  EXPECT_EQ(r->modality, Kest_Image_From_Modality_Str("CT"));
                  EXPECT_EQ(Text_Of(r->g4.manufacturer), "SIEMENS");
                  EXPECT_EQ(Text_Of(r->g4.model), "SOMATOM PLUS S");
                  EXPECT_EQ(Text_Of(r->g3.hospital_name), "Stadtspital");
                  EXPECT_EQ(Text_Of(r->g3.patient_ID), "P123");
                  EXPECT_EQ(Text_Of(r->g3.patient_name.family), "Muster");
                  EXPECT_EQ(Text_Of(r->g1.image_comment), "contrast");
                  EXPECT_EQ(Text_Of(r->g1.study_comment), "STUDYC");
                  EXPECT_EQ(r->g3.patient_sex, 'M');
                  EXPECT_EQ(r->g1.study_date.year, 1998);
                  EXPECT_EQ(r->g1.image_date.day, 18);
                  EXPECT_EQ(r->g3.patient_birth_date.year, 1950);
                  EXPECT_EQ(r->g1.series_num, 7);
                  EXPECT_EQ(r->g1.image_num, 0);
                  EXPECT_FLOAT_EQ(r->g4.kvp, 137.0f);
                  EXPECT_FLOAT_EQ(r->g4.exposure, 300.0f);
                  EXPECT_FLOAT_EQ(r->g4.tube_current, 200.0f);
                  EXPECT_FLOAT_EQ(r->g4.scan_time, 1.5f);
                  EXPECT_FLOAT_EQ(r->g1.thick.z, 8.0f);
                  EXPECT_FLOAT_EQ(r->g4.gantry_tilt, -12.0f);
                  EXPECT_FLOAT_EQ(r->g4.table_pos, -120.0f);
                  EXPECT_FLOAT_EQ(r->g1.dim.x, 500.0f / 256.0f);
                  EXPECT_EQ(r->g1.orient_row, 2);
                  EXPECT_EQ(r->g1.orient_col, 4);
                  EXPECT_EQ(r->image_type, Image_Type_Axial);
                  EXPECT_EQ(r->g3.patient_entry, 32);
                  EXPECT_EQ(r->g3.patient_posture, 1);
                  EXPECT_FLOAT_EQ(r->g2.rescale_intercept, -1024.0f);
                  EXPECT_EQ(r->g2.pix_size, 12);
                  ASSERT_NE(r->data, nullptr);
                  // The values repeat every 4096 pixels to stay within 12 bits, so pixel 4097 (row
                  // 16, column 1) holds 1.
                  EXPECT_EQ(static_cast<const uint16_t*>(r->data)[4097], 1);
                }});
  // 4096 bytes hold only 2048 pixels of the 65,536 needed, hence the x of 0 in the message.
  t->push_back({"plus_small.ima", "SOMATOM PLUS: a file too small for 256 x 256 pixels gives no matrix",
                Plus_Block(Plus{}) + std::string(4096, '\0'), {}, F::Somatom_Plus, {},
                "Invalid image resolution (x:\x01" "0\x02"});
}

void Dr_Rows(std::vector<Fixture>* t) {
  // Row 0 leaves 2 pixels uncoded at each end; row 1 starts with an escaped
  // step (E5, then two bytes: the third is the step); the other rows are
  // all uncoded.
  std::vector<std::pair<int16_t, int16_t>> rows{{2, 2}, {0, 0}};
  // Only the 14 added rows get {16, 0}, which leaves all 16 pixels uncoded, so they take nothing
  // from the stream.
  rows.resize(16, {16, 0});
  std::vector<uint8_t> stream{10, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, static_cast<uint8_t>(-5), 0xE5, 0x77, 3};
  // Row 0 uses 12 bytes for its 12 coded pixels. Row 1 uses the three escape bytes for its first
  // pixel and these 15 ones for the rest, 30 bytes in all.
  stream.resize(stream.size() + 15, 1);
  Dr coded;
  coded.pixels = Dr_Coded(rows, stream);
  t->push_back({"dr_coded.ima", "SOMATOM DR: difference-coded rows, uncoded ends, an escaped step", Dr_File(coded), {},
                F::Somatom_Dr, {{16, 16, 1, 1, 16, 0, 2048}}, "", true, [](Kest_Image** l, bool) {
                  const Kest_Image* r = l[0];
                  EXPECT_EQ(Text_Of(r->g4.model), "SOMATOM DR1-25");
                  EXPECT_EQ(Text_Of(r->g3.hospital_name), "Klinikum Nord");
                  EXPECT_EQ(Text_Of(r->g3.patient_name.family), "Meier");
                  EXPECT_EQ(r->g1.image_num, 42);
                  EXPECT_EQ(r->image_type, Image_Type_Axial);
                  EXPECT_EQ(r->g2.compression, 1);
                  EXPECT_EQ(r->g2.pix_size, 16);
                  EXPECT_EQ(r->g2.pix_high_bit, 15);
                  EXPECT_FLOAT_EQ(r->g2.rescale_intercept, 0.0f);
                  EXPECT_FLOAT_EQ(r->g1.fov.x, 250.0f);
                  EXPECT_FLOAT_EQ(r->g4.kvp, 125.0f);
                  EXPECT_FLOAT_EQ(r->g4.gantry_tilt, -15.0f);
                  EXPECT_FLOAT_EQ(r->g4.table_pos, 310.0f);
                  EXPECT_FLOAT_EQ(r->g1.org.z, 310.0f);
                  EXPECT_FLOAT_EQ(r->g4.table_height, 120.0f);
                  EXPECT_FLOAT_EQ(r->g1.org.y, -120.0f);
                  EXPECT_EQ(r->g4.rotation_dir, 1);
                  EXPECT_EQ(r->g3.patient_entry, 32);
                  EXPECT_EQ(r->g3.patient_posture, 3);
                  EXPECT_EQ(r->g2.window_width, 400);
                  EXPECT_EQ(r->g2.window_center, 40);
                  EXPECT_EQ(r->g1.orient_col, 1);
                  EXPECT_EQ(r->g1.orient_row, 1);
                  ASSERT_NE(r->data, nullptr);
                  const auto* p = static_cast<const uint16_t*>(r->data);
                  EXPECT_EQ(p[1], 0);
                  EXPECT_EQ(p[2], 10);
                  // Ten steps of 1 from the 10 at index 2 give 20 here, and the step of -5 gives
                  // 15 at index 13.
                  EXPECT_EQ(p[12], 20);
                  EXPECT_EQ(p[13], 15);
                  EXPECT_EQ(p[14], 0);
                  // The running value carries over from one row to the next: 15 at the end of row
                  // 0 plus the escaped step of 3 is 18, and 15 more ones reach 33 at index 31.
                  EXPECT_EQ(p[16], 18);
                  EXPECT_EQ(p[31], 33);
                  EXPECT_EQ(p[32], 0);
                }});
  Dr tape;
  tape.tape = true;
  tape.archive = "A0";
  tape.model = 3;
  tape.matrix = 4;
  tape.scan_mode = "XT";
  tape.top = "HE";
  tape.right = "FR";
  Byte_Writer plain(Order::Little);
  // 1000 to 1015 fit in the 11 bits expected of uncoded pixels.
  for (int i = 0; i < 16; ++i) plain.u16(static_cast<uint16_t>(1000 + i));
  tape.pixels = plain.str();
  t->push_back({"dr_tape.ima", "SOMATOM DR on tape: plain 11-bit pixels at 4096, a scout, an unknown model code",
                Dr_File(tape), {}, F::Somatom_Dr_2560, {{4, 4, 1, 1, 16, 0, 4096}}, "", true,
                [](Kest_Image** l, bool) {
                  const Kest_Image* r = l[0];
                  EXPECT_EQ(Text_Of(r->g4.model), "invalid value");
                  EXPECT_EQ(r->image_type, Image_Type_Scout);
                  EXPECT_EQ(r->g2.compression, 0);
                  EXPECT_EQ(r->g2.pix_size, 11);
                  EXPECT_EQ(r->g2.pix_high_bit, 10);
                  EXPECT_FLOAT_EQ(r->g2.rescale_intercept, -1024.0f);
                  // The 42 comes from the annotation; the tape block's own numbers, 001 and 017,
                  // must not replace it.
                  EXPECT_EQ(r->g1.image_num, 42);
                  EXPECT_EQ(r->g1.image_date.day, 17);
                  EXPECT_EQ(r->g1.image_date.month, 3);
                  EXPECT_EQ(r->g1.orient_col, 5);
                  EXPECT_EQ(r->g1.orient_row, 3);
                  ASSERT_NE(r->data, nullptr);
                  EXPECT_EQ(static_cast<const uint16_t*>(r->data)[15], 1015);
                }});
  // The annotation starts at 512, so a cut at 1000 leaves 488 of the 1024 bytes asked for, the two
  // figures in the message.
  t->push_back({"dr_short.ima", "SOMATOM DR: a file that ends inside its annotation", Dr_File(Dr{}).substr(0, 1000),
                {}, F::Somatom_Dr, {}, "End of File while reading: (488 /vs/ 1024) ({input})"});
}

}  // namespace

void Siemens_CT_Rows(std::vector<Fixture>* t) {
  Plus_Rows(t);
  Dr_Rows(t);
}

}  // namespace vendor_fixtures
