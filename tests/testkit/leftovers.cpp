/*
 * Plants files around a final name and later checks which of them are gone. The constructor
 * records each path in one of two lists, and the check walks the same lists, so it belongs after
 * the write under test.
 */
#include "tests/testkit/leftovers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace testkit {

namespace {

void Leftovers_Write(const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  out << "planted by the test";
}

}  // namespace

Leftovers::Leftovers(const std::string& final_path) {
  namespace fs = std::filesystem;
  const fs::path final(final_path);
  const std::string other = (final.parent_path() / ("other_" + final.filename().string())).string();
  left_ = {final_path + ".tmpAb3xY9", final_path + ".tmp000000", final_path + ".tmpAb3xY9.tmpQwErTy"};
  foreign_ = {
      final_path + ".tmp12345",    // five characters
      final_path + ".tmp1234567",  // seven
      final_path + ".tmp12345_",   // not a letter or digit
      final_path + ".backup",      // a user's copy
      final_path + ".tmpAb3xY9.old",
      other + ".tmpAb3xY9",  // another file's temporary
  };
  for (const std::string& path : left_) Leftovers_Write(path);
  for (const std::string& path : foreign_) Leftovers_Write(path);
  // This name has the same six-character tail as a real temporary, so only its being a folder
  // tells it apart.
  const std::string folder = final_path + ".tmpF0ld3r";
  fs::create_directory(folder);
  const std::string link = final_path + ".tmpL1nk00";
  fs::create_symlink(foreign_.front(), link);
  // Both are listed only after the loops above, which would have planted plain files under these
  // names.
  foreign_.push_back(folder);
  foreign_.push_back(link);
}

void Leftovers::Expect_Only_Foreign_Left() const {
  namespace fs = std::filesystem;
  // symlink_status looks at the link itself and not at its target.
  for (const std::string& path : left_) EXPECT_FALSE(fs::exists(fs::symlink_status(path))) << path << " was left";
  for (const std::string& path : foreign_) EXPECT_TRUE(fs::exists(fs::symlink_status(path))) << path << " went";
}

}  // namespace testkit
