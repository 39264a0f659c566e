// The class list panel on a fake 2D tree: the item array it builds, the
// selection its clicks write into the objects' flags of the current window,
// and the selection it reads back.
#include <gtest/gtest.h>

#include <cstring>

#include "core/model/class_ids.h"
#include "core/model/critical_region.h"
#include "core/model/flag_words.h"
#include "panels/toolbox/tool_db_class.h"
#include "panels/toolbox/toolbox_texts.h"
#include "panels/toolbox/toolbox_version.h"
#include "tests/core/model/tree_fixture.h"

namespace {

constexpr int kAreaH = 300;
constexpr int kSpace = 4;

class ClassPanel : public ::testing::Test {
 protected:
  void SetUp() override {
    Access_Create();
    env.Set_Root(tree.root);
    env.Set_Current(env.Window(0));
    // Selecting several frames is what a window showing them all does.
    env.Window(0)->Class_A_Set(WINDOW_MODE_ALL);
    env.Add_Variable("$FRAME_CUR", &frame_cur_pt);
    panel.List_Area_Set(0, 0, 400, kAreaH, kSpace);
    panel.Update(DB_UPDATE_REBUILD);
  }
  void TearDown() override { Access_Cleanup(); }

  // A press and a release on a row, away from the leads.
  void Click_Row(int press_row, int release_row, unsigned keys = 0) {
    EXPECT_EQ(panel.Click(0x12, 200, Row_Y(press_row), keys), 0);
    EXPECT_EQ(panel.Click(0x10, 200, Row_Y(release_row), keys), 1);
  }
  static int Row_Y(int row) { return kAreaH - 18 * row - 10; }
  bool Selected(Vorlan_2D* node) { return node->Flag_Get_Bit(FLAG_MODE_SELF, env.Window(0), FLAG_SELECTED) != 0; }

  coretest::Model_Env env;
  coretest::Tree tree{2, 2, 2};
  Vorlan_2D* frame_cur[WINDOW_SLOTS] = {};
  Vorlan_2D** frame_cur_pt = frame_cur;  // the variable holds a pointer to the array
  Tool_DB_Class panel;
};

TEST_F(ClassPanel, BuildsTheTreeDepthFirstWithCountsIconsAndNames) {
  ASSERT_EQ(panel.list_nb, 15);
  const DB_List* pt = panel.list_pt;
  EXPECT_EQ(pt[0].object, tree.root);
  EXPECT_EQ(pt[0].nb_total, 14);
  EXPECT_EQ(pt[0].nb_child, 2);
  // root, st0, st0.se0, its two frames, st0.se1, ...
  EXPECT_EQ(pt[1].object, tree.studies[0]);
  EXPECT_EQ(pt[2].object, tree.series[0]);
  EXPECT_EQ(pt[3].object, tree.frames[0]);
  EXPECT_EQ(pt[5].object, tree.series[1]);
  EXPECT_EQ(pt[8].object, tree.studies[1]);
  EXPECT_EQ(pt[8].parent, 0);
  EXPECT_EQ(pt[3].parent, 2);
  EXPECT_EQ(pt[3].level, 3);
  EXPECT_EQ(pt[1].nb_total, 6);
  EXPECT_STREQ(pt[3].name, "st0.se0.f0");
  EXPECT_EQ(pt[3].title, nullptr);
  EXPECT_STREQ(pt[3].icon, TOOLBOX_ICON_FOLDER);
  EXPECT_EQ(pt[3].state & (DB_STATE_LEAF | DB_STATE_NO_ACCESS), DB_STATE_LEAF);
  EXPECT_EQ(pt[2].state & DB_STATE_EXPANDED, DB_STATE_EXPANDED);
  EXPECT_NE(pt[4].state & DB_STATE_LAST, 0);
  EXPECT_EQ(pt[3].state & DB_STATE_LAST, 0);
}

TEST_F(ClassPanel, ClickCtrlAndSelectNoneWriteTheObjectsFlags) {
  Click_Row(3, 3);  // the first frame
  EXPECT_TRUE(Selected(tree.frames[0]));
  EXPECT_FALSE(Selected(tree.frames[1]));
  EXPECT_EQ(panel.list_pt[3].select, DB_SELECT_FULL);
  EXPECT_EQ(panel.list_pt[2].select, DB_SELECT_PART);
  EXPECT_EQ(panel.anchor, 3);

  Click_Row(4, 4, DB_KEY_CTRL);
  EXPECT_TRUE(Selected(tree.frames[0]));
  EXPECT_TRUE(Selected(tree.frames[1]));
  EXPECT_EQ(panel.list_pt[2].select, DB_SELECT_FULL);
  // The current child of the window is the first selected frame.
  EXPECT_NE(tree.frames[0]->Flag_Get_Bit(FLAG_MODE_SELF, env.Window(0), FLAG_CURRENT), 0u);

  Click_Row(1, 1);  // a study: its whole subtree, and nothing else
  for (int f = 0; f < 8; ++f) EXPECT_EQ(Selected(tree.frames[f]), f < 4) << f;

  for (int w = 0; w < 3; ++w) frame_cur[w] = tree.frames[0];
  panel.Select_None();
  for (int f = 0; f < 8; ++f) EXPECT_FALSE(Selected(tree.frames[f]));
  for (int w = 0; w < 3; ++w) EXPECT_EQ(frame_cur[w], nullptr);

  panel.Select_All();
  for (int f = 0; f < 8; ++f) EXPECT_TRUE(Selected(tree.frames[f]));
}

TEST_F(ClassPanel, LeadTogglesWithoutSelectingAndAReleaseOutsideAppliesNothing) {
  // The series' lead: column 2 of row 2.
  EXPECT_EQ(panel.Click(0x12, kSpace + 2 * 20 + 5, Row_Y(2), 0), 0);
  EXPECT_EQ(panel.list_pt[2].state & DB_STATE_EXPANDED, 0);
  EXPECT_FALSE(Tool_DB_List::Drag_Active());
  EXPECT_EQ(panel.Click(0x10, 200, Row_Y(2), 0), 0);
  for (Vorlan_2D* f : tree.frames) EXPECT_FALSE(Selected(f));

  // A drag released outside the list ends at the next motion without a
  // button, and no selection reaches the objects.
  EXPECT_EQ(panel.Click(0x12, 200, Row_Y(3), 0), 0);
  EXPECT_EQ(panel.Click(0x10, 200, kAreaH + 50, 0), 0);
  EXPECT_TRUE(Tool_DB_List::Drag_Active());
  EXPECT_EQ(panel.Motion(0, 200, Row_Y(3)), 0);
  EXPECT_FALSE(Tool_DB_List::Drag_Active());
  EXPECT_EQ(panel.Click(0x10, 200, Row_Y(3), 0), 0);
  for (Vorlan_2D* f : tree.frames) EXPECT_FALSE(Selected(f));
}

TEST_F(ClassPanel, ReadsTheSelectionBackOnTheSelectionUpdate) {
  tree.frames[5]->Flag_Set_On(FLAG_MODE_SELF, env.Window(0), FLAG_SELECTED);
  panel.Update(DB_UPDATE_SELECT | 0x2);
  int item = -1;
  for (int i = 0; i < panel.list_nb; ++i)
    if (panel.list_pt[i].object == tree.frames[5]) item = i;
  ASSERT_GE(item, 0);
  EXPECT_EQ(panel.list_pt[item].select, DB_SELECT_FULL);
  EXPECT_EQ(panel.list_pt[0].select, DB_SELECT_PART);
}

TEST(ClassPanelTree, AcquisitionsCollapseGpuVolumeHiddenEmptyGroupsNoAccess) {
  coretest::Model_Env env;
  auto* root = new coretest::Node(CLASS_2D_ROOT, "root");
  auto* acq = new coretest::Node(CLASS_2D_ACQUISITION, "a");
  acq->Title_Set("Acquisition");
  acq->Child_Add(new coretest::Node(CLASS_2D_FRAME, "f"));
  root->Child_Add(acq);
  auto* volume = new coretest::Node(CLASS_2D_VOLUME, "v");
  volume->Title_Set("Cuda_Volume");
  volume->Child_Add(new coretest::Node(CLASS_2D_FRAME, "vf"));
  root->Child_Add(volume);
  root->Child_Add(new coretest::Node(CLASS_2D_SERIES, "empty"));
  env.Set_Root(root);
  env.Set_Current(env.Window(0));

  Tool_DB_Class panel;
  panel.Update(DB_UPDATE_REBUILD);
  ASSERT_EQ(panel.list_nb, 4);  // root, acquisition, its frame, the empty series
  EXPECT_EQ(panel.list_pt[0].nb_total, 3);
  EXPECT_EQ(panel.list_pt[1].state & (DB_STATE_EXPANDED | DB_STATE_LEAF), 0);
  EXPECT_STREQ(panel.list_pt[1].title, "Acquisition");
  EXPECT_EQ(panel.list_pt[3].state & (DB_STATE_LEAF | DB_STATE_NO_ACCESS), DB_STATE_LEAF | DB_STATE_NO_ACCESS);

  // A tree whose top object is the GPU volume lists nothing.
  Tool_DB_Class volume_only;
  EXPECT_EQ(volume_only.List_Create_From_DB(&volume_only.list_nb, &volume_only.list_pt, 0, 0, volume), 0);
  EXPECT_EQ(volume_only.list_nb, 0);
  delete root;
}

TEST(ToolboxVersion, BannerAndExactVersionMatch) {
  EXPECT_STREQ(Get_Version_Vorlan_Tools(nullptr), "vorlan_toolbox.dll 6.0 (rev-3d)");
  EXPECT_STREQ(Get_Version_Vorlan_Tools("6.0"), "vorlan_toolbox.dll 6.0 (rev-3d)");
  EXPECT_EQ(Get_Version_Vorlan_Tools("6.01"), nullptr);
  EXPECT_EQ(Get_Version_Vorlan_Tools("6."), nullptr);
}

TEST(ToolboxTexts, GraphMessageAlternates) {
  const char* a = Tool_DB_List::Graph_Message_Next();
  const char* b = Tool_DB_List::Graph_Message_Next();
  EXPECT_STRNE(a, b);
  EXPECT_STREQ(Tool_DB_List::Graph_Message_Next(), a);
  EXPECT_TRUE(std::strcmp(b, "Pressing: \"Update DB\" will reset all changes made here.") == 0 ||
              std::strcmp(a, "Pressing: \"Update DB\" will reset all changes made here.") == 0);
}

}  // namespace
