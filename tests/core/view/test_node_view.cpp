// A node of the 2D tree in the database view: layout, the expansion glyph,
// the loop slider, the wheel and selections.
#include <gtest/gtest.h>

#include <thread>

#include "core/view/view_common.h"
#include "view_world.h"

namespace {

using viewtest::Flags;
using viewtest::View_World;

// w is read out of v, so it has to be declared after it.
struct Node_View : ::testing::Test {
  viewtest::Fake_Timer timer;
  View_World v;
  Vorlan_Window* w = v.W(0);

  // The offsets count from the lower corner of the node's rectangle as it is now, so a layout must
  // have run before, and a point taken before a new layout may no longer lie on the node.
  Point_2D At(const Vorlan_2D* node, float dx, float dy) {
    const Region_2D r = node->Inside_Get(w);
    return Point_2D(SPACE_PLANE, r.x_min + dx, r.y_min + dy);
  }
  // Calls the node directly with a point in the plane, so the conversion from client pixels in
  // Database_2D_Click plays no part.
  int Click(Vorlan_2D* node, float dx, float dy) {
    Point_2D p = At(node, dx, dy);
    return node->Interface_Click(w, 1, &p);
  }
};

TEST_F(Node_View, RowsIndentAndThumbnailsWrapEightBelowTheLowest) {
  Vorlan_2D* study = v.Add_Node(nullptr, CLASS_2D_STUDY, "study");
  Vorlan_2D* series = v.Add_Node(study, CLASS_2D_SERIES, "series");
  v.Add_Frames(series, 5, 60, 40);  // 60 × 40 thumbnails at zoom 1
  w->Image_W = 250;
  Database_2D_Resize(w);
  EXPECT_EQ(v.Root()->Inside_Get(w).x_min, 6.0f);
  const Region_2D s = study->Inside_Get(w);
  // Each level is indented by 22 and each row is 22 further on: 6 + 22 = 28 for the study, 28 + 22
  // = 50 for the series.
  EXPECT_EQ(s.x_min, 28.0f);
  EXPECT_EQ(s.y_min, 28.0f);
  const Region_2D se = series->Inside_Get(w);
  EXPECT_EQ(se.x_min, 50.0f);
  EXPECT_EQ(se.y_min, 50.0f);
  // Frames start 22 + 16 right of the series and flow 8 apart; the third
  // reaches the right limit (250) and starts a row 8 below the lowest (72+40).
  const float xs[5] = {88, 156, 88, 156, 88};
  // The first frame starts at 50 + 22 + 16 = 88 and the second at 88 + 60 + 8 = 156. A third would
  // start at 224 and end at 284, past 250, so it wraps to y = 72 + 40 + 8 = 120. The last row
  // starts at 168 and ends at 208, the root's upper edge below.
  const float ys[5] = {72, 72, 120, 120, 168};
  for (int i = 0; i < 5; ++i) {
    const Region_2D f = series->Child_At(i)->Inside_Get(w);
    EXPECT_EQ(f.x_min, xs[i]) << i;
    EXPECT_EQ(f.y_min, ys[i]) << i;
    EXPECT_EQ(f.x_max - f.x_min, 60.0f);
  }
  // The parents grow over everything below them.
  EXPECT_EQ(v.Root()->Inside_Get(w).y_max, 208.0f);
}

TEST_F(Node_View, AThumbnailWiderThanTheWindowStaysOnItsRow) {
  Vorlan_2D* series = v.Add_Node(nullptr, CLASS_2D_SERIES, "series");
  v.Add_Frames(series, 1, 500, 10);
  w->Image_W = 100;
  Database_2D_Resize(w);
  // The series' row is at 28 and the next at 28 + 22 = 50. The frame does not fit in 100, but as
  // the first of its row it stays there; wrapping would only leave an empty row behind.
  EXPECT_EQ(series->Child_At(0)->Inside_Get(w).y_min, 50.0f);
}

TEST_F(Node_View, GlyphClicksCycleCollapsedAllOneLoop) {
  Vorlan_2D* series = v.Add_Node(nullptr, CLASS_2D_SERIES, "series");
  v.Add_Frames(series, 3);
  v.Show_All();
  Database_2D_Resize(w);
  // The series starts out showing all its children, so four clicks lead once round the cycle; 0 is
  // the collapsed state, with no expansion bit set.
  const std::uint64_t expected[] = {FLAG_EXPAND_ONE, FLAG_EXPAND_LOOP, 0, FLAG_EXPAND_ALL};
  for (std::uint64_t state : expected) {
    EXPECT_EQ(Click(series, 0, 0), 1);
    EXPECT_EQ(Flags(series, w) & FLAG_EXPAND_MASK, state);
  }
  // The loop ran between the third and the fourth click.
  ASSERT_EQ(viewtest::Fake_Timer::Sets().size(), 1u);
  EXPECT_EQ(viewtest::Fake_Timer::Kills().size(), 1u);
}

TEST_F(Node_View, GlyphBoxEdgesAndASingleChildCollapses) {
  Vorlan_2D* series = v.Add_Node(nullptr, CLASS_2D_SERIES, "series");
  v.Add_Frames(series, 1);
  v.Show_All();
  Database_2D_Resize(w);
  std::uint64_t before = Flags(series, w);
  EXPECT_EQ(Click(series, 16, 0), 0);  // x0 + 16 lies outside, on no child
  EXPECT_EQ(Flags(series, w), before);
  // The box reaches at least 2 beyond the corner. With one child there is nothing to step through,
  // so the click goes from all straight to collapsed, without the one-at-a-time and loop states.
  EXPECT_EQ(Click(series, -2, -2), 1);
  EXPECT_EQ(Flags(series, w) & FLAG_EXPAND_MASK, 0u);
}

TEST_F(Node_View, SliderEndsGiveSpeedsOneAndThirty) {
  Vorlan_2D* series = v.Add_Node(nullptr, CLASS_2D_SERIES, "series");
  v.Add_Frames(series, 3);
  v.Show_All();
  Database_2D_Resize(w);
  // The state is set by flags, so no timer runs yet and the first slider press below makes the
  // first entry in Sets().
  series->Flag_Set_Off(FLAG_MODE_SELF, w, FLAG_EXPAND_MASK);
  series->Flag_Set_On(FLAG_MODE_SELF, w, FLAG_EXPAND_LOOP);
  // 45 and 164 are the slider's two ends, measured from the node's left edge.
  EXPECT_EQ(Click(series, 45, 5), 1);
  EXPECT_EQ(series->Loop_Speed_Get(w), 1);
  EXPECT_EQ(Click(series, 164, 5), 1);
  EXPECT_EQ(series->Loop_Speed_Get(w), 30);
  // The wheel keeps the speed within 1 to 30.
  Point_2D p = At(series, 100, 5);
  // At the limit the wheel is still taken and returns 1, but the speed stays where it is.
  EXPECT_EQ(series->Interface_Scroll(w, 1, &p), 1);
  EXPECT_EQ(series->Loop_Speed_Get(w), 30);
  series->Loop_Speed_Set(w, 1);
  EXPECT_EQ(series->Interface_Scroll(w, -1, &p), 1);
  EXPECT_EQ(series->Loop_Speed_Get(w), 1);
  // Every change re-armed the one timer: period 1000 / speed.
  EXPECT_EQ(viewtest::Fake_Timer::Sets().back().period, 1000u);
  // Entry 0 comes from the press at the speed 1 end, entry 1 from the press at 30: 1000 / 30 = 33.
  EXPECT_EQ(viewtest::Fake_Timer::Sets()[1].period, 33u);
  EXPECT_EQ(viewtest::Fake_Timer::Sets()[1].id, viewtest::Fake_Timer::Sets()[0].id);
}

TEST_F(Node_View, OneAtATimeSliderEndsShowTheFirstAndLastChild) {
  Vorlan_2D* series = v.Add_Node(nullptr, CLASS_2D_SERIES, "series");
  v.Add_Frames(series, 10);
  v.Show_All();
  Database_2D_Resize(w);
  series->Flag_Set_Off(FLAG_MODE_SELF, w, FLAG_EXPAND_MASK);
  series->Flag_Set_On(FLAG_MODE_SELF, w, FLAG_EXPAND_ONE);
  // The same slider picks a child in this state: with ten children its ends stand for 0 and 9, and
  // the window's current frame follows.
  EXPECT_EQ(Click(series, 45, 5), 1);
  EXPECT_EQ(series->Child_Get_Cur(w), 0);
  EXPECT_EQ(v.world.frame_cur[0], series->Child_At(0));
  EXPECT_EQ(Click(series, 164, 5), 1);
  EXPECT_EQ(series->Child_Get_Cur(w), 9);
  EXPECT_EQ(v.world.frame_cur[0], series->Child_At(9));
}

TEST_F(Node_View, ALoopThatLostItsChildrenStopsAtTheNextLayout) {
  auto* lonely = v.Add_Node(nullptr, CLASS_2D_SERIES, "lonely");
  v.Add_Node(nullptr, CLASS_2D_SERIES, "other");
  lonely->Flag_Set_Off(FLAG_MODE_SELF, w, FLAG_EXPAND_MASK);
  lonely->Flag_Set_On(FLAG_MODE_SELF, w, FLAG_EXPAND_LOOP);
  lonely->Loop_Timer_Set(w, 0);
  v.Show_All();
  // A slider press with no children changes nothing and divides by nothing.
  lonely->Flag_Set_Off(FLAG_MODE_SELF, w, FLAG_EXPAND_MASK);
  lonely->Flag_Set_On(FLAG_MODE_SELF, w, FLAG_EXPAND_ONE);
  Database_2D_Resize(w);
  // The layout puts a node without children back to showing all, since there is no child to show
  // one at a time.
  EXPECT_EQ(Flags(lonely, w) & FLAG_EXPAND_MASK, FLAG_EXPAND_ALL);
  lonely->Flag_Set_Off(FLAG_MODE_SELF, w, FLAG_EXPAND_MASK);
  // The state is set again with no layout after it, so the press and the wheel below really meet a
  // node in this state with no children.
  lonely->Flag_Set_On(FLAG_MODE_SELF, w, FLAG_EXPAND_ONE);
  EXPECT_EQ(Click(lonely, 100, 5), 1);
  Point_2D p = At(lonely, 100, 5);
  EXPECT_EQ(lonely->Interface_Scroll(w, 3, &p), 1);
}

TEST_F(Node_View, ARubberBandSelectsEveryRowItMeets) {
  Vorlan_2D* a = v.Add_Node(nullptr, CLASS_2D_STUDY, "a");
  Vorlan_2D* b = v.Add_Node(nullptr, CLASS_2D_STUDY, "b");
  v.Add_Node(a, CLASS_2D_SERIES, "a.1");
  v.Add_Node(b, CLASS_2D_SERIES, "b.1");
  a->Flag_Set_Off(FLAG_MODE_SELF, w, FLAG_EXPAND_MASK);  // a collapsed: b follows a's row
  b->Flag_Set_Off(FLAG_MODE_SELF, w, FLAG_EXPAND_MASK);
  v.Show_All();
  Database_2D_Resize(w);
  const Region_2D ra = a->Inside_Get(w), rb = b->Inside_Get(w);
  // The band starts 25 to the right of a's edge, clear of the expansion glyph, and ends inside b's
  // row.
  Region_2D band(SPACE_PLANE, ra.x_min + 25, ra.y_min + 2, rb.x_min + 30, rb.y_min + 4);
  EXPECT_EQ(v.Root()->Interface_Select(w, &band), 2);
  EXPECT_NE(Flags(a, w) & FLAG_SELECTED, 0u);
  EXPECT_NE(Flags(b, w) & FLAG_SELECTED, 0u);
  // a is collapsed and its child has no row on screen, yet selecting a takes the child along.
  EXPECT_NE(Flags(a->Child_At(0), w) & FLAG_SELECTED, 0u);  // with its subtree
}

TEST_F(Node_View, ShiftSelectsFourSiblingsThreePlacesEitherWay) {
  std::vector<Vorlan_2D*> rows;
  for (int i = 0; i < 8; ++i) {
    rows.push_back(v.Add_Node(nullptr, CLASS_2D_SERIES, "row"));
    rows.back()->Flag_Set_Off(FLAG_MODE_SELF, w, FLAG_EXPAND_MASK);
  }
  v.Show_All();
  Database_2D_Resize(w);
  viewtest::Key_Session keys;
  ASSERT_TRUE(keys.ok());
  auto pick = [&](Vorlan_2D* row) {
    // Both corners are the same point, which is the selection a plain click makes.
    Region_2D box(At(row, 25, 3), At(row, 25, 3));
    return row->Interface_Select(w, &box);
  };
  EXPECT_EQ(pick(rows[4]), 1);  // the anchor
  keys.Press(viewtest::Key_Session::SHIFT, true);
  // This selects rows 4 to 7; the next pick adds rows 1 to 3 and leaves these selected, so in the
  // end only row 0 is not.
  EXPECT_EQ(pick(rows[7]), 1);
  EXPECT_EQ(pick(rows[1]), 1);
  // Shift is released before the checks, so no later key query in the process finds it held down.
  keys.Press(viewtest::Key_Session::SHIFT, false);
  for (int i = 0; i < 8; ++i) EXPECT_EQ((Flags(rows[i], w) & FLAG_SELECTED) != 0, i >= 1) << i;
}

TEST_F(Node_View, InvisibleNodesTakeNothing) {
  Vorlan_2D* series = v.Add_Node(nullptr, CLASS_2D_SERIES, "series");
  // Show_All is left out on purpose: the series gets a rectangle from the layout but no visible
  // flag, so a press right on its glyph must fail.
  Database_2D_Resize(w);
  EXPECT_EQ(Click(series, 0, 0), 0);
  // The band is far larger than the row, so a 0 cannot come from missing it.
  Region_2D band(SPACE_PLANE, -1000, -1000, 1000, 1000);
  EXPECT_EQ(series->Interface_Select(w, &band), 0);
}

// A mode's worker changes a node's flags (here it turns the red highlight
// on and off, an even number of times) while the GUI thread changes the
// node's expansion: no change of either is lost (the sanitizer build also
// checks that the accesses are atomic).
TEST_F(Node_View, ExpansionChangesKeepTheBitsAWorkerChangesMeanwhile) {
  Vorlan_2D* series = v.Add_Node(nullptr, CLASS_2D_SERIES, "series");
  // The worker toggles 2 * 20000 times, an even number, so a single lost toggle leaves the
  // highlight on. Rounds must also stay a multiple of 4: the last index 19999 gives 19999 % 4 = 3,
  // the state showing all children that the end of the test expects.
  constexpr int Rounds = 20000;
  std::thread worker([&] {
    for (int i = 0; i < 2 * Rounds; ++i) series->Flag_Toggle(FLAG_MODE_SELF, w, FLAG_HIGHLIGHT_RED);
  });
  const std::uint64_t states[] = {FLAG_EXPAND_ONE, FLAG_EXPAND_LOOP, 0, FLAG_EXPAND_ALL};
  for (int i = 0; i < Rounds; ++i) {
    view::Expand_Set(series, w, states[i % 4]);
    // Only this thread changes the expansion bits, so the state must read back as just written
    // whatever the worker does. It is an EXPECT because an ASSERT would return before the join,
    // and destroying a running std::thread ends the program.
    EXPECT_EQ(view::Expand_State(series, w), states[i % 4]);
    (void)view::Has_Flag(series, w, FLAG_HIGHLIGHT_RED);
  }
  // The final flags are read only after the join, when no toggle is still to come.
  worker.join();
  EXPECT_FALSE(view::Has_Flag(series, w, FLAG_HIGHLIGHT_RED)) << "a change of the worker was lost";
  EXPECT_EQ(view::Flags(series, w) & FLAG_EXPAND_MASK, FLAG_EXPAND_ALL);
}

}  // namespace
