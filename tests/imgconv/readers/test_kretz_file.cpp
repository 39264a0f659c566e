// Kretz files beyond the fixture table: compressed voxels refused at the
// image read, a compression type that ends the walk, and the listing of the
// entries the record does not use.
#include <string>

#include <gtest/gtest.h>

#include "fixtures_kretz.h"
#include "reader_road.h"
#include "support/dicomlib/element.h"
#include "tests/testkit/byte_writer.h"
#include "tests/testkit/capture_sink.h"
#include "tests/testkit/temp_dir.h"

// Named, so that the using directive stays in this file when the
// folder's tests are compiled together.
namespace kretz_file_tests {

using namespace vendor_fixtures;

std::string Sizes() {
  return Kretz_Entry(0xC000, 1, Kretz_Short(2)) + Kretz_Entry(0xC000, 2, Kretz_Short(2)) +
         Kretz_Entry(0xC000, 3, Kretz_Short(1));
}

TEST(Kretz_File, CompressedVoxelsAreRefusedAtTheImageRead) {
  testkit::Temp_Dir dir;
  const std::string path = dir.write(
      "lossy.vol", Kretz_File(Sizes() + Kretz_Entry(0xD100, 1, std::string(20, 'c')) +
                              Kretz_Entry(0xD000, 0, std::string(4, '\x01'))));
  testkit::Capture_Sink sink;
  int flags = 0;
  const reader_road::Road_Answer a =
      reader_road::Read(0, path.c_str(), [&](Kest_Image** l) { flags = l[0]->format_flags; });
  ASSERT_EQ(a.records.size(), 1u);
  EXPECT_EQ(a.records[0].pixels, 0);
  EXPECT_EQ(flags & 0x2, 0x2);
  EXPECT_TRUE(sink.contains(Flag_Error_Error, "Kretzfile"));
  EXPECT_TRUE(sink.contains(Flag_Error_Error, "Lossy"));
}

// A volume stored with a compression this program does not read: its bytes
// are not the voxels, so the read fails saying so.
TEST(Kretz_File, UnsupportedCompressionFailsTheRead) {
  testkit::Temp_Dir dir;
  const std::string path = dir.write(
      "coded.vol", Kretz_File(Sizes() + Kretz_Entry(0xD000, 0, std::string(4, '\x01')) +
                              Kretz_Entry(0x0002, 0x1100, "") + Kretz_Entry(0xC000, 1, Kretz_Short(9))));
  testkit::Capture_Sink sink;
  const reader_road::Road_Answer a = reader_road::Read(0, path.c_str());
  EXPECT_FALSE(a.header);
  EXPECT_TRUE(a.records.empty());
  EXPECT_TRUE(sink.contains(Flag_Error_Error, "Compression not supported"));
}

TEST(Kretz_File, EntriesTheRecordDoesNotUseAreListedByTheirValue) {
  testkit::Temp_Dir dir;
  testkit::Byte_Writer hex(testkit::Order::Little);
  hex.f64(1e30);
  const std::string path = dir.write(
      "listed.vol",
      Kretz_File(Sizes() + Kretz_Entry(0x0500, 1, std::string("V1.2b", 6)) +
                 Kretz_Entry(0x0500, 2, testkit::Byte_Writer().u32(4711).str()) +
                 Kretz_Entry(0x0500, 3, Kretz_Doubles({0.25})) + Kretz_Entry(0x0500, 4, hex.str()) +
                 Kretz_Entry(0xEF00, 251, "probe\r\nrest") + Kretz_Entry(0xD000, 0, std::string(4, '\x01'))));
  testkit::Capture_Sink sink;
  constexpr int Dump = 7;
  const int saved = Flag_Stool;
  Flag_Stool = Dump;
  (void)reader_road::Read(0, path.c_str());
  Flag_Stool = saved;
  for (const char* shown : {"V1.2b", "4711", "0.25", "EA 8C A0 39", "probe"})
    EXPECT_TRUE(sink.contains(Dump, shown)) << shown;
  EXPECT_FALSE(sink.contains(Dump, "rest"));
}

}  // namespace kretz_file_tests
