// The database view's walks, input routing, current path and visibility.
#include <gtest/gtest.h>

#include <vector>

#include "core/view/object_callbacks.h"
#include "view_world.h"

namespace {

using viewtest::Flags;
using viewtest::View_World;

// The draw callbacks are plain function pointers without a context argument, so Record can reach
// the list only through static storage.
std::vector<Vorlan_2D*>& Drawn() {
  static std::vector<Vorlan_2D*> drawn;
  return drawn;
}
int Record(Vorlan_2D* node, std::uint64_t, Vorlan_Window*) {
  Drawn().push_back(node);
  return 1;
}

struct Database_View : ::testing::Test {
  viewtest::Fake_Timer timer;
  View_World v;
  Vorlan_Window* w = v.W(0);
  // The list outlives each fixture, so it is emptied here or a test would see the nodes drawn by
  // the one before.
  Database_View() { Drawn().clear(); }

  // Every node of the subtree draws through Record in place of its class
  // function, which would need a GL context.
  void Hook(Vorlan_2D* node) {
    // Slot 0 is the place of the class function. The walk reaches only children that exist now, so
    // Hook is called after the tree is complete.
    node->Draw_Base[0] = Record;
    for (int i = 0; i < node->Child_Get_Nb(); ++i) Hook(node->Child_At(i));
  }
};

TEST_F(Database_View, ClickWithoutARootIsNotTaken) {
  // The fixture comes with a root, so it has to be freed to get the case without one.
  Database_2D_Free();
  EXPECT_EQ(Database_2D_Click(w, 1, 10, 10), 0);
  Region_2D band(SPACE_WINDOW, 0, 0, 10, 10);
  EXPECT_EQ(Database_2D_Select(w, &band), 0);
}

TEST_F(Database_View, OneChildModeWithoutACurrentFrameFails) {
  w->Class_A_Set(WINDOW_MODE_ONE);
  EXPECT_EQ(Database_2D_Draw_OpenGL(DRAW_DB_OPENGL, w, nullptr), 0);
  EXPECT_EQ(Database_2D_Draw_Stencil(DRAW_DB_STENCIL, w, nullptr), 0);
  EXPECT_EQ(Database_2D_Draw_BackGrnd(DRAW_BACK_COLOR, w, nullptr), 1);
  // Until here the variable existed and held no frame, which the background accepts; with the
  // variable itself gone, the background fails too.
  v.world.vars.Remove("$FRAME_CUR");
  EXPECT_EQ(Database_2D_Draw_BackGrnd(DRAW_BACK_COLOR, w, nullptr), 0);
}

TEST_F(Database_View, StatesFourAndZeroDrawOnlyWhatTheyShow) {
  Vorlan_2D* four = v.Add_Node(nullptr, CLASS_2D_SERIES, "four");
  Vorlan_2D* zero = v.Add_Node(nullptr, CLASS_2D_SERIES, "zero");
  for (int i = 0; i < 5; ++i) v.Add_Node(four, CLASS_2D_ACQUISITION, "c");
  v.Add_Node(zero, CLASS_2D_ACQUISITION, "hidden");
  Hook(v.Root());
  four->Flag_Set_Off(FLAG_MODE_SELF, w, FLAG_EXPAND_MASK);
  four->Flag_Set_On(FLAG_MODE_SELF, w, FLAG_EXPAND_ONE);
  // Only child 3 of the five is marked current, and in the one-at-a-time state it is the only one
  // drawn.
  four->Child_At(3)->Flag_Set_On(FLAG_MODE_SELF, w, FLAG_CURRENT);
  zero->Flag_Set_Off(FLAG_MODE_SELF, w, FLAG_EXPAND_MASK);
  EXPECT_EQ(Database_2D_Draw_OpenGL(DRAW_DB_OPENGL, w, nullptr), 1);
  // A parent comes before its children and siblings keep their order. The node zero has no
  // expansion bit set, so it is drawn itself but its child is not.
  const std::vector<Vorlan_2D*> expected = {v.Root(), four, four->Child_At(3), zero};
  EXPECT_EQ(Drawn(), expected);
  // A locked node is skipped with its subtree.
  Drawn().clear();
  four->Lock_Lock("test");
  EXPECT_EQ(Database_2D_Draw_OpenGL(DRAW_DB_OPENGL, w, nullptr), 1);
  // What remains is the root and zero.
  EXPECT_EQ(Drawn().size(), 2u);
  four->Lock_Open("test");
}

TEST_F(Database_View, CurrentMarksTheFirstChildDownToAFrame) {
  Vorlan_2D* study = v.Add_Node(nullptr, CLASS_2D_STUDY, "study");
  Vorlan_2D* series = v.Add_Node(study, CLASS_2D_SERIES, "series");
  auto frames = v.Add_Frames(series, 2);
  v.Add_Node(nullptr, CLASS_2D_STUDY, "second");
  Database_2D_Current(w, nullptr);
  EXPECT_EQ(v.world.frame_cur[0], frames[0]);
  for (Vorlan_2D* n : {study, series, static_cast<Vorlan_2D*>(frames[0])}) {
    // Comparing with the whole mask demands every bit of it; a test for nonzero would pass with
    // just some of them.
    EXPECT_EQ(Flags(n, w) & FLAG_CURRENT_PATH, FLAG_CURRENT_PATH) << n->Name_Get();
  }
  EXPECT_EQ(Flags(frames[1], w) & FLAG_CURRENT, 0u);
  // The current frame is kept per window, so the call for window 0 leaves the slot of window 1
  // empty.
  EXPECT_EQ(v.world.frame_cur[1], nullptr);
}

TEST_F(Database_View, VisibilityPerMode) {
  Vorlan_2D* series = v.Add_Node(nullptr, CLASS_2D_SERIES, "series");
  auto frames = v.Add_Frames(series, 2);
  Database_2D_Resize(w);
  Database_2D_Visibility_Set(w);
  EXPECT_NE(Flags(frames[1], w) & FLAG_VISIBLE, 0u);
  w->Class_A_Set(WINDOW_MODE_3D);
  // The flags are stored on the nodes and follow a change of window mode only when this runs
  // again.
  Database_2D_Visibility_Set(w);
  EXPECT_EQ(Flags(series, w) & FLAG_VISIBLE, 0u);
  EXPECT_EQ(Flags(frames[0], w) & FLAG_VISIBLE, 0u);
  w->Class_A_Set(WINDOW_MODE_ONE);
  // In the one-frame mode the current frame decides what is visible, so it is chosen before the
  // flags are set: frame 0 and the series above it show, frame 1 does not.
  Database_2D_Current(w, nullptr);
  Database_2D_Visibility_Set(w);
  EXPECT_NE(Flags(frames[0], w) & FLAG_VISIBLE, 0u);
  EXPECT_NE(Flags(series, w) & FLAG_VISIBLE, 0u);
  EXPECT_EQ(Flags(frames[1], w) & FLAG_VISIBLE, 0u);
}

TEST_F(Database_View, AClickInClientPixelsReachesTheRowInThePlane) {
  Vorlan_2D* series = v.Add_Node(nullptr, CLASS_2D_SERIES, "series");
  v.Add_Frames(series, 3);
  Database_2D_Resize(w);
  Database_2D_Visibility_Set(w);
  // The series' glyph sits at plane (28, 28): client (28, 300 - 28).
  EXPECT_EQ(Database_2D_Click(w, 1, 30, 300 - 30), 1);
  // The press at client (30, 270) is plane (30, 30), two units inside the glyph's corner, and
  // moves the series on from showing all its children to showing one.
  EXPECT_EQ(Flags(series, w) & FLAG_EXPAND_MASK, FLAG_EXPAND_ONE);
  EXPECT_EQ(Database_2D_Click(w, 0, 30, 300 - 30), 0);  // a release goes on down
}

TEST_F(Database_View, DrawBaseHookTwoSkipsTheClassFunction) {
  // (Dispatch order of the object callbacks.)
  Vorlan_2D* node = v.Add_Node(nullptr, CLASS_2D_SERIES, "node");
  // Static, because lambdas that become plain function pointers cannot capture; cleared because it
  // keeps its contents when the test is repeated in one process.
  static std::vector<int> order;
  order.clear();
  node->Draw_Base[0] = [](Vorlan_2D*, std::uint64_t, Vorlan_Window*) { order.push_back(0); return 1; };
  node->Draw_Base[3] = [](Vorlan_2D*, std::uint64_t, Vorlan_Window*) { order.push_back(3); return 0; };
  node->Draw_Base[7] = [](Vorlan_2D*, std::uint64_t, Vorlan_Window*) { order.push_back(7); return 2; };
  node->Draw_Base[31] = [](Vorlan_2D*, std::uint64_t, Vorlan_Window*) { order.push_back(31); return 1; };
  EXPECT_EQ(Fct_Callback_Draw_Base(node, 1, w), 0);
  // The slots run from 31 downwards. The 2 from slot 7 does not keep slot 3 from running, but slot
  // 0, the class function, is left out.
  EXPECT_EQ(order, (std::vector<int>{31, 7, 3}));
  node->Draw_Base[3] = nullptr;
  node->Draw_Base[7] = nullptr;
  order.clear();
  EXPECT_EQ(Fct_Callback_Draw_Base(node, 1, w), 1);
  // With slots 3 and 7 empty, slot 31 returns 1 and the class function runs last.
  EXPECT_EQ(order, (std::vector<int>{31, 0}));
  order.clear();
  node->Draw_OpenGL[0] = [](Vorlan_2D*, std::uint64_t, Vorlan_Window*) { order.push_back(0); return 0; };
  node->Draw_OpenGL[5] = [](Vorlan_2D*, std::uint64_t, Vorlan_Window*) { order.push_back(5); return 1; };
  EXPECT_EQ(Fct_Callback_Draw_OpenGL(node, 1, w), 0);
  // This list runs the other way, slot 0 first. Its 0 does not stop slot 5, yet it makes the whole
  // call return 0 although slot 5 returned 1.
  EXPECT_EQ(order, (std::vector<int>{0, 5}));
}

}  // namespace
