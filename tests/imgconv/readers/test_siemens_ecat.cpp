// The Siemens ECAT reader beyond the fixture table: nibabel's real ECAT 7
// file, the older format forced onto the reader, and the series number some
// sites write into the file name.
#include <string>

#include <gtest/gtest.h>

#include "fixtures_ecat.h"
#include "imgconv/core/image_names.h"
#include "reader_road.h"
#include "tests/testkit/capture_sink.h"
#include "tests/testkit/samples.h"
#include "tests/testkit/temp_dir.h"

namespace {

using reader_road::Road_Answer;

bool Siemens_Ecat_Said(const testkit::Capture_Sink& sink, const std::string& fragment) {
  for (const testkit::Message& m : sink.messages())
    if (m.text.find(fragment) != std::string::npos) return true;
  return false;
}

// nibabel's tinypet.v: one NM record of 10 x 10 x 3 big-endian 16-bit
// voxels right after its sub-header in block 3.
TEST(Siemens_ECAT, NibabelTinyPet) {
  VORLAN_SAMPLE(path, "python3-nibabel", "tests/data/tinypet.v");
  bool seen = false;
  const Road_Answer a = reader_road::Read(0, path.c_str(), [&](Kest_Image** list) {
    const Kest_Image* r = list[0];
    seen = true;
    EXPECT_EQ(r->modality, Kest_Image_From_Modality_Str("NM"));
    EXPECT_EQ(r->g2.pix_swap, 1);
    EXPECT_EQ(vendor_fixtures::Text_Of(r->g4.model), "ECAT");
  });
  EXPECT_EQ(a.format, Image_Format_Id::Ecat);
  ASSERT_TRUE(a.header);
  EXPECT_TRUE(seen);
  ASSERT_EQ(a.records.size(), 1u);
  EXPECT_EQ(a.records[0].res_x, 10);
  EXPECT_EQ(a.records[0].res_y, 10);
  EXPECT_EQ(a.records[0].res_z, 3);
  EXPECT_EQ(a.records[0].res_t, 1);
  EXPECT_EQ(a.records[0].bits, 16);
  EXPECT_EQ(a.records[0].sign, 1);
  EXPECT_EQ(a.records[0].pixel_offset, 1536u);
  EXPECT_EQ(a.records[0].pixels, 1);
}

// A file not beginning with "MATRIX" (an older ECAT version), forced onto
// the reader: two error lines and no list.
TEST(Siemens_ECAT, OlderFormatIsRefused) {
  vendor_fixtures::Ecat old;
  old.magic = "MATRIX6";
  std::string bytes = vendor_fixtures::Ecat_File(old);
  bytes.replace(0, 6, "XATRIX");
  testkit::Capture_Sink sink;
  const Road_Answer a =
      reader_road::Read(static_cast<int>(bytes.size()), bytes.data(), {}, Image_Format_Id::Ecat);
  EXPECT_FALSE(a.header);
  EXPECT_TRUE(Siemens_Ecat_Said(sink, "old ECAT format"));
  EXPECT_TRUE(Siemens_Ecat_Said(sink, "Please contact Kestrovane for assistance"));
}

// The hexadecimal number after the second '_' is the series number only
// when the name holds exactly three '_'.
TEST(Siemens_ECAT, SeriesNumberFromTheFileName) {
  struct Case {
    const char* file;
    int series;
  };
  testkit::Temp_Dir dir;
  const std::string bytes = vendor_fixtures::Ecat_File(vendor_fixtures::Ecat{});
  for (const Case& c : {Case{"a_b_1F_c.v", 31}, Case{"p_q_10_z.v", 16}, Case{"a_b_1F.v", 0}, Case{"a_b_c_1F_d.v", 0}}) {
    SCOPED_TRACE(c.file);
    const std::string path = dir.write(c.file, bytes);
    int series = -1;
    (void)reader_road::Read(0, path.c_str(), [&](Kest_Image** list) { series = list[0]->g1.series_num; });
    EXPECT_EQ(series, c.series);
  }
}

}  // namespace
