/*
 * Runs the path helpers on real files and folders that each test makes in its own temporary
 * folder. The queries answer 1 or 0, and a null or empty file path is a plain 0. Creation and
 * deletion are confirmed through Is_Dir and Is_File, so those tests lean on the queries being
 * right.
 */
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "support/utilcore/file_status.h"
#include "tests/testkit/temp_dir.h"

TEST(File_Status, FilesFoldersAndTrees) {
  testkit::Temp_Dir tmp;
  std::string file = tmp.write("flat/a.txt", "x");
  std::string flat = tmp.dir() + "flat";
  tmp.write("tree/sub/b.txt", "y");
  std::string tree = tmp.dir() + "tree/";

  EXPECT_EQ(Is_File(file.c_str()), 1);
  EXPECT_EQ(Is_File(flat.c_str()), 0);
  // Folder, name and extension together spell flat/a.txt, with the separator supplied by the
  // folder part.
  EXPECT_EQ(Is_File((tmp.dir() + "flat/").c_str(), "a", ".txt"), 1);
  EXPECT_EQ(Is_File((tmp.dir() + "flat/").c_str(), "a", ".dat"), 0);
  EXPECT_EQ(Is_File(nullptr), 0);
  EXPECT_EQ(Is_File(""), 0);

  EXPECT_EQ(Is_Dir(flat.c_str()), 1);
  EXPECT_EQ(Is_Dir(tree.c_str()), 1);
  EXPECT_EQ(Is_Dir(file.c_str()), 0);

  EXPECT_EQ(Is_Tree(tree.c_str()), 1);
  EXPECT_EQ(Is_Tree(flat.c_str()), 0) << "files alone do not make a tree";
  EXPECT_EQ(Is_Tree(file.c_str()), 0);
  EXPECT_EQ(Is_Tree((tmp.dir() + "missing").c_str()), 0);
}

TEST(File_Status, CreateDirMakesParentsAndAcceptsAnExistingFolder) {
  testkit::Temp_Dir tmp;
  std::string nested = tmp.dir() + "a/b/c/";
  EXPECT_EQ(Create_Dir(nested.c_str()), 1);
  EXPECT_EQ(Is_Dir(nested.c_str()), 1);
  EXPECT_EQ(Create_Dir(nested.c_str()), 1) << "an existing folder is a success";
  std::string file = tmp.write("f", "x");
  EXPECT_EQ(Create_Dir(file.c_str()), 0) << "a file is in the way";
  EXPECT_EQ(Create_Dir((file + "/below").c_str()), 0);
  EXPECT_EQ(Create_Dir(nullptr), 0);
}

TEST(File_Status, DeleteRemovesFilesOnly) {
  testkit::Temp_Dir tmp;
  std::string file = tmp.write("f.dat", "x");
  EXPECT_EQ(Kestrovane_Delete_File(tmp.dir().c_str()), 0);
  EXPECT_EQ(Is_Dir(tmp.dir().c_str()), 1);
  EXPECT_EQ(Kestrovane_Delete_File(file.c_str()), 1);
  EXPECT_EQ(Is_File(file.c_str()), 0);
  EXPECT_EQ(Kestrovane_Delete_File(file.c_str()), 0) << "already gone";
}

TEST(File_Status, PathToAbsIsBoundedAndNormalised) {
  testkit::Temp_Dir tmp;
  std::string cwd = std::filesystem::current_path().string();
  ASSERT_EQ(chdir(tmp.path().c_str()), 0);
  // Read back after the move, because the system reports the folder with symbolic links resolved,
  // which may differ from tmp.path().
  std::string here = std::filesystem::current_path().string();

  char path[1024] = "x/./y/../z.txt";
  EXPECT_EQ(Path_To_Abs(path, sizeof path), 1);
  EXPECT_EQ(std::string(path), here + "/x/z.txt");

  char folder[1024] = "sub//";
  EXPECT_EQ(Path_To_Abs(folder, sizeof folder), 1);
  EXPECT_EQ(std::string(folder), here + "/sub/");

  char absolute[1024] = "/usr/../etc/hosts";
  EXPECT_EQ(Path_To_Abs(absolute, sizeof absolute), 1);
  EXPECT_STREQ(absolute, "/etc/hosts");

  // Eight bytes hold 7 characters and a terminator; "/abc" takes 4 of them, leaving 3 for the
  // working directory.
  char small[8] = "abc";
  EXPECT_EQ(Path_To_Abs(small, sizeof small), 0) << "the result does not fit";
  EXPECT_STREQ(small, "abc") << "and the text is left as it was";

  // With no terminator in the four bytes, only the size can stop the scan.
  char unterminated[4] = {'a', 'b', 'c', 'd'};
  EXPECT_EQ(Path_To_Abs(unterminated, sizeof unterminated), 0);
  // The working directory belongs to the whole process, so later tests would inherit the change.
  ASSERT_EQ(chdir(cwd.c_str()), 0);
}
