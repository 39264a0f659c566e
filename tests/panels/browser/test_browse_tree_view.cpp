// The list and script windows' trees without a window: where items lie,
// what clicks with and without Ctrl and Shift, rubber bands and the
// expansion keys do, and how a selection made in one tree shows in another.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "panels/browser/browse_records.h"
#include "panels/browser/browse_tree_view.h"
#include "panels/browser/browse_view.h"
#include "panels/browser/browse_work_sort.h"

namespace {

// Five files in two groups and one more at the top:
//   root / A { a1, a2 } / B { b1, b2 } / c
// and a second tree of the same files, flat and in reverse order.
class Tree_View : public ::testing::Test {
 protected:
  void SetUp() override {
    root_.reset();
    other_.reset();
    files_.clear();
    selection_ = {};
    for (const char* n : {"a1", "a2", "b1", "b2", "c"}) {
      files_.push_back(std::make_unique<Browse_File>());
      files_.back()->name = n;
      files_.back()->select = 1;
    }
    root_ = Item(nullptr, BROWSE_ITEM_ROOT, "root", 0);
    Browse_Tree* a = Item(root_.get(), BROWSE_ITEM_GROUP, "A", 0);
    Item(a, BROWSE_ITEM_FILE, "a1", 0);
    Item(a, BROWSE_ITEM_FILE, "a2", 1);
    Browse_Tree* b = Item(root_.get(), BROWSE_ITEM_GROUP, "B", 2);
    Item(b, BROWSE_ITEM_FILE, "b1", 2);
    Item(b, BROWSE_ITEM_FILE, "b2", 3);
    Item(root_.get(), BROWSE_ITEM_FILE, "c", 4);
    Browse_Tree_Finish(root_.get());
    other_ = Item(nullptr, BROWSE_ITEM_ROOT, "other", 4);
    for (int i = 4; i >= 0; --i) Item(other_.get(), BROWSE_ITEM_FILE, files_[i]->name.c_str(), i);
    Browse_Tree_Finish(other_.get());
    Lay_Out();
  }

  // Makes an item (a root when parent is NULL; then the answer owns it).
  std::unique_ptr<Browse_Tree> Item(std::nullptr_t, uint16_t kind, const char* title, int file) {
    auto root = std::make_unique<Browse_Tree>();
    root->kind = kind;
    root->title = title;
    root->file = files_[file].get();
    return root;
  }
  Browse_Tree* Item(Browse_Tree* parent, uint16_t kind, const char* title, int file) {
    Browse_Tree* t = parent->Add_Child(kind);
    t->title = title;
    t->file = files_[file].get();
    return t;
  }

  void Lay_Out() { (void)Browse_Tree_Layout(root_.get(), m_); }
  Browse_Tree* Find(const std::string& title) {
    std::vector<Browse_Tree*> all;
    Browse_Tree_Walk(root_.get(), &all);
    for (Browse_Tree* t : all)
      if (t->title == title) return t;
    ADD_FAILURE() << title;
    return root_.get();
  }
  int Click(const std::string& title, unsigned modifiers = 0) {
    const Browse_Tree* t = Find(title);
    return Browse_Tree_Click(root_.get(), Trees(), t->x + BROWSE_TREE_INDENT + 5, t->y + 5, modifiers, m_, &selection_);
  }
  std::vector<Browse_Tree*> Trees() { return {root_.get(), other_.get()}; }
  // The selected files by their records, in file order.
  std::string Selected() {
    std::string s;
    for (const auto& f : files_)
      if (f->select == 2) s += (s.empty() ? "" : " ") + f->name;
    return s;
  }
  int State(const std::string& title) { return Find(title)->state & BROWSE_SELECT_MASK; }

  std::vector<std::unique_ptr<Browse_File>> files_;
  std::unique_ptr<Browse_Tree> root_, other_;
  Browse_Tree_Metrics m_{6, 0, 400, 18, false, 64};
  Browse_Selection selection_;
};

TEST_F(Tree_View, LayoutGivesRowsAndSubtreeBoxes) {
  EXPECT_EQ(Browse_Tree_Layout(root_.get(), m_), 8 * 18);
  const Browse_Tree* a = Find("A");
  EXPECT_EQ(a->x, 6 + 20);
  EXPECT_EQ(a->y, 18);
  EXPECT_EQ(a->height, 3 * 18);  // its row and its two files
  EXPECT_EQ(Find("b2")->x, 6 + 40);
  EXPECT_EQ(Find("c")->y, 7 * 18);
  // Collapsed, a group keeps only its row and the rows below move up.
  EXPECT_EQ(Click("A"), BROWSE_CLICK_SELECTED);
  EXPECT_EQ(Browse_Tree_Click(root_.get(), Trees(), a->x + 3, a->y + 3, 0, m_, &selection_), BROWSE_CLICK_TOGGLED);
  EXPECT_EQ(Browse_Tree_Layout(root_.get(), m_), 6 * 18);
  EXPECT_EQ(Find("B")->y, 2 * 18);
}

TEST_F(Tree_View, ThumbnailCellsWrapAtTheRightEdge) {
  m_.thumbnails = true;
  m_.side = 64;
  m_.right = 6 + 40 + 2 * 70 + 10;  // room for two cells beside the indentation
  Browse_Tree* b = Find("B");
  Item(b, BROWSE_ITEM_FILE, "b3", 4);
  Browse_Tree_Finish(root_.get());
  Lay_Out();
  const Browse_Tree *b1 = Find("b1"), *b2 = Find("b2"), *b3 = Find("b3");
  EXPECT_EQ(b1->x, 6 + 40 + 3);
  EXPECT_EQ(b2->x, b1->x + 70);
  EXPECT_EQ(b2->y, b1->y);
  EXPECT_EQ(b3->x, b1->x);  // wrapped
  EXPECT_EQ(b3->y, b1->y + 70);
  EXPECT_EQ(b1->width, 64);
  EXPECT_EQ(Find("c")->y, b3->y + 70);
}

// Each case: clicks in order (title, modifiers), then the selected files
// and the states of the two groups.
TEST_F(Tree_View, ClicksSelectByTheirModifiers) {
  struct Step {
    const char* title;
    unsigned modifiers;
  };
  struct Case {
    const char* why;
    std::vector<Step> clicks;
    const char* selected;
    int a, b;
  };
  constexpr unsigned Ctrl = BROWSE_MOD_CTRL, Shift = BROWSE_MOD_SHIFT;
  constexpr int None = BROWSE_SELECT_NONE, All = BROWSE_SELECT_ALL, Part = BROWSE_SELECT_PART;
  const Case cases[] = {
      {"a plain click selects one file", {{"a2", 0}}, "a2", Part, None},
      {"a group brings its files", {{"B", 0}}, "b1 b2", None, All},
      {"a plain click replaces the selection", {{"B", 0}, {"a1", 0}}, "a1", Part, None},
      {"Ctrl adds", {{"a1", 0}, {"b2", Ctrl}}, "a1 b2", Part, Part},
      {"Ctrl on a selected file leaves its siblings", {{"A", 0}, {"a2", Ctrl}}, "a1", Part, None},
      {"Ctrl on a selected group drops its files", {{"B", 0}, {"a1", Ctrl}, {"B", Ctrl}}, "a1", Part, None},
      {"Shift selects the range in display order", {{"a2", 0}, {"b1", Shift}}, "a2 b1", Part, Part},
      {"Shift backwards", {{"c", 0}, {"b2", Shift}}, "b2 c", None, Part},
      {"Shift keeps the anchor", {{"a2", 0}, {"b2", Shift}, {"b1", Shift}}, "a2 b1", Part, Part},
      {"Shift ending on a group takes its files", {{"a2", 0}, {"B", Shift}}, "a2 b1 b2", Part, All},
      {"Shift before any click runs to the end", {{"b2", Shift}}, "b2 c", None, Part},
  };
  for (const Case& k : cases) {
    SetUp();
    for (const Step& s : k.clicks) EXPECT_EQ(Click(s.title, s.modifiers), BROWSE_CLICK_SELECTED) << k.why;
    EXPECT_EQ(Selected(), k.selected) << k.why;
    EXPECT_EQ(State("A"), k.a) << k.why;
    EXPECT_EQ(State("B"), k.b) << k.why;
    EXPECT_EQ(Browse_Tree_Selection(root_.get()).size(), Browse_Tree_Selection(other_.get()).size()) << k.why;
  }
}

TEST_F(Tree_View, ShiftRangeTakesCollapsedSubtreesInBetween) {
  Browse_Tree* b = Find("B");
  b->flags = static_cast<uint16_t>((b->flags & ~BROWSE_TREE_EXPANDED) | BROWSE_TREE_COLLAPSED);
  Lay_Out();
  EXPECT_EQ(Click("a2"), BROWSE_CLICK_SELECTED);
  EXPECT_EQ(Click("c", BROWSE_MOD_SHIFT), BROWSE_CLICK_SELECTED);
  EXPECT_EQ(Selected(), "a2 b1 b2 c");
}

TEST_F(Tree_View, SelectionShowsInTheOtherTree) {
  EXPECT_EQ(Click("A"), BROWSE_CLICK_SELECTED);
  std::vector<std::string> names;
  for (const Browse_File* f : Browse_Tree_Selection(other_.get())) names.push_back(f->name);
  EXPECT_EQ(names, (std::vector<std::string>{"a2", "a1"}));  // that tree's order
  EXPECT_EQ(other_->state & BROWSE_SELECT_MASK, BROWSE_SELECT_PART);
  // And back: a click in the other tree shows in this one.
  const Browse_Tree* c = other_->children[0].get();
  (void)Browse_Tree_Layout(other_.get(), m_);
  EXPECT_EQ(Browse_Tree_Click(other_.get(), Trees(), c->x + 30, c->y + 2, BROWSE_MOD_CTRL, m_, &selection_),
            BROWSE_CLICK_SELECTED);
  EXPECT_EQ(Selected(), "a1 a2 c");
  EXPECT_EQ(State("c"), BROWSE_SELECT_ALL);
}

TEST_F(Tree_View, MissesAndExpandersDoNotSelect) {
  EXPECT_EQ(Browse_Tree_Click(root_.get(), Trees(), 300, 500, 0, m_, &selection_), BROWSE_CLICK_NONE);
  const Browse_Tree* a2 = Find("a2");
  // The lead glyph of a leaf is neither an expander nor its label.
  EXPECT_EQ(Browse_Tree_Click(root_.get(), Trees(), a2->x + 3, a2->y + 3, 0, m_, &selection_), BROWSE_CLICK_NONE);
  EXPECT_EQ(Selected(), "");
}

TEST_F(Tree_View, RubberBandSelectsWhatItMeets) {
  const Browse_Tree *a2 = Find("a2"), *b1 = Find("b1");
  // From a2's row to b1's row: a2, the group B (with its files) and b1.
  Browse_Tree_Band(root_.get(), Trees(), {60, a2->y + 2, 40, b1->y - a2->y}, 0, m_);
  EXPECT_EQ(Selected(), "a2 b1 b2");
  // Without Ctrl a new band starts afresh; with it the band adds.
  const Browse_Tree* c = Find("c");
  Browse_Tree_Band(root_.get(), Trees(), {60, c->y + 2, 40, 5}, BROWSE_MOD_CTRL, m_);
  EXPECT_EQ(Selected(), "a2 b1 b2 c");
  Browse_Tree_Band(root_.get(), Trees(), {60, c->y + 2, 40, 5}, 0, m_);
  EXPECT_EQ(Selected(), "c");
}

TEST_F(Tree_View, KeysCollapseAndExpandLevels) {
  auto expanded = [&](const char* t) { return (Find(t)->flags & BROWSE_TREE_EXPANDED) != 0; };
  EXPECT_TRUE(Browse_Tree_Key(root_.get(), ','));  // the deepest expanded level: the groups
  EXPECT_FALSE(expanded("A"));
  EXPECT_FALSE(expanded("B"));
  EXPECT_TRUE(expanded("root"));
  EXPECT_TRUE(Browse_Tree_Key(root_.get(), '['));  // then the root
  EXPECT_FALSE(expanded("root"));
  EXPECT_TRUE(Browse_Tree_Key(root_.get(), '.'));  // everything collapsed: the root opens
  EXPECT_TRUE(expanded("root"));
  EXPECT_FALSE(expanded("A"));
  EXPECT_TRUE(Browse_Tree_Key(root_.get(), 'R'));  // the next level
  EXPECT_TRUE(expanded("A"));
  EXPECT_TRUE(Browse_Tree_Key(root_.get(), '1'));  // a digit toggles that depth
  EXPECT_FALSE(expanded("A"));
  EXPECT_FALSE(expanded("B"));
  EXPECT_FALSE(Browse_Tree_Key(root_.get(), '2'));  // leaves only at depth 2
  EXPECT_FALSE(Browse_Tree_Key(root_.get(), 'x'));
}

TEST(Browse_Menu_Caption, FollowsTheCountAndKind) {
  struct Case {
    int count;
    int kind;
    const char* caption;
  };
  const Case cases[] = {
      {0, 0, "No file selected"},    {0, 2, "No file selected"},     {1, 2, "Read 1 Scrip file"},
      {1, 0, "Read 1 DICOM file"},   {1, 1, "Read 1 image file"},    {2, 2, "Read 2 Script files"},
      {12, 0, "Read 12 DICOM files"}, {3, 1, "Read 3 image files"},
  };
  for (const Case& k : cases)
    EXPECT_EQ(Browse_Menu_Caption(k.count, Browse_Kind_Flags(k.kind)), k.caption) << k.count << " " << k.kind;
}

}  // namespace
