// Optimed XA fixtures: runs of lossless JPEG frames beside the archive's
// patient file. Every row shares one patient file, since the table is also
// read from one folder.
#include "fixtures_optimed.h"

#include <gtest/gtest.h>

#include "fixtures_jpeg.h"
#include "imgconv/core/image_names.h"
#include "support/dicomlib/values.h"
#include "tests/testkit/byte_writer.h"

namespace vendor_fixtures {

using testkit::Byte_Writer;
using testkit::Order;
using F = Image_Format_Id;

// Fields lie at fixed offsets in a record of 670 bytes. A version prefix moves them all by 4, as
// it is put in front after the record is complete.
std::string Optimed_Archive(const Optimed_Patient& p) {
  Byte_Writer w(Order::Little);
  w.text("DOE^JOHN").at(30).text("OPT-17").at(45).text("20030415").at(54).text("101112");
  w.at(61).text("19500101").at(70).u8('F').text("HOUSE^GREGORY").at(101).u8(1).u8(p.injections);
  w.u16(p.width).u16(p.height).u8(0).text("coronary run").at(180).text("HUG").text("XA");
  w.at(270);
  // Four bytes for each run, placed by its position in the list. The 400 bytes from 270 to 670
  // hold 100 runs; a longer list would pass the record's end.
  for (const Optimed_Patient::Run& r : p.runs) w.u8(static_cast<uint8_t>(r.plane)).u8(r.speed).u16(r.images);
  w.at(670);
  std::string record = w.str();
  // `cut` is the length to keep, counted without the version prefix; 0 keeps the whole record.
  if (p.cut != 0) record.resize(p.cut);
  // The explicit length 4 takes in the literal's closing zero.
  return (p.version ? std::string("2.0", 4) : std::string()) + record;
}

// A header of 8 bytes, then for each frame its 32-bit size and its JPEG stream. There is no frame
// count in it, so the frames can be found only by stepping from size to size.
std::string Optimed_Jpeg_Run(const std::vector<std::string>& frames) {
  Byte_Writer w(Order::Little);
  w.text("DIMA").u8(2).at(8);
  for (const std::string& f : frames) w.i32(static_cast<int32_t>(f.size())).text(f);
  return w.str();
}

// Both rows use the same two good frames, so the second row's failure can come only from the run's
// number.
void Optimed_Rows(std::vector<Fixture>* t) {
  const std::string archive = Optimed_Archive({});
  // Frames of 8 x 4 = 32 samples that start at 0 and 50, so that a sample tells which frame it is
  // from.
  const std::string first = Lossless_Grey_8(8, 4, 0), second = Lossless_Grey_8(8, 4, 50);
  // Expected offsets point at a frame's size field, not at its JPEG stream: 8 for the first, and 8
  // + 4 + the first stream's length for the second.
  const auto at_2 = static_cast<unsigned>(8 + 4 + first.size());
  // Run 2 announces three images; the third frame's size is negative.
  Byte_Writer bad(Order::Little);
  // Appended after the two good frames. The row expects both of them to be delivered along with
  // the error for the third.
  bad.i32(-5).fill(16, 0xFF);
  t->push_back({"XA02.run", "Optimed run of lossless frames, the patient and the run's entry from ARCHIVE.PAT",
                Optimed_Jpeg_Run({first, second}) + bad.str(), {{"ARCHIVE.PAT", archive}}, F::Optimed_Xa,
                {{8, 4, 1, 1, 8, 0, 8}, {8, 4, 1, 1, 8, 0, at_2}}, "Bad frame size for frame #3", false,
                [](Kest_Image** l, bool) {
                  const Kest_Image* r = l[0];
                  EXPECT_EQ(r->modality, Kest_Image_From_Modality_Str("XA"));
                  EXPECT_STREQ(r->g4.manufacturer, "Optimed");
                  EXPECT_STREQ(r->g4.pixel_int_relationship, "LN");
                  EXPECT_STREQ(r->g4.cr.radiation_setting, "GR");
                  EXPECT_STREQ(r->g3.patient_name.family, "DOE");
                  EXPECT_STREQ(r->g3.physician_name.family, "HOUSE");
                  EXPECT_STREQ(r->g3.patient_ID, "OPT-17");
                  EXPECT_STREQ(r->g1.study_comment, "coronary run");
                  EXPECT_STREQ(r->g3.hospital_name, "HUG");
                  EXPECT_EQ(r->g3.patient_sex, 'F');
                  EXPECT_EQ(r->g1.nb_series, 3);
                  EXPECT_EQ(r->g1.series_num, 3);
                  // The number of images the archive announces, not the two that could be read.
                  EXPECT_EQ(r->g1.nb_temporal_pos, 3);
                  EXPECT_EQ(r->image_type & Image_Type_Sagittal, Image_Type_Sagittal);
                  EXPECT_FLOAT_EQ(r->g1.frame_time, 40.0f);
                  for (int k = 0; k < 2; ++k) {
                    EXPECT_EQ(l[k]->g2.compression, 0x81);
                    // Frames are numbered from 1, while the list begins at index 0.
                    EXPECT_EQ(l[k]->g1.image_num, k + 1);
                    EXPECT_EQ(l[k]->g1.temporal_pos, k + 1);
                    ASSERT_NE(l[k]->data, nullptr);
                  }
                  // The last of 32 samples counted from 0. In the second frame, sample 5 is 50 + 5
                  // = 55.
                  EXPECT_EQ(static_cast<const uint8_t*>(l[0]->data)[31], 31);
                  EXPECT_EQ(static_cast<const uint8_t*>(l[1]->data)[5], 55);
                },
                "Multi-part file format!"});
  // The 7 in the message comes from the file's name, and no frames are expected although both are
  // intact.
  t->push_back({"XA07.run", "Optimed run whose number ARCHIVE.PAT does not hold",
                Optimed_Jpeg_Run({first, second}), {{"ARCHIVE.PAT", archive}}, F::Optimed_Xa, {},
                "Injection number out of range (7 /vs/ 1 to 3)", false, {}, "Multi-part file format!"});
}

}  // namespace vendor_fixtures
