// Elscint Esteen MR data sets: the members of a folder read in their order
// into one record, the numbers from the names, the line syntax.
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "fixtures_esteen.h"
#include "reader_road.h"
#include "tests/testkit/capture_sink.h"
#include "tests/testkit/temp_dir.h"

namespace {

TEST(Esteen_Reader, DataSetFolderGivesNumbersStudyAndTheImageFilesPixels) {
  testkit::Temp_Dir dir;
  // m1log.txt is read without warnings; scan.pv warns about the same lines.
  dir.write("scan_4711/m1log.txt", "mystery = 1;\nbroken line here;\n");
  dir.write("scan_4711/scan.pv", "o14 = 7;\nt11 = 1;\nt12 = 0;\nt13 = 0;\nsize=4 3;\nfive = 1 2 3 4 5;\n");
  dir.write("scan_4711/img_sl12_ec3.vff", vendor_fixtures::Esteen_Image("ncaarank = 2;\nbits = 16;\n", 12));
  const std::string path = dir.write("scan_4711/img_sl12_ec3_disp",
                                     "dl1 = 1;\nswap = 0;\ninvert = 0;\nmin_data = 0;\nmax_data = 4095;\nlevel = 40;\nwindow = 400;\n");
  testkit::Capture_Sink sink;
  bool seen = false;
  const reader_road::Road_Answer a = reader_road::Read(0, path.c_str(), [&](Kest_Image** l) {
    const Kest_Image* r = l[0];
    seen = true;
    EXPECT_EQ(r->g1.image_num, 12);
    EXPECT_EQ(r->g1.series_num, 3);
    EXPECT_STREQ(r->g1.study_ID, "4711");
    EXPECT_NE(std::string(r->file_data).find("img_sl12_ec3.vff"), std::string::npos);
  });
  EXPECT_TRUE(seen);
  ASSERT_EQ(a.records.size(), 1u);
  EXPECT_EQ(a.records[0].res_x, 4);  // size=4 3 without blanks is a line
  EXPECT_EQ(a.records[0].res_y, 3);
  EXPECT_FALSE(sink.contains(Level_Warning, "mystery"));
  EXPECT_TRUE(sink.contains(Level_Warning, "Unknown argument: \x01" "five") ||
              sink.contains(Level_Warning, "Error parsing line: \x01" "five = 1 2 3 4 5"));
}

// Header numbers are read as floats: a window or a count beyond the
// record's integers (or infinite) is held to them, not converted out of
// range.
TEST(Esteen_Reader, NumbersBeyondTheirFieldsAreHeld) {
  struct Held_Case {
    const char* line;
    int32_t width, centre;
    int16_t stack;
  };
  const Held_Case cases[] = {
      {"def_window = 400.7;\ndef_level = 40.2;\nslices_in_stack = 12.9;", 400, 40, 12},
      {"def_window = 3e9;\ndef_level = 1e39;\nslices_in_stack = 1e39;", INT32_MAX, INT32_MAX, 32767},
  };
  for (const Held_Case& c : cases) {
    SCOPED_TRACE(c.line);
    testkit::Temp_Dir dir;
    dir.write("scan_4711/scan.pv", std::string("size=4 3;\n") + c.line + "\n");
    dir.write("scan_4711/img_sl12_ec3.vff", vendor_fixtures::Esteen_Image("ncaarank = 2;\nbits = 16;\n", 12));
    // The display file as the first test writes it: its level and window
    // are not the record's.
    const std::string path = dir.write(
        "scan_4711/img_sl12_ec3_disp",
        "dl1 = 1;\nswap = 0;\ninvert = 0;\nmin_data = 0;\nmax_data = 4095;\nlevel = 40;\nwindow = 400;\n");
    testkit::Capture_Sink sink;
    bool seen = false;
    const reader_road::Road_Answer a = reader_road::Read(0, path.c_str(), [&](Kest_Image** l) {
      seen = true;
      EXPECT_EQ(l[0]->g2.window_width, c.width);
      EXPECT_EQ(l[0]->g2.window_center, c.centre);
      EXPECT_EQ(l[0]->g1.nb_image_acquisition, c.stack);
    });
    EXPECT_TRUE(seen);
    EXPECT_EQ(a.records.size(), 1u);
  }
}

}  // namespace
