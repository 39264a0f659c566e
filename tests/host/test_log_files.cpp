// Log file naming: the scratch folder for bare names, numbering and rotation
// at the size limit, and the once-per-run report of a folder that cannot be
// made.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "host/startup/log_files.h"
#include "host/startup/log_sink.h"
#include "support/utilcore/identity.h"
#include "tests/testkit/temp_dir.h"

namespace {

std::string Path_For(const char* configured) {
  char out[2048];
  return Main_Log_Path(configured, out, sizeof out) ? out : "";
}

void Append(const char* configured, const std::string& text) {
  std::FILE* f = Main_Open_Log(configured);
  ASSERT_NE(f, nullptr);
  std::fputs(text.c_str(), f);
  std::fclose(f);
}

class Log_Files_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    Kest_Scratch_Dir_Set(dir_.dir().c_str());
    Kest_File_Size = 0;
    Main_Log_Files_Reset();
  }
  void TearDown() override {
    Kest_Scratch_Dir_Set("");
    Kest_File_Size = 0;
  }
  testkit::Temp_Dir dir_;
};

TEST_F(Log_Files_Test, BareNameGoesToTheScratchFolderWithoutLimit) {
  EXPECT_EQ(Path_For("x.dat"), dir_.dir() + "x.dat");
  EXPECT_EQ(Path_For((dir_.dir() + "sub/y.log").c_str()), dir_.dir() + "sub/y.log");
  EXPECT_TRUE(std::filesystem::is_directory(dir_.path() / "sub"));  // made on the way
  EXPECT_EQ(Path_For(""), "");
}

TEST_F(Log_Files_Test, RotatesAtTheLimitAndReusesAFreedNumber) {
  Kest_File_Size = 10;
  EXPECT_EQ(Path_For("x.dat"), dir_.dir() + "x_000.dat");
  Append("x.dat", "0123456789");  // reaches the limit
  EXPECT_EQ(Path_For("x.dat"), dir_.dir() + "x_001.dat");
  Append("x.dat", "abc");
  EXPECT_EQ(Path_For("x.dat"), dir_.dir() + "x_001.dat");  // still below the limit
  std::filesystem::remove(dir_.path() / "x_000.dat");
  EXPECT_EQ(Path_For("x.dat"), dir_.dir() + "x_000.dat");
  EXPECT_EQ(Main_Delete_Log("x.dat"), 1);  // x_001; a gap does not stop the clean-up
}

TEST_F(Log_Files_Test, AllNumbersFullUsesTheLast) {
  Kest_File_Size = 1;
  for (int k = 0; k < 1000; ++k) {
    char name[32];
    std::snprintf(name, sizeof name, "z_%03d.dat", k);
    std::ofstream(dir_.path() / name) << "full";
  }
  EXPECT_EQ(Path_For("z.dat"), dir_.dir() + "z_999.dat");
  EXPECT_EQ(Main_Delete_Log("z.dat"), 1000);
}

TEST_F(Log_Files_Test, FolderThatCannotBeMadeIsRefused) {
  std::ofstream(dir_.path() / "file") << "in the way";
  EXPECT_EQ(Path_For((dir_.dir() + "file/sub/x.dat").c_str()), "");
  EXPECT_EQ(Main_Open_Log((dir_.dir() + "file/sub/x.dat").c_str()), nullptr);
}

}  // namespace
