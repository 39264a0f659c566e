// Lookups in the installed tables, the folder answer and the version checks.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "support/dicomlib/dicom_lib.h"
#include "support/dicomlib/dictionary.h"
#include "tests/testkit/capture_sink.h"
#include "tests/testkit/temp_dir.h"

namespace {

// Checks what NEMA_db_Locate answers from the tables in DICOMLIB_TABLES_BUILD_DIR, and what
// DICOM_Module_Setup and the two version calls return. The dictionary is state shared by the whole
// process, so the fixture points it at the build folder before a test and empties it with
// NEMA_db_Cleanup afterwards; a folder or table left behind would answer in the next test. Some
// tests call setup or cleanup again in the middle to see which answers survive. The sink gathers
// log messages, so that a test can demand silence. The version tests work without the fixture
// because those calls need no earlier setup.
class Dictionary : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here makes googletest skip the test body, so the bodies may assume a
    // dictionary that was set up. TearDown still runs.
    ASSERT_NE(DICOM_Module_Setup(nullptr, DICOMLIB_TABLES_BUILD_DIR), nullptr);
  }
  void TearDown() override { NEMA_db_Cleanup(); }
  // Being a member, the sink exists before SetUp runs, so messages logged by the setup itself are
  // captured too.
  testkit::Capture_Sink sink_;
};

// The expected fields of one entry. VR and VM are texts compared by content, which lets a tag with
// several possible VRs use one of the NEMA_db_VR constants.
struct Known {
  uint16_t group, element;
  const char* vr;
  const char* vm;
  const char* name;
  const char* keyword;
  int retired;
};

TEST_F(Dictionary, Known_Tags_Answer_Their_Entries) {
  const Known cases[] = {
      {0x0010, 0x0010, "PN", "1", "Patient's Name", "PatientName", 0},
      {0x0028, 0x0010, "US", "1", "Rows", "Rows", 0},
      {0x0020, 0x0032, "DS", "3", "Image Position (Patient)", "ImagePositionPatient", 0},
      {0x7FE0, 0x0010, NEMA_db_VR_OB_or_OW, "1", "Pixel Data", "PixelData", 0},
      {0x0028, 0x0106, NEMA_db_VR_US_or_SS, "1", "Smallest Image Pixel Value", "SmallestImagePixelValue", 0},
      {0x0028, 0x3006, NEMA_db_VR_US_or_OW, "1-n", "LUT Data", "LUTData", 0},
      {0x0028, 0x1200, NEMA_db_VR_US_SS_or_OW, "1-n", "Gray Lookup Table Data", "GrayLookupTableData", 1},
      {0xFFFE, 0xE000, "", "1", "Item", "Item", 0},
      {0xFFFE, 0xE0DD, "", "1", "Sequence Delimitation Item", "SequenceDelimitationItem", 0},
      {0x0002, 0x0000, "UL", "1", "File Meta Information Group Length", "FileMetaInformationGroupLength", 0},
      {0x0018, 0x0061, "DS", "1", "", "", 1},  // a retired attribute without name
      // Repeating groups and element ranges answer the asked tag.
      {0x6000, 0x3000, NEMA_db_VR_OB_or_OW, "1", "Overlay Data", "OverlayData", 0},
      {0x6002, 0x3000, NEMA_db_VR_OB_or_OW, "1", "Overlay Data", "OverlayData", 0},
      {0x601E, 0x0010, "US", "1", "Overlay Rows", "OverlayRows", 0},
      {0x5000, 0x0005, "US", "1", "Curve Dimensions", "CurveDimensions", 1},
      {0x50A4, 0x3000, NEMA_db_VR_OB_or_OW, "1", "Curve Data", "CurveData", 1},
      {0x7F20, 0x0010, NEMA_db_VR_OB_or_OW, "1", "Variable Pixel Data", "VariablePixelData", 1},
      {0x0020, 0x31A5, "CS", "1-n", "Source Image IDs", "SourceImageIDs", 1},
      {0x0028, 0x0470, "US", "1", "Rows For Nth Order Coefficients", "RowsForNthOrderCoefficients", 1},
      {0x1000, 0x1233, "US", "3", "Huffman Table Triplet", "HuffmanTableTriplet", 1},
      {0x1010, 0xBEEF, "US", "1-n", "Zonal Map", "ZonalMap", 1},
      // Generic entries.
      {0x0029, 0x0010, "LO", "1", "Private Creator", "PrivateCreator", 0},
      {0x7FE1, 0x00FF, "LO", "1", "Private Creator", "PrivateCreator", 0},
      {0x0008, 0x0000, "UL", "1", "Group Length", "GenericGroupLength", 1},
      {0x0029, 0x0000, "UL", "1", "Group Length", "GenericGroupLength", 1},
      {0x1010, 0x0000, "UL", "1", "Group Length", "GenericGroupLength", 1},
  };
  // The trace prints the tag in hex with a failure; the line number alone would not tell which
  // case of the table went wrong.
  for (const Known& k : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << k.group << "," << k.element);
    const NEMA_db_Entry* e = NEMA_db_Locate(k.group, k.element);
    // Stops the test at a missing entry, since the checks below dereference it.
    ASSERT_NE(e, nullptr);
    // The entry has to carry the tag that was asked for, not the first one of its repeating group:
    // a lookup of (601E,0010) must answer group 0x601E, not 0x6000.
    EXPECT_EQ(e->group, k.group);
    EXPECT_EQ(e->element, k.element);
    EXPECT_STREQ(e->vr, k.vr);
    EXPECT_STREQ(e->vm, k.vm);
    EXPECT_STREQ(e->name, k.name);
    EXPECT_STREQ(e->keyword, k.keyword);
    EXPECT_EQ(e->retired, k.retired);
  }
  // Covers the loading as well as the lookups: a malformed line in the installed tables would
  // leave a warning here.
  EXPECT_TRUE(sink_.messages().empty());
}

TEST_F(Dictionary, Unknown_Tags_Answer_Null) {
  const uint16_t cases[][2] = {
      {0x0010, 0x9999},  // unknown public element
      {0x0029, 0x1010},  // private data element: completed from its creator elsewhere
      {0x0029, 0x0100},  // past the creator range
      {0x0029, 0x000F},  // before it
      {0x0001, 0x0010},  // odd groups the standard reserves are not private
      {0x0007, 0x0010},
      {0xFFFF, 0x0010},
      {0x6001, 0x3000},  // odd group: a private group, not an overlay
      {0x5001, 0x0005},
      {0x6000, 0x9999},  // overlay group, element of no overlay attribute
      {0x0020, 0x3200},  // just past (0020,31xx)
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c[0] << "," << c[1]);
    // An unknown tag has no placeholder entry, so callers have to check for null before they use
    // the answer.
    EXPECT_EQ(NEMA_db_Locate(c[0], c[1]), nullptr);
  }
}

TEST_F(Dictionary, Entries_Stay_Put_And_Distinct_Per_Tag) {
  const NEMA_db_Entry* a = NEMA_db_Locate(0x6000, 0x3000);
  const NEMA_db_Entry* b = NEMA_db_Locate(0x6002, 0x3000);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // Both tags come from the same overlay attribute but differ in their group field. With one
  // shared record the second lookup would turn the group of the first answer from 0x6000 into
  // 0x6002.
  EXPECT_NE(a, b);
  EXPECT_EQ(NEMA_db_Locate(0x6000, 0x3000), a);
  EXPECT_EQ(a->group, 0x6000);
  EXPECT_EQ(b->group, 0x6002);
  EXPECT_EQ(NEMA_db_Locate(0x0010, 0x0010), NEMA_db_Locate(0x0010, 0x0010));

  // A later setup leaves earlier answers readable (the browser keeps copies
  // of records whose texts point into the tables).
  const NEMA_db_Entry* name = NEMA_db_Locate(0x0010, 0x0010);
  testkit::Temp_Dir dir;
  // The fields are group, element, VR, VM, retired mark and keyword; the rest of the line is the
  // name, blanks included.
  dir.write("dicom_dictionary.txt", "0010 0010 PN 1 - PatientName Other Name\n");
  ASSERT_NE(DICOM_Module_Setup(nullptr, dir.path().c_str()), nullptr);
  EXPECT_STREQ(NEMA_db_Locate(0x0010, 0x0010)->name, "Other Name");
  // Entries taken before the second setup still show the texts of the first table, so a setup must
  // not free or overwrite what it replaces.
  EXPECT_STREQ(name->name, "Patient's Name");
  EXPECT_STREQ(a->name, "Overlay Data");
}

TEST_F(Dictionary, Beyond_The_Made_Entries_Bound_Answers_Stay_Right) {
  // Every group length and then private creators of many groups: far more
  // distinct generic tags than real files hold, past the bound of kept records.
  const NEMA_db_Entry* first = NEMA_db_Locate(0x0008, 0x0000);
  ASSERT_NE(first, nullptr);
  // Failures are counted instead of reported one by one: the loops make 65536 + 900 * 240 = 281536
  // lookups.
  int wrong = 0;
  // The counter is wider than a group number; a 16-bit one would wrap from 0xFFFF to 0 and the
  // loop would not end.
  for (uint32_t group = 0; group <= 0xFFFF; ++group) {
    const NEMA_db_Entry* e = NEMA_db_Locate(uint16_t(group), 0x0000);
    // The null test comes first so that the others can dereference the entry. The name is left out
    // because group 0x0002 has its own name for its length element.
    wrong += e == nullptr || e->group != group || e->element != 0 || std::strcmp(e->vr, "UL") != 0;
  }
  // Takes 900 odd groups from 0x0009 to 0x070F. It starts above 0x0007 because the odd groups up
  // to there have no private creators.
  for (uint32_t group = 0x0009; group < 0x0009 + 2 * 900; group += 2)
    for (uint32_t element = 0x0010; element <= 0x00FF; ++element) {
      const NEMA_db_Entry* e = NEMA_db_Locate(uint16_t(group), uint16_t(element));
      wrong += e == nullptr || e->group != group || e->element != element ||
               std::strcmp(e->name, "Private Creator") != 0;
    }
  EXPECT_EQ(wrong, 0);
  // The entry made before the bound was reached must still be the one that answers, at the same
  // address.
  EXPECT_EQ(NEMA_db_Locate(0x0008, 0x0000), first);
  EXPECT_EQ(first->group, 0x0008);
}

TEST_F(Dictionary, Library_Cleanup_Frees_The_Dictionary) {
  ASSERT_NE(NEMA_db_Locate(0x0010, 0x0010), nullptr);
  // The cleanup of the library includes the dictionary and its folder. TearDown then cleans up
  // again, so a second cleanup has to be harmless.
  DICOM_Lib_Cleanup();
  EXPECT_EQ(NEMA_db_Locate(0x0010, 0x0010), nullptr);
  EXPECT_EQ(DICOM_Module_Setup(nullptr, nullptr), nullptr);
}

TEST_F(Dictionary, Setup_Keeps_The_Folder_And_Null_Answers_It) {
  // A null folder is a question, not a change: it answers the folder in use.
  EXPECT_STREQ(DICOM_Module_Setup(nullptr, nullptr), DICOMLIB_TABLES_BUILD_DIR);

  testkit::Temp_Dir dir;
  const std::string plain = dir.path().string();
  const char* kept = DICOM_Module_Setup(nullptr, plain.c_str());
  ASSERT_NE(kept, nullptr);
  // A missing slash at the end is added, and a folder that already has one is kept as it is.
  EXPECT_EQ(std::string(kept), plain + "/");
  EXPECT_STREQ(DICOM_Module_Setup(nullptr, nullptr), kept);

  const std::string slashed = plain + "/";
  EXPECT_EQ(std::string(DICOM_Module_Setup(nullptr, slashed.c_str())), slashed);
  EXPECT_STREQ(DICOM_Module_Setup(nullptr, ""), "");

  NEMA_db_Cleanup();
  // After the cleanup the folder is forgotten as well, so the question answers null and lookups
  // find nothing.
  EXPECT_EQ(DICOM_Module_Setup(nullptr, nullptr), nullptr);
  EXPECT_EQ(NEMA_db_Locate(0x0010, 0x0010), nullptr);
}

TEST(Dictionary_Version, Library_Version_Matches_Only_21_7) {
  EXPECT_STREQ(Get_Version_DICOM(nullptr), "dicomlib 21.7");
  EXPECT_STREQ(Get_Version_DICOM("21.7"), Get_Version_DICOM(nullptr));
  // The version is compared as text, not as a number: 21.70 has the same value as 21.7 and is
  // still refused, as is a blank on either side.
  for (const char* other : {"21.70", "21.", "21.6", "", " 21.7", "21.7 "})
    EXPECT_EQ(Get_Version_DICOM(other), nullptr) << '"' << other << '"';
}

TEST(Dictionary_Version, Installed_Tables_Are_Newer_Than_The_Default) {
  // The fallback 0 lies below the limit, so a missing or unreadable version file fails here too.
  EXPECT_GT(DICOM_Tables_Version(DICOMLIB_TABLES_BUILD_DIR, 0), 2004);
}

TEST(Dictionary_Version, First_Number_Of_Version_Txt_Or_Fallback) {
  struct Case {
    const char* content;  // NULL: no file
    double expected;
  };
  // Blanks and line ends before the number are skipped and text after it is ignored, but text
  // before it gives the fallback. The last two texts would parse as not-a-number and infinity,
  // which are refused too.
  const Case cases[] = {
      {"2023\n", 2023},
      {"2023.5\nsome words\n", 2023.5},
      {"  \n\t7 tables", 7},
      {"2024abc", 2024},
      {"abc 2023", -1},
      {"", -1},
      {"nan", -1},
      {"1e999", -1},
      {nullptr, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content ? c.content : "(no file)");
    testkit::Temp_Dir dir;
    if (c.content) dir.write("version.txt", c.content);
    // The folder is accepted with and without a slash at its end.
    EXPECT_EQ(DICOM_Tables_Version(dir.dir().c_str(), -1), c.expected);
    EXPECT_EQ(DICOM_Tables_Version(dir.path().c_str(), -1), c.expected);
  }
  EXPECT_EQ(DICOM_Tables_Version(nullptr, 2004), 2004);
  EXPECT_EQ(DICOM_Tables_Version("/no/such/folder/", 0), 0);
}

}  // namespace
