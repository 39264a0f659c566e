// The committed tables match what the generator writes today, and the build
// copy matches the committed one.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/testkit/temp_dir.h"

// Compares the committed dictionary tables byte for byte with the output of a fresh generator run
// and with the copies in the build folder. Both tests go through the names in Table_Files and load
// the files with Read, which gives an empty string for a file it cannot open. They therefore
// require the committed text to be non-empty first, or two missing files would pass as equal.
extern char** environ;

namespace {

constexpr char Python[] = "/usr/bin/python3";
const char* const Table_Files[] = {"dicom_dictionary.txt", "version.txt"};

// Runs a program without a shell; answers its exit code, -1 when it did not run.
int Run_Program(std::vector<std::string> args) {
  // The pointers lead into the strings of args, which must stay unchanged until the spawn.
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(Dictionary_Generated, Committed_Table_Is_Up_To_Date) {
  if (access(Python, X_OK) != 0) GTEST_SKIP() << Python << " is not installed";
  // Tries the import first, so that a machine without the module skips the test instead of failing
  // it.
  if (Run_Program({Python, "-c", "import pydicom._dicom_dict"}) != 0)
    GTEST_SKIP() << "python3-pydicom is not installed";
  testkit::Temp_Dir out;
  ASSERT_EQ(Run_Program({Python, DICOMLIB_TABLES_GENERATOR, out.path().string()}), 0);
  for (const char* name : Table_Files) {
    SCOPED_TRACE(name);
    const std::string committed = Read(std::string(DICOMLIB_TABLES_SOURCE_DIR) + name);
    ASSERT_FALSE(committed.empty());
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing both tables in full.
    EXPECT_TRUE(Read(out.dir() + name) == committed)
        << "regenerate with: " << Python << " " << DICOMLIB_TABLES_GENERATOR;
  }
}

TEST(Dictionary_Generated, Build_Copy_Matches_The_Committed_Tables) {
  for (const char* name : Table_Files) {
    SCOPED_TRACE(name);
    const std::string committed = Read(std::string(DICOMLIB_TABLES_SOURCE_DIR) + name);
    ASSERT_FALSE(committed.empty());
    EXPECT_TRUE(Read(std::string(DICOMLIB_TABLES_BUILD_DIR) + name) == committed);
  }
}

}  // namespace
