// The graph mode on a fake 2D tree: rows and hit codes, moving objects under
// another parent (cycles and oversized drags refused), dissolving a level,
// a drag through the panel's own click handling, and renaming through the
// dialog a right press on a box opens.
#include <gtest/gtest.h>

#include <string>

#include "core/model/class_ids.h"
#include "core/model/critical_region.h"
#include "core/model/flag_words.h"
#include "panels/toolbox/db_graph.h"
#include "panels/toolbox/db_rename.h"
#include "panels/toolbox/tool_db_class.h"
#include "tests/core/model/tree_fixture.h"
#include "tests/testkit/capture_sink.h"
#include "tests/testkit/dialog_driver.h"

namespace {

class Graph : public ::testing::Test {
 protected:
  void SetUp() override {
    Access_Create();
    env.Set_Root(tree.root);
    env.Set_Current(env.Window(0));
    panel.List_Area_Set(0, 0, 2000, 1000, kSpace);
    panel.Update(DB_UPDATE_REBUILD);
    DB_Graph_Layout(panel.list_nb, panel.list_pt, nullptr);
  }
  void TearDown() override { Access_Cleanup(); }

  int Item_Of(const Vorlan_2D* object) const {
    for (int i = 0; i < panel.list_nb; ++i)
      if (panel.list_pt[i].object == object) return i;
    return -1;
  }
  // Content point of a part of an item's node.
  struct Point {
    int x, y;
  };
  Point Part_Point(int item, int part) const {
    const DB_List& it = panel.list_pt[item];
    const int dx = part == DB_PART_IN ? 0 : part == DB_PART_OUT ? 250 : part == DB_PART_MARKER ? 290 : 120;
    return {330 * it.level + dx, 50 * it.row + (part == DB_PART_BOX ? 15 : 30)};
  }
  // The same point in the panel's window coordinates.
  Point Window_Point(Point c) const { return {c.x - kSpace, 1000 - c.y}; }
  bool Edited(Vorlan_2D* node) {
    return node->Flag_Get_Bit(FLAG_MODE_SELF, Window_Code(WINDOW_CODE_NONE), FLAG_EDITED) != 0;
  }

  static constexpr int kSpace = 4;
  coretest::Model_Env env;
  coretest::Tree tree{2, 2, 2};
  Tool_DB_Class panel{0x12};
};

TEST_F(Graph, RowsKeepFirstChildrenBesideTheirParents) {
  int deepest = 0;
  // root, st0, se0 and its first frame on row 0, the second frame on row 1,
  // se1 with its first frame on row 2, ...
  EXPECT_EQ(DB_Graph_Layout(panel.list_nb, panel.list_pt, &deepest), 8);
  EXPECT_EQ(deepest, 3);
  const int rows[] = {0, 0, 0, 0, 1, 2, 2, 3, 4, 4, 4, 5, 6, 6, 7};
  for (int i = 0; i < panel.list_nb; ++i) EXPECT_EQ(panel.list_pt[i].row, rows[i]) << i;

  // A collapsed study still shows its first child's chain.
  panel.list_pt[1].state &= ~DB_STATE_EXPANDED;
  EXPECT_EQ(DB_Graph_Layout(panel.list_nb, panel.list_pt, nullptr), 6);
  EXPECT_EQ(panel.list_pt[3].row, 0);
  EXPECT_EQ(panel.list_pt[5].row, -1);
}

TEST_F(Graph, LocateGivesBoxesConnectorsAndMarkers) {
  const int se0 = Item_Of(tree.series[0]), st0 = Item_Of(tree.studies[0]), f0 = Item_Of(tree.frames[0]);
  const struct {
    int item, part, code;
  } cases[] = {
      {se0, DB_PART_IN, 10 * se0 + 1},
      {se0, DB_PART_OUT, 10 * se0 + 2},
      {st0, DB_PART_MARKER, 10 * st0 + 3},
      {se0, DB_PART_BOX, 10 * se0},
      {f0, DB_PART_OUT, 10 * f0},  // no children, no out-connector: the box's edge
      {0, DB_PART_IN, 0},    // the root has no in-connector
      {0, DB_PART_BOX, 0},   // and its box cannot be hit
  };
  for (const auto& c : cases) {
    const Point p = Part_Point(c.item, c.part);
    EXPECT_EQ(DB_Graph_Locate(panel.list_nb, panel.list_pt, p.x, p.y), c.code) << c.item << "/" << c.part;
  }
}

TEST_F(Graph, MoveReparentsAndMarksTheTargetEdited) {
  const int sources[] = {Item_Of(tree.series[0])};
  EXPECT_EQ(DB_Graph_Move(2, panel.list_nb, panel.list_pt, sources, 1, Item_Of(tree.studies[1])), 2);
  EXPECT_EQ(tree.series[0]->Parent_Get_Pt(), tree.studies[1]);
  EXPECT_EQ(tree.studies[1]->Child_Get_Nb(), 3);
  EXPECT_EQ(tree.studies[1]->Child_At(2), tree.series[0]);
  EXPECT_EQ(tree.studies[0]->Child_Get_Nb(), 1);
  EXPECT_TRUE(Edited(tree.studies[1]));
  EXPECT_TRUE(Edited(tree.root));
  EXPECT_FALSE(Edited(tree.studies[0]));
}

TEST_F(Graph, MovingUnderItselfOrADescendantIsRefusedAndChangesNothing) {
  testkit::Capture_Sink sink;
  const int st0 = Item_Of(tree.studies[0]);
  const struct {
    int source, target;
  } cases[] = {
      {st0, Item_Of(tree.series[0])},  // under its own child
      {st0, Item_Of(tree.frames[1])},  // under a grandchild
      {st0, st0},                      // under itself
      {0, Item_Of(tree.studies[1])},   // the root under anything
  };
  for (const auto& c : cases) {
    sink.clear();
    const int sources[] = {c.source};
    EXPECT_EQ(DB_Graph_Move(2, panel.list_nb, panel.list_pt, sources, 1, c.target), 1);
    EXPECT_TRUE(sink.contains(2, "can not be moved under itself or one of its own children")) << c.target;
  }
  EXPECT_EQ(tree.studies[0]->Parent_Get_Pt(), tree.root);
  EXPECT_EQ(tree.root->Child_Get_Nb(), 2);
  EXPECT_EQ(tree.studies[0]->Child_Get_Nb(), 2);
  EXPECT_FALSE(Edited(tree.root));
}

TEST_F(Graph, OnlyChildBackOnItsNodeStaysAndAnEmptiedBranchNeverTakesTheTarget) {
  auto* lone = new coretest::Node(CLASS_2D_STUDY, "lone");
  auto* middle = new coretest::Node(CLASS_2D_SERIES, "middle");
  auto* leaf = new coretest::Node(CLASS_2D_FRAME, "leaf");
  middle->Child_Add(leaf);
  lone->Child_Add(middle);
  tree.root->Child_Add(lone);
  panel.Update(DB_UPDATE_REBUILD);
  // The node's only child dropped back on it: nothing changes.
  int sources[] = {Item_Of(middle)};
  EXPECT_EQ(DB_Graph_Move(2, panel.list_nb, panel.list_pt, sources, 1, Item_Of(lone)), 1);
  EXPECT_EQ(lone->Child_Get_Nb(), 1);
  // The frame moved two levels up: its emptied series goes, the study stays.
  sources[0] = Item_Of(leaf);
  EXPECT_EQ(DB_Graph_Move(2, panel.list_nb, panel.list_pt, sources, 1, Item_Of(lone)), 2);
  ASSERT_EQ(lone->Child_Get_Nb(), 1);
  EXPECT_EQ(lone->Child_At(0), leaf);
  EXPECT_EQ(lone->Parent_Get_Pt(), tree.root);
}

TEST_F(Graph, DissolveMovesChildrenIntoTheParentInOrder) {
  Vorlan_2D* se0 = tree.series[0];
  EXPECT_EQ(DB_Graph_Dissolve(2, panel.list_nb, panel.list_pt, Item_Of(se0)), 1);
  ASSERT_EQ(tree.studies[0]->Child_Get_Nb(), 3);
  EXPECT_EQ(tree.studies[0]->Child_At(0), tree.frames[0]);
  EXPECT_EQ(tree.studies[0]->Child_At(1), tree.frames[1]);
  EXPECT_EQ(tree.studies[0]->Child_At(2), tree.series[1]);
  EXPECT_EQ(se0->Parent_Get_Pt(), nullptr);
  EXPECT_EQ(se0->Child_Get_Nb(), 0);
  EXPECT_TRUE(Edited(tree.studies[0]));
  delete se0;  // out of the tree, kept allocated for its holder
  // The root has no parent: it cannot be dissolved.
  EXPECT_EQ(DB_Graph_Dissolve(2, panel.list_nb, panel.list_pt, 0), 0);
}

TEST_F(Graph, DragLargerThanTheSourceTableIsRefused) {
  testkit::Capture_Sink sink;
  auto* many = new coretest::Node(CLASS_2D_SERIES, "many");
  for (int i = 0; i < DB_GRAPH_SOURCES_MAX + 1; ++i) many->Child_Add(new coretest::Node(CLASS_2D_FRAME, "f"));
  tree.studies[1]->Child_Add(many);
  panel.Update(DB_UPDATE_REBUILD);
  static int sources[DB_GRAPH_SOURCES_MAX];
  EXPECT_EQ(DB_Graph_Sources(panel.list_nb, panel.list_pt, 10 * Item_Of(many) + DB_PART_OUT, sources), 0);
  EXPECT_TRUE(sink.contains(2, "Too many objects to move at once (1021, at most 1020)"));
  EXPECT_EQ(DB_Graph_Sources(panel.list_nb, panel.list_pt, 10 * Item_Of(tree.series[0]) + DB_PART_OUT, sources), 2);
}

TEST_F(Graph, PanelDragFromAnInConnectorToAnOutConnectorRebuildsTheList) {
  const Point from = Window_Point(Part_Point(Item_Of(tree.series[0]), DB_PART_IN));
  const Point to = Window_Point(Part_Point(Item_Of(tree.studies[1]), DB_PART_OUT));
  EXPECT_EQ(panel.Click(0x12, from.x, from.y, 0), 1);
  EXPECT_EQ(DB_Graph_Drag_Count(), 1);
  EXPECT_EQ(panel.Motion(0x11, to.x, to.y), 1);
  EXPECT_EQ(panel.Click(0x10, to.x, to.y, 0), 1);
  EXPECT_EQ(DB_Graph_Drag_Count(), 0);
  EXPECT_EQ(tree.series[0]->Parent_Get_Pt(), tree.studies[1]);
  // The rebuilt list shows the series under its new study, last.
  const int st1 = Item_Of(tree.studies[1]);
  EXPECT_EQ(panel.list_pt[st1].nb_child, 3);
  EXPECT_EQ(panel.list_pt[Item_Of(tree.series[0])].parent, st1);

  // Delete over the box of the moved series dissolves it.
  DB_Graph_Layout(panel.list_nb, panel.list_pt, nullptr);
  const Point box = Window_Point(Part_Point(Item_Of(tree.series[0]), DB_PART_BOX));
  Vorlan_2D* se0 = tree.series[0];
  EXPECT_EQ(panel.Keyboard(DB_KEY_DELETE, box.x, box.y), 0);
  EXPECT_EQ(se0->Parent_Get_Pt(), nullptr);
  EXPECT_EQ(Item_Of(se0), -1);
  EXPECT_EQ(tree.studies[1]->Child_Get_Nb(), 4);
  delete se0;
}

TEST_F(Graph, RightPressOnABoxRenamesItsObjectThroughTheDialog) {
  using Driver = testkit::Dialog_Driver<DB_Rename_State>;
  Driver::Open("GRAPH_RENAME_OWNER", 600, 400);
  Vorlan_2D* se0 = tree.series[0];
  const Point box = Window_Point(Part_Point(Item_Of(se0), DB_PART_BOX));

  // "Cancel": the name and the marks stay.
  Driver::steps = {[](Win_Handle dlg, DB_Rename_State* d) { testkit::Click_Widget(dlg, d->cancel); }};
  EXPECT_EQ(panel.Click(0x42, box.x, box.y, 0), 1);
  EXPECT_STREQ(se0->Name_Get(), "st0.se0");
  EXPECT_FALSE(Edited(se0));

  // A typed letter and "Save": the object takes the name, it and its parents
  // are marked hand-edited, and the rebuilt list shows it.
  std::string shown;
  Driver::steps = {
      [&](Win_Handle, DB_Rename_State* d) {
        shown = d->name;
        (void)Win_Synth_Key('x', true);
        (void)Win_Synth_Key('x', false);
      },
      [](Win_Handle dlg, DB_Rename_State* d) { testkit::Click_Widget(dlg, d->save); },
  };
  EXPECT_EQ(panel.Click(0x42, box.x, box.y, 0), 1);
  EXPECT_EQ(shown, "st0.se0");
  EXPECT_STREQ(se0->Name_Get(), "st0.se0x");
  EXPECT_TRUE(Edited(se0));
  EXPECT_TRUE(Edited(tree.studies[0]));
  EXPECT_TRUE(Edited(tree.root));
  EXPECT_FALSE(Edited(tree.series[1]));
  EXPECT_STREQ(panel.list_pt[Item_Of(se0)].name, "st0.se0x");
  Driver::Close();
}

}  // namespace
