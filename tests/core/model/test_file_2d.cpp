// 2D files: class ids from the slice count, running numbers, path matching.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "core/model/file_2d.h"
#include "model_world.h"
#include "tests/testkit/capture_sink.h"

namespace {

using coretest::Make_List;
using coretest::Make_Record;

// Opens 2D files from hand-made record lists and checks what the file object works out from them:
// a class id from the number of slices, a number that grows with each file opened, a display name,
// and zeroed arrays with one entry per record. Path matching is checked for sign, case and null.
// Files are opened through a world that lives as long as the test.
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
  // Both records of this file are built alike, so index 1 shows that the lookup goes by address
  // and not by content.
  EXPECT_EQ(a->Record_Index(a->Records[1]), 1);
  EXPECT_EQ(a->Record_Index(b->Records[0]), -1);
}

// The five per-record arrays share one allocation: each is aligned for its
// type, and filling every entry of one leaves the others zero.
TEST(File2D, PerRecordArraysAreApartAndAligned) {
  coretest::Model_World world;
  // With an odd count, an array of narrow entries can end off a 4 or 8 byte boundary, so these
  // sizes would show a layout that packs the arrays without regard for alignment.
  for (int n : {1, 3, 5}) {
    auto r = [] { return Make_Record(2, 2); };
    Kest_Image** records = n == 1   ? Make_List({r()})
                           : n == 3 ? Make_List({r(), r(), r()})
                                    : Make_List({r(), r(), r(), r(), r()});
    Vorlan_2D_File* f = world.Open(("/data/r" + std::to_string(n) + ".dcm").c_str(), records);
    ASSERT_EQ(f->Record_Nb, n);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(f->Text_B) % alignof(char*), 0u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(f->Record_Shift) % alignof(float), 0u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(f->Record_Pixel) % alignof(float), 0u);
    for (int i = 0; i < n; ++i) {
      f->Text_A[i] = strdup("a");
      f->Text_B[i] = strdup("b");
      // The bits of -1.0f are 0xBF800000, so a shift entry overlapping a pixel entry would make
      // that one non-zero.
      f->Record_Shift[i] = -1.0f;
    }
    for (int i = 0; i < n; ++i) {
      EXPECT_STREQ(f->Text_A[i], "a");
      EXPECT_STREQ(f->Text_B[i], "b");
      EXPECT_EQ(f->Record_Pixel[i], 0.0f);
      EXPECT_EQ(f->Record_State[i], 0);
    }
    // The states are filled in a pass of their own because the loop above still needs them at
    // zero.
    for (int i = 0; i < n; ++i) f->Record_State[i] = 0xFF;
    for (int i = 0; i < n; ++i) EXPECT_EQ(f->Record_Pixel[i], 0.0f);
    for (int i = 0; i < n; ++i) f->Record_State[i] = 0;
  }
}

TEST(File2D, MatchComparesBytesCaseIncluded) {
  coretest::Model_World world;
  Vorlan_2D_File* file = world.Open("/data/Scan.dcm", Make_List({Make_Record(2, 2)}));
  EXPECT_EQ(file->Match("/data/Scan.dcm"), 0);
  EXPECT_NE(file->Match("/data/scan.dcm"), 0);
  // The file's path is a prefix of the argument and so sorts first, giving -1; in the next line
  // the argument is the prefix, giving 1.
  EXPECT_EQ(file->Match("/data/Scan.dcm~"), -1);
  EXPECT_EQ(file->Match("/data/Sca"), 1);
  // 'S' is 0x53 and sorts below 0xE9; as signed chars 0xE9 would be -23 and the result would turn
  // to 1.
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
  // Put back before the world's destructor runs at the end of the test.
  file->Class_Magic_Set(MAGIC_FILE_2D);
}

}  // namespace
