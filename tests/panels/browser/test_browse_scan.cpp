// The folder scan on a folder tree of DICOM files written by our export:
// the file filter, the order of the records, the "By File" and sorted trees
// with their titles and dump, bad files, link loops, the abort when another
// folder is picked, and teardown while a scan runs.
#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "browse_fixture.h"
#include "panels/browser/browse_texts.h"
#include "panels/browser/browse_work_file.h"
#include "panels/browser/browse_work_icon.h"
#include "panels/browser/browse_work_sort.h"
#include "tests/testkit/capture_sink.h"
#include "tests/testkit/samples.h"
#include "tests/testkit/temp_dir.h"

namespace {

using browse_test::Slice;

// Runs the scanner over temporary folders and compares the store, the trees and the messages with
// written-out expectations. The filter cases need no scan; the other tests share a fixture that
// owns the tables, the store and the icons and lends them to each scanner it makes. A test writes
// files, fills the tables, makes the scanner, calls Read and then Wait, and only then looks at the
// result. The callbacks record messages and the final count under one mutex, and a flag can hold
// the scan inside a message so that a test can act while it runs.
struct Filter_Case {
  const char* path;
  bool image;   // candidate for the image kinds
  bool script;  // candidate for the script kind
};

// The extension is compared without case and taken from the file name alone: "/a.dir/b" has none
// and stays an image candidate, as DICOM files often lack one. It must match as a whole, so
// ".tags" passes where ".TAG" does not.
const Filter_Case Filter_Cases[] = {
    {"/a/b.dcm", true, false},       {"/a/b", true, false},          {"/a/b.TAG", false, false},
    {"/a/b.mov", false, false},      {"/a/b.stl", false, false},     {"/a/b.csv", false, false},
    {"/a/b.PDF", false, false},      {"/a/b.exe", false, false},     {"/a/b.dll", false, false},
    {"/a/b.html", false, false},     {"/a/b.HTM", false, false},     {"/a/b.scp", false, true},
    {"/a/b.SCP", false, true},       {"/a.dir/b", true, false},      {"/a/b.tags", true, false},
};

TEST(Browse_Filter, ExtensionsDecideTheCandidates) {
  for (const Filter_Case& k : Filter_Cases) {
    SCOPED_TRACE(k.path);
    EXPECT_EQ(Browse_File_Candidate(k.path, false), k.image);
    EXPECT_EQ(Browse_File_Candidate(k.path, true), k.script);
  }
}

// A scanner over one store with the scan's messages and end recorded.
class Scan : public ::testing::Test {
 protected:
  void SetUp() override { browse_test::Setup_Tables(); }

  void Make_Scanner(uint32_t flags) {
    Browse_Scan_Setup setup = browse_test::Setup_For(0, &tables, &store, &icons);
    setup.flags = flags;
    // While the flag is set, the scan is parked here at its "files..." message. The wait releases
    // the mutex, so another message, such as the one about aborting, can still be recorded from
    // the test's own thread in the meantime.
    setup.message = [this](const std::string& text) {
      std::unique_lock lock(mutex);
      messages.push_back(text);
      if (hold_on_files && text.find("files...") != std::string::npos) {
        reached = true;
        changed.notify_all();
        changed.wait(lock, [this] { return !hold_on_files; });
      }
    };
    setup.finished = [this](int n) {
      std::lock_guard lock(mutex);
      result = n;
    };
    // On a second call the new scanner is built before the old one is destroyed, so both exist for
    // a moment over the same store.
    scanner = std::make_unique<Browse_Scanner>(setup);
  }

  // root/a.dcm, root/sub/b.dcm, root/sub/c.dcm, root/sub/deeper/d.dcm and
  // files that no scan keeps.
  void Write_Tree() {
    // The values make the sorted order differ from the walk order: by patient, series and image
    // the files come as c, d, a, b, while the walk gives d, b, c, a.
    browse_test::Write(dir.dir() + "a.dcm", {.patient = "DOE^JANE", .series = 2, .image = 2, .z = 2});
    browse_test::Write(dir.dir() + "sub/b.dcm", {.patient = "ROE^RICHARD", .patient_id = "P2", .series = 1, .image = 1});
    browse_test::Write(dir.dir() + "sub/c.dcm", {.patient = "DOE^JANE", .series = 1, .image = 1, .z = 1});
    browse_test::Write(dir.dir() + "sub/deeper/d.dcm", {.patient = "DOE^JANE", .series = 2, .image = 1, .z = 1});
    dir.write("notes.csv", "1,2\n");
    dir.write("a.dcm.tag", "not labels");
    dir.write("page.html", "<html></html>");
    dir.write("run.scp", "read: image \"a.dcm\"\n");
    dir.write("readme.txt", "plain text");
    // Begins like a DICOM file, with the 128-byte preamble and "DICM", but ends after one element
    // header that announces 0x7FFF bytes of value. The explicit length 8 is needed because the
    // text holds zero bytes.
    dir.write("broken.dcm", std::string(128, '\0') + "DICM" + std::string("\x02\x00\x10\x00UI\xff\x7f", 8));
    dir.write(".hidden.dcm", "x");
    // The link leads back to the root, so a scan that followed it would meet the same files again
    // and again. It comes last because "sub" must exist by then.
    std::filesystem::create_directory_symlink(dir.path(), dir.path() / "sub" / "loop");
  }

  std::vector<std::string> Names() {
    auto reader = store.Reader();
    std::vector<std::string> out;
    // The stored path starts with the scanned folder and ends in a slash, so cutting the root
    // leaves "sub/" for b.dcm and nothing for a.dcm.
    for (const auto& f : store.Files()) out.push_back(f->path.substr(dir.dir().size()) + f->name);
    return out;
  }

  testkit::Capture_Sink sink;
  testkit::Temp_Dir dir;
  Browse_Tables tables;
  Browse_Store store;
  Browse_Icons icons;
  // Declared after the tables, the store and the icons, so it is destroyed before the objects it
  // points to.
  std::unique_ptr<Browse_Scanner> scanner;
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> messages;
  bool hold_on_files = false;
  bool reached = false;
  // Starts at -1 because 0 is a real outcome, given by an empty folder and by an aborted scan.
  int result = -1;
};

TEST_F(Scan, DicomFolderGivesRecordsInWalkOrderAndSortedTrees) {
  Write_Tree();
  tables.Define(0, "By File");
  tables.Define(1, "Patient");
  (void)tables.Add_Tag(1, 0, 0x0010, 0x0010);
  (void)tables.Add_Tag(1, 1, 0x0020, 0x0011);
  (void)tables.Add_Tag(1, 2, 0x0020, 0x0013);
  // Collects the tags of the tests into the DICOM table, so it has to follow the last Add_Tag and
  // come before the scan.
  ASSERT_EQ(tables.Build_Dicom(), 1);
  // The fixture never starts its icon thread, so the scan is told not to queue thumbnails.
  Make_Scanner(Browse_Kind_Flags(0) & ~BROWSE_ICONS_AT_SCAN);
  ASSERT_EQ(scanner->Read(dir.dir().c_str()), 1);
  scanner->Wait();
  EXPECT_EQ(result, 4);
  // Sub-folders' files first, each folder in listing order; nothing else kept.
  EXPECT_EQ(Names(), (std::vector<std::string>{"sub/deeper/d.dcm", "sub/b.dcm", "sub/c.dcm", "a.dcm"}));

  auto reader = store.Reader();
  ASSERT_EQ(store.Trees().size(), 2u);
  std::vector<std::string> by_file = Browse_Tree_Lines(store.Trees()[0].get());
  const std::vector<std::string> expected_by_file = {
      " " + dir.dir() + "  (2 child)",
      "     sub  (3 child)",
      "         deeper  (1 child)",
      "             d.dcm  (0 child)",
      "         b.dcm  (0 child)",
      "         c.dcm  (0 child)",
      "     a.dcm  (0 child)",
  };
  EXPECT_EQ(by_file, expected_by_file);

  // The items of the last level are the files themselves and carry no child count. Series 2 of
  // DOE^JANE joins d.dcm and a.dcm from different folders, in the order of their image numbers 1
  // and 2.
  const std::vector<std::string> expected_sorted = {
      " " + dir.dir() + "  (2 child)",
      "     Patient's Name = DOE^JANE  (2 child)",
      "         Series Number = 1  (1 child)",
      "             Instance Number = 1  ",
      "         Series Number = 2  (2 child)",
      "             Instance Number = 1  ",
      "             Instance Number = 2  ",
      "     Patient's Name = ROE^RICHARD  (1 child)",
      "         Series Number = 1  (1 child)",
      "             Instance Number = 1  ",
  };
  EXPECT_EQ(Browse_Tree_Lines(store.Trees()[1].get()), expected_sorted);
  std::vector<std::string> leaves;
  browse_test::Leaf_Names(store.Trees()[1].get(), &leaves);
  EXPECT_EQ(leaves, (std::vector<std::string>{"c.dcm", "d.dcm", "a.dcm", "b.dcm"}));
  // A finished tree is expanded, its leaves flagged, last children marked.
  const Browse_Tree* root = store.Trees()[1].get();
  // The root has no sibling after it, so it counts as a last child too.
  EXPECT_EQ(root->flags, BROWSE_TREE_LAST | BROWSE_TREE_EXPANDED);
  EXPECT_EQ(root->children[1]->flags, BROWSE_TREE_LAST | BROWSE_TREE_EXPANDED);
  EXPECT_EQ(root->children[1]->children[0]->children[0]->flags, BROWSE_TREE_LAST | BROWSE_TREE_LEAF);
}

TEST_F(Scan, ImageBrowserSortsByNamedTestsWithTitlesAndAnonymity) {
  Write_Tree();
  tables.Define(0, "By File");
  tables.Define(1, "Study");
  (void)tables.Add_Named(1, 0, "patient_name");
  (void)tables.Add_Named(1, 1, "series_num");
  (void)tables.Add_Named(1, 2, "pos_d");
  // A table with a name but no tests still gets a tree, so that tree numbers keep matching table
  // numbers; it holds just the root.
  tables.Define(2, "Unnamed later");
  (void)tables.Add_Named(3, 0, "image_num");  // table 3 never named: root only
  ASSERT_EQ(tables.Build_Dicom(), 1);
  Make_Scanner(Browse_Kind_Flags(1) | BROWSE_ANONYMOUS);
  ASSERT_EQ(scanner->Read(dir.dir().c_str()), 1);
  scanner->Wait();
  ASSERT_EQ(result, 4);
  auto reader = store.Reader();
  ASSERT_EQ(store.Trees().size(), 4u);
  // Only the titles are made anonymous. Grouping still goes by the real names, which is why two
  // "Anonymous" items appear instead of one with three series. b.dcm was written without a z,
  // hence its 0.00.
  const std::vector<std::string> expected = {
      " " + dir.dir() + "  (2 child)",
      "     patient name = Anonymous  (2 child)",
      "         series nb = 1  (1 child)",
      "             pos d = 1.00  ",
      "         series nb = 2  (2 child)",
      "             pos d = 1.00  ",
      "             pos d = 2.00  ",
      "     patient name = Anonymous  (1 child)",
      "         series nb = 1  (1 child)",
      "             pos d = 0.00  ",
  };
  EXPECT_EQ(Browse_Tree_Lines(store.Trees()[1].get()), expected);
  EXPECT_TRUE(store.Trees()[2]->children.empty());
  EXPECT_TRUE(store.Trees()[3]->children.empty());
}

TEST_F(Scan, ScriptBrowserKeepsOnlyScriptsAndEmptyFoldersSaySo) {
  Write_Tree();
  tables.Define(0, "By File");
  Make_Scanner(Browse_Kind_Flags(2));
  ASSERT_EQ(scanner->Read(dir.dir().c_str()), 1);
  scanner->Wait();
  EXPECT_EQ(Names(), std::vector<std::string>{"run.scp"});
  {
    auto reader = store.Reader();
    // The script is the first item although folders are listed before files: "sub" holds no script
    // and so gives no item.
    EXPECT_EQ(store.Trees()[0]->children[0]->kind, BROWSE_ITEM_SCRIPT);
  }
  testkit::Temp_Dir other;
  other.write("x.tag", "a");
  other.write("y.csv", "b");
  other.write("z.html", "c");
  Make_Scanner(Browse_Kind_Flags(1));
  ASSERT_EQ(scanner->Read(other.dir().c_str()), 1);
  scanner->Wait();
  EXPECT_EQ(result, 0);
  EXPECT_EQ(messages.back(), other.dir() + "\nDoes not contain any image files.");
}

TEST_F(Scan, TheFolderLastReadIsNotReadAgain) {
  Write_Tree();
  tables.Define(0, "By File");
  Make_Scanner(Browse_Kind_Flags(1));
  ASSERT_EQ(scanner->Read(dir.dir().c_str()), 1);
  scanner->Wait();
  // The 0 means that no scan was started, so there is nothing to wait for.
  EXPECT_EQ(scanner->Read(dir.dir().c_str()), 0);
  EXPECT_EQ(scanner->Read(nullptr), 0);  // forgets it
  EXPECT_EQ(scanner->Read(dir.dir().c_str()), 1);
  scanner->Wait();
  // The second scan counts its four files afresh; nothing is added to the first count.
  EXPECT_EQ(result, 4);
}

TEST_F(Scan, AFolderTextBeyondTheLimitIsRefusedNotCut) {
  tables.Define(0, "By File");
  Make_Scanner(Browse_Kind_Flags(1));
  // With the leading slash this is one character more than BROWSE_FOLDER_MAX.
  const std::string long_folder = "/" + std::string(BROWSE_FOLDER_MAX, 'a');
  EXPECT_EQ(scanner->Read(long_folder.c_str()), 0);
  EXPECT_TRUE(sink.contains(2, "The folder name is longer than 4095 characters"));
  EXPECT_FALSE(scanner->Running());
}

TEST_F(Scan, PickingAnotherFolderWhileScanningAbortsTheScan) {
  Write_Tree();
  tables.Define(0, "By File");
  testkit::Temp_Dir other;
  browse_test::Write(other.dir() + "one.dcm", {});
  // Set before the scanner starts, so the scan cannot pass the message before the flag is up.
  hold_on_files = true;
  Make_Scanner(Browse_Kind_Flags(1));
  ASSERT_EQ(scanner->Read(dir.dir().c_str()), 1);
  {
    std::unique_lock lock(mutex);
    changed.wait(lock, [this] { return reached; });
  }
  EXPECT_TRUE(scanner->Running());
  // The scan waits inside its "Analysing N files..." message; this one is not held.
  EXPECT_EQ(scanner->Read(other.dir().c_str()), 0);
  {
    std::lock_guard lock(mutex);
    // Changed under the mutex, so the parked scan cannot check the old value and then sleep
    // through the notification.
    hold_on_files = false;
  }
  changed.notify_all();
  scanner->Wait();
  EXPECT_EQ(result, 0);
  EXPECT_NE(std::find(messages.begin(), messages.end(), "Aborting previous read..."), messages.end());
  EXPECT_EQ(messages.back(), dir.dir() + "\nOperation aborted!");
  // An aborted scan leaves no records behind, not even those of files it had already found.
  EXPECT_TRUE(Names().empty());
  // Picked again once the abort is over, the other folder is read.
  ASSERT_EQ(scanner->Read(other.dir().c_str()), 1);
  scanner->Wait();
  EXPECT_EQ(result, 1);
}

TEST_F(Scan, TeardownDuringAScanStopsAndJoinsTheThreads) {
  tables.Define(0, "By File");
  for (int i = 0; i < 40; ++i)
    browse_test::Write(dir.dir() + "f" + std::to_string(i) + ".dcm", {.image = i + 1, .z = float(i)});
  for (int round = 0; round < 3; ++round) {
    // The store and the icons live outside the inner block because the scan may use both until the
    // scanner's destructor has ended it. There is no Wait, so each round can cut the scan at a
    // different point.
    Browse_Store own_store;
    Browse_Icons own_icons;
    ASSERT_EQ(own_icons.Start(), 1);
    {
      Browse_Scanner own(browse_test::Setup_For(0, &tables, &own_store, &own_icons));
      ASSERT_EQ(own.Read(dir.dir().c_str()), 1);
    }  // the scanner stops its scan here, before the icons and the store go
    own_icons.Stop();
    EXPECT_EQ(own_icons.State(), BROWSE_ICON_ENDED);
  }
}

TEST_F(Scan, PydicomSamplesAreReadAsDicomFiles) {
  VORLAN_SAMPLE(ct, "python3-pydicom", "test_files/CT_small.dcm");
  VORLAN_SAMPLE(mr, "python3-pydicom", "test_files/MR_small.dcm");
  std::filesystem::copy_file(ct, dir.path() / "CT_small.dcm");
  std::filesystem::copy_file(mr, dir.path() / "MR_small.dcm");
  tables.Define(0, "By File");
  tables.Define(1, "Modality");
  (void)tables.Add_Tag(1, 0, 0x0008, 0x0060);
  ASSERT_EQ(tables.Build_Dicom(), 1);
  Make_Scanner(Browse_Kind_Flags(0) & ~BROWSE_ICONS_AT_SCAN);
  ASSERT_EQ(scanner->Read(dir.dir().c_str()), 1);
  scanner->Wait();
  ASSERT_EQ(result, 2);
  auto reader = store.Reader();
  // The root line and one line for each file.
  const std::vector<std::string> lines = Browse_Tree_Lines(store.Trees()[1].get());
  // One level: its items are the files themselves.
  ASSERT_EQ(lines.size(), 3u) << ::testing::PrintToString(lines);
  EXPECT_EQ(lines[1], "     Modality = CT  ");
  EXPECT_EQ(lines[2], "     Modality = MR  ");
}

}  // namespace
