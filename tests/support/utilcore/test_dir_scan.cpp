/*
 * Checks the listings of Scan_Dir (sub-folders) and Scan_File (files matching a pattern) against
 * small trees built in a temporary folder. Both return an array closed by an entry with a null
 * path, which the caller walks and then hands to Scan_Free. A folder that cannot be listed gives a
 * null pointer instead, so the pointer is checked before the walk.
 */
#include <unistd.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/utilcore/dir_scan.h"
#include "tests/testkit/temp_dir.h"

namespace {

// Walks up to the end entry, so the list itself must not be null; an empty list gives an empty
// vector.
std::vector<std::string> Names(const Dir_Obin* list) {
  std::vector<std::string> names;
  for (const Dir_Obin* e = list; e->path != nullptr; ++e) names.push_back(e->name);
  return names;
}

// A folder with files (one without extension, one hidden) and sub-folders.
struct Tree {
  testkit::Temp_Dir tmp;
  Tree() {
    tmp.write("b.dcm", "12345");
    tmp.write("A.dcm", "1");
    tmp.write("IM0001", "");
    tmp.write("notes.txt", "hello");
    tmp.write(".hidden", "");
    tmp.write("Zeta/x.dcm", "");
    tmp.write("alpha/y.dcm", "");
    tmp.write(".cache/z", "");
  }
};

}  // namespace

TEST(Dir_Scan, EntryLayoutIsFixed) {
  EXPECT_EQ(sizeof(Dir_Obin), 48u);
  EXPECT_EQ(offsetof(Dir_Obin, path), 0u);
}

TEST(Dir_Scan, ScanDirListsSubFoldersSortedWithEndEntry) {
  Tree t;
  Dir_Obin* list = Scan_Dir(t.tmp.dir().c_str());
  ASSERT_NE(list, nullptr);
  // The order ignores case: by byte value "Zeta" (Z is 0x5A) would come before "alpha" (a is
  // 0x61).
  EXPECT_EQ(Names(list), (std::vector<std::string>{".cache", "alpha", "Zeta"}));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(list[i].type, Dir_Type_Folder);
    // Numbered from 1 in sorted order, which leaves 0 for the end entry.
    EXPECT_EQ(list[i].word, static_cast<uint32_t>(i + 1));
    EXPECT_EQ(std::string(list[i].path), t.tmp.dir() + list[i].name);
  }
  EXPECT_EQ(list[0].flag, Dir_Flag_Hidden);
  EXPECT_EQ(list[1].flag, 0);
  EXPECT_EQ(list[3].path, nullptr);
  EXPECT_EQ(list[3].name, nullptr);
  EXPECT_EQ(list[3].word, 0u);
  Scan_Free(list);
  Scan_Free(nullptr);
}

TEST(Dir_Scan, FolderWithoutTrailingSeparatorGetsOneInPaths) {
  Tree t;
  std::string folder = t.tmp.path().string();
  Dir_Obin* list = Scan_Dir(folder.c_str());
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(std::string(list[1].path), folder + "/alpha");
  Scan_Free(list);
}

TEST(Dir_Scan, ScanFileMatchesThePattern) {
  Tree t;
  struct Case {
    const char* pattern;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"*.dcm", {"A.dcm", "b.dcm"}},
      {"*.*", {".hidden", "A.dcm", "b.dcm", "IM0001", "notes.txt"}},
      {"*", {".hidden", "A.dcm", "b.dcm", "IM0001", "notes.txt"}},
      {nullptr, {".hidden", "A.dcm", "b.dcm", "IM0001", "notes.txt"}},
      {"IM????", {"IM0001"}},
      {"*.so", {}},
  };
  for (const Case& c : cases) {
    Dir_Obin* list = Scan_File(t.tmp.dir().c_str(), c.pattern);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(Names(list), c.names) << (c.pattern ? c.pattern : "(null)");
    Scan_Free(list);
  }
  Dir_Obin* list = Scan_File(t.tmp.dir().c_str(), "b.dcm");
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list[0].type, Dir_Type_File);
  EXPECT_EQ(list[0].size, 5);
  EXPECT_GT(list[0].mtime, 0);
  EXPECT_EQ(list[0].flag, 0);
  Scan_Free(list);
}

TEST(Dir_Scan, EmptyAndUnreadableFolders) {
  testkit::Temp_Dir tmp;
  Dir_Obin* list = Scan_Dir(tmp.dir().c_str());
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list[0].path, nullptr);
  EXPECT_EQ(list[0].word, 0u);
  Scan_Free(list);
  // Null marks a folder that could not be listed, unlike the empty list above.
  EXPECT_EQ(Scan_Dir((tmp.dir() + "missing").c_str()), nullptr);
  EXPECT_EQ(Scan_File((tmp.dir() + "missing").c_str(), "*"), nullptr);
  EXPECT_EQ(Scan_Dir(nullptr), nullptr);
  std::string file = tmp.write("f", "");
  EXPECT_EQ(Scan_Dir(file.c_str()), nullptr);
}

TEST(Dir_Scan, LinkedFoldersAreFlaggedSoWalksCannotLoop) {
  testkit::Temp_Dir tmp;
  tmp.write("real/a.dcm", "");
  // real/up leads back to the folder that holds real, so following it would give real/up/real/up
  // without end.
  std::filesystem::create_directory_symlink(tmp.path(), tmp.path() / "real" / "up");
  Dir_Obin* list = Scan_Dir((tmp.dir() + "real").c_str());
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(Names(list), std::vector<std::string>{"up"});
  EXPECT_EQ(list[0].flag, Dir_Flag_Link);
  Scan_Free(list);
}
