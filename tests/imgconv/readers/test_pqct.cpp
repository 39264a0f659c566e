// pQCT: the companion texts of a file whose name begins with 'I' (the
// device's day numbers), and a strip table longer than the picture holds.
#include <string>

#include <gtest/gtest.h>

#include "fixtures_pqct.h"
#include "reader_road.h"
#include "tests/testkit/capture_sink.h"
#include "tests/testkit/temp_dir.h"

namespace {

// Reads pQCT files written to a temporary folder and checks the records that come back. One test
// puts two companion texts beside the picture and checks the patient and study fields taken from
// them; the other asks for too many strips and expects a warning with a readable image.
TEST(Pqct_Reader, CompanionTextsWithDayNumbers) {
  testkit::Temp_Dir dir;
  dir.write("D0001.PAT", "PID77\r\nDoe\r\nJane\r\n\r\n693597\r\n1\r\n");
  dir.write("D0001.MEA", "\nleft\nL\nSTUDY9\n730122\n");
  // The companions share the digits 0001, with D in place of I.
  const std::string path = dir.write("I0001.CT", vendor_fixtures::Pqct_File({"XCT3000.TYP", 0, 1, 0}));
  testkit::Capture_Sink sink;
  bool seen = false;
  const reader_road::Road_Answer a = reader_road::Read(0, path.c_str(), [&](Kest_Image** l) {
    const Kest_Image* r = l[0];
    // Shows that the callback ran; without it, the checks inside could be skipped unnoticed.
    seen = true;
    EXPECT_STREQ(r->g3.patient_ID, "PID77");  // the companion's, read first
    EXPECT_STREQ(r->g3.patient_name.family, "Doe");
    EXPECT_STREQ(r->g3.patient_name.given, "Jane");
    EXPECT_EQ(r->g3.patient_birth_date.year, 1900);
    EXPECT_EQ(r->g3.patient_birth_date.month, 1);
    EXPECT_EQ(r->g3.patient_birth_date.day, 2);
    EXPECT_EQ(r->g1.image_date.year, 2000);
    EXPECT_EQ(r->g1.image_date.day, 2);
    EXPECT_STREQ(r->g1.study_ID, "STUDY9");
  });
  EXPECT_TRUE(seen);
  ASSERT_EQ(a.records.size(), 1u);
  EXPECT_EQ(a.records[0].pixels, 1);
}

TEST(Pqct_Reader, MoreStripsThanThePictureHoldsAreLeftOut) {
  testkit::Temp_Dir dir;
  const std::string path = dir.write("strips20.pqct", vendor_fixtures::Pqct_File({"XCT3000.TYP", 0, 1, 0, 20}));
  testkit::Capture_Sink sink;
  const reader_road::Road_Answer a = reader_road::Read(0, path.c_str());
  ASSERT_EQ(a.records.size(), 1u);
  EXPECT_EQ(a.records[0].res_y, 416);
  // The surplus strips cost only a warning, not the image.
  EXPECT_EQ(a.records[0].pixels, 1);
  // The literal is split after \x01 because a hex escape would otherwise take in the digits that
  // follow.
  EXPECT_TRUE(sink.contains(Level_Warning, "Only \x01" "16\x02 of \x01" "19\x02 sub-images fit in the picture"));
}

}  // namespace
