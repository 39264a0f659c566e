// Sort tables from the browser's settings files: which lines are taken,
// what each form of line does, the refusal of unknown key words, and the
// table dump.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "panels/browser/browse_work_test.h"
#include "support/dicomlib/dictionary.h"
#include "support/utilcore/trace_scope.h"
#include "tests/testkit/capture_sink.h"
#include "tests/testkit/temp_dir.h"

namespace {

// One table test as "table/level: group,element".
std::vector<std::string> Tests_Of(const Browse_Tables& t) {
  // Lists the tests by table, then level, then in the order they were added, so one comparison
  // checks both place and order.
  std::vector<std::string> out;
  char line[64];
  for (std::size_t s = 0; s < t.sorts.size(); ++s)
    for (std::size_t l = 0; l < t.sorts[s].levels.size(); ++l)
      for (const Browse_Test& x : t.sorts[s].levels[l].tests) {
        std::snprintf(line, sizeof line, "%zu/%zu: %04X,%04X", s, l, x.group, x.element);
        out.push_back(line);
      }
  return out;
}

struct Settings_Case {
  const char* why;
  const char* text;
  bool dicom;
  std::vector<std::string> names;  // name of each table ("-" unnamed)
  std::vector<std::string> tests;
};

// The first argument picks the browser and the second the table; then follow a name, a level with
// a key word, or a level with group and element. A key word is stored as group FFFF with its
// number as element, so patient_name reads FFFF,0003. Naming table 3 first creates the unnamed
// tables below it, hence the leading "-" entries. Only four digits of "00101" count, which gives
// 0010.
const Settings_Case Cases[] = {
    {"the three forms of line, image browser",
     "browse: image 1 \"By Patient\"\nbrowse: image 1 0 patient_name\nbrowse: image 1 1 0020 0011\n",
     false, {"-", "By Patient"}, {"1/0: FFFF,0003", "1/1: 0020,0011"}},
    {"the image browser skips dicom lines and the DICOM browser the others",
     "bro: dicom 1 Dicom\nbro: image 1 Image\nbro: dicom 1 0 0010 0010\n", false, {"-", "Image"}, {}},
    {"the DICOM browser takes only dicom lines", "bro: dicom 1 Dicom\nbro: image 1 Image\nbro: DICOM 1 0 0010 0010\n",
     true, {"-", "Dicom"}, {"1/0: 0010,0010"}},
    {"any command word beginning with bro, in any case; others and bare lines ignored",
     "BROWSER_SORT: x 2 Two\nbrOken: x 2 0 image_num\nsort: x 2 0 pos_d\nbro:\n", false, {"-", "-", "Two"},
     {"2/0: FFFF,0009"}},
    {"a comment ends the line", "bro: x 1 Name ; bro: x 1 0 pos_d\n", false, {"-", "Name"}, {}},
    {"renaming a table empties its levels", "bro: x 3 A\nbro: x 3 0 pos_d\nbro: x 3 B\n", false,
     {"-", "-", "-", "B"}, {}},
    {"tables 256 and 0 are the same table", "bro: x 256 Zero\n", false, {"Zero"}, {}},
    {"a table named only by a test line has no name", "bro: x 1 2 file_name\n", false, {"-", "-"},
     {"1/2: FFFF,0001"}},
    {"key words are matched without case; group and element are four hex digits", "bro: x 1 0 STUDY_DATE\nbro: x 1 0 7fe0 00101\n",
     false, {"-", "-"}, {"1/0: FFFF,0010", "1/0: 7FE0,0010"}},
    {"other argument counts are ignored", "bro: x 1 0 1 2 3\nbro: x\n", false, {"-"}, {}},
};

TEST(Browse_Settings, LinesMakeTablesAsTheTableSays) {
  testkit::Capture_Sink sink;
  testkit::Temp_Dir dir;
  for (const Settings_Case& k : Cases) {
    SCOPED_TRACE(k.why);
    // A fresh set for each case, as tables and tests would otherwise pile up from one file to the
    // next.
    Browse_Tables t;
    t.Define(0, "By File");
    ASSERT_EQ(Browse_Settings_Read(t, dir.write("s.scp", k.text), k.dicom, nullptr), 1);
    std::vector<std::string> names;
    for (const Browse_Sort& s : t.sorts) names.push_back(s.named ? s.name : "-");
    // Cases that leave table 0 alone list it as "-", though it is called "By File" here. The case
    // that renames it lists "Zero", so there the real name is compared.
    if (k.names.front() == "-") names.front() = "-";  // table 0 is named by the test itself
    EXPECT_EQ(names, k.names);
    EXPECT_EQ(Tests_Of(t), k.tests);
  }
}

TEST(Browse_Settings, AnUnknownKeyWordMakesTheFileInvalidAndReadingGoesOn) {
  testkit::Capture_Sink sink;
  Thread_Trace_Levels trace(11, 11);
  testkit::Temp_Dir dir;
  Browse_Tables t;
  // The bad key word stands between two good lines, so the test left over from the third line
  // shows that reading went on.
  const std::string path = dir.write("s.scp", "bro: x 1 T\nbro: x 1 0 \"patient_nom\"\nbro: x 1 0 image_num\n");
  EXPECT_EQ(Browse_Settings_Read(t, path, false, nullptr), 0);
  EXPECT_TRUE(sink.contains(11, "Unable to find sorting value (patient_nom)"));
  EXPECT_EQ(Tests_Of(t), std::vector<std::string>{"1/0: FFFF,0009"});
}

TEST(Browse_Settings, AMissingFileIsValidAndAnOverlongLineIsRefused) {
  testkit::Capture_Sink sink;
  testkit::Temp_Dir dir;
  Browse_Tables t;
  // A settings file is optional: its absence gives the same 1 as a good file and leaves the tables
  // as they were.
  EXPECT_EQ(Browse_Settings_Read(t, dir.dir() + "absent.scp", false, nullptr), 1);
  // The long line is dropped as a whole, not cut to a shorter name, so table 1 exists only because
  // table 2 needs it below. Unlike an unknown key word, it does not make the file invalid.
  const std::string path = dir.write("s.scp", "bro: x 1 " + std::string(3000, 'a') + "\nbro: x 2 Two\n");
  EXPECT_EQ(Browse_Settings_Read(t, path, false, nullptr), 1);
  ASSERT_EQ(t.sorts.size(), 3u);
  EXPECT_FALSE(t.sorts[1].named);
  EXPECT_EQ(t.sorts[2].name, "Two");
  EXPECT_TRUE(sink.contains(2, "line 1 of"));
}

TEST(Browse_Settings, DicomTableAndDumpFollowTheFirstUse) {
  // The dump takes tag names such as "Patient's Name" from the dictionary, which has to be loaded
  // first.
  ASSERT_NE(DICOM_Module_Setup(nullptr, DICOMLIB_TABLES_BUILD_DIR), nullptr);
  Browse_Tables t;
  t.Define(0, "By File");
  t.Define(1, "Patient");
  ASSERT_EQ(t.Add_Tag(1, 0, 0x0010, 0x0010), 1);
  ASSERT_EQ(t.Add_Named(1, 1, "pos_d"), 1);
  ASSERT_EQ(t.Add_Tag(1, 1, 0x0009, 0x1234), 1);
  ASSERT_EQ(t.Add_Tag(1, 2, 0x0010, 0x0010), 1);
  // Pushed in directly, past the check in Add_Named, to get a key word number that does not exist;
  // 77 is the 004D of the dump.
  t.sorts[1].levels[1].tests.push_back({0xFFFF, 77, 0});
  ASSERT_EQ(t.Build_Dicom(), 1);
  // Five tests share four entries: the second use of (0010,0010) points back to entry 0, while key
  // words take entries of their own.
  ASSERT_EQ(t.dicom.size(), 4u);
  EXPECT_EQ(t.sorts[1].levels[2].tests[0].index, 0);

  // The sink is opened only now, so that the lines compared below come from the dump alone.
  testkit::Capture_Sink sink;
  Thread_Trace_Levels trace(11, 11);
  t.Dump(nullptr);
  std::vector<std::string> lines;
  for (const testkit::Message& m : sink.messages()) lines.push_back(m.text);
  // The id is the position in the DICOM table, and the indent grows by four spaces with each
  // level.
  const std::vector<std::string> expected = {
      "We have 4 elements in the DICOM table",
      "    [0] (0010,0010) = \"Patient's Name\"",
      "    [1] (FFFF,0002) = \"----\"",
      "    [2] (0009,1234) = \"----\"",
      "    [3] (FFFF,004D) = \"----\"",
      "",
      "We have 2 sort tables",
      "---- By File ----",
      "",
      "---- Patient ----",
      "     (0010,0010) (id=0) \"Patient's Name\"",
      "         \"pos_d\"",
      "         (0009,1234) (id=2) \"---\"",
      "         Bad value (FFFF,004D)",
      "             (0010,0010) (id=0) \"Patient's Name\"",
      "",
  };
  EXPECT_EQ(lines, expected);
}

}  // namespace

namespace {

TEST(Browse_Settings, TheShippedTablesAreValidForBothBrowsers) {
  testkit::Capture_Sink sink;
  for (bool dicom : {false, true}) {
    Browse_Tables t;
    t.Define(0, "By File");
    EXPECT_EQ(Browse_Settings_Read(t, FILE_BROWSER_SETTINGS_BUILD_FILE, dicom, nullptr), 1);
    // Stops here if tables are absent, since the next lines index up to 2.
    ASSERT_EQ(t.sorts.size(), 3u);
    EXPECT_EQ(t.sorts[1].name, "By Patient");
    // Both passes read the same file; table 2 differs because each browser takes only its own
    // lines.
    EXPECT_EQ(t.sorts[2].name, dicom ? "By Modality" : "By Series");
  }
  EXPECT_TRUE(sink.messages().empty());
}

}  // namespace
