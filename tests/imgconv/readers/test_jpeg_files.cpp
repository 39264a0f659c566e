// JPEG 2000 files through the program's road (glymur's sample data), the
// JP2 box walk over boxes written byte by byte, and JPEG-LS files (made by
// CharLS) read by the colour decoder.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "imgconv/readers/vendor_readers.h"
#include "j2k_writer.h"
#include "reader_road.h"
#include "support/dicomlib/element.h"
#include "tests/imgconv/dicom/jls_encoder.h"
#include "tests/testkit/byte_writer.h"
#include "tests/testkit/capture_sink.h"
#include "tests/testkit/samples.h"
#include "tests/testkit/temp_dir.h"

namespace {

using F = Image_Format_Id;
using testkit::Byte_Writer;

TEST(Jpeg_Files, GlymurJp2AndCodeStreamDecode) {
  VORLAN_SAMPLE(nemo, "python3-glymur", "glymur/data/nemo.jp2");
  VORLAN_SAMPLE(goodstuff, "python3-glymur", "glymur/data/goodstuff.j2k");
  // Stays 0 if the callback never runs, which the check for 3 samples then reports.
  int samples = 0;
  const reader_road::Road_Answer jp2 =
      reader_road::Read(0, nemo.c_str(), [&](Kest_Image** l) { samples = l[0]->g2.pix_samples; });
  EXPECT_EQ(jp2.format, F::Jpeg_2000_File);
  ASSERT_EQ(jp2.records.size(), 1u);
  EXPECT_EQ(jp2.records[0].res_x, 2592);
  EXPECT_EQ(jp2.records[0].res_y, 1456);
  EXPECT_EQ(samples, 3);
  EXPECT_EQ(jp2.records[0].pixels, 1);

  const reader_road::Road_Answer j2k = reader_road::Read(0, goodstuff.c_str());
  EXPECT_EQ(j2k.format, F::Jpeg_2000_Stream);
  ASSERT_EQ(j2k.records.size(), 1u);
  EXPECT_GT(j2k.records[0].res_x, 0);
  EXPECT_EQ(j2k.records[0].pixels, 1);
}

// Builds one box: a big-endian 32-bit length, the four-letter type, then the contents. With the
// default of -1 the length is the true one, 8 header bytes plus the contents, so a 4-byte
// signature states 12. Any other length is written as given, which lets a case state one that does
// not match its contents.
std::string Box(const char* type, const std::string& contents, int32_t length = -1) {
  Byte_Writer w(testkit::Order::Big);
  w.u32(static_cast<uint32_t>(length >= 0 ? length : static_cast<int32_t>(contents.size() + 8))).text(type, 4);
  return w.str() + contents;
}

TEST(Jpeg_Files, Jp2BoxWalk) {
  const std::string signature = Box("jP  ", std::string("\x0D\x0A\x87\x0A", 4));
  const std::string ftyp = Box("ftyp", "jp2 \0\0\0\0jp2 ");
  Byte_Writer ihdr(testkit::Order::Big);
  ihdr.u32(1456).u32(2592).u16(3).u8(7).u8(7).u8(0).u8(0);
  const std::string header = Box("jp2h", Box("ihdr", ihdr.str()));
  struct Case {
    const char* why;
    std::string bytes;
    // What JPG2K_Box must return: the position of the code stream counted from the start of the
    // data, or 0 when the walk finds none.
    uint32_t offset;
  };
  // The boxes before the code stream. Its contents begin 8 bytes after them, past the length and
  // type of the jp2c box itself, hence leading.size() + 8 in the table.
  const std::string leading = signature + ftyp + header;
  const Case cases[] = {
      {"the code stream box's contents", leading + Box("jp2c", "\xFF\x4F\xFF\x51"),
       static_cast<uint32_t>(leading.size() + 8)},
      {"a last code stream box of length 0 runs to the end", leading + Box("jp2c", "\xFF\x4F", 0),
       static_cast<uint32_t>(leading.size() + 8)},
      {"no code stream box", leading, 0},
      {"a box of length 1 before it ends the walk", signature + Box("xml ", "", 1) + Box("jp2c", "x"), 0},
      {"a box longer than the data", signature + Box("xml ", "", 4000) + Box("jp2c", "x"), 0},
      {"a damaged signature", Box("jP  ", std::string("\x0D\x0A\x87\x0B", 4)) + Box("jp2c", "x"), 0},
  };
  for (const Case& c : cases) {
    // Takes the messages of this walk; only the returned offset is checked in the loop.
    testkit::Capture_Sink sink;
    EXPECT_EQ(JPG2K_Box(reinterpret_cast<const uint8_t*>(c.bytes.data()), static_cast<uint32_t>(c.bytes.size()),
                        nullptr),
              c.offset)
        << c.why;
  }
  testkit::Capture_Sink sink;
  // Picked by position: the damaged signature, whose last byte is 0x0B instead of 0x0A, must stay
  // the sixth entry of the table. The walk is repeated with a sink of its own to check the
  // message.
  const std::string damaged = cases[5].bytes;
  (void)JPG2K_Box(reinterpret_cast<const uint8_t*>(damaged.data()), static_cast<uint32_t>(damaged.size()), nullptr);
  EXPECT_TRUE(sink.contains(Flag_Error_Error, "JPEG2000 image is corrupted!"));
}

// A JP2 palette picture ("pclr" and "cmap" boxes mapping the one component
// to red, green and blue): the indices come with their palette, so the
// picture shows in its colours; a palette mapped another way is named.
TEST(Jpeg_Files, Jp2PaletteComesWithItsIndices) {
  constexpr int W = 4, H = 2;
  // The second row runs backwards, so a picture flipped or mirrored on the way would not match.
  // Each of the four palette entries is used twice.
  const std::vector<int> indices = {0, 1, 2, 3, 3, 2, 1, 0};
  const std::string stream = j2k_writer::Grey(indices, W, H, 8, false);
  ASSERT_FALSE(stream.empty());
  Byte_Writer ihdr(testkit::Order::Big);
  // Height comes before width, and the 8-bit depth is stored as 7, one less than its value.
  ihdr.u32(H).u32(W).u16(1).u8(7).u8(7).u8(0).u8(0);
  Byte_Writer colr(testkit::Order::Big);
  colr.u8(1).u8(0).u8(0).u32(16);
  // Four entries of red, green, blue.
  Byte_Writer pclr(testkit::Order::Big);
  // Four entries in three columns, each column 8 bits deep and again stored as 7. The counts must
  // agree with the colours table below.
  pclr.u16(4).u8(3).u8(7).u8(7).u8(7);
  // The three columns differ from each other, so exchanged channels would show up in the checks.
  const uint8_t colours[4][3] = {{0, 0, 0}, {255, 0, 0}, {0, 200, 0}, {10, 20, 250}};
  for (const auto& c : colours) pclr.u8(c[0]).u8(c[1]).u8(c[2]);
  // The two files made here differ only in their cmap box, so any difference in the outcome comes
  // from the mapping.
  auto file = [&](const std::string& cmap) {
    // The explicit length of 12 keeps the ftyp bytes that follow the NULs; a string made from the
    // bare literal would end at the first NUL.
    return Box("jP  ", std::string("\x0D\x0A\x87\x0A", 4)) + Box("ftyp", std::string("jp2 \0\0\0\0jp2 ", 12)) +
           Box("jp2h", Box("ihdr", ihdr.str()) + Box("colr", colr.str()) + Box("pclr", pclr.str()) +
                           Box("cmap", cmap)) +
           Box("jp2c", stream) + std::string(600, '\0');  // files under 512 bytes are told by name only
  };
  Byte_Writer to_colour(testkit::Order::Big);
  // One entry per output channel: component 0, mapped through the palette, column c. The columns
  // 0, 1, 2 in that order give red, green and blue.
  for (int c = 0; c < 3; ++c) to_colour.u16(0).u8(1).u8(static_cast<uint8_t>(c));
  Byte_Writer two_channels(testkit::Order::Big);
  // Only two of the three palette columns are mapped, which is the mapping the reader declines.
  for (int c = 0; c < 2; ++c) two_channels.u16(0).u8(1).u8(static_cast<uint8_t>(c));
  testkit::Temp_Dir dir;
  {
    const std::string path = dir.write("palette.jp2", file(to_colour.str()));
    testkit::Capture_Sink sink;
    std::string photometric;
    std::vector<int> red, green, blue, got;
    const reader_road::Road_Answer a = reader_road::Read(0, path.c_str(), [&](Kest_Image** l) {
      const Kest_Image* r = l[0];
      photometric = r->g2.pix_photometric != nullptr ? r->g2.pix_photometric : "";
      // A missing palette leaves the vectors empty, so the comparisons below fail instead of the
      // loop reading through a null pointer.
      for (int e = 0; r->g2.palette_red != nullptr && e < 4; ++e) {
        red.push_back(r->g2.palette_red[e]);
        green.push_back(r->g2.palette_grn[e]);
        blue.push_back(r->g2.palette_blu[e]);
      }
      for (int i = 0; r->data != nullptr && i < W * H; ++i) got.push_back(static_cast<const uint8_t*>(r->data)[i]);
    });
    EXPECT_EQ(a.format, F::Jpeg_2000_File);
    ASSERT_EQ(a.records.size(), 1u);
    EXPECT_EQ(a.records[0].pixels, 1);
    EXPECT_EQ(photometric, "PALETTE COLOR");
    EXPECT_EQ(red, (std::vector<int>{0, 255, 0, 10}));
    EXPECT_EQ(green, (std::vector<int>{0, 0, 200, 20}));
    EXPECT_EQ(blue, (std::vector<int>{0, 0, 0, 250}));
    // The pixels remain one-byte indices; the colours are carried by the palette alone.
    EXPECT_EQ(got, indices);
  }
  {
    const std::string path = dir.write("two.jp2", file(two_channels.str()));
    testkit::Capture_Sink sink;
    const reader_road::Road_Answer a = reader_road::Read(0, path.c_str());
    ASSERT_EQ(a.records.size(), 1u);
    // The literal is split after \x01 because a hex escape takes every hex digit that follows, and
    // the 3 would become part of it. The 3 counts the columns of the pclr box, not the two
    // channels of the cmap. The picture itself still yields its one record.
    EXPECT_TRUE(sink.contains(Flag_Error_Warning, "JPEG 2000 palette of \x01" "3\x02 columns not applied"));
  }
}

// 12-bit samples above 2,047 of an unsigned code stream stay positive; a
// signed code stream reads signed. The code stream states its sign, so the
// range test of the other JPEG kinds never turns it.
TEST(Jpeg_Files, TwelveBitCodeStreamsKeepTheirStatedSign) {
  constexpr int W = 16, H = 16;
  for (const bool is_signed : {false, true}) {
    std::vector<int> values(W * H);
    // Covers the 12-bit range in steps of 16: 0 to 4080 unsigned, -2048 to 2032 signed. From i =
    // 128 the unsigned value is 2048 or more and has its top bit set, so taking it as signed would
    // turn 2048 into -2048.
    for (int i = 0; i < W * H; ++i) values[i] = is_signed ? i * 16 - 2048 : i * 16;
    const std::string stream = j2k_writer::Grey(values, W, H, 12, is_signed);
    ASSERT_FALSE(stream.empty());
    testkit::Temp_Dir dir;
    const std::string path = dir.write(is_signed ? "s12.j2k" : "u12.j2k", stream + std::string(600, '\0'));
    std::vector<int> got;
    // Neither expected value, so a callback that never runs fails for both signs.
    int sign = -1;
    const reader_road::Road_Answer a = reader_road::Read(0, path.c_str(), [&](Kest_Image** l) {
      sign = l[0]->g2.pix_signed;
      // Samples are read as 16-bit values of the stated sign. A signed sample must therefore
      // arrive sign-extended: -2048 left as the bare 12 bits 0x800 would read as 2048.
      for (int i = 0; l[0]->data != nullptr && i < W * H; ++i)
        got.push_back(is_signed ? static_cast<const int16_t*>(l[0]->data)[i]
                                : static_cast<const uint16_t*>(l[0]->data)[i]);
    });
    EXPECT_EQ(a.format, F::Jpeg_2000_Stream);
    ASSERT_EQ(a.records.size(), 1u);
    EXPECT_EQ(a.records[0].pixels, 1);
    EXPECT_EQ(sign, is_signed ? 1 : 0);
    EXPECT_EQ(got, values);
  }
}

// A JPEG-LS file goes to the colour decoder like the other kinds it alone
// takes: R, G, B bytes for colour, grey at its own width.
TEST(Jpeg_Files, JpegLsFilesDecode) {
  constexpr int W = 12, H = 5;
  struct Case {
    const char* name;
    // The last number is the width expected in the record. It is per component, so colour also
    // expects 8, not 24.
    int components, bits, bits_allocated;
  } cases[] = {
      {"grey8.jls", 1, 8, 8},
      {"colour.jls", 3, 8, 8},  // 12-bit grey: the vendor fixture grey12.jls
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint16_t> values(std::size_t(W) * H * c.components);
    // Gives 5, 102, 199, then 296 - 256 = 40. As 97 is odd, 8-bit values repeat only after 256
    // samples; the largest picture has 12 * 5 * 3 = 180, so every sample is distinct and a
    // misplaced one is noticed.
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = uint16_t((i * 97 + 5) % (1u << c.bits));
    const std::vector<uint8_t> stream =
        testkit::Jls_Encode(values, W, H, c.components, c.bits, charls::interleave_mode::sample);
    ASSERT_FALSE(stream.empty());
    testkit::Temp_Dir dir;
    // The zeros after the stream lift the small file over the 512 bytes below which only its name
    // would tell the format.
    const std::string path = dir.write(c.name, std::string(stream.begin(), stream.end()) + std::string(600, '\0'));
    std::vector<uint16_t> got;
    const reader_road::Road_Answer a = reader_road::Read(0, path.c_str(), [&](Kest_Image** l) {
      // Walks all samples, not just pixels. Colour was encoded interleaved by sample, so the
      // decoded bytes must come back as R, G, B for each pixel, in the order of values.
      for (std::size_t i = 0; l[0]->data != nullptr && i < values.size(); ++i)
        got.push_back(c.bits > 8 ? static_cast<const uint16_t*>(l[0]->data)[i]
                                 : static_cast<const uint8_t*>(l[0]->data)[i]);
    });
    // JPEG-LS shares the plain Jpeg id, unlike JPEG 2000, whose files and bare streams each have
    // their own.
    EXPECT_EQ(a.format, F::Jpeg);
    ASSERT_EQ(a.records.size(), 1u);
    EXPECT_EQ(a.records[0].res_x, W);
    EXPECT_EQ(a.records[0].bits, c.bits_allocated);
    EXPECT_EQ(a.records[0].pixels, 1);
    EXPECT_EQ(got, values);
  }
}

}  // namespace
