// Loading tables: malformed lines, missing and unreadable tables, tables
// that appear after setup, and setup while readers run.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/dicomlib/dictionary.h"
#include "tests/testkit/capture_sink.h"
#include "tests/testkit/temp_dir.h"

namespace {

// Writes tables into a temporary folder, points the dictionary there with DICOM_Module_Setup, and
// then checks both the entries NEMA_db_Locate answers and the messages left in the sink. A table
// that exists is read during setup, so its warnings are there before any lookup; a missing one is
// not reported until the first lookup, which tries to load it again. TearDown empties the shared
// dictionary so that no table reaches the next test.
class Dictionary_Load : public ::testing::Test {
 protected:
  void TearDown() override { NEMA_db_Cleanup(); }

  // Counts the messages of exactly this level that contain the fragment. It serves where a test
  // has to tell one report from several, which contains cannot do.
  int Count(int level, const std::string& fragment) const {
    int n = 0;
    for (const testkit::Message& m : sink_.messages())
      if (m.level == level && m.text.find(fragment) != std::string::npos) ++n;
    return n;
  }

  testkit::Capture_Sink sink_;
  testkit::Temp_Dir dir_;
};

TEST_F(Dictionary_Load, Malformed_Lines_Are_Reported_Once_And_Skipped) {
  // The number beside a line is the one its warning must name. Blank lines and comments count too,
  // so inserting a line here shifts the numbers in the list below.
  const std::string table =
      "# comment line\n"                                           // 1
      "0010 0010 PN 1 - PatientName Patient's Name\r\n"            // 2 CRLF
      "\n"                                                         // 3
      "  # indented comment\n"                                     // 4
      "0010 0020\tLO 1\t- PatientID   Patient ID  \n"              // 5 tabs, blanks
      "0010 00G0 LO 1 - Bad Bad\n"                                 // 6
      "0010 0030 ZZ 1 - Bad Bad\n"                                 // 7
      "0010 0040 CS 12345678 - Bad Bad\n"                          // 8
      "0010 0050 CS 1 Q Bad Bad\n"                                 // 9
      "0010 0060 CS 1 - Bad-Key Bad\n"                             // 10
      "0010 0070 CS 1\n"                                           // 11
      "0010 0010 PN 1 - Again Second Name\n"                       // 12
      "60xx 0010 US 1 - OverlayRows Overlay Rows\n"                // 13
      "60XX 0010 US 1 - OverlayRows Twice\n"                       // 14
      "0010 0080 CS 1 - " + std::string(1100, 'A') + "\n"          // 15
      "0010 0090 CS 1 - Ctl Bad\x01Name\n"                         // 16
      "00100 0091 CS 1 - Long Bad\n"                               // 17
      "0010 0092 sq 1 - Lower Bad\n"                               // 18
      "0010 0094 -- 1 - NoVR No VR\n"                              // 19
      "0010 0095 CS 1 - Empty\n"                                   // 20 empty name
      "0010 0096 DA 1 - Last Last Line";                           // 21 no final LF
  dir_.write("dicom_dictionary.txt", table);
  ASSERT_NE(DICOM_Module_Setup(nullptr, dir_.path().c_str()), nullptr);

  struct Bad {
    int line;
    const char* why;
  };
  // Each text is the start of the reason, as it follows the line number in the warning.
  const Bad bad[] = {{6, "bad element"},  {7, "unknown VR"},       {8, "bad VM"},
                     {9, "retired mark is"}, {10, "bad keyword"},     {11, "fields missing"},
                     {12, "second entry for the same tag"},    {14, "second entry for the same mask"},       {15, "line too long"},
                     {16, "control character"},     {17, "bad group"},       {18, "unknown VR"}};
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.line);
    EXPECT_EQ(Count(Level_Warning, " line " + std::to_string(b.line) + ": "), 1);
    EXPECT_TRUE(sink_.contains(Level_Warning, " line " + std::to_string(b.line) + ": " + b.why));
  }
  // With one warning for each bad line, an equal total means that nothing else was logged, in
  // particular nothing about the good lines.
  EXPECT_EQ(int(sink_.messages().size()), int(std::size(bad)));

  EXPECT_STREQ(NEMA_db_Locate(0x0010, 0x0010)->name, "Patient's Name");  // first one kept
  // Tabs and runs of blanks separate the fields, and blanks at the end of the line are dropped
  // from the name, while the blank inside it stays.
  EXPECT_STREQ(NEMA_db_Locate(0x0010, 0x0020)->name, "Patient ID");
  EXPECT_STREQ(NEMA_db_Locate(0x0010, 0x0020)->keyword, "PatientID");
  EXPECT_STREQ(NEMA_db_Locate(0x6004, 0x0010)->name, "Overlay Rows");
  EXPECT_STREQ(NEMA_db_Locate(0x0010, 0x0094)->vr, "");
  EXPECT_STREQ(NEMA_db_Locate(0x0010, 0x0095)->name, "");
  // The last line counts although no line feed ends it.
  EXPECT_STREQ(NEMA_db_Locate(0x0010, 0x0096)->name, "Last Line");
  for (uint16_t element : {0x0030, 0x0040, 0x0050, 0x0060, 0x0070, 0x0080, 0x0090, 0x0091, 0x0092})
    EXPECT_EQ(NEMA_db_Locate(0x0010, element), nullptr) << std::hex << element;
}

// A table of thousands of tags in a few groups, written out of order:
// each one answers its own entry, and the tags between them answer none.
TEST_F(Dictionary_Load, Every_Entry_Of_A_Large_Table_Is_Found_And_No_Other) {
  const uint16_t groups[] = {0x0008, 0x0018, 0x0020, 0x0028, 0x7FE0};
  std::string table;
  char line[128];
  int entries = 0;
  // Each pass writes every ninth element, starting at 3, then 2, then 1. Neither groups nor
  // elements arrive in ascending order, so the lookup cannot rely on the order of the file.
  for (int pass = 2; pass >= 0; --pass)
    for (uint16_t g : groups)
      for (int e = 1 + pass; e < 0x1000; e += 9) {
        std::snprintf(line, sizeof line, "%04X %04X US 1 - K%04X%04X Name %04X %04X\n", g, e, g, e, g, e);
        table += line;
        ++entries;
      }
  dir_.write("dicom_dictionary.txt", table);
  ASSERT_NE(DICOM_Module_Setup(nullptr, dir_.path().c_str()), nullptr);
  int found = 0;
  for (uint16_t g : groups)
    for (int e = 1; e < 0x1000; ++e) {
      const NEMA_db_Entry* entry = NEMA_db_Locate(g, static_cast<uint16_t>(e));
      // The three passes together list elements 1, 2 and 3, leave out 4 to 9, and go on with 10,
      // 11 and 12. For e = 10 the remainder is 0, so it is listed; for e = 4 it is 3, so it is
      // not.
      const bool listed = (e - 1) % 9 < 3;
      if (!listed) {
        ASSERT_EQ(entry, nullptr) << std::hex << g << "," << e;
        continue;
      }
      ASSERT_NE(entry, nullptr) << std::hex << g << "," << e;
      char keyword[16];
      std::snprintf(keyword, sizeof keyword, "K%04X%04X", g, e);
      EXPECT_STREQ(entry->keyword, keyword);
      EXPECT_EQ(entry->group, g);
      EXPECT_EQ(entry->element, e);
      ++found;
    }
  // Each pass gives 455 elements per group, so 3 * 455 * 5 = 6825 entries have to be found.
  EXPECT_EQ(found, entries);
  EXPECT_EQ(NEMA_db_Locate(0x0010, 0x0010), nullptr);
  EXPECT_TRUE(sink_.messages().empty());
}

TEST_F(Dictionary_Load, Many_Malformed_Lines_Are_Summed_Up) {
  std::string table;
  for (int i = 0; i < 25; ++i) table += "not a dictionary line at all\n";
  table += "0010 0010 PN 1 - PatientName Patient's Name\n";
  dir_.write("dicom_dictionary.txt", table);
  ASSERT_NE(DICOM_Module_Setup(nullptr, dir_.path().c_str()), nullptr);
  // The first 20 bad lines get a warning of their own and the other 25 - 20 = 5 share one, so a
  // broken file cannot flood the log.
  EXPECT_EQ(Count(Level_Warning, "(line skipped)"), 20);
  EXPECT_TRUE(sink_.contains(Level_Warning, "5 more malformed lines skipped"));
  // Reading goes on after the reports stop, so the good line at the end is still taken.
  EXPECT_NE(NEMA_db_Locate(0x0010, 0x0010), nullptr);
}

TEST_F(Dictionary_Load, Garbage_Never_Crashes) {
  // Bytes of every value, blanks, line ends and table-like fragments, mixed.
  const char* fragments[] = {"0010 ", "xxxx ", "PN ", "1-n ", "- ", "R ", "Key ", "\n", "\r\n",
                          "\t", "#", "\x80", "\xFF", " ", "ox", "--", "60xx"};
  std::string table;
  // A fixed start value gives the same bytes in every run, so a failure can be repeated.
  uint32_t state = 12345;
  for (int i = 0; i < 20000; ++i) {
    state = state * 1103515245u + 12345u;
    // The high bits are used because the low bits of such a generator repeat after a short period.
    // Picks 0 to 16 take a fragment and 17 to 23 add a single byte.
    uint32_t pick = (state >> 16) % 24;
    if (pick < std::size(fragments)) table += fragments[pick];
    else table += char(state >> 8);
  }
  table += std::string(5000, 'Z');  // an over-long last line without line end
  dir_.write("dicom_dictionary.txt", table);
  ASSERT_NE(DICOM_Module_Setup(nullptr, dir_.path().c_str()), nullptr);
  // The answers do not matter here; the test is that loading and lookups come through. The factor
  // 31 spreads the elements over the 16-bit range.
  for (uint32_t tag = 0; tag < 0x20000; tag += 7)
    (void)NEMA_db_Locate(uint16_t(tag >> 4), uint16_t(tag * 31));
}

TEST_F(Dictionary_Load, Missing_Folder_Reports_Once_At_First_Lookup) {
  const std::string folder = (dir_.path() / "no such folder").string();
  const char* kept = DICOM_Module_Setup(nullptr, folder.c_str());
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(std::string(kept), folder + "/");
  // Nothing yet: the host copies the tables into the user's folder after
  // pointing the dictionary there.
  EXPECT_TRUE(sink_.messages().empty());

  // Three lookups leave a single error, so a failed load is remembered and not tried and reported
  // again each time. Even the private creator has no entry here, although it needs no line of a
  // table; compare the empty table below, which was loaded.
  EXPECT_EQ(NEMA_db_Locate(0x0010, 0x0010), nullptr);
  EXPECT_EQ(NEMA_db_Locate(0x0028, 0x0010), nullptr);
  EXPECT_EQ(NEMA_db_Locate(0x0029, 0x0010), nullptr);
  ASSERT_EQ(sink_.messages().size(), 1u);
  EXPECT_TRUE(sink_.contains(Level_Error, folder + "/dicom_dictionary.txt"));
  EXPECT_TRUE(sink_.contains(Level_Error, "does not exist"));
}

TEST_F(Dictionary_Load, Table_Copied_After_Setup_Loads_At_First_Lookup) {
  const std::string folder = (dir_.path() / "user" / "DICOM Tables").string();
  ASSERT_NE(DICOM_Module_Setup(nullptr, folder.c_str()), nullptr);
  // The folder did not exist at setup. The first lookup has to try the load then, not go by what
  // setup found.
  dir_.write("user/DICOM Tables/dicom_dictionary.txt", "0028 0010 US 1 - Rows Rows\n");
  const NEMA_db_Entry* rows = NEMA_db_Locate(0x0028, 0x0010);
  ASSERT_NE(rows, nullptr);
  EXPECT_STREQ(rows->vr, "US");
  EXPECT_TRUE(sink_.messages().empty());
}

TEST_F(Dictionary_Load, Unreadable_Table_Is_An_Error) {
  // A directory with the name of the table exists but cannot be read as a file, whatever rights
  // the user running the test has.
  std::filesystem::create_directories(dir_.path() / "dicom_dictionary.txt");
  ASSERT_NE(DICOM_Module_Setup(nullptr, dir_.path().c_str()), nullptr);
  // The error comes during setup, unlike the one for a missing table, and the lookup after it adds
  // no second one.
  EXPECT_TRUE(sink_.contains(Level_Error, "dicom_dictionary.txt"));
  EXPECT_EQ(NEMA_db_Locate(0x0010, 0x0010), nullptr);
  EXPECT_EQ(sink_.messages().size(), 1u);
}

TEST_F(Dictionary_Load, Empty_Table_Is_Reported) {
  dir_.write("dicom_dictionary.txt", "# nothing here\n");
  ASSERT_NE(DICOM_Module_Setup(nullptr, dir_.path().c_str()), nullptr);
  EXPECT_TRUE(sink_.contains(Level_Warning, "has no entries"));
  EXPECT_EQ(NEMA_db_Locate(0x0010, 0x0010), nullptr);
  // Generic kinds need no table lines.
  EXPECT_NE(NEMA_db_Locate(0x0029, 0x0010), nullptr);
}

TEST_F(Dictionary_Load, Setup_While_Readers_Run) {
  // The two tables differ in their names but not in the first letters, so a reader can check an
  // answer without knowing which table is current.
  dir_.write("a/dicom_dictionary.txt",
             "0010 0010 PN 1 - PatientName Name A\n"
             "60xx 3000 ox 1 - OverlayData Overlay A\n");
  dir_.write("b/dicom_dictionary.txt",
             "0010 0010 PN 1 - PatientName Name B\n"
             "60xx 3000 ox 1 - OverlayData Overlay B\n");
  const std::string folder_a = (dir_.path() / "a").string();
  const std::string folder_b = (dir_.path() / "b").string();
  ASSERT_NE(DICOM_Module_Setup(nullptr, folder_a.c_str()), nullptr);

  std::atomic<bool> stop{false};
  std::atomic<int> wrong{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < 4; ++t)
    readers.emplace_back([&, t] {
      for (unsigned i = 0; !stop.load(); ++i) {
        const NEMA_db_Entry* name = NEMA_db_Locate(0x0010, 0x0010);
        // Goes through the 16 overlay groups 0x6000 to 0x601E, each thread starting at another
        // one, so that entries for masked tags are asked for by several threads at once.
        const NEMA_db_Entry* overlay = NEMA_db_Locate(uint16_t(0x6000 + 2 * ((i + t) % 16)), 0x3000);
        // Either table is a right answer during a change; a null or a foreign text is not. The
        // names are read after the lookup has returned, so an entry must stay readable when a
        // setup replaces its table.
        if (name == nullptr || overlay == nullptr || name->name[0] != 'N' ||
            overlay->name[0] != 'O')
          wrong.fetch_add(1);
      }
    });
  // Round 0 takes folder b because a is already loaded, so each round really changes the table.
  for (int round = 0; round < 40; ++round)
    ASSERT_NE(DICOM_Module_Setup(nullptr, (round % 2 ? folder_a : folder_b).c_str()), nullptr);
  // The readers loop until they see this flag, so it has to be set before they are joined.
  stop = true;
  for (std::thread& r : readers) r.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_TRUE(sink_.messages().empty());
}

}  // namespace
