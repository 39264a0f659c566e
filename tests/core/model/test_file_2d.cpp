// 2D files: class ids from the slice count, running numbers, path matching.
#include <gtest/gtest.h>

#include "core/model/file_2d.h"
#include "model_world.h"
#include "tests/testkit/capture_sink.h"

namespace {

using coretest::Make_List;
using coretest::Make_Record;

TEST(File2D, ClassIdCountsSlicesOfAllRecords) {
  coretest::Model_World world;
  struct Case {
    Kest_Image** records;
    std::uint16_t class_a;
    const char* why;
  } cases[] = {
      {Make_List({Make_Record(2, 2)}), 0, "one record, one slice, one frame"},
      {Make_List({Make_Record(2, 2, 2, 1)}), FILE_2D_MULTI_SLICE, "one record of two slices"},
      {Make_List({Make_Record(2, 2), Make_Record(2, 2)}), FILE_2D_MULTI_SLICE, "two single-image records"},
      {nullptr, 0, "no records"},
  };
  for (const Case& c : cases) {
    Vorlan_2D_File* file = world.Open("/data/x.dcm", c.records);
    EXPECT_EQ(file->Class_A_Get(), c.class_a) << c.why;
  }
}

TEST(File2D, RunningNumbersAndPerRecordValues) {
  coretest::Model_World world;
  Vorlan_2D_File* a = world.Open("/data/series/img001.dcm", Make_List({Make_Record(2, 2), Make_Record(2, 2)}));
  Vorlan_2D_File* b = world.Open("/data/b.dcm", Make_List({Make_Record(2, 2)}));
  EXPECT_EQ(a->Class_B_Get(), 0);
  EXPECT_EQ(b->Class_B_Get(), 1);
  EXPECT_EQ(a->Class_Magic_Get(), MAGIC_FILE_2D);
  EXPECT_STREQ(a->Name_Get(), "img001");
  EXPECT_EQ(a->Record_Nb, 2);
  EXPECT_EQ(a->Record_State[1], 0);
  EXPECT_EQ(a->Record_Shift[1], 0.0f);
  EXPECT_EQ(a->Record_Pixel[1], 0.0f);
  EXPECT_EQ(a->Text_A[1], nullptr);
  EXPECT_GT(a->Time, 0);
  EXPECT_EQ(a->Record_Index(a->Records[1]), 1);
  EXPECT_EQ(a->Record_Index(b->Records[0]), -1);
}

TEST(File2D, MatchComparesBytesCaseIncluded) {
  coretest::Model_World world;
  Vorlan_2D_File* file = world.Open("/data/Scan.dcm", Make_List({Make_Record(2, 2)}));
  EXPECT_EQ(file->Match("/data/Scan.dcm"), 0);
  EXPECT_NE(file->Match("/data/scan.dcm"), 0);
  EXPECT_EQ(file->Match("/data/Scan.dcm~"), -1);
  EXPECT_EQ(file->Match("/data/Sca"), 1);
  EXPECT_EQ(file->Match("/data/\xE9"), -1);  // bytes compare unsigned
  EXPECT_EQ(file->Match(nullptr), 1);
}

TEST(File2D, MatchOnAWrongObjectWarnsAndStillCompares) {
  coretest::Model_World world;
  Vorlan_2D_File* file = world.Open("/data/a.dcm", Make_List({Make_Record(2, 2)}));
  testkit::Capture_Sink sink;
  file->Class_Magic_Set(0x1234);
  EXPECT_EQ(file->Match("/data/a.dcm"), 0);
  EXPECT_TRUE(sink.contains(Level_Warning, "Invalid 2D file structure in Vorlan_2D_File::Match"));
  file->Class_Magic_Set(MAGIC_FILE_2D);
}

}  // namespace
