/*
 * Drives the open, save and folder dialogs without a user: a test queues the answer a dialog would
 * give, calls the Fct_ function, then compares the returned number, the path buffers and the
 * script variables. The fixture registers its own members as those variables, so a change made by
 * the called code shows directly in default_path_ or focus_. An answer has to be queued before the
 * call that uses it. The last two tests check how a file name is passed on to the script's read
 * command.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/services/file_dialogs.h"
#include "platform/window/win_dialogs.h"
#include "platform/window/win_platform.h"
#include "script_fixture.h"

namespace {

using script_test::Script_Test;

class FileDialogs : public Script_Test {
 protected:
  void SetUp() override {
    Script_Test::SetUp();
    // The window layer is started once per process. The flag is set only after Win_Init succeeds,
    // so a failed start is tried again by the next test.
    static bool started = false;
    if (!started) {
      ASSERT_EQ(Win_Init("headless"), 1);
      started = true;
    }
    Win_Dialog_Clear_Answers();
    Register("$INTERFACE_LOCK_FOCUS", Var_Char | Var_Unsigned, 1, &focus_);
    Register("$DEFAULT_FILE_PATH", Var_String, 1, &default_path_);
    Register("$EXT_DICOM", Var_String, 1, &dicom_);
    Register("$EXT_RAW", Var_String, 1, &raw_);
  }
  void TearDown() override {
    // The dialogs store the remembered folder as a heap string through the registered pointer, so
    // the fixture frees it after each test.
    std::free(default_path_);
    default_path_ = nullptr;
    Win_Dialog_Clear_Answers();
    Script_Test::TearDown();
  }
  static void Queue(bool chosen, std::vector<std::string> paths, int filter = 0) {
    Win_File_Answer answer;
    answer.chosen = chosen;
    answer.paths = std::move(paths);
    answer.filter_index = filter;
    Win_Dialog_Queue_File_Answer(answer);
  }

  std::uint8_t focus_ = 0;
  char* default_path_ = nullptr;
  char dicom_text_[16] = "dcm dic";
  char* dicom_ = dicom_text_;
  char raw_text_[16] = "raw;img";
  char* raw_ = raw_text_;
};

TEST_F(FileDialogs, FilterText) {
  const char* f = Fct_Create_szFilter(3, "DICOM", "$EXT_DICOM", "Missing", "$EXT_NONE", "Raw", "$EXT_RAW");
  // The pair whose variable is not registered is dropped. Each kept pair becomes a label and a
  // pattern list, both ended by a NUL.
  const char expected[] = "DICOM (*.dcm,*.dic)\0*.dcm;*.dic\0Raw (*.raw,*.img)\0*.raw;*.img\0";
  EXPECT_EQ(std::memcmp(f, expected, sizeof expected), 0);  // sizeof counts the closing NUL: two at the end
}

TEST_F(FileDialogs, OpenThreeFilesRemembersTheFolder) {
  Queue(true, {"/data/ct/a.dcm", "/data/ct/b.dcm", "/data/ct/c.dcm"});
  char names[5][FILE_NAME_ROOM];
  EXPECT_EQ(Fct_Open_FileName("Open", Fct_Create_szFilter(1, "DICOM", "$EXT_DICOM"), 5, names, 0), 3);
  EXPECT_STREQ(names[0], "/data/ct/a.dcm");
  EXPECT_STREQ(names[2], "/data/ct/c.dcm");
  ASSERT_NE(default_path_, nullptr);
  EXPECT_STREQ(default_path_, "/data/ct/");
  EXPECT_EQ(focus_, 0);
}

TEST_F(FileDialogs, MoreFilesThanRoomWarnsAndStops) {
  Queue(true, {"/d/1", "/d/2", "/d/3"});
  char names[2][FILE_NAME_ROOM];
  EXPECT_EQ(Fct_Open_FileName("Open", nullptr, 2, names, 0), 2);
  EXPECT_TRUE(sink_.contains(2, " To many file at once"));
  // The literal is split after \x01 because the hex escape would otherwise take the 2 as one more
  // digit.
  EXPECT_TRUE(sink_.contains(2, " You can not open more than \x01" "2\x02 files at once"));
}

TEST_F(FileDialogs, CancellingWritesNothingAndClearsTheLock) {
  char names[1][FILE_NAME_ROOM] = {"untouched"};
  char path[FILE_NAME_ROOM] = "untouched";
  Queue(false, {});
  EXPECT_EQ(Fct_Open_FileName("Open", nullptr, 1, names, 0), 0);
  Queue(false, {});
  EXPECT_EQ(Fct_Save_FileName("Save", nullptr, "x.txt", "txt", path, 0), 0);
  Queue(false, {});
  EXPECT_EQ(Fct_Open_DirName("Folder", path), 0);
  EXPECT_STREQ(names[0], "untouched");
  EXPECT_STREQ(path, "untouched");
  EXPECT_EQ(focus_, 0);
  EXPECT_EQ(default_path_, nullptr);
  EXPECT_TRUE(sink_.messages().empty());
}

TEST_F(FileDialogs, SaveAndFolder) {
  char path[FILE_NAME_ROOM];
  Queue(true, {"/home/u/out/report.txt"}, 2);
  // The 2 expected back is the filter index queued with the answer.
  EXPECT_EQ(Fct_Save_FileName("Save", Fct_Create_szFilter(2, "DICOM", "$EXT_DICOM", "Raw", "$EXT_RAW"), "report",
                              "txt", path, 0),
            2);
  EXPECT_STREQ(path, "/home/u/out/report.txt");
  EXPECT_STREQ(default_path_, "/home/u/out/");
  Queue(true, {"/home/u/scans"});
  EXPECT_EQ(Fct_Open_DirName("Folder", path), 1);
  EXPECT_STREQ(path, "/home/u/scans/");
}

TEST_F(FileDialogs, FileOpenQuotesTheNameInTheReadLine) {
  const char* name = "/data/my scan; echo: x #1 {a} @m $V=-2 50%.dcm";
  EXPECT_EQ(Fct_File_Open(name), 1);
  ASSERT_EQ(host_.calls.size(), 1u);
  EXPECT_EQ(host_.calls[0].key, "read:");
  EXPECT_EQ(Args(0), (std::vector<std::string>{"image", std::string("\"") + name + "\""}));
}

TEST_F(FileDialogs, FileOpenRefusesNamesTheLanguageCannotQuote) {
  EXPECT_EQ(Fct_File_Open("/data/a\"b.dcm"), 0);
  // A line break would end the read line early and leave the rest of the name to stand as a
  // command of its own.
  EXPECT_EQ(Fct_File_Open("/data/a\nrefresh:"), 0);
  EXPECT_TRUE(host_.calls.empty());
}

}  // namespace
