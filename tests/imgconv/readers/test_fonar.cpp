// Fonar MR: what the fixture table does not show: a morning time kept as
// written, an unknown direction label, a short name without a dot.
#include <string>

#include <gtest/gtest.h>

#include "fixtures_fonar.h"
#include "reader_road.h"
#include "tests/testkit/capture_sink.h"
#include "tests/testkit/temp_dir.h"

namespace {

using vendor_fixtures::Fonar_Descriptor;

TEST(Fonar_Reader, MorningTimeShortNameAndUnknownLabel) {
  testkit::Temp_Dir dir;
  std::string header = vendor_fixtures::Fonar_Index() + vendor_fixtures::Fonar_Series02("01-JAN-99", "03:25 AM", "");
  header += Fonar_Descriptor({false, 1, 0, 0, 0, 0, 0, "XY", "R"}, false);
  dir.write("12AB", vendor_fixtures::Fonar_Pixels(12));
  const std::string path = dir.write("12AB.SI", header);
  testkit::Capture_Sink sink;
  bool seen = false;
  const reader_road::Road_Answer a = reader_road::Read(0, path.c_str(), [&](Kest_Image** l) {
    const Kest_Image* r = l[0];
    seen = true;
    EXPECT_EQ(r->g1.study_num, 12);
    EXPECT_EQ(r->g1.series_num, 1);  // no series part: 0 becomes 1
    EXPECT_EQ(r->g1.series_time.hour, 3);
    EXPECT_EQ(r->g1.series_time.minute, 25);
    EXPECT_EQ(r->g1.series_date.year % 100, 99);
  });
  EXPECT_TRUE(seen);
  ASSERT_EQ(a.records.size(), 1u);
  EXPECT_EQ(a.records[0].res_z, 1);
  EXPECT_TRUE(sink.contains(Level_Warning, "Unrecognized orientation (\x01" "XY"));
}

}  // namespace
