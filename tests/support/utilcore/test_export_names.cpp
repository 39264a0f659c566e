// Names of exported frames made from header text: safe on Linux, bounded, and
// never the name of a file already there.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/utilcore/export_names.h"
#include "tests/testkit/temp_dir.h"

namespace {

TEST(Export_Names, HeaderTextBecomesOneSafeNamePart) {
  const struct {
    const char* text;
    const char* part;
    const char* why;
  } table[] = {
      {"S 1", "S1", "blanks are removed, not only trimmed"},
      {"A B", "AB", "a study named with a blank"},
      {"../../etc", "_.._etc", "no parent folder and no separator survive"},
      {"..", "__", "a name of dots only"},
      {".hidden", "hidden", "no hidden names"},
      {"a/b\\c:d", "a_b_c_d", "separators of both systems"},
      {"x\x01y\x7Fz", "x_y_z", "control characters"},
      {"", "_", "nothing left"},
      {nullptr, "_", "no text"},
      {"Ünïcode name", "Ünïcodename", "UTF-8 kept whole"},
  };
  for (const auto& row : table) EXPECT_EQ(Export_Name_Part(row.text), row.part) << row.why;
}

TEST(Export_Names, LongTextIsCutWithoutSplittingACharacter) {
  EXPECT_EQ(Export_Name_Part(std::string(300, 'n').c_str()).size(), Export_Name_Max);
  // "é" is two bytes; a cut at 5 bytes keeps two of them, not two and a half.
  EXPECT_EQ(Export_Name_Part("ééé", 5), "éé");
}

TEST(Export_Names, FreePathNeverNamesAnExistingFile) {
  testkit::Temp_Dir dir;
  std::string path;
  ASSERT_TRUE(Export_Free_Path(dir.dir(), "frame_001", ".png", &path));
  EXPECT_EQ(path, dir.dir() + "frame_001.png");
  std::ofstream(path) << "x";
  ASSERT_TRUE(Export_Free_Path(dir.dir(), "frame_001", ".png", &path));
  EXPECT_EQ(path, dir.dir() + "frame_001-2.png");
  std::ofstream(path) << "x";
  ASSERT_TRUE(Export_Free_Path(dir.dir(), "frame_001", ".png", &path));
  EXPECT_EQ(path, dir.dir() + "frame_001-3.png");
}

// The name was free when chosen; another writer took it before the
// export's file was complete: the export is refused, the other file kept.
TEST(Export_Names, PlacingRefusesANameTakenMeanwhile) {
  testkit::Temp_Dir dir;
  std::string path;
  ASSERT_TRUE(Export_Free_Path(dir.dir(), "frame_001", ".dcm", &path));
  const std::string temp = path + ".part";
  std::ofstream(temp) << "ours";
  std::ofstream(path) << "theirs";  // appeared after the choice
  errno = 0;
  EXPECT_FALSE(Export_Place(temp, path));
  EXPECT_EQ(errno, EEXIST);
  std::ifstream in(path);
  std::string kept;
  in >> kept;
  EXPECT_EQ(kept, "theirs");
  EXPECT_FALSE(std::filesystem::exists(temp));

  // A free name: the file is moved into place.
  ASSERT_TRUE(Export_Free_Path(dir.dir(), "frame_001", ".dcm", &path));
  std::ofstream(temp) << "ours";
  EXPECT_TRUE(Export_Place(temp, path));
  std::ifstream placed(path);
  placed >> kept;
  EXPECT_EQ(kept, "ours");
  EXPECT_FALSE(std::filesystem::exists(temp));
}

}  // namespace
