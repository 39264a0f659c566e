// JPEG 2000 files through the program's road (glymur's sample data), and the
// JP2 box walk over boxes written byte by byte.
#include <string>

#include <gtest/gtest.h>

#include "imgconv/readers/vendor_readers.h"
#include "reader_road.h"
#include "support/dicomlib/element.h"
#include "tests/testkit/byte_writer.h"
#include "tests/testkit/capture_sink.h"
#include "tests/testkit/samples.h"

namespace {

using F = Image_Format_Id;
using testkit::Byte_Writer;

TEST(Jpeg_Files, GlymurJp2AndCodeStreamDecode) {
  VORLAN_SAMPLE(nemo, "python3-glymur", "glymur/data/nemo.jp2");
  VORLAN_SAMPLE(goodstuff, "python3-glymur", "glymur/data/goodstuff.j2k");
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
    uint32_t offset;
  };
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
    testkit::Capture_Sink sink;
    EXPECT_EQ(JPG2K_Box(reinterpret_cast<const uint8_t*>(c.bytes.data()), static_cast<uint32_t>(c.bytes.size()),
                        nullptr),
              c.offset)
        << c.why;
  }
  testkit::Capture_Sink sink;
  const std::string damaged = cases[5].bytes;
  (void)JPG2K_Box(reinterpret_cast<const uint8_t*>(damaged.data()), static_cast<uint32_t>(damaged.size()), nullptr);
  EXPECT_TRUE(sink.contains(Flag_Error_Error, "JPEG2000 image is corrupted!"));
}

}  // namespace
