// The Sirona reader's name grammar, companions and slices on the edges the
// fixture table does not show: a slice that does not inflate, a slice
// shorter than its image, members too large to inflate.
#include <cstdint>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "fixtures_sirona.h"
#include "imgconv/dicom/codecs.h"
#include "imgconv/readers/vendor_readers.h"
#include "reader_road.h"
#include "tests/testkit/capture_sink.h"
#include "tests/testkit/temp_dir.h"

// Named, so that the using directive stays in this file when the
// folder's tests are compiled together.
namespace sirona_reader_tests {

using namespace vendor_fixtures;

bool Sirona_Reader_Said(const testkit::Capture_Sink& sink, const std::string& fragment) {
  for (const testkit::Message& m : sink.messages())
    if (m.text.find(fragment) != std::string::npos) return true;
  return false;
}

TEST(Sirona_Reader, AttributeValuesBetweenTheirQuotes) {
  const char* image = "<IMAGE kv=\"8499\" ma=\"\" xrayduration=15";
  EXPECT_EQ(Sirona_Get_Attribute(image, "kv="), "8499");
  EXPECT_TRUE(Sirona_Has_Attribute(image, "ma="));
  EXPECT_EQ(Sirona_Get_Attribute(image, "ma="), "");
  EXPECT_FALSE(Sirona_Has_Attribute(image, "taketime="));
  EXPECT_FALSE(Sirona_Has_Attribute(image, "xrayduration="));
}

// Every gzip stream in memory looks like a slice (detection sees only its
// first bytes), but nothing gives its size: compressed files of other
// formats handed over as bytes are refused, never read as a square CT
// slice, while the same slice by its name reads.
TEST(Sirona_Reader, GzipStreamsFromMemoryAreRefused) {
  std::string dicom(128, '\0');
  dicom += "DICM";
  dicom.resize(9800, '\x11');  // 70 x 70 16-bit pixels once inflated
  std::string nifti(348, '\0');
  nifti[0] = '\x5C';
  nifti[1] = '\x01';
  nifti.replace(344, 4, std::string("n+1\0", 4));
  nifti.resize(768 * 768 * 2, '\x22');
  std::string mgh = std::string("\0\0\0\x01", 4) + std::string(280, '\0');
  mgh.resize(107 * 107 * 2, '\x33');
  const struct {
    const char* why;
    std::string inflated;
  } cases[] = {
      {"a gzip-compressed DICOM file", dicom},
      {"a gzip-compressed NIfTI file", nifti},
      {"a gzip-compressed MGH file", mgh},
      {"a slice itself", Sirona_Pixels(64)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    const std::string bytes = Gzip_Stored(c.inflated);
    testkit::Capture_Sink sink;
    const reader_road::Road_Answer a = reader_road::Read(static_cast<int>(bytes.size()), bytes.data());
    EXPECT_EQ(a.format, Image_Format_Id::Sirona_Cbct);
    EXPECT_FALSE(a.header);
    EXPECT_TRUE(a.records.empty());
    EXPECT_TRUE(Sirona_Reader_Said(sink, "A gzip stream read from memory has no Sirona companions to give its size"));
  }
  testkit::Temp_Dir dir;
  const std::string path = dir.write("scan_vol_0_1", Gzip_Stored(Sirona_Pixels(64)));
  testkit::Capture_Sink sink;
  const reader_road::Road_Answer a = reader_road::Read(0, path.c_str());
  ASSERT_EQ(a.records.size(), 1u);
  EXPECT_EQ(a.records[0].pixels, 1);
}

TEST(Sirona_Reader, ANameWithoutTheSliceNumberFailsTheHeader) {
  testkit::Temp_Dir dir;
  const std::string path = dir.write("scan_vol_3", Gzip_Stored(Sirona_Pixels(64)));
  const reader_road::Road_Answer a = reader_road::Read(0, path.c_str());
  EXPECT_EQ(a.format, Image_Format_Id::Sirona_Cbct);
  EXPECT_FALSE(a.header);
}

// A slice whose member is damaged is an error, not an image of zeros; the
// size the vol companion gives does not change that. The padding of a short
// slice stops at what a slice may inflate to: a vol companion naming 65535 x
// 65535 pixels (8 GiB) fails the read before anything is allocated.
TEST(Sirona_Reader, SlicesThatFailTheImageRead) {
  std::string damaged = Gzip_Stored(Sirona_Pixels(64));
  damaged[damaged.size() - 6] ^= 0x5A;  // the CRC
  struct Case {
    const char* why;
    std::string slice;
    int side;  // of the vol companion
    const char* says;
  };
  const Case cases[] = {
      {"a member that does not inflate", damaged, 8, "The slice does not inflate"},
      {"a companion's size past what a slice inflates to", Gzip_Stored(Sirona_Pixels(64)), 65535,
       "Sirona slice too large (65535 x 65535)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    testkit::Temp_Dir dir;
    dir.write("scan_vol_0", Gzip_Stored(Sirona_Vol_Text(c.side)));
    const std::string path = dir.write("scan_vol_0_1", c.slice);
    testkit::Capture_Sink sink;
    const reader_road::Road_Answer a = reader_road::Read(0, path.c_str());
    ASSERT_EQ(a.records.size(), 1u);
    EXPECT_EQ(a.records[0].res_x, c.side);
    EXPECT_EQ(a.records[0].pixels, 0);
    EXPECT_TRUE(Sirona_Reader_Said(sink, c.says));
  }
}

TEST(Sirona_Reader, AShortSliceEndsInZeros) {
  testkit::Temp_Dir dir;
  dir.write("scan_vol_0", Gzip_Stored(Sirona_Vol_Text(8)));
  const std::string path = dir.write("scan_vol_0_1", Gzip_Stored(Sirona_Pixels(60)));
  std::vector<int16_t> tail;
  const reader_road::Road_Answer a = reader_road::Read(0, path.c_str(), [&](Kest_Image** l) {
    const auto* p = static_cast<const int16_t*>(l[0]->data);
    tail.assign(p + 58, p + 64);
  });
  ASSERT_EQ(a.records.size(), 1u);
  EXPECT_EQ(a.records[0].pixels, 1);
  EXPECT_EQ(tail, (std::vector<int16_t>{58, 59, 0, 0, 0, 0}));
}

// A member is never inflated past the bytes its reader allows.
TEST(Sirona_Reader, InflatingStopsAtTheLimit) {
  const std::string member = Gzip_Stored(std::string(5000, 'a'));
  const auto* bytes = reinterpret_cast<const uint8_t*>(member.data());
  testkit::Capture_Sink sink;
  int32_t n = 0;
  EXPECT_EQ(Gzip_Read_Member(bytes, static_cast<uint32_t>(member.size()), &n, 4999), nullptr);
  EXPECT_TRUE(Sirona_Reader_Said(sink, "GZIP: output too large."));
  uint8_t* out = Gzip_Read_Member(bytes, static_cast<uint32_t>(member.size()), &n, 5000);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(n, 5000);
  std::free(out);
}

}  // namespace sirona_reader_tests
