// A frame in the database view: its place, arrow keys that move the cursor
// one zoomed pixel or scroll, clicks and selections with Shift and Ctrl.
#include <gtest/gtest.h>

#include "view_world.h"
#include "widgets/tools.h"

namespace {

using viewtest::Flags;
using viewtest::View_World;

constexpr int KEY_LEFT = 2085, KEY_RIGHT = 2087, KEY_DOWN = 2088;

struct Frame_View : ::testing::Test {
  viewtest::Fake_Timer timer;
  View_World v;
  Vorlan_Window* w = v.W(0);
  std::vector<Vorlan_2D_Frame*> frames;

  Frame_View() {
    Vorlan_2D* series = v.Add_Node(nullptr, CLASS_2D_SERIES, "series");
    frames = v.Add_Frames(series, 8, 10, 10);
    Database_2D_Resize(w);
    Database_2D_Visibility_Set(w);
  }
  int Key(Vorlan_2D_Frame* f, int key, Point_2D p) { return f->Interface_Key(w, key, &p); }
};

TEST_F(Frame_View, ResizeByDisplayMode) {
  Vorlan_2D_Frame* f = frames[0];
  f->Zoom[0][WINDOW_MODE_ONE] = 2.0f;
  f->Aspect = 1.5f;
  w->Class_A_Set(WINDOW_MODE_ONE);
  EXPECT_EQ(f->Resize(w, nullptr), 1);
  EXPECT_EQ(f->Inside_Get(w), Region_2D(SPACE_PLANE, 0, 0, 20, 30));
  w->Class_A_Set(WINDOW_MODE_3D);
  EXPECT_EQ(f->Resize(w, nullptr), 1);
  EXPECT_EQ(f->Inside_Get(w).x_min, 100000.0f);
  EXPECT_EQ(f->Inside_Get(w).y_min, 100000.0f);
}

TEST_F(Frame_View, AnArrowMovesTheCursorOneZoomedPixel) {
  Vorlan_2D_Frame* f = frames[1];
  f->Zoom[0][WINDOW_MODE_ALL] = 3.0f;
  Database_2D_Resize(w);
  const Region_2D r = f->Inside_Get(w);
  ZCursor_X = 500;
  ZCursor_Y = 400;
  EXPECT_EQ(Key(f, KEY_RIGHT, Point_2D(SPACE_PLANE, r.x_min + 4.5f, r.y_min + 4.5f)), 1);
  EXPECT_EQ(ZCursor_X, 503);
  EXPECT_EQ(Key(f, KEY_DOWN, Point_2D(SPACE_PLANE, r.x_min + 4.5f, r.y_min + 4.5f)), 1);
  EXPECT_EQ(ZCursor_Y, 403);
  // The first column has no left neighbour; a cursor off the frame is swallowed.
  EXPECT_EQ(Key(f, KEY_LEFT, Point_2D(SPACE_PLANE, r.x_min + 1.0f, r.y_min + 4.5f)), 0);
  EXPECT_EQ(Key(f, KEY_LEFT, Point_2D(SPACE_PLANE, r.x_min - 50.0f, r.y_min)), 1);
  EXPECT_EQ(Key(f, 'A', Point_2D(SPACE_PLANE, r.x_min + 4.5f, r.y_min + 4.5f)), 0);
  EXPECT_EQ(ZCursor_X, 503);
}

TEST_F(Frame_View, AnArrowAtTheWindowEdgeScrollsAndLeavesTheCursor) {
  Vorlan_2D_Frame* f = frames[0];
  f->Zoom[0][WINDOW_MODE_ALL] = 4.0f;
  Database_2D_Resize(w);
  const Region_2D r = f->Inside_Get(w);
  // Scroll so that the frame's column 2 is the window's first.
  w->Scroll_H.Value = r.x_min + 8.0f;
  ZCursor_X = 100;
  EXPECT_EQ(Key(f, KEY_LEFT, Point_2D(SPACE_PLANE, r.x_min + 9.0f, r.y_min + 2.0f)), 1);
  EXPECT_EQ(w->Scroll_H.Value, r.x_min + 4.0f);
  EXPECT_EQ(ZCursor_X, 100);
}

TEST_F(Frame_View, ClicksSelectAndMakeCurrentOnce) {
  Vorlan_2D_Frame* f = frames[2];
  const Region_2D r = f->Inside_Get(w);
  Point_2D p(SPACE_PLANE, r.x_min + 1, r.y_min + 1);
  EXPECT_EQ(f->Interface_Click(w, 1, &p), 1);
  EXPECT_EQ(v.world.frame_cur[0], f);
  EXPECT_NE(Flags(f, w) & FLAG_SELECTED, 0u);
  EXPECT_EQ(f->Interface_Click(w, 1, &p), 0);  // already current
  // A plain selection of a selected frame changes nothing.
  const std::uint64_t redraw = v.world.flag_redraw;
  Region_2D point(p, p);
  EXPECT_EQ(f->Interface_Select(w, &point), 0);
  EXPECT_EQ(v.world.flag_redraw, redraw);
}

TEST_F(Frame_View, ShiftSelectsFromTheAnchorInEitherDirection) {
  viewtest::Key_Session keys;
  ASSERT_TRUE(keys.ok());
  auto select = [&](Vorlan_2D_Frame* f) {
    const Region_2D r = f->Inside_Get(w);
    Region_2D point(SPACE_PLANE, r.x_min + 1, r.y_min + 1, r.x_min + 1, r.y_min + 1);
    return f->Interface_Select(w, &point);
  };
  EXPECT_EQ(select(frames[3]), 1);  // the anchor
  keys.Press(viewtest::Key_Session::SHIFT, true);
  EXPECT_EQ(select(frames[6]), 1);
  for (int i = 0; i < 8; ++i) EXPECT_EQ((Flags(frames[i], w) & FLAG_SELECTED) != 0, i >= 3 && i <= 6) << i;
  EXPECT_EQ(select(frames[0]), 1);  // three before the anchor: four more
  for (int i = 0; i < 8; ++i) EXPECT_EQ((Flags(frames[i], w) & FLAG_SELECTED) != 0, i <= 6) << i;
  keys.Press(viewtest::Key_Session::SHIFT, false);
  // Dragging with Ctrl changes the current frame and leaves the selection
  // alone (a Ctrl selection would have toggled this frame off).
  keys.Press(viewtest::Key_Session::CONTROL, true);
  const Region_2D r = frames[2]->Inside_Get(w);
  Point_2D p(SPACE_PLANE, r.x_min + 1, r.y_min + 1);
  EXPECT_EQ(frames[2]->Interface_Motion(w, 1, &p), 0);
  EXPECT_EQ(v.world.frame_cur[0], frames[2]);
  EXPECT_NE(Flags(frames[2], w) & FLAG_SELECTED, 0u);
  EXPECT_EQ(Flags(frames[7], w) & FLAG_SELECTED, 0u);
  keys.Press(viewtest::Key_Session::CONTROL, false);
}

}  // namespace
