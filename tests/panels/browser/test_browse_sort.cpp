// The sort order on hand-made records: a total order across value
// representations, NaN positions and files without the tested value, and
// the trees it gives (equal files as siblings, a level without tests, the
// selection walk).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "panels/browser/browse_work_sort.h"
#include "support/dicomlib/lists.h"

namespace {

Browse_Tag_Value Value(uint16_t vr, const void* bytes, uint32_t length) {
  Browse_Tag_Value v;
  v.group = 0x0020;
  v.element = 0x1041;
  v.vr = vr;
  v.length = length;
  const auto* p = static_cast<const uint8_t*>(bytes);
  v.data.assign(p, p + length);
  v.data.push_back(0);
  v.data.push_back(0);
  return v;
}
Browse_Tag_Value Text_Value(const char* vr, const char* text) {
  return Value(DICOM_VR_Code(vr[0], vr[1]), text, static_cast<uint32_t>(std::strlen(text)));
}

std::unique_ptr<Browse_File> File_With(const char* name, std::vector<Browse_Tag_Value> tags, float pos_d = 0) {
  auto f = std::make_unique<Browse_File>();
  f->parent = "/d/";
  f->path = "/d/";
  f->name = name;
  f->headers = std::vector<Browse_Header>(1);
  f->headers[0].tags = std::move(tags);
  f->headers[0].pos_d = pos_d;
  return f;
}

// One table over the tag (0020,1041), entry 0 of the DICOM table.
Browse_Tables Tag_Table() {
  Browse_Tables t;
  t.Define(0, "By File");
  t.Define(1, "Location");
  (void)t.Add_Tag(1, 0, 0x0020, 0x1041);
  (void)t.Build_Dicom();
  return t;
}

TEST(Browse_Sort_Order, MixedValueRepresentationsFormATotalOrder) {
  const Browse_Tables t = Tag_Table();
  const float fl = 1.25f;
  std::vector<std::unique_ptr<Browse_File>> files;
  files.push_back(File_With("ds", {Text_Value("DS", "1.5")}));
  files.push_back(File_With("is", {Text_Value("IS", "1")}));
  files.push_back(File_With("fl", {Value(DICOM_VR_Code('F', 'L'), &fl, 4)}));
  files.push_back(File_With("none", {Browse_Tag_Value{}}));
  files.push_back(File_With("text", {Text_Value("LO", "abc")}));
  // Every pair agrees with its reverse, and every triple is transitive.
  const std::size_t n = files.size();
  for (std::size_t a = 0; a < n; ++a)
    for (std::size_t b = 0; b < n; ++b) {
      const int ab = Browse_Compare_Files(t, 1, *files[a], *files[b]);
      EXPECT_EQ(ab, -Browse_Compare_Files(t, 1, *files[b], *files[a])) << files[a]->name << " " << files[b]->name;
      for (std::size_t c = 0; c < n; ++c)
        if (ab < 0 && Browse_Compare_Files(t, 1, *files[b], *files[c]) < 0) {
          EXPECT_LT(Browse_Compare_Files(t, 1, *files[a], *files[c]), 0);
        }
    }
  std::vector<Browse_File*> pointers;
  for (auto& f : files) pointers.push_back(f.get());
  std::unique_ptr<Browse_Tree> tree = Browse_Tree_Sorted(t, 1, pointers, {});
  std::vector<std::string> order;
  for (const auto& c : tree->children) order.push_back(c->file->name);
  // A missing value first, then texts, then numbers by value.
  EXPECT_EQ(order, (std::vector<std::string>{"none", "text", "is", "fl", "ds"}));
}

TEST(Browse_Sort_Order, NanPositionsAndMissingRecordsSortLast) {
  Browse_Tables t;
  t.Define(0, "By File");
  t.Define(1, "Position");
  (void)t.Add_Named(1, 0, "pos_d");
  t.Define(2, "Patient");
  (void)t.Add_Named(2, 0, "patient_name");
  (void)t.Build_Dicom();
  std::vector<std::unique_ptr<Browse_File>> files;
  files.push_back(File_With("nan1", {}, NAN));
  files.push_back(File_With("two", {}, 2));
  files.push_back(File_With("nan2", {}, NAN));
  files.push_back(File_With("one", {}, 1));
  std::vector<Browse_File*> pointers;
  for (auto& f : files) pointers.push_back(f.get());
  std::unique_ptr<Browse_Tree> tree = Browse_Tree_Sorted(t, 1, pointers, {});
  std::vector<std::string> order;
  for (const auto& c : tree->children) order.push_back(c->file->name);
  // NaN after every number; the two NaN keep their scan order, as siblings.
  EXPECT_EQ(order, (std::vector<std::string>{"one", "two", "nan1", "nan2"}));
  EXPECT_EQ(tree->children[2]->name, "nan");
  // No image records: a patient test finds no value in any, all equal.
  EXPECT_EQ(Browse_Compare_Files(t, 2, *files[0], *files[1]), 0);
}

TEST(Browse_Sort_Trees, EqualFilesAreSiblingsAndSelectionFollowsTheLeaves) {
  const Browse_Tables t = Tag_Table();
  std::vector<std::unique_ptr<Browse_File>> files;
  files.push_back(File_With("a", {Text_Value("LO", "x")}));
  files.push_back(File_With("b", {Text_Value("LO", "x")}));
  files.push_back(File_With("c", {Text_Value("LO", "y")}));
  std::vector<Browse_File*> pointers;
  for (auto& f : files) pointers.push_back(f.get());
  std::vector<std::unique_ptr<Browse_Tree>> trees;
  ASSERT_EQ(Browse_Sort_Files(t, pointers, {}, &trees), 3);
  ASSERT_EQ(trees.size(), 2u);
  const Browse_Tree* root = trees[1].get();
  // One level: each file is an item; a and b are equal and stay siblings.
  ASSERT_EQ(root->children.size(), 3u);
  EXPECT_EQ(root->children[0]->name, "x");
  EXPECT_EQ(root->children[1]->name, "x");
  root->children[0]->state = BROWSE_SELECT_ALL;
  root->children[2]->state = BROWSE_SELECT_ALL;
  const std::vector<Browse_File*> picked = Browse_Tree_Selection(root);
  ASSERT_EQ(picked.size(), 2u);
  EXPECT_EQ(picked[0]->name, "a");
  EXPECT_EQ(picked[1]->name, "c");
}

TEST(Browse_Sort_Trees, AnAbortStopsTheSortWithoutTrees) {
  const Browse_Tables t = Tag_Table();
  std::vector<std::unique_ptr<Browse_File>> files;
  std::vector<Browse_File*> pointers;
  for (int i = 0; i < 200; ++i) {
    files.push_back(File_With("f", {Text_Value("LO", "x")}));
    pointers.push_back(files.back().get());
  }
  Browse_Sort_Context context;
  int polls = 0;
  context.aborted = [&polls] { return ++polls > 2; };
  std::vector<std::unique_ptr<Browse_Tree>> trees;
  EXPECT_EQ(Browse_Sort_Files(t, pointers, context, &trees), 0);
  EXPECT_TRUE(trees.empty());
}

}  // namespace
