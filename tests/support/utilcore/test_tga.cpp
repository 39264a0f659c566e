/*
 * Checks the Targa reader and writer on tiny pictures, most of them assembled byte by byte. A test
 * fills in a header record, turns it into bytes with Header, appends pixel data and hands the
 * result to the fixture, which writes it to a temporary directory and reads it back. Pixels are
 * expected top row first, as blue, green, red, alpha or as one grey byte. A malformed file must
 * give 0, leave the record without pixels and report a level 2 message.
 */
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/utilcore/images.h"
#include "tests/testkit/byte_writer.h"
#include "tests/testkit/capture_sink.h"
#include "tests/testkit/temp_dir.h"

namespace {

using testkit::Byte_Writer;

// The defaults describe an uncompressed 2 × 2 picture of 24 bits, bottom row first and without a
// colour map, so a test sets only the fields it is about.
struct Tga_Header {
  uint8_t id_length = 0;
  uint8_t map_type = 0;
  // 1 is colour-mapped, 2 true colour, 3 grey; adding 8 makes the run-length form, as in 9 and 10.
  uint8_t type = 2;
  uint16_t map_first = 0;
  uint16_t map_length = 0;
  uint8_t map_bits = 0;
  uint16_t width = 2;
  uint16_t height = 2;
  uint8_t depth = 24;
  // Bit 0x20 puts the top row first, bit 0x10 runs rows right to left, and the low four bits count
  // the alpha bits.
  uint8_t descriptor = 0;
};

Byte_Writer Header(const Tga_Header& h) {
  Byte_Writer w;
  w.u8(h.id_length).u8(h.map_type).u8(h.type).u16(h.map_first).u16(h.map_length).u8(h.map_bits);
  // The two zeros are the picture's x and y origin. With them the header comes to exactly 18
  // bytes.
  w.u16(0).u16(0).u16(h.width).u16(h.height).u8(h.depth).u8(h.descriptor);
  return w;
}

std::vector<uint8_t> Tga_Pixels_Of(const IGB_data& image) {
  // The cast on the first factor makes the whole product a std::size_t.
  std::size_t n = static_cast<std::size_t>(image.width) * image.height * image.bytes_per_pixel;
  return std::vector<uint8_t>(image.pixels, image.pixels + n);
}

class Tga : public ::testing::Test {
 protected:
  // Every call uses the same file name, so a test that needs two files at once has to write them
  // itself.
  std::string Write(const Byte_Writer& w) { return dir_.write("picture.tga", w.str()); }

  // Reads and answers the pixels; fails the test when the read fails.
  std::vector<uint8_t> Read_Ok(const Byte_Writer& w, int bytes_per_pixel) {
    IGB_data image;
    // The path is a temporary string that lives until the end of this statement, long enough for
    // the call.
    EXPECT_NE(TGA_Read_Image(Write(w).c_str(), &image), 0);
    EXPECT_EQ(image.width, 2);
    EXPECT_EQ(image.height, 2);
    EXPECT_EQ(image.bytes_per_pixel, bytes_per_pixel);
    // A failed EXPECT does not end the function, so null pixels are still possible here. The copy
    // is taken before IGB_Free releases them.
    std::vector<uint8_t> p = image.pixels ? Tga_Pixels_Of(image) : std::vector<uint8_t>{};
    IGB_Free(&image);
    return p;
  }

  // Reads a file that must be refused, and checks the record stays empty.
  void Read_Refused(const Byte_Writer& w, const std::string& fragment) {
    // Must exist before the read, or the message would go to the previous sink.
    testkit::Capture_Sink sink;
    IGB_data image;
    EXPECT_EQ(TGA_Read_Image(Write(w).c_str(), &image), 0);
    EXPECT_EQ(image.pixels, nullptr);
    EXPECT_EQ(image.width, 0);
    EXPECT_TRUE(sink.contains(2, fragment)) << "expected a message with: " << fragment;
  }

  testkit::Temp_Dir dir_;
};

// Four stored pixels (blue, green, red) in file order.
Byte_Writer& Four_Bgr(Byte_Writer& w) {
  return w.u8(1).u8(2).u8(3).u8(4).u8(5).u8(6).u8(7).u8(8).u8(9).u8(10).u8(11).u8(12);
}

TEST_F(Tga, BottomOriginTrueColourComesOutTopRowFirstAsBgra) {
  Byte_Writer w = Header({});
  Four_Bgr(w);  // bottom row (1,2,3)(4,5,6), then top row (7,8,9)(10,11,12)
  EXPECT_EQ(Read_Ok(w, 4), (std::vector<uint8_t>{7, 8, 9, 255, 10, 11, 12, 255,  //
                                                  1, 2, 3, 255, 4, 5, 6, 255}));
}

TEST_F(Tga, TopOriginAndRightToLeftAreHonoured) {
  Tga_Header h;
  h.descriptor = 0x20;  // first stored row is the top
  Byte_Writer top = Header(h);
  Four_Bgr(top);
  EXPECT_EQ(Read_Ok(top, 4), (std::vector<uint8_t>{1, 2, 3, 255, 4, 5, 6, 255,  //
                                                    7, 8, 9, 255, 10, 11, 12, 255}));
  h.descriptor = 0x30;  // and each row runs right to left
  Byte_Writer mirrored = Header(h);
  Four_Bgr(mirrored);
  EXPECT_EQ(Read_Ok(mirrored, 4), (std::vector<uint8_t>{4, 5, 6, 255, 1, 2, 3, 255,  //
                                                         10, 11, 12, 255, 7, 8, 9, 255}));
}

TEST_F(Tga, ThirtyTwoBitsKeepAlphaAndGreyKeepsOneByte) {
  Tga_Header h;
  h.depth = 32;
  h.descriptor = 0x28;  // top origin, 8 alpha bits
  Byte_Writer rgba = Header(h);
  // Sixteen bytes are four whole pixels. With the top row first and alpha stored, the output
  // equals the file's bytes.
  for (int i = 0; i < 16; ++i) rgba.u8(static_cast<uint8_t>(i));
  std::vector<uint8_t> expected;
  for (int i = 0; i < 16; ++i) expected.push_back(static_cast<uint8_t>(i));
  EXPECT_EQ(Read_Ok(rgba, 4), expected);

  // The reset also clears the descriptor, so the grey rows are stored bottom first: 10, 20 is the
  // lower row and 30, 40 the upper.
  h = {};
  h.type = 3;
  h.depth = 8;
  h.id_length = 3;  // an identification field to pass over
  Byte_Writer grey = Header(h);
  grey.text("abc").u8(10).u8(20).u8(30).u8(40);
  EXPECT_EQ(Read_Ok(grey, 1), (std::vector<uint8_t>{30, 40, 10, 20}));
}

TEST_F(Tga, RunLengthPacketsMayCrossRows) {
  Tga_Header h;
  h.type = 10;
  h.descriptor = 0x20;
  Byte_Writer w = Header(h);
  // In a packet's first byte the high bit marks a run and the low seven bits hold the count less
  // one: 0x81 repeats one pixel twice, 0x01 announces two raw pixels.
  w.u8(0x81).u8(1).u8(2).u8(3);                  // run of 2
  w.u8(0x01).u8(4).u8(5).u8(6).u8(7).u8(8).u8(9);  // 2 raw pixels: second row
  EXPECT_EQ(Read_Ok(w, 4), (std::vector<uint8_t>{1, 2, 3, 255, 1, 2, 3, 255,  //
                                                  4, 5, 6, 255, 7, 8, 9, 255}));
}

TEST_F(Tga, ColourMappedPixelsTakeTheirMapEntry) {
  Tga_Header h;
  h.type = 1;
  h.depth = 8;
  h.map_type = 1;
  h.map_first = 5;  // the map's first entry stands for index 5
  h.map_length = 2;
  h.map_bits = 24;
  h.descriptor = 0x20;
  Byte_Writer w = Header(h);
  w.u8(10).u8(11).u8(12).u8(20).u8(21).u8(22);  // entries 5 and 6
  // Index 6 less map_first 5 is 1, the second entry (20, 21, 22); index 5 is the first.
  w.u8(6).u8(5).u8(5).u8(6);
  EXPECT_EQ(Read_Ok(w, 4), (std::vector<uint8_t>{20, 21, 22, 255, 10, 11, 12, 255,  //
                                                  10, 11, 12, 255, 20, 21, 22, 255}));
}

TEST_F(Tga, MalformedFilesAreRefusedWithAMessage) {
  Byte_Writer short_header;
  short_header.fill(10);
  Read_Refused(short_header, "18-byte header");

  Byte_Writer truncated = Header({});
  truncated.fill(11);  // one byte short of 2 × 2 × 3
  Read_Refused(truncated, "truncated");

  Tga_Header rle;
  rle.type = 10;
  Byte_Writer past_end = Header(rle);
  // 0x84 is a run of 4 + 1 pixels.
  past_end.u8(0x84).u8(1).u8(2).u8(3);  // a run of 5 in a picture of 4
  Read_Refused(past_end, "past the end");

  Byte_Writer rle_short = Header(rle);
  // Five bytes could encode four pixels as a single run, so the file's size alone does not rule it
  // out; the shortage shows only while decoding.
  rle_short.u8(0x03).u8(1).u8(2).u8(3).u8(4);  // 4 raw pixels announced, 1 present
  Read_Refused(rle_short, "ends before");

  Tga_Header mapped;
  mapped.type = 1;
  mapped.depth = 8;
  mapped.map_type = 1;
  mapped.map_length = 1;
  mapped.map_bits = 24;
  Byte_Writer bad_index = Header(mapped);
  // One map entry (1, 2, 3), then four indices. Only index 0 exists, so the 7 is out of range.
  bad_index.u8(1).u8(2).u8(3).u8(0).u8(0).u8(7).u8(0);
  Read_Refused(bad_index, "outside the colour map");

  // 200 entries of 3 bytes need 600 bytes, and only 20 follow the header.
  mapped.map_length = 200;  // a map longer than the file
  Byte_Writer short_map = Header(mapped);
  short_map.fill(20);
  Read_Refused(short_map, "colour map");

  Tga_Header sixteen;
  sixteen.depth = 16;
  Byte_Writer unsupported = Header(sixteen);
  // Eight bytes are exactly 2 × 2 pixels of 16 bits, so the size is right and only the depth is
  // left to refuse.
  unsupported.fill(8);
  Read_Refused(unsupported, "unsupported");
}

TEST_F(Tga, HugeClaimsAreRefusedBeforeAllocating) {
  // 65535 × 65535 pixels would take 16 GiB; a run-length packet of 4 bytes
  // covers at most 128 of them, so 100 bytes cannot hold the picture.
  Tga_Header h;
  h.type = 10;
  h.width = 65535;
  h.height = 65535;
  Byte_Writer rle = Header(h);
  // Read as packets, every 0xFF starts a run of 128, the best case: 25 packets cover 3,200 pixels.
  rle.fill(100, 0xFF);
  Read_Refused(rle, "truncated");
  h.type = 2;
  // Uncompressed, the pixels would take 17,179,344,900 bytes, a count that does not fit in 32
  // bits.
  h.depth = 32;
  Byte_Writer raw = Header(h);
  raw.fill(100);
  Read_Refused(raw, "truncated");
}

TEST_F(Tga, EveryTruncationOfAValidFileIsRefused) {
  Tga_Header h;
  h.type = 9;  // colour-mapped and run-length encoded: every length field in play
  h.depth = 8;
  h.map_type = 1;
  h.map_length = 2;
  h.map_bits = 32;
  h.id_length = 2;
  Byte_Writer w = Header(h);
  w.text("id").fill(8, 9);       // identification, then two 4-byte map entries
  w.u8(0x81).u8(0).u8(0x01).u8(1).u8(0);  // run of 2, then 2 raw indices
  std::string whole = w.str();
  IGB_data image;
  // The whole file has to be readable, otherwise the refusals below would prove nothing about the
  // cuts.
  ASSERT_NE(TGA_Read_Image(dir_.write("whole.tga", whole).c_str(), &image), 0);
  IGB_Free(&image);
  testkit::Capture_Sink sink;
  // The file is 18 + 2 + 8 + 5 = 33 bytes, so the cuts run from an empty file to one that lacks
  // only its last index.
  for (std::size_t n = 0; n < whole.size(); ++n) {
    std::string path = dir_.write("cut.tga", whole.substr(0, n));
    EXPECT_EQ(TGA_Read_Image(path.c_str(), &image), 0) << n << " bytes";
    EXPECT_EQ(image.pixels, nullptr);
  }
  EXPECT_EQ(sink.messages().size(), whole.size());  // one report per refusal
}

TEST_F(Tga, MissingFileAndNullRecordFail) {
  testkit::Capture_Sink sink;
  IGB_data image;
  EXPECT_EQ(TGA_Read_Image((dir_.dir() + "absent.tga").c_str(), &image), 0);
  EXPECT_TRUE(sink.contains(2, "Unable to open"));
  EXPECT_EQ(TGA_Read_Image(nullptr, &image), 0);
  EXPECT_EQ(TGA_Read_Image((dir_.dir() + "absent.tga").c_str(), nullptr), 0);
  // Freeing a null record, or one that never received pixels, must do no harm.
  IGB_Free(nullptr);
  IGB_Free(&image);
}

TEST_F(Tga, WrittenPicturesReadBackAsWritten) {
  // 2 × 2, blue, green, red, alpha; the 24-bit file drops alpha (read as 255).
  std::vector<uint8_t> colour = {1, 2, 3, 40, 4, 5, 6, 50, 7, 8, 9, 60, 10, 11, 12, 70};
  std::vector<uint8_t> grey = {30, 40, 10, 20};
  struct Case {
    std::vector<uint8_t>* pixels;
    int bytes_per_pixel, with_alpha, depth;
  } cases[] = {{&colour, 4, 0, 24}, {&colour, 4, 1, 32}, {&grey, 1, 0, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.depth);
    IGB_data out;
    out.width = out.height = 2;
    out.bytes_per_pixel = c.bytes_per_pixel;
    // Borrowed from the vector, so out must not go to IGB_Free; the pixels of in come from the
    // reader and must.
    out.pixels = c.pixels->data();
    const std::string path = dir_.dir() + "written.tga";
    ASSERT_NE(TGA_Write_Image(path.c_str(), &out, c.with_alpha), 0);
    // No file with the .part suffix may remain beside the finished picture.
    EXPECT_FALSE(std::filesystem::exists(path + ".part"));
    std::vector<uint8_t> expected = *c.pixels;
    if (c.depth == 24)
      for (std::size_t i = 3; i < expected.size(); i += 4) expected[i] = 255;
    IGB_data in;
    ASSERT_NE(TGA_Read_Image(path.c_str(), &in), 0);
    EXPECT_EQ(in.bytes_per_pixel, c.bytes_per_pixel);
    EXPECT_EQ(Tga_Pixels_Of(in), expected);
    IGB_Free(&in);
  }
}

TEST_F(Tga, WriterRefusesWhatItCannotWriteAndLeavesNoFile) {
  testkit::Capture_Sink sink;
  // Twelve bytes cover three pixels at either size used below, 3 or 4 bytes each.
  std::vector<uint8_t> pixels(3 * 4, 0);
  IGB_data image;
  image.width = 3;
  image.height = 1;
  image.bytes_per_pixel = 3;  // neither grey nor four bytes
  image.pixels = pixels.data();
  const std::string path = dir_.dir() + "refused.tga";
  EXPECT_EQ(TGA_Write_Image(path.c_str(), &image, 0), 0);
  // The picture itself is now acceptable, so the next two refusals can come only from the path: a
  // null one, then one in a folder that does not exist.
  image.bytes_per_pixel = 4;
  EXPECT_EQ(TGA_Write_Image(nullptr, &image, 0), 0);
  EXPECT_EQ(TGA_Write_Image((dir_.dir() + "no folder/x.tga").c_str(), &image, 0), 0);
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_TRUE(sink.contains(2, "TGA_Write_Image"));
}

}  // namespace
