// Whole-file load, the host's file hooks, the configuration defaults and the
// library entry points.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "imgconv/core/convert_config.h"
#include "imgconv/core/convert_lib.h"
#include "imgconv/core/image_hooks.h"
#include "imgconv/core/image_load.h"
#include "support/dicomlib/element.h"
#include "tests/testkit/capture_sink.h"
#include "tests/testkit/temp_dir.h"

namespace {

// Leaves the hooks as the test found them.
class File_Hooks : public ::testing::Test {
 protected:
  // The hooks are process-wide globals, so a fake left installed would serve the file requests of
  // whichever test runs next. gtest calls this even when an ASSERT has ended the test early.
  void TearDown() override {
    User_Get_File = nullptr;
    User_Free_File = nullptr;
  }
};

TEST_F(File_Hooks, WholeFileWithClosingNul) {
  testkit::Temp_Dir dir;
  // The explicit length keeps the NUL in the middle. Built from the literal alone, the string
  // would stop after "ab" and the test would no longer show that the loader copies binary data.
  const std::string content("ab\0cd", 5);
  const std::string path = dir.write("data.bin", content);
  testkit::Capture_Sink sink;
  // 99 can't be the right answer, so a loader that forgot to store the size would be noticed.
  unsigned size = 99;
  char* buffer = Kest_Get_File(nullptr, path.c_str(), &size);
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(size, 5u);
  // Compared with memcmp because a string comparison would stop at the NUL at index 2. The
  // reported size of 5 leaves out the closing NUL at index 5, so the buffer holds at least 6
  // bytes.
  EXPECT_EQ(std::memcmp(buffer, content.data(), 5), 0);
  EXPECT_EQ(buffer[5], '\0');
  Kest_Free_File(buffer);
  // Without a size pointer.
  buffer = Kest_Get_File(nullptr, path.c_str(), nullptr);
  ASSERT_NE(buffer, nullptr);
  Kest_Free_File(buffer);
  EXPECT_TRUE(sink.messages().empty());
}

TEST_F(File_Hooks, EmptyFileGivesOneNulByte) {
  testkit::Temp_Dir dir;
  const std::string path = dir.write("empty", "");
  unsigned size = 99;
  char* buffer = Kest_Get_File(nullptr, path.c_str(), &size);
  ASSERT_NE(buffer, nullptr);
  // An empty file is a success with size 0 and a valid, terminated buffer. A null result therefore
  // means failure and not "no content".
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(buffer[0], '\0');
  Kest_Free_File(buffer);
}

TEST_F(File_Hooks, MissingFileIsSilent) {
  testkit::Temp_Dir dir;
  testkit::Capture_Sink sink;
  unsigned size = 99;
  EXPECT_EQ(Kest_Get_File(nullptr, (dir.dir() + "none").c_str(), &size), nullptr);
  // On failure the caller's size stays as it was, so a caller has to test the returned pointer
  // before using the size.
  EXPECT_EQ(size, 99u);
  EXPECT_EQ(Kest_Get_File(nullptr, nullptr, &size), nullptr);
  EXPECT_TRUE(sink.messages().empty());
}

TEST_F(File_Hooks, UnreadableFileIsReported) {
  testkit::Temp_Dir dir;
  testkit::Capture_Sink sink;
  // A folder exists but cannot be read as a file.
  EXPECT_EQ(Kest_Get_File(nullptr, dir.path().c_str(), nullptr), nullptr);
  // The text says "WARNING:" but the message goes out at the Flag_Error_Error level, and both are
  // pinned here. Unlike a missing file, a path that exists but can't be read must be reported,
  // with its name.
  EXPECT_TRUE(sink.contains(Flag_Error_Error, "WARNING:"));
  EXPECT_TRUE(sink.contains(Flag_Error_Error, dir.path().string()));
}

TEST_F(File_Hooks, FileNameIsNeverAFormat) {
  testkit::Temp_Dir dir;
  testkit::Capture_Sink sink;
  const std::string path = dir.path().string() + "/%s%n%x";
  (void)dir.write("%s%n%x/inner", "x");  // a folder of that name
  // The path names a folder, which forces the report that contains the file name. Had that name
  // been used as a printf format, %s and %x would read arguments that don't exist and %n would
  // write to memory. Finding the characters unchanged in the message shows they were passed as
  // data.
  EXPECT_EQ(Kest_Get_File(nullptr, path.c_str(), nullptr), nullptr);
  EXPECT_TRUE(sink.contains(Flag_Error_Error, "%s%n%x"));
}

// Stands in for a host's loader. It returns the first three characters of the name as the file's
// content, so the test can tell which path reached the hook.
char* Fake_Get(Message_Owner, const char* file, unsigned* size) {
  if (size != nullptr) *size = 3;
  char* buffer = static_cast<char*>(std::malloc(4));
  // The precision of 3 leaves room for the NUL in the 4-byte block: "/no/such/file" gives "/no",
  // matching the size of 3 reported above.
  std::snprintf(buffer, 4, "%.3s", file);
  return buffer;
}
int Freed = 0;
// Counts calls before freeing, null pointers included, since std::free accepts null.
void Fake_Free(char* buffer) {
  ++Freed;
  std::free(buffer);
}

TEST_F(File_Hooks, HostHooksTakeOver) {
  testkit::Capture_Sink sink;
  // The two hooks are set as a pair: the buffer comes from malloc in Fake_Get, so it has to be
  // released by the matching Fake_Free.
  User_Get_File = Fake_Get;
  User_Free_File = Fake_Free;
  unsigned size = 0;
  // The name does not exist: the file system is never asked.
  char* buffer = Kest_Get_File(nullptr, "/no/such/file", &size);
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(size, 3u);
  EXPECT_STREQ(buffer, "/no");
  Freed = 0;
  Kest_Free_File(buffer);
  EXPECT_EQ(Freed, 1);
  // With a hook installed, null isn't filtered out beforehand, so the count rises to 2. A host's
  // free hook must therefore cope with null.
  Kest_Free_File(nullptr);  // handed on as it is
  EXPECT_EQ(Freed, 2);
  EXPECT_TRUE(sink.messages().empty());
}

TEST(Version, BannerAndExactMatch) {
  // A null version asks for the banner without any check. A non-null one must equal "21.7"
  // exactly, or the result is null.
  const char* banner = Get_Version_Convert(nullptr);
  ASSERT_NE(banner, nullptr);
  EXPECT_STREQ(banner, "imgconv.dll 21.7 (rev-b)");
  EXPECT_STREQ(Get_Version_Convert("21.7"), "imgconv.dll 21.7 (rev-b)");
  // These include near misses on both sides of "21.7": shorter prefixes, longer texts that begin
  // with it, and one with a trailing space. A prefix or numeric comparison would let some of them
  // through.
  for (const char* other : {"21.7.1", "21.70", "21.", "21", "", "21.6", "22.7", "21.7 "})
    EXPECT_EQ(Get_Version_Convert(other), nullptr) << other;
}

TEST(ConvertLib, FreeReleasesAndClears) {
  // The function takes the address of the pointer, so it can free the text and also set the
  // caller's variable to null. That makes the second call harmless, and a null address is accepted
  // too.
  char* text = strdup("x");
  Convert_Lib_Free(&text);
  EXPECT_EQ(text, nullptr);
  Convert_Lib_Free(&text);  // NULL stays NULL
  EXPECT_EQ(text, nullptr);
  Convert_Lib_Free(nullptr);
}

// These are globals read as they stand, so the test holds only while no earlier test in the same
// process leaves one changed.
TEST(Config, InitialValues) {
  EXPECT_EQ(Config_Label_Horiz, 2);
  EXPECT_EQ(Config_Label_Vert, 4);
  EXPECT_EQ(Config_Z_From_TablePos, 1);
  EXPECT_EQ(Config_MR_Max_UShort, 64000);
  EXPECT_EQ(Config_GE_CT_Adjust_PixFill, 1);
  EXPECT_EQ(Config_GE_MR_Adjust_PixFill, 1);
  EXPECT_EQ(Config_GE_Prospeed_Adjust_PixFill, 1);
  EXPECT_EQ(Config_Toshiba_CT_Adjust_PixFill, 1);
  EXPECT_EQ(Config_Toshiba_CT_Adjust_Overflow, 1);
  EXPECT_EQ(Config_Elscint_CT_Clip_Data, 1);
  EXPECT_EQ(Config_Patient_Pos_V, 0);
  EXPECT_EQ(Config_Patient_Pos_D, 0);
  EXPECT_EQ(Background_R + Background_G + Background_B, 0);
  EXPECT_EQ(Flag_Colormap, 1);
  EXPECT_EQ(Flag_Watch, nullptr);
  EXPECT_EQ(Config_FOR, 0);
  EXPECT_EQ(Config_Picker_IQPQ_Rescale_Intercept, 0);
  EXPECT_EQ(Flag_CR_LF, 0);
  EXPECT_EQ(User_Header_Copy, nullptr);
  EXPECT_EQ(User_Header_Free, nullptr);
  EXPECT_EQ(User_Header_PostProc, nullptr);
  EXPECT_EQ(User_Image_PreProc, nullptr);
  EXPECT_EQ(User_Image_PostProc, nullptr);
}

TEST(Config, RuleBuffersAreSeparateAndZeroed) {
  for (int i = 0; i < Kest_User_Str_Count; ++i) {
    ASSERT_NE(Kest_User_Str[i], nullptr);
    EXPECT_EQ(Kest_User_Str[i][0], '\0');
    EXPECT_EQ(Kest_User_Str[i][Kest_User_Str_Size - 1], '\0');
    if (i > 0) {
      // Neighbouring buffers must start at least one full buffer apart, in rising address order.
      // With less distance, a long text in one would run into the next.
      EXPECT_GE(Kest_User_Str[i] - Kest_User_Str[i - 1], Kest_User_Str_Size);
    }
  }
  for (int i = 0; i < Kest_Path_Str_Count; ++i) {
    ASSERT_NE(Kest_Path_Str[i], nullptr);
    // For the path buffers only the last byte is checked, which shows that the full 259 bytes can
    // be reached and end in a NUL.
    EXPECT_EQ(Kest_Path_Str[i][Kest_Path_Str_Size - 1], '\0');
    if (i > 0) {
      EXPECT_GE(Kest_Path_Str[i] - Kest_Path_Str[i - 1], Kest_Path_Str_Size);
    }
  }
  EXPECT_EQ(Kest_User_Str_Size, 256);
  EXPECT_EQ(Kest_Path_Str_Size, 259);
}

}  // namespace
