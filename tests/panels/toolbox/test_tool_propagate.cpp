// The propagation panel over a fake series of four frames shown in window
// 0: it follows the window's current frame, "Up" and "Down" step the window
// and return the action's result, nothing runs past either end ("Up" hidden
// at the last frame, "Down" at the first), and without an action the window
// still steps with a warning.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "core/view/window_changes.h"
#include "panels/toolbox/tool_propagate.h"
#include "tests/core/model/tree_fixture.h"
#include "tests/testkit/capture_sink.h"

namespace {

std::vector<std::pair<Vorlan_2D*, Vorlan_2D*>> g_calls;
int Action(Vorlan_2D* from, Vorlan_2D* to) {
  g_calls.emplace_back(from, to);
  return 42;
}

constexpr std::uint32_t Hidden = 0x23;

class Propagate_Panel : public ::testing::Test {
 protected:
  void SetUp() override {
    g_calls.clear();
    Access_Create();
    env.Set_Root(tree.root);
    env.Set_Current(env.Window(0));
    env.Window(0)->Class_A_Set(WINDOW_MODE_ALL);
    env.Add_Variable("$FRAME_CUR", &frame_cur_pt);
    Fct_Change_Child(env.Window(0), tree.frames[1], nullptr);
    frame_cur[0] = tree.frames[1];
  }
  void TearDown() override { Access_Cleanup(); }

  coretest::Model_Env env;
  coretest::Tree tree{1, 1, 4};
  Vorlan_2D* frame_cur[WINDOW_SLOTS] = {};
  Vorlan_2D** frame_cur_pt = frame_cur;
  Tool_Propagate panel;
};

TEST_F(Propagate_Panel, UpAndDownStepTheWindowAndReturnTheActionsResult) {
  ASSERT_EQ(panel.Set(Action), 1);
  panel.Update(0x200000);
  ASSERT_EQ(panel.count, 4);
  EXPECT_EQ(panel.parent, tree.series[0]);
  EXPECT_EQ(panel.selector.Current, 1);
  EXPECT_EQ(panel.selector.Count, 4);

  EXPECT_EQ(panel.Propagate(+1), 42);
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0].first, tree.frames[1]);
  EXPECT_EQ(g_calls[0].second, tree.frames[2]);
  EXPECT_EQ(tree.series[0]->Child_Get_Cur(env.Window(0)), 2);
  EXPECT_EQ(panel.current, tree.frames[2]);
  EXPECT_EQ(panel.up.Flags, 0u);

  // The last frame: "Up" hidden, and nothing runs beyond it.
  EXPECT_EQ(panel.Propagate(+1), 42);
  EXPECT_EQ(panel.selector.Current, 3);
  EXPECT_EQ(panel.up.Flags, Hidden);
  EXPECT_EQ(panel.down.Flags, 0u);
  EXPECT_EQ(panel.Propagate(+1), 0);
  EXPECT_EQ(g_calls.size(), 2u);

  // Down to the first: "Down" hidden there.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(panel.Propagate(-1), 42);
  EXPECT_EQ(panel.selector.Current, 0);
  EXPECT_EQ(panel.down.Flags, Hidden);
  EXPECT_EQ(panel.Propagate(-1), 0);
  EXPECT_EQ(g_calls.size(), 5u);
  EXPECT_EQ(g_calls.back().second, tree.frames[0]);
}

TEST_F(Propagate_Panel, WithoutAnActionTheWindowStepsWithAWarning) {
  // Until an action is set the panel lists nothing.
  panel.Update(0x200000);
  EXPECT_EQ(panel.count, 0);
  EXPECT_EQ(panel.parent, nullptr);
  EXPECT_EQ(panel.selector.Flags, 0x2123u);

  ASSERT_EQ(panel.Set(Action), 1);
  panel.Update(0x200000);
  ASSERT_EQ(panel.count, 4);
  ASSERT_EQ(panel.Set(nullptr), 1);
  testkit::Capture_Sink sink;
  EXPECT_EQ(panel.Propagate(-1), 0);
  EXPECT_TRUE(sink.contains(2, " No function associated with propagate"));
  EXPECT_EQ(tree.series[0]->Child_Get_Cur(env.Window(0)), 0);
  EXPECT_TRUE(g_calls.empty());
  // Other update words leave the list as it is.
  frame_cur[0] = nullptr;
  panel.Update(0x1);
  EXPECT_EQ(panel.count, 4);
}

}  // namespace
