// The store's list of open files: each file is placed after the paths that
// sort before or equal to it (bytes compared unsigned) and found by its exact
// path, the first of equal paths first; the same order a walk of the list
// gives, found by binary search.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/model/database_store.h"

namespace {

struct Fake_File {
  explicit Fake_File(std::string p) : text(std::move(p)), Path(text.data()) {}
  int Match(const char* path) const { return std::strcmp(Path, path); }
  std::string text;
  char* Path;
};

using Fake_Fct = int (*)();
using Fake_Store = Database_Store<Fake_Fct, int, Fake_File>;

// Paths to insert in this order, with the order a walk of the list gives.
std::vector<std::string> Walk_Order(const std::vector<std::string>& inserted) {
  std::vector<std::string> list;
  for (const std::string& p : inserted) {
    auto at = list.begin();
    while (at != list.end() && std::strcmp(at->c_str(), p.c_str()) <= 0) ++at;
    list.insert(at, p);
  }
  return list;
}

TEST(Database_Store, FilesArePlacedAndFoundInPathOrder) {
  const std::vector<std::vector<std::string>> cases = {
      {"/s/b", "/s/a", "/s/c"},
      {"/s/slice_0003", "/s/slice_0001", "/s/slice_0002", "/s/slice_0001"},
      {"/z", "/\xC3\xA9t\xC3\xA9", "/a", "/A", "/a b"},
      {"/s/1", "/s/10", "/s/2", "/s/100", "/s/1"},
  };
  for (const auto& inserted : cases) {
    Fake_Store store;
    std::vector<std::unique_ptr<Fake_File>> owned;
    for (const std::string& p : inserted) {
      owned.push_back(std::make_unique<Fake_File>(p));
      ASSERT_EQ(store.File_Insert(owned.back().get(), "*Test"), 1);
    }
    const std::vector<std::string> expected = Walk_Order(inserted);
    ASSERT_EQ(store.file_nb, expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(store.file_pt[i]->text, expected[i]) << i;
    // Equal paths keep the order they came in.
    for (std::size_t i = 0; i + 1 < expected.size(); ++i)
      if (expected[i] == expected[i + 1]) {
        const auto first = std::find_if(owned.begin(), owned.end(), [&](auto& f) { return f->text == expected[i]; });
        EXPECT_EQ(store.file_pt[i], first->get());
      }
    for (const std::string& p : inserted) {
      Fake_File* found = store.File_Find(p.c_str());
      ASSERT_NE(found, nullptr) << p;
      const auto first = std::find_if(store.file_pt, store.file_pt + store.file_nb,
                                      [&](Fake_File* f) { return f->text == p; });
      EXPECT_EQ(found, *first) << p;
    }
    for (const char* absent : {"", "/", "/s/0", "/s/slice_0004", "/zz", "\xFF"})
      EXPECT_EQ(store.File_Find(absent), nullptr) << absent;
    EXPECT_EQ(store.File_Find(nullptr), nullptr);

    store.File_Remove(store.file_pt[0]);
    EXPECT_EQ(store.file_nb, expected.size() - 1);
    EXPECT_EQ(store.File_Find(expected[1].c_str())->text, expected[1]);
    std::free(store.file_pt);  // the files are the test's
  }
}

}  // namespace
