/*
 * Pins down how a path is split into folder, name and extension, working on text alone without
 * touching the disk. A table covers the splitting rules, and the other tests cover the limits of
 * the call: parts too long for their buffers, null arguments, and an output that shares the
 * input's memory. In the table cases the three parts joined in order give the path back.
 */
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "support/utilcore/generic_name.h"

TEST(Generic_Name, SplitsFolderNameAndExtension) {
  struct Case {
    const char* path;
    const char* folder;
    const char* name;
    const char* extension;
    const char* why;
  };
  const Case cases[] = {
      {"/data/ct/slice.dcm", "/data/ct/", "slice", ".dcm", "plain"},
      {"/data/ct/IM0001", "/data/ct/", "IM0001", "", "no extension"},
      {"/data/v1.2/IM0001", "/data/v1.2/", "IM0001", "", "a dot in a folder is no extension"},
      {"/data/v1.2/a.b.tar", "/data/v1.2/", "a.b", ".tar", "only the last dot counts"},
      {"/data/ct/", "/data/ct/", "", "", "trailing separator: a folder alone"},
      {"C:\\scans\\head.img", "C:\\scans\\", "head", ".img", "backslashes separate too"},
      {"mixed/dir\\file.txt", "mixed/dir\\", "file", ".txt", "mixed separators"},
      {"slice.dcm", "", "slice", ".dcm", "no folder"},
      {"/home/u/.bashrc", "/home/u/", ".bashrc", "", "a leading dot belongs to the name"},
      {"/home/u/.bashrc.old", "/home/u/", ".bashrc", ".old", "dot file with an extension"},
      {"name.", "", "name", ".", "a final dot is an empty extension"},
      {"/a/..", "/a/", "..", "", "dots alone are a name"},
      {"", "", "", "", "empty path"},
  };
  for (const Case& c : cases) {
    char folder[Generic_Name_Max], name[Generic_Name_Max], extension[Generic_Name_Max];
    // The empty path in the last case also returns 1; a null path is what gives 0.
    EXPECT_EQ(Get_Generic_Name(c.path, folder, name, extension), 1) << c.why;
    EXPECT_STREQ(folder, c.folder) << c.why;
    EXPECT_STREQ(name, c.name) << c.why;
    EXPECT_STREQ(extension, c.extension) << c.why;
  }
}

TEST(Generic_Name, LongPartsAreCutToTheirBuffers) {
  // The parts are 302, 300 and 301 characters long, so each one overflows its own buffer.
  std::string long_folder = "/" + std::string(300, 'f') + "/";
  std::string long_name(300, 'n');
  std::string long_extension = "." + std::string(300, 'e');
  std::string path = long_folder + long_name + long_extension;
  // Guards around each output catch a write past its 256 bytes.
  struct Guarded {
    char before[8];
    char text[Generic_Name_Max];
    char after[8];
  } folder{}, name{}, extension{};
  for (Guarded* g : {&folder, &name, &extension}) {
    std::memset(g->before, 0x5A, sizeof g->before);
    std::memset(g->after, 0x5A, sizeof g->after);
  }
  ASSERT_EQ(Get_Generic_Name(path.c_str(), folder.text, name.text, extension.text), 1);
  // One byte goes to the terminator, so the cut folder also loses its closing separator.
  EXPECT_EQ(std::string(folder.text), long_folder.substr(0, Generic_Name_Max - 1));
  EXPECT_EQ(std::string(name.text), long_name.substr(0, Generic_Name_Max - 1));
  EXPECT_EQ(std::string(extension.text), long_extension.substr(0, Generic_Name_Max - 1));
  for (Guarded* g : {&folder, &name, &extension})
    for (int i = 0; i < 8; ++i) {
      EXPECT_EQ(g->before[i], 0x5A);
      EXPECT_EQ(g->after[i], 0x5A);
    }
}

TEST(Generic_Name, NullOutputsAreSkippedAndNullPathEmptiesTheOthers) {
  // The old text shows whether the call really wrote to the buffer.
  char extension[Generic_Name_Max] = "old";
  EXPECT_EQ(Get_Generic_Name("/a/b.c", nullptr, nullptr, extension), 1);
  EXPECT_STREQ(extension, ".c");
  char name[Generic_Name_Max] = "old";
  // The failed call must still clear the name, so a caller that ignores the result sees no stale
  // text.
  EXPECT_EQ(Get_Generic_Name(nullptr, nullptr, name, nullptr), 0);
  EXPECT_STREQ(name, "");
}

TEST(Generic_Name, AnOutputMayBeThePathItself) {
  char path[Generic_Name_Max] = "/data/ct/slice.dcm";
  char name[Generic_Name_Max], extension[Generic_Name_Max];
  // The folder takes 9 characters, so its terminator lands on the 's' of "slice" in the shared
  // buffer. Name and extension must be taken from the path before that happens.
  ASSERT_EQ(Get_Generic_Name(path, path, name, extension), 1);
  EXPECT_STREQ(path, "/data/ct/");
  EXPECT_STREQ(name, "slice");
  EXPECT_STREQ(extension, ".dcm");
}
