// The window: construction and the plane/pixel conversions.
#include <gtest/gtest.h>

#include "core/view/vorlan_window.h"

namespace {

TEST(Model_Window, NewWindowDefaults) {
  Vorlan_Window before;
  Vorlan_Window w;
  // Holds because the two windows are built back to back: constructing another one between them
  // would shift the UID.
  EXPECT_EQ(w.UID_Get(), before.UID_Get() + 1);
  EXPECT_EQ(w.Class_Magic_Get(), MAGIC_WINDOW);
  EXPECT_EQ(w.Class_A_Get(), WINDOW_MODE_ONE);
  EXPECT_EQ(w.Class_B_Get(), 0);
  EXPECT_EQ(w.Module_Get(), 0x8FFFFu);
  // The three words are ORed so that a single comparison with zero covers them all.
  EXPECT_EQ(w.Update_A | w.Update_B | w.Redraw, 0u);
  EXPECT_EQ(w.State, 0);
  EXPECT_FLOAT_EQ(w.FOV, 27.0f);
  EXPECT_FLOAT_EQ(w.View_Extent, 1.0f);
  EXPECT_EQ(w.View_Centre.tag, SPACE_NONE);
  EXPECT_FLOAT_EQ(w.Eye.z, 1.0f);
  EXPECT_FLOAT_EQ(w.Up.y, 1.0f);
  // A half turn about x: y and z flip.
  EXPECT_NEAR(w.View_Rotation[1][1], -1.0, 1e-6);
  EXPECT_NEAR(w.View_Rotation[2][2], -1.0, 1e-6);
  EXPECT_NEAR(w.View_Rotation[0][0], 1.0, 1e-6);
  w.Module_Set(0x01020003);
  EXPECT_EQ(w.Module_Get(), 0x01020003u);
}

TEST(Model_Window, PointConversions) {
  Vorlan_Window w;
  // The y flip needs the image height: plane y 20 becomes 100 - 20 = 80, while x passes through
  // unchanged as long as nothing is scrolled.
  w.Image_H = 100;
  const Point_2D p = w.Inf_2_Wnd(Point_2D(SPACE_PLANE, 10, 20));
  EXPECT_EQ(p.tag, SPACE_WINDOW);
  EXPECT_FLOAT_EQ(p.x, 10.0f);
  EXPECT_FLOAT_EQ(p.y, 80.0f);
  const Point_2D q = w.Wnd_2_Inf(Point_2D(SPACE_WINDOW, 10, 80));
  EXPECT_EQ(q.tag, SPACE_PLANE);
  EXPECT_FLOAT_EQ(q.x, 10.0f);
  EXPECT_FLOAT_EQ(q.y, 20.0f);
}

// A scroll of 2.7 counts as 2, giving x = 10 - 2 = 8 and y = 80 + 2 = 82. The negative cases tell
// truncation from floor: -2.7 counts as -2, so x is 12, where floor would give 13.
TEST(Model_Window, ScrollValuesAreCutTowardZero) {
  struct Case {
    float hs, vs, x, y;
  } cases[] = {{2.7f, 0.0f, 8.0f, 80.0f}, {-2.7f, 0.0f, 12.0f, 80.0f}, {0.0f, 2.7f, 10.0f, 82.0f},
               {0.0f, -2.7f, 10.0f, 78.0f}};
  for (const Case& c : cases) {
    Vorlan_Window w;
    w.Image_H = 100;
    w.Scroll_H.Value = c.hs;
    w.Scroll_V.Value = c.vs;
    const Point_2D p = w.Inf_2_Wnd(Point_2D(SPACE_PLANE, 10, 20));
    EXPECT_FLOAT_EQ(p.x, c.x) << c.hs;
    EXPECT_FLOAT_EQ(p.y, c.y) << c.vs;
    // The way back must cut the scroll in the same way, or the round trip would be off by the
    // fraction.
    const Point_2D back = w.Wnd_2_Inf(p);
    EXPECT_FLOAT_EQ(back.x, 10.0f);
    EXPECT_FLOAT_EQ(back.y, 20.0f);
  }
}

TEST(Model_Window, RegionConversionsReorderTheFlippedCorners) {
  Vorlan_Window w;
  w.Image_H = 100;
  // Plane y 0 maps to 100 and y 20 to 80, so the corners swap roles to keep y_min below y_max.
  const Region_2D r = w.Inf_2_Wnd(Region_2D(SPACE_PLANE, 0, 0, 10, 20));
  EXPECT_EQ(r.tag, SPACE_WINDOW);
  EXPECT_FLOAT_EQ(r.x_min, 0.0f);
  EXPECT_FLOAT_EQ(r.y_min, 80.0f);
  EXPECT_FLOAT_EQ(r.x_max, 10.0f);
  EXPECT_FLOAT_EQ(r.y_max, 100.0f);
  const Region_2D back = w.Wnd_2_Inf(r);
  EXPECT_EQ(back.tag, SPACE_PLANE);
  EXPECT_FLOAT_EQ(back.y_min, 0.0f);
  EXPECT_FLOAT_EQ(back.y_max, 20.0f);
}

}  // namespace
