// The directory tree over a temporary folder tree and a mount table of the
// test's own: file systems in place of drives, opening along a path, lazy
// expansion by clicks, the refresh merge, and the scroll bars.
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/testkit/temp_dir.h"
#include "tests/widgets/tools_fixture.h"
#include "widgets/dir_trees.h"

namespace {

namespace fs = std::filesystem;
using wtest::Handler;
using wtest::Widget_Test;

// Drives a DirTrees widget over a small folder tree on disk and a mount table that names it. SetUp
// hands the tree its mount table and size before Init, then sends the window's events to Select.
// Each test calls Set first to build the nodes, and the clicking tests draw once before they
// press. Presses go through the real window path: the helpers turn a node into its row, scroll
// that row to the top, and leave Select's answer to the press in result.
class Dir_Tree_Test : public Widget_Test {
 protected:
  void SetUp() override {
    Widget_Test::SetUp();
    // Parents are made too, so "a/x/y" gives a three-level chain, while b and c stay empty and
    // should show as leaves.
    for (const char* d : {"a/x/y", "b", "c", ".hidden"}) fs::create_directories(tmp.path() / d);
    root = tmp.dir();
    // Only the sda1 and sr0 lines should survive as nodes. The octal escape \040 is how a mount
    // table writes a space, so the last mount point is "/media/cd rom".
    mounts = tmp.write("mounts",
                       "sysfs /sys sysfs rw 0 0\n"
                       "proc /proc proc rw 0 0\n"
                       "/dev/sda1 " + tmp.path().string() + " ext4 rw 0 0\n"
                       "tmpfs /run tmpfs rw 0 0\n"
                       "/dev/sr0 /media/cd\\040rom iso9660 ro 0 0\n");
    tree.X = 0;
    tree.Y = 0;
    tree.W = Width;
    tree.H = Height;
    tree.Color = Colors(170, 170, 170);
    // The string is a member, so the pointer stays good for the whole test, even if the table is
    // first read at Set.
    tree.Mounts = mounts.c_str();
    tree.Init(win);
    // Only the answer to the press is kept. The release that follows also goes through Select and
    // would otherwise overwrite it.
    Handler() = [this](int event) {
      const int r = tree.Select(event);
      if ((event & Mouse_Event_Mask) == Mouse_Press) result = r;
    };
  }
  // Siblings lie in one array ended by an entry with a null name. A null node gives null, so calls
  // can be nested without checking each level.
  Dir_Tree* Child(Dir_Tree* node, const char* name) {
    for (Dir_Tree* c = node != nullptr ? node->child : nullptr; c != nullptr && c->name != nullptr; ++c) {
      if (std::string(c->name) == name) return c;
    }
    return nullptr;
  }
  // Answers -1 for a node that has no row at the moment, such as a child of a collapsed folder.
  int Row_Of(const Dir_Tree* node) const {
    for (int r = 0; r < tree.List_Nb; ++r) {
      if (tree.List[r].node == node) return r;
    }
    return -1;
  }
  // Scrolls row r to the top and presses on its cell `column`.
  void Click(const Dir_Tree* node, int column) {
    const int r = Row_Of(node);
    ASSERT_GE(r, 0);
    // The slider value is a pixel offset, so r whole row heights bring row r to the top of the
    // box.
    tree.Slider_V.Value = static_cast<float>(Dir_Trees_Row_H * r);
    tree.Slider_H.Value = 0;
    // Y grows upward, so the top edge is Y + H and the subtraction lands inside the first visible
    // row.
    const int y = tree.Box_Tree.Y + tree.Box_Tree.H - SPACE - 4 - 9;
    const int x = Dir_Trees_Row_H * column + tree.Box_Panel.X + 2 * SPACE + 5 + 9;
    // Cleared first, so an answer left by an earlier click cannot satisfy the next check.
    result = -1;
    Press(x, y);
    Release(x, y);
  }
  // The expander sits one cell left of the node's depth and the text two cells right of it: at
  // depth 3 that is columns 2 and 5. The node must have a row, as its depth is read from List
  // before Click runs.
  void Expander(const Dir_Tree* node) { Click(node, tree.List[Row_Of(node)].depth - 1); }
  void Text(const Dir_Tree* node) { Click(node, tree.List[Row_Of(node)].depth + 2); }
  // The temporary folder's node: the first met depth first, as Set finds
  // folders (so under "/" before its own mount point).
  Dir_Tree* Find(Dir_Tree* node, const std::string& path) {
    if (node == nullptr) return nullptr;
    // The computer node has a null path, so the pointer is tested before the string comparison.
    if (node->path != nullptr && path == node->path) return node;
    for (Dir_Tree* c = node->child; c != nullptr && c->name != nullptr; ++c) {
      if (Dir_Tree* hit = Find(c, path)) return hit;
    }
    return nullptr;
  }
  Dir_Tree* Temp_Node() { return Find(tree.Tree, root); }

  testkit::Temp_Dir tmp;
  // Ends in '/', as node paths do, so a folder name can be appended directly.
  std::string root;
  std::string mounts;
  DirTrees tree;
  int result = -1;
};

TEST_F(Dir_Tree_Test, ComputerListsRootAndRealMountPointsCollapsed) {
  EXPECT_EQ(tree.Set(nullptr), 1);
  ASSERT_NE(tree.Tree, nullptr);
  EXPECT_STREQ(tree.Tree->name, "My Computer");
  EXPECT_EQ(tree.Tree->path, nullptr);
  // The exact comparison also rules out extra bits; the node itself has no path because it stands
  // above the file systems.
  EXPECT_EQ(tree.Tree->flags, 0x1002);
  const Dir_Tree* d = tree.Tree->child;
  ASSERT_NE(d[0].name, nullptr);
  // The root is listed although the mount table has no line for it.
  EXPECT_STREQ(d[0].path, "/");
  EXPECT_EQ(d[0].flags, 0x201);
  // The path keeps its trailing '/', while the displayed name drops it.
  EXPECT_EQ(d[1].path, root);
  EXPECT_EQ(d[1].name, tmp.path().string());
  EXPECT_EQ(d[1].flags, 0x201);
  EXPECT_STREQ(d[2].path, "/media/cd rom/");
  EXPECT_STREQ(d[2].name, "/media/cd rom");
  EXPECT_EQ(d[2].flags, 0x801 | 0x10);
  // Five table lines give two nodes: sysfs, proc and tmpfs are passed over.
  EXPECT_EQ(d[3].name, nullptr);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(d[i].child, nullptr) << i;
  EXPECT_EQ(tree.Current, nullptr);
  EXPECT_EQ(tree.Read(), nullptr);
}

TEST_F(Dir_Tree_Test, SetOpensAlongThePathAndMakesTheFolderCurrent) {
  ASSERT_EQ(tree.Set((root + "a").c_str()), 1);  // no trailing '/'
  ASSERT_NE(tree.Read(), nullptr);
  EXPECT_EQ(std::string(tree.Read()), root + "a/");
  EXPECT_NE(tree.Current->flags & Dir_Tree_Current_Bit, 0);
  Dir_Tree* mount = Temp_Node();
  ASSERT_NE(mount, nullptr);
  EXPECT_NE(mount->flags & Dir_Tree_Expanded, 0);
  Dir_Tree* a = Child(mount, "a");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->flags & (Dir_Tree_Expanded | Dir_Tree_Current_Bit), Dir_Tree_Expanded | Dir_Tree_Current_Bit);
  EXPECT_EQ(Child(mount, ".hidden"), nullptr);
  // Comparing the whole flag word shows that b is neither expanded nor current.
  EXPECT_EQ(Child(mount, "b")->flags, Dir_Tree_Leaf);
  // c carries the last-sibling bit because .hidden is left out of the list.
  EXPECT_EQ(Child(mount, "c")->flags, Dir_Tree_Leaf | Dir_Tree_Last);
  // x has a sub-folder, but nothing below the path is listed yet.
  Dir_Tree* x = Child(a, "x");
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x->flags, Dir_Tree_Collapsed | Dir_Tree_Last);
  EXPECT_EQ(x->child, nullptr);
}

TEST_F(Dir_Tree_Test, ExpanderScansOnceAndReusesTheChildren) {
  ASSERT_EQ(tree.Set((root + "a/").c_str()), 1);
  Cursor_At(1, 1);
  tree.Draw();
  Dir_Tree* x = Child(Child(Temp_Node(), "a"), "x");
  ASSERT_NE(x, nullptr);
  Expander(x);
  EXPECT_EQ(result, 1);
  ASSERT_NE(x->child, nullptr);
  EXPECT_NE(x->flags & Dir_Tree_Expanded, 0);
  EXPECT_STREQ(x->child[0].name, "y");
  EXPECT_EQ(x->child[1].name, nullptr);
  const Dir_Tree* children = x->child;
  // Made after the first scan, so a second scan would show z and fail the checks below.
  fs::create_directories(tmp.path() / "a/x/z");
  Expander(x);  // collapse
  EXPECT_EQ(x->flags & (Dir_Tree_Expanded | Dir_Tree_Collapsed), Dir_Tree_Collapsed);
  // Collapsing removes the rows but keeps the child nodes.
  EXPECT_EQ(Row_Of(&x->child[0]), -1);
  Expander(x);  // expand again: no new listing
  EXPECT_EQ(x->child, children);
  EXPECT_EQ(x->child[1].name, nullptr);
  EXPECT_GE(Row_Of(&x->child[0]), 0);
  EXPECT_EQ(std::string(tree.Read()), root + "a/");  // expanding does not change the current folder
}

TEST_F(Dir_Tree_Test, ClickOnTextMakesCurrentButNotForNoAccessFolders) {
  // Made before Set so that the listing includes it; the tree marks a symbolic link as no-access.
  fs::create_directory_symlink(tmp.path() / "a", tmp.path() / "link");
  ASSERT_EQ(tree.Set(root.c_str()), 1);
  Cursor_At(1, 1);
  tree.Draw();
  Dir_Tree* mount = Temp_Node();
  Dir_Tree* link = Child(mount, "link");
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->flags & Dir_Tree_No_Access, Dir_Tree_No_Access);
  Text(link);
  // 1 means the press was handled with the current folder unchanged; 2, as below, means it
  // changed.
  EXPECT_EQ(result, 1);
  EXPECT_EQ(std::string(tree.Read()), root);

  Text(Child(mount, "c"));
  EXPECT_EQ(result, 2);
  EXPECT_EQ(std::string(tree.Read()), root + "c/");
  EXPECT_EQ(tree.Current->flags & Dir_Tree_Current_Bit, Dir_Tree_Current_Bit);
  // The old current folder lost its mark.
  EXPECT_EQ(Temp_Node(), mount);
  int marked = 0;
  for (const Dir_Tree* c = tree.Tree->child; c->name != nullptr; ++c) marked += (c->flags & 0x80) != 0;
  EXPECT_EQ(marked, 0);
}

TEST_F(Dir_Tree_Test, RefreshMergesCreatedAndDeletedAndMovesTheCurrentToItsParent) {
  ASSERT_EQ(tree.Set((root + "b/").c_str()), 1);
  Cursor_At(1, 1);
  tree.Draw();
  // Both changes are made behind the tree's back, so only the refresh can find them.
  fs::remove(tmp.path() / "b");
  fs::create_directories(tmp.path() / "d/e");
  const int x = tree.Button_Refresh.X + 10;
  const int y = tree.Button_Refresh.Y + 5;
  Press(x, y);
  EXPECT_EQ(result, 2);
  Release(x, y);
  ASSERT_NE(tree.Read(), nullptr);
  EXPECT_EQ(std::string(tree.Read()), root);
  // Nodes are looked up again after the refresh, since merging may rebuild the child arrays.
  Dir_Tree* mount = Temp_Node();
  ASSERT_NE(mount, nullptr);
  EXPECT_EQ(mount, tree.Current);
  EXPECT_EQ(Child(mount, "b"), nullptr);
  ASSERT_NE(Child(mount, "d"), nullptr);
  // d contains e, so it is collapsed rather than a leaf, and it takes the last-sibling bit over
  // from c.
  EXPECT_EQ(Child(mount, "d")->flags, Dir_Tree_Collapsed | Dir_Tree_Last);
  EXPECT_EQ(Child(mount, "c")->flags & Dir_Tree_Last, 0);
  EXPECT_STREQ(mount->child[0].name, "a");
  EXPECT_STREQ(mount->child[1].name, "c");
  EXPECT_STREQ(mount->child[2].name, "d");
  EXPECT_EQ(mount->child[3].name, nullptr);
  EXPECT_GE(Row_Of(Child(mount, "d")), 0);  // the rows were rebuilt
}

TEST_F(Dir_Tree_Test, SmallTreeHidesBothBarsAndZeroesThem) {
  // With an empty table only the computer and "/" remain, which are the two rows expected below.
  const std::string empty = tmp.write("no_mounts", "");
  tree.Mounts = empty.c_str();
  ASSERT_EQ(tree.Set(nullptr), 1);
  // Non-zero start values prove that drawing resets a hidden bar.
  tree.Slider_V.Value = 5;
  tree.Slider_H.Value = 5;
  Cursor_At(1, 1);
  tree.Draw();
  EXPECT_EQ(tree.List_Nb, 2);
  EXPECT_EQ(tree.Slider_V.Flags, 0xC000027u);
  EXPECT_EQ(tree.Slider_H.Flags, 0x8000023u);
  EXPECT_EQ(tree.Slider_V.Value, 0.0f);
  EXPECT_EQ(tree.Slider_H.Value, 0.0f);
  EXPECT_EQ(tree.Select(Mouse_Move), 1);
  // A tree without width ignores events and answers 0.
  tree.W = 0;
  EXPECT_EQ(tree.Select(Mouse_Press), 0);
}

TEST_F(Dir_Tree_Test, TallTreeShowsTheBarAndTheCurrentRowInBlue) {
  ASSERT_EQ(tree.Set((root + "a/").c_str()), 1);
  Cursor_At(1, 1);
  tree.Draw();
  EXPECT_EQ(tree.Slider_V.Flags, 0xC000004u);
  // The range is the content height less the bar height: 20 rows and a 200-pixel bar would give 20
  // * 18 + 12 - 200 = 172. It is computed from List_Nb because the folders met on the way down
  // from "/" differ between machines.
  EXPECT_EQ(tree.Slider_V.Range_Start, static_cast<float>(tree.List_Nb * 18 + 12 - tree.Slider_V.H));
  const int r = Row_Of(tree.Current);
  ASSERT_GE(r, 0);
  tree.Slider_V.Value = static_cast<float>(18 * r);
  tree.Draw();
  const int y = tree.Box_Tree.Y + tree.Box_Tree.H - SPACE - 18;
  // Skips the indent of the row's depth, so the sampled strip covers the folder's name.
  const int x = tree.Box_Tree.X + 2 * SPACE + 18 * tree.List[r].depth + 28;
  EXPECT_GT(Count(Tools_Color_Light_Blue, x, x + 20, y - 4, y + 12), 0);
  // No black pixel may appear, so the name is drawn in blue instead of the ordinary text colour,
  // not over it.
  EXPECT_EQ(Count(Tools_Color_Black, x, x + 20, y - 4, y + 12), 0);
  EXPECT_NE(tree.Box_Title.Name, nullptr);
  EXPECT_STREQ(tree.Box_Title.Name, "a");
}

TEST_F(Dir_Tree_Test, OverlongPathIsRefusedWithoutCrash) {
  const std::string long_path(5000, 'q');
  ASSERT_EQ(tree.Set(long_path.c_str()), 1);
  EXPECT_NE(tree.Tree, nullptr);
  // The tree is still built, but no folder becomes current.
  EXPECT_EQ(tree.Read(), nullptr);
}

TEST_F(Dir_Tree_Test, WheelScrollsTheRowsByOneRow) {
  ASSERT_EQ(tree.Set((root + "a/").c_str()), 1);
  Cursor_At(1, 1);
  tree.Draw();
  // A hidden bar has its value forced to 0, so the wheel check needs the bar to be showing.
  ASSERT_EQ(tree.Slider_V.Flags, 0xC000004u);
  Cursor_At(tree.Box_Tree.X + 20, tree.Box_Tree.Y + 20);
  tree.Scroll(-1);
  EXPECT_EQ(tree.Slider_V.Value, 18.0f);
  tree.Scroll(1);
  EXPECT_EQ(tree.Slider_V.Value, 0.0f);
}

TEST_F(Dir_Tree_Test, FolderWhosePathWouldPassTheLimitIsLeftOut) {
  // Short enough for a file system's 255-byte name limit, yet too long once joined to the root: a
  // root of 5 characters already gives 5 + 250 + 1 = 256.
  const std::string name(250, 'n');
  fs::create_directories(tmp.path() / name);
  ASSERT_EQ(tree.Set(root.c_str()), 1);
  Dir_Tree* mount = Temp_Node();
  ASSERT_NE(mount, nullptr);
  EXPECT_EQ(Child(mount, name.c_str()), nullptr);
  EXPECT_NE(Child(mount, "a"), nullptr);
  for (const Dir_Tree* c = mount->child; c->name != nullptr; ++c) EXPECT_LT(std::string(c->path).size(), 256u);
}

}  // namespace
