// The crash journal: its layout, its file mode, names that need quoting, and
// the replay of what it wrote.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <regex>
#include <string>

#include "core/services/file_dialogs.h"
#include "core/services/script_engine.h"
#include "support/utilcore/messages.h"
#include "tests/plugins/system_load/test_read_fixture.h"
#include "tests/testkit/leftovers.h"
#include "tests/testkit/samples.h"

namespace fs = std::filesystem;
using read_test::Q;

namespace {

// The part of the journal's head that never varies. Body takes off the lines before it, which hold
// the path and the time, so each full comparison starts with this text and must match to the byte.
constexpr char Header_Rest[] =
    "; ---------------------------------------------------------------------\n"
    "\n"
    "; --- We can define a local path used by the next \"read: file\" commands ---\n"
    "; read: path \"path_string\"\n"
    "; --- Read a GLI file (and its associated TAG) ---\n"
    "; read: file \"file_name\" [t=offset]\n";

// Every test writes its journal into its own temporary folder: $DEFAULT_PIPE_NAME names the file,
// Update_Journal writes or removes it according to the open files, and Body returns the text
// without its varying head. Most tests then close the files and run the journal as a script to see
// whether the same files come back.
class Crash_Journal : public read_test::Read_Test {
 protected:
  void SetUp() override {
    Read_Test::SetUp();
    Load();
    journal_ = data_.path() / "vorlan_crash.scp";
    Set_Text("$DEFAULT_PIPE_NAME", journal_.string());
  }

  // The journal with its first three lines checked and taken off.
  std::string Body() {
    const std::string text = read_test::Read_All(journal_);
    char title[1200];
    // %24s is a least width: a longer path is written in full and moves the closing dashes to the
    // right, so the expected line is built with the same format and not written out.
    std::snprintf(title, sizeof title, "; --- script file for %24s                     --\n", journal_.c_str());
    const std::string rule = "; ---------------------------------------------------------------------\n";
    EXPECT_EQ(text.compare(0, rule.size(), rule), 0);
    std::string rest = text.substr(rule.size());
    EXPECT_EQ(rest.compare(0, std::strlen(title), title), 0);
    // The limit keeps substr within the text when the journal ends too early; the failed
    // comparison above has then already reported it.
    rest = rest.substr(std::min(rest.size(), std::strlen(title)));
    // The time of writing can't be known beforehand, so only its form is checked: day, month name,
    // year, hour and minute, then exactly 37 blanks.
    const std::regex created("^; --- created: \\d\\d [A-Z][a-z][a-z] \\d{4} \\d\\d:\\d\\d {37}--\n");
    std::smatch m;
    EXPECT_TRUE(std::regex_search(rest, m, created)) << rest.substr(0, 80);
    return m.empty() ? rest : rest.substr(std::size_t(m.length(0)));
  }

  // Every path of the open files, in list order.
  std::vector<std::string> Open_Paths() {
    // The paths are copied into strings, so a list taken before Close_All is still valid after the
    // files are gone.
    std::vector<std::string> paths;
    for (std::uint32_t i = 0; i < File_Nb(); ++i) paths.emplace_back(File(i)->Path);
    return paths;
  }

  void Close_All() {
    // Runs over a copy of the paths, because each deletion changes the list of open files.
    for (const std::string& path : Open_Paths()) EXPECT_EQ(Fct_File_Delete(path.c_str()), 1) << path;
    ASSERT_EQ(File_Nb(), 0u);
  }

  testkit::Temp_Dir data_;
  fs::path journal_;
};

TEST_F(Crash_Journal, OneFileOfThreeImagesWithOffsets) {
  const fs::path multi = data_.path() / "multi.dcm";
  read_test::Write_Multi_Frame(multi, 3);
  // The result is 4 for this file of three images; the files with one image further down give 2.
  ASSERT_EQ(Parse({"image", Q(multi.string())}), 4);
  ASSERT_EQ(Parse({"offset", Q(multi.string()), "1", "1.5"}), 1);
  ASSERT_EQ(Parse({"offset", Q(multi.string()), "2", "1.5"}), 1);
  ASSERT_EQ(Update_Journal(), 1);

  const std::string dir = data_.dir();
  // The images of this file have different offsets, 0, 1.5 and 1.5, so one t= on the file line
  // can't express them. Each offset other than 0 gets a line of its own, with the image index
  // counted from 0 and the full path.
  EXPECT_EQ(Body(), std::string(Header_Rest) +
                        "\n"
                        "\n"
                        "read: path \"" + dir + "\" \n"
                        "\n"
                        "read: file \"multi.dcm\"\n"
                        "\n"
                        "read: offset \"" + dir + "multi.dcm\" 1 1.50\n"
                        "read: offset \"" + dir + "multi.dcm\" 2 1.50\n"
                        "\n"
                        "\n");
  struct stat st {};
  ASSERT_EQ(stat(journal_.c_str(), &st), 0);
  // The journal may be read and written by its owner only. The mask drops the file type bits that
  // st_mode also holds.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // Replayed, the offsets come back.
  Close_All();
  // The file was closed before, so the offsets found now can come only from the journal.
  ASSERT_EQ(Script_Read_File(journal_.c_str()), 1);
  ASSERT_EQ(File_Nb(), 1u);
  EXPECT_FLOAT_EQ(File(0)->Record_Shift[0], 0.0f);
  EXPECT_FLOAT_EQ(File(0)->Record_Shift[1], 1.5f);
  EXPECT_FLOAT_EQ(File(0)->Record_Shift[2], 1.5f);
}

TEST_F(Crash_Journal, FilesInTwoFoldersAndSharedOffsets) {
  VORLAN_SAMPLE(ct, read_test::Sample_Package, "CT_small.dcm");
  fs::create_directories(data_.path() / "A");
  fs::create_directories(data_.path() / "B");
  // Links give one sample several names, so that several files can be open at once.
  for (const char* name : {"A/a1.dcm", "A/a2.dcm", "B/b1.dcm"}) fs::create_symlink(ct, data_.path() / name);
  // The files are opened in the order b1, a2, a1 on purpose: the journal has to list them by path,
  // with one path line for each folder.
  ASSERT_EQ(Parse({"image", Q(data_.dir() + "B/b1.dcm")}), 2);
  ASSERT_EQ(Parse({"image", Q(data_.dir() + "A/a2.dcm"), "t", "=", "2.5"}), 2);
  ASSERT_EQ(Parse({"image", Q(data_.dir() + "A/a1.dcm"), "t", "=", "-3"}), 2);
  ASSERT_EQ(Update_Journal(), 1);

  const std::string a = data_.dir() + "A/";
  const std::string b = data_.dir() + "B/";
  // Each file has one image and so one offset, which goes on the file line as t= with two
  // decimals; b1 has none and gets no t=.
  EXPECT_EQ(Body(), std::string(Header_Rest) +
                        "\n"
                        "\n"
                        "read: path \"" + a + "\" \n"
                        "\n"
                        "read: file \"a1.dcm\" t=-3.00\n"
                        "\n"
                        "read: file \"a2.dcm\" t=2.50\n"
                        "\n"
                        "\n"
                        "read: path \"" + b + "\" \n"
                        "\n"
                        "read: file \"b1.dcm\"\n"
                        "\n"
                        "\n"
                        "\n");

  const auto before = Open_Paths();
  Close_All();
  ASSERT_EQ(Script_Read_File(journal_.c_str()), 1);
  // The order is compared too, not only the set of names. After the replay a1 is first with -3 and
  // a2 second with 2.5.
  EXPECT_EQ(Open_Paths(), before);
  EXPECT_FLOAT_EQ(File(0)->Record_Shift[0], -3.0f);
  EXPECT_FLOAT_EQ(File(1)->Record_Shift[0], 2.5f);
}

TEST_F(Crash_Journal, NamesThatNeedQuotingComeBackUnchanged) {
  VORLAN_SAMPLE(ct, read_test::Sample_Package, "CT_small.dcm");
  fs::create_directories(data_.path() / "my dir-1 @x");
  // The names hold characters that could mean something in a script line: blanks, $, @, a leading
  // minus, %, braces, = and a semicolon. The double %% is really two characters, as this text is
  // never used as a format.
  const char* names[] = {"my dir-1 @x/with blank.dcm", "$money.dcm", "at@sign.dcm", "-minus-.dcm",
                         "100%% {a} = b; #c.dcm", "$PATHlike.dcm", "$PATIENT.dcm"};
  for (const char* name : names) {
    fs::create_symlink(ct, data_.path() / name);
    // Opened by a direct call and not by a line, so the names reach the journal without having
    // gone through the script parser.
    ASSERT_EQ(Fct_File_Open((data_.dir() + name).c_str()), 1) << name;
  }
  ASSERT_EQ(File_Nb(), std::size(names));
  const auto before = Open_Paths();
  ASSERT_EQ(Update_Journal(), 1);

  Close_All();
  // These variables get other values before the replay. A path that depended on one of them would
  // come back different and fail the comparison below.
  Set_Text("$READ_PATH", "/elsewhere/");
  Set_Text("$READ_PATIENT", "someone");
  ASSERT_EQ(Script_Read_File(journal_.c_str()), 1);
  EXPECT_EQ(Open_Paths(), before);
}

TEST_F(Crash_Journal, UnquotableNameIsLeftOutWithAWarning) {
  VORLAN_SAMPLE(ct, read_test::Sample_Package, "CT_small.dcm");
  fs::create_symlink(ct, data_.path() / "plain.dcm");
  fs::create_symlink(ct, data_.path() / "quo\"te.dcm");
  ASSERT_EQ(Parse({"image", Q(data_.dir() + "plain.dcm")}), 2);
  // Passed without Q, since a name that holds a quote can't be put between quotes.
  ASSERT_EQ(Parse({"image", data_.dir() + "quo\"te.dcm"}), 2);
  ASSERT_EQ(File_Nb(), 2u);
  // The warning must come from writing the journal, not from opening the files.
  sink_.clear();
  ASSERT_EQ(Update_Journal(), 1);
  EXPECT_TRUE(Said(Level_Warning, "This file name can not be read by a script line:"));

  const std::string body = Body();
  EXPECT_EQ(body.find("quo"), std::string::npos);
  EXPECT_NE(body.find("read: file \"plain.dcm\""), std::string::npos);
  Close_All();
  ASSERT_EQ(Script_Read_File(journal_.c_str()), 1);
  // One name that can't be written does not spoil the rest: the other file is still saved and
  // comes back.
  EXPECT_EQ(Open_Paths(), std::vector<std::string>{data_.dir() + "plain.dcm"});
}

// A run killed while it wrote the journal left the journal's temporary:
// the next write, or the removal of the journal, takes it away, and
// nothing else.
TEST_F(Crash_Journal, TheNextWriteRemovesWhatKilledWritesLeft) {
  const fs::path multi = data_.path() / "multi.dcm";
  read_test::Write_Multi_Frame(multi, 3);
  ASSERT_EQ(Parse({"image", Q(multi.string())}), 4);
  {
    const testkit::Leftovers planted(journal_.string());
    ASSERT_EQ(Update_Journal(), 1);
    planted.Expect_Only_Foreign_Left();
    EXPECT_TRUE(fs::exists(journal_));
  }
  // Clears what the first round left behind, apart from the image and the journal, so that the
  // second round starts with its own planted files only.
  for (const auto& entry : fs::directory_iterator(data_.path()))
    if (entry.path() != multi && entry.path() != journal_) fs::remove_all(entry.path());
  const testkit::Leftovers planted(journal_.string());
  Close_All();
  // With no file open the update takes the removal path, which must clear the planted temporaries
  // just as writing does.
  ASSERT_EQ(Update_Journal(), 1);
  EXPECT_FALSE(fs::exists(journal_));
  planted.Expect_Only_Foreign_Left();
}

TEST_F(Crash_Journal, NoOpenFileRemovesTheJournal) {
  VORLAN_SAMPLE(ct, read_test::Sample_Package, "CT_small.dcm");
  ASSERT_EQ(Parse({"image", Q(ct)}), 2);
  ASSERT_EQ(Update_Journal(), 1);
  ASSERT_TRUE(fs::exists(journal_));
  Close_All();
  ASSERT_EQ(Update_Journal(), 1);
  EXPECT_FALSE(fs::exists(journal_));
  EXPECT_EQ(Update_Journal(), 1);  // nothing there any more
}

TEST_F(Crash_Journal, UnwritableJournalIsReported) {
  VORLAN_SAMPLE(ct, read_test::Sample_Package, "CT_small.dcm");
  ASSERT_EQ(Parse({"image", Q(ct)}), 2);
  Set_Text("$DEFAULT_PIPE_NAME", data_.dir() + "missing/folder/j.scp");
  sink_.clear();
  // The update still returns 1 when the file can't be created, because the folder does not exist;
  // the failure shows only in the warnings, one of which names the path.
  EXPECT_EQ(Module("read")->Update_A(0x200), 1);
  EXPECT_TRUE(Said(Level_Warning, "Unable to create file !"));
  EXPECT_TRUE(Said(Level_Warning, "missing/folder/j.scp"));
}

}  // namespace
