// Camtronics XA fixtures: the 472-byte series header, frames of a 24-byte
// head and a block (1,000 bytes of frame header, then a lossless JPEG stream
// or raw 8-bit pixels), and the companion "header".
#include <gtest/gtest.h>

#include "fixtures_jpeg.h"
#include "imgconv/core/image_names.h"
#include "tests/testkit/byte_writer.h"
#include "vendor_fixtures.h"

namespace vendor_fixtures {

namespace {

using F = Image_Format_Id;
using testkit::Byte_Writer;
using testkit::Order;

// Builds Camtronics series files, frame by frame, with the companion "header" and a run file, and
// adds their rows to the fixture table. Series_Header, Frame and Companion write this study
// number, which ties the pieces together; one row changes it in a single frame to end the series
// there. The rows cover lossless and raw frames, a frame that is skipped, a missing companion, and
// a block that holds run attributes in place of an image.
constexpr int32_t Study = 77;

// Height comes before width, in the arguments as in the file: Series_Header(3, 4, 8) announces
// three images 8 wide and 4 high. The final at(472) sets the full length, so the first frame can
// be appended directly.
std::string Series_Header(int32_t images, int32_t height, int32_t width) {
  Byte_Writer w(Order::Big);
  w.u32(0).u32(0x01309194).at(64).i32(Study).at(180).i32(1).at(188).i32(2).at(212).i32(images);
  w.at(220).i32(height).i32(width).at(236).text("20011231").text("235959").at(472);
  return w.str();
}

// One frame: its head (with the study number `study`), an empty frame
// header and `pixels`.
std::string Frame(const std::string& pixels, int32_t study = Study) {
  Byte_Writer w(Order::Big);
  // The head is 4 + 8 + 4 + 4 + 4 = 24 bytes. The length at byte 16 counts the head and the frame
  // header as well as the pixels, so start plus length is the next frame: 12 raw pixels give
  // 1,036.
  w.u32(0x1234).fill(8).i32(study).i32(static_cast<int32_t>(24 + 1000 + pixels.size())).i32(1);
  w.at(24 + 1000).text(pixels);
  return w.str();
}

std::string Companion() {
  Byte_Writer w(Order::Big);
  // The study number sits at offset 64, as in Series_Header. The patient "PAT" and ID "XA-77"
  // differ from those in the run file, so a check can tell which source won.
  w.at(64).i32(Study).at(244).text("ANGIO").at(268).text("PAT").at(320).text("20011230").text("101010");
  w.at(340).text("XA-77").at(360).text("Heart Centre").at(380).text("coronary").at(412).u8('M');
  w.at(428).text("19400101").at(440).text("CARDIO").at(588).i32(30).i32(3).i32(2).at(612).text("Arcomax");
  w.at(640);
  return w.str();
}

// The run file after series `n`: its attributes and an ACR-NEMA header of
// big-endian elements with the patient's name and ID.
std::string Run_File(int32_t n) {
  Byte_Writer nema(Order::Big);
  // Each element is group, element, 32-bit length and value, with no VR. The lengths are written
  // by hand and must match the even-sized texts, which is why "RUN^PATIENT " ends in a space.
  nema.u16(0x0008).u16(0x0060).u32(2).text("XA");
  nema.u16(0x0010).u16(0x0010).u32(12).text("RUN^PATIENT ");
  nema.u16(0x0010).u16(0x0020).u32(6).text("RUN-ID");
  Byte_Writer w(Order::Big);
  w.at(180).i32(n + 1).at(188).i32(n).at(488).i32(static_cast<int32_t>(nema.size() + 62));
  // 1496 is 472 + 24 + 1000, where the pixels of a first frame would start. The bytes 5 and 0
  // there, with the text 18 bytes on, are the same pattern the last row puts into a frame.
  w.at(1496).u8(5).u8(0).at(1514).text("RUN ATTRIBUTES").at(1534).text(nema.str());
  return w.str();
}

}  // namespace

void Camtronics_Rows(std::vector<Fixture>* t) {
  const std::string first = Frame(Lossless_Grey_8(8, 4, 0)), dct = Frame(Dc_Jpeg(0xC0, 8, 8, 8, 1, {})),
                    third = Frame(Lossless_Grey_8(8, 4, 100));
  // The record of a lossless frame points at the frame's head, whereas a raw frame's points at its
  // pixels, 1,024 bytes further. The third frame's start has to add the size of the skipped one.
  const unsigned at_1 = 472, at_3 = static_cast<unsigned>(472 + first.size() + dct.size());
  t->push_back({"E0001S0002",
                "Camtronics series of lossless frames (a DCT frame between them skipped), its run file and companion",
                Series_Header(3, 4, 8) + first + dct + third, {{"header", Companion()}, {"E0001S0003", Run_File(2)}},
                F::Camtronics_Xa,
                {{8, 4, 1, 1, 8, 0, at_1}, {8, 4, 1, 1, 8, 0, at_3}}, "Bad JPEG header for frame #2", false,
                [](Kest_Image** l, bool) {
                  ASSERT_NE(l[1], nullptr);
                  EXPECT_EQ(l[0]->g1.image_num, 1);
                  EXPECT_EQ(l[1]->g1.image_num, 3);  // the skipped frame is counted
                  EXPECT_EQ(l[0]->g1.temporal_pos, 1);
                  // Unlike the image number, the temporal position counts only the frames kept, so
                  // it goes 1, 2 where the numbers go 1, 3.
                  EXPECT_EQ(l[1]->g1.temporal_pos, 2);
                  EXPECT_EQ(l[1]->g2.compression, 0x81);
                  EXPECT_EQ(l[0]->g1.study_num, Study);
                  EXPECT_EQ(l[0]->g1.series_num, 3);
                  EXPECT_EQ(l[0]->modality, Kest_Image_From_Modality_Str("XA"));
                  EXPECT_STREQ(l[0]->g3.patient_name.family, "RUN");  // the run file's header comes first
                  EXPECT_STREQ(l[0]->g3.patient_ID, "RUN-ID");
                  EXPECT_STREQ(l[0]->g3.hospital_name, "Heart Centre");
                  EXPECT_STREQ(l[0]->g4.model, "Arcomax");
                  EXPECT_EQ(l[0]->g3.patient_sex, 'M');
                  EXPECT_FLOAT_EQ(l[0]->g1.frame_time, 66.666664f);
                  EXPECT_FLOAT_EQ(l[0]->g1.dim.y, 2.0f);  // wider than high
                  ASSERT_NE(l[1]->data, nullptr);
                  // The third frame was built with a base of 100 and pixel 5 adds its index, so
                  // this value cannot come from the first frame.
                  EXPECT_EQ(static_cast<const uint8_t*>(l[1]->data)[5], 105);
                },
                "Multi-part file format!"});

  std::string pixels;
  // Appended one char at a time because the first pixel is 0, which would end a C string. The
  // last, 11 x 3 = 33, is checked below.
  for (int i = 0; i < 12; ++i) pixels += static_cast<char>(i * 3);
  const std::string raw = Frame(pixels);
  // Both frames still give records without the companion; only the message tells of it. Their
  // pixels start at 472 + 1,024 = 1,496 and 472 + 1,036 + 1,024 = 2,532.
  t->push_back({"E0003S0001", "Camtronics series of raw frames without its companion",
                Series_Header(2, 3, 4) + raw + raw, {}, F::Camtronics_Xa,
                {{4, 3, 1, 1, 8, 0, 472 + 1024}, {4, 3, 1, 1, 8, 0, static_cast<unsigned>(472 + raw.size() + 1024)}},
                "Unable to locate file \"header\" in", false,
                [](Kest_Image** l, bool) {
                  EXPECT_EQ(l[1]->image_type, Image_Type_Screen_Save);
                  EXPECT_EQ(l[1]->g2.compression, 0);
                  ASSERT_NE(l[1]->data, nullptr);
                  EXPECT_EQ(static_cast<const uint8_t*>(l[1]->data)[11], 33);
                },
                "Multi-part file format!"});
  // The header announces three images, but the second frame carries study 78. The good third frame
  // is not reached, so one record remains.
  t->push_back({"E0004S0001", "Camtronics frame of another study ends the series",
                Series_Header(3, 3, 4) + raw + Frame(pixels, Study + 1) + raw, {}, F::Camtronics_Xa,
                {{4, 3, 1, 1, 8, 0, 472 + 1024}}, "I got lost during scan of file at image \x01" "1", false, {},
                "Multi-part file format!"});
  // The length 2 takes the literal's closing NUL as a second byte; with the 16 zeros the text
  // lands 18 bytes into the block.
  t->push_back({"E0005S0001", "Camtronics run attributes are not an image",
                Series_Header(1, 3, 4) + Frame(std::string("\x05", 2) + std::string(16, '\0') + "RUN ATTRIBUTES"), {},
                F::Camtronics_Xa, {}, "This is not an image!", false, {},
                "Multi-part file format!"});
}

}  // namespace vendor_fixtures
