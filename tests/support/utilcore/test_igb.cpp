/*
 * Checks reading and writing of IGB pictures, a text header followed by optional z floats and raw
 * pixels. Good files are built byte by byte or by the writer, then read back and compared in
 * memory order, which is top row first and BGRA for colour. Bad files must give 0, a null pixel
 * pointer and a message. A picture that was read owns its pixels until IGB_Free, while the records
 * built for writing borrow theirs from the test.
 */
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/utilcore/images.h"
#include "tests/testkit/byte_writer.h"
#include "tests/testkit/capture_sink.h"
#include "tests/testkit/temp_dir.h"

namespace {

using testkit::Byte_Writer;

std::vector<uint8_t> Pixels_Of(const IGB_data& image) {
  // The cast comes first so that the whole product is computed in size_t. Rows are taken as
  // tightly packed, without padding.
  std::size_t n = static_cast<std::size_t>(image.width) * image.height * image.bytes_per_pixel;
  return std::vector<uint8_t>(image.pixels, image.pixels + n);
}

class Igb : public ::testing::Test {
 protected:
  std::string Write(const std::string& content) { return dir_.write("picture.igb", content); }

  void Read_Refused(const std::string& content, const std::string& fragment) {
    // A fresh sink for each call, so a message from an earlier refusal cannot satisfy this check.
    testkit::Capture_Sink sink;
    IGB_data image;
    EXPECT_EQ(IGB_Read_Image(Write(content).c_str(), &image), 0);
    EXPECT_EQ(image.pixels, nullptr);
    EXPECT_TRUE(sink.contains(2, fragment)) << "expected a message with: " << fragment;
  }

  testkit::Temp_Dir dir_;
};

TEST_F(Igb, StoredRgbaBottomRowFirstComesOutTopRowFirstAsBgra) {
  Byte_Writer w;
  w.text("x:2 y:2 type:rgba\n\f");
  w.u8(1).u8(2).u8(3).u8(4).u8(5).u8(6).u8(7).u8(8);          // bottom row, R G B A
  w.u8(9).u8(10).u8(11).u8(12).u8(13).u8(14).u8(15).u8(16);   // top row
  IGB_data image;
  ASSERT_NE(IGB_Read_Image(Write(w.str()).c_str(), &image), 0);
  EXPECT_EQ(image.width, 2);
  EXPECT_EQ(image.height, 2);
  EXPECT_EQ(image.bytes_per_pixel, 4);
  // The file's second row starts 9 10 11 12 and comes out first as 11 10 9 12: red and blue change
  // places, alpha stays.
  EXPECT_EQ(Pixels_Of(image), (std::vector<uint8_t>{11, 10, 9, 12, 15, 14, 13, 16,  //
                                                     3, 2, 1, 4, 7, 6, 5, 8}));
  IGB_Free(&image);
  EXPECT_EQ(image.pixels, nullptr);
  EXPECT_EQ(image.width, 0);
}

TEST_F(Igb, WriteThenReadGivesTheSamePicture) {
  for (int bpp : {1, 4}) {
    std::vector<uint8_t> pixels(static_cast<std::size_t>(3 * 5 * bpp));
    // Multiplying by 7 keeps all 60 byte values of the larger picture distinct modulo 256, so a
    // swapped row or channel would show.
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7 + 1);
    IGB_data out;
    out.width = 3;
    out.height = 5;
    out.bytes_per_pixel = bpp;
    out.pixels = pixels.data();
    std::string path = dir_.dir() + "round" + std::to_string(bpp) + ".igb";
    ASSERT_NE(IGB_Write_Image(path.c_str(), &out), 0);
    IGB_data in;
    ASSERT_NE(IGB_Read_Image(path.c_str(), &in), 0);
    EXPECT_EQ(in.width, 3);
    EXPECT_EQ(in.height, 5);
    EXPECT_EQ(in.bytes_per_pixel, bpp);
    EXPECT_EQ(Pixels_Of(in), pixels);
    IGB_Free(&in);
  }
}

TEST_F(Igb, HeaderTokensCommentsLineCountAndZFloats) {
  // Upper case keys, ',' and ';' separators, comments, sup:2 (10 header
  // lines in all, no form feed), and z floats to pass over before the pixels.
  std::string header =
      "X:2,Y:1;TYPE:BYTE z:2 vect_z:1 # Hospital   anything\n"
      "* a star comment line\n"
      "sup:2\n"
      "\n\n\n\n\n\n"
      "\r\n";  // tenth line; a carriage return is dropped
  Byte_Writer w;
  // The two floats are the 8 bytes announced by z:2, and the pixels 40 and 50 follow them.
  w.text(header).f32(1.5f).f32(2.5f).u8(40).u8(50);
  IGB_data image;
  ASSERT_NE(IGB_Read_Image(Write(w.str()).c_str(), &image), 0);
  EXPECT_EQ(image.bytes_per_pixel, 1);
  EXPECT_EQ(Pixels_Of(image), (std::vector<uint8_t>{40, 50}));
  IGB_Free(&image);
}

TEST_F(Igb, BadHeadersAreRefusedWithAMessage) {
  // "y 256" has no colon, so it does not count as a Y entry.
  Read_Refused("x:256 y 256 type:byte\f", "missing X, Y or TYPE");
  Read_Refused("x:2 y:2 type:short\f........", "unsupported pixel type");
  // The header asks for 2 x 2 x 1 = 4 bytes and only 3 follow.
  Read_Refused("x:2 y:2 type:byte\f\x01\x02\x03", "truncated");
  Read_Refused("x:2 y:2 type:byte\n", "truncated");  // header runs to the end: no pixels
  Read_Refused("x:2 y:2 type:byte z:99999 vect_z:1\f" + std::string(8, '\0'), "truncated");
  Read_Refused(std::string(300, 'x') + "\f", "line too long");
  Read_Refused("x:-4 y:2 type:byte\f", "missing X, Y or TYPE");
  Read_Refused("x:99999999999999999999 y:2 type:byte\f", "missing X, Y or TYPE");
}

TEST_F(Igb, HugeClaimIsRefusedBeforeAllocating) {
  // The claim is 100000 x 100000 x 4 = 40,000,000,000 bytes, more than 32 bits can count.
  Read_Refused("x:100000 y:100000 type:rgba\f" + std::string(64, '\0'), "too large");
}

TEST_F(Igb, EveryTruncationOfAValidFileIsRefused) {
  Byte_Writer w;
  w.text("x:2 y:2 type:rgba z:1 vect_z:1\n\f").f32(0.5f).fill(16, 3);
  std::string whole = w.str();
  IGB_data image;
  ASSERT_NE(IGB_Read_Image(dir_.write("whole.igb", whole).c_str(), &image), 0);
  IGB_Free(&image);
  // Created after the whole file was read, so the count below covers the cut files alone.
  testkit::Capture_Sink sink;
  for (std::size_t n = 0; n < whole.size(); ++n) {
    std::string path = dir_.write("cut.igb", whole.substr(0, n));
    EXPECT_EQ(IGB_Read_Image(path.c_str(), &image), 0) << n << " bytes";
    EXPECT_EQ(image.pixels, nullptr);
  }
  // Exactly one message per cut, the empty file at n = 0 included.
  EXPECT_EQ(sink.messages().size(), whole.size());
}

TEST_F(Igb, WriterRefusesInvalidRecords) {
  testkit::Capture_Sink sink;
  IGB_data empty;
  EXPECT_EQ(IGB_Write_Image((dir_.dir() + "x.igb").c_str(), &empty), 0);
  // Six bytes are enough for 2 x 1 x 3, so the pixel size is the only thing wrong with the record.
  uint8_t px[6] = {};
  IGB_data odd;
  odd.width = 2;
  odd.height = 1;
  odd.bytes_per_pixel = 3;
  odd.pixels = px;
  EXPECT_EQ(IGB_Write_Image((dir_.dir() + "x.igb").c_str(), &odd), 0);
  // Now the record is valid, which leaves the absent folder as the cause of the failure.
  odd.bytes_per_pixel = 1;
  EXPECT_EQ(IGB_Write_Image((dir_.dir() + "no/such/folder/x.igb").c_str(), &odd), 0);
  EXPECT_TRUE(sink.contains(2, "IGB_Write_Image"));
}

}  // namespace
