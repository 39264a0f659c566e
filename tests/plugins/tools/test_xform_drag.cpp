// Mouse and touch gestures of the transform tool in a 3D window: each style's
// presses set the gesture kind and each drag gives the view transform the
// matrices worked out here by hand.
#include <gtest/gtest.h>

#include <cmath>

#include "core/model/pen_touch.h"
#include "tests/plugins/tools/tool_world.h"

namespace {

using tool_test::Near;

constexpr int Left = 0x10, Middle = 0x20, Right = 0x40, Down = 0x2, Moving = 0x1;

class Xform_Drag : public tool_test::Tool_World {
 protected:
  void SetUp() override {
    Tool_World::SetUp();
    w_ = W(1);
    // A 200 × 200 viewport and an identity projection: pixel (x, y) is the
    // look-at point (x / 100 − 1, y / 100 − 1, 0) on the middle plane.
    w_->Viewport_Org = Vector_4(0.0f, 0.0f, 0.0f);
    w_->Viewport_Dim = Vector_4(200.0f, 200.0f, 0.0f);
    w_->Projection.init();
    w_->View_Rotation.init();
  }
  std::uint16_t& Style() { return *Var<std::uint16_t>("$TRANSFO_INTERFACE"); }
  std::uint16_t Kind() { return *Var<std::uint16_t>("$TRANSFO_FEEDBACK"); }
  float Radius() { return *Var<float>("$TRANSFO_DST"); }
  Matrix_4x4& Sphere() { return *Var<Matrix_4x4>("$TRANSFO_ROT"); }
  void Press(int buttons, int x, int y) { EXPECT_EQ(xform_->Ima_Click(nullptr, w_, Down | buttons, x, y), 0); }
  void Move(int buttons, int x, int y) { EXPECT_EQ(xform_->Ima_Motion(nullptr, w_, Moving | buttons, x, y), 0); }
  void Release() { EXPECT_EQ(xform_->Ima_Click(nullptr, w_, 0, 0, 0), 0); }
  Vorlan_Window* w_ = nullptr;
};

TEST_F(Xform_Drag, PressesSetTheKindOfEachStyle) {
  struct Case {
    std::uint16_t style;
    int buttons;
    std::uint16_t kind;
  } cases[] = {
      {1, Left, 1},         {1, Middle, 4},          {1, Left | Right, 4},     {1, Right, 3},
      {1, Left | Middle, 0}, {2, Left, 2},            {2, Middle, 4},           {2, Right, 3},
      {3, Left, 5},         {3, Middle, 6},          {3, Left | Middle, 10},   {3, Right, 7},
      {3, Left | Right, 9}, {3, Middle | Right, 8},  {3, Left | Middle | Right, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "style " << c.style << " buttons " << c.buttons);
    Style() = c.style;
    Press(c.buttons, 150, 100);
    EXPECT_EQ(Kind(), c.kind);
    Release();
    EXPECT_EQ(Kind(), 0);
  }
}

TEST_F(Xform_Drag, TrackBallOutsideTheBallTurnsInTheScreenPlane) {
  Press(Left, 150, 100);  // (0.5, 0): radius 0.5
  EXPECT_EQ(Kind(), 1);
  EXPECT_FLOAT_EQ(Radius(), 0.5f);
  Move(Left, 100, 160);  // (0, 0.6), outside: the radius grows, z = 0
  EXPECT_FLOAT_EQ(Radius(), 0.6f);
  Matrix_4x4 quarter_z;
  (void)quarter_z.rot_z(M_PI / 2, COMBINE_POST);
  EXPECT_TRUE(Near(w_->View_Rotation, quarter_z));
  EXPECT_TRUE(Near(Sphere(), quarter_z));
  Release();
}

TEST_F(Xform_Drag, TrackBallInsideTheBallTurnsAboutAScreenAxis) {
  Press(Left, 150, 100);  // reference (1, 0, 0), radius 0.5
  Move(Left, 110, 100);   // (0.1, 0): z = √(0.25 − 0.01)
  const double z = std::sqrt(0.24);
  const double angle = std::acos(0.1 / 0.5);
  Matrix_4x4 expected;
  (void)expected.rot_y(-angle, COMBINE_POST);  // about (0, −z, 0)
  EXPECT_TRUE(Near(w_->View_Rotation, expected, 1e-5));
  EXPECT_FLOAT_EQ(Radius(), 0.5f);
  EXPECT_NEAR(Var<Vector_4>("$TRANSFO_POS")->z, z, 1e-6);
  // Back to the reference direction: no turn, never NaN.
  const Matrix_4x4 before = w_->View_Rotation;
  Move(Left, 110, 100);
  EXPECT_TRUE(Near(w_->View_Rotation, before, 1e-6));
  Release();
}

// The camera tool's projection of a scene of size 1 in a square window: a
// perspective of 27 degrees from 1 to 3, the eye at (0, 0, 2) looking at
// the centre, written as OpenGL keeps it (column after column).
Matrix_4x4 Camera_Projection() {
  const double f = 1.0 / std::tan(27.0 * M_PI / 360.0), n = 1.0, fa = 3.0, eye = 2.0;
  // P · translate(0, 0, -eye), column-vector form.
  const double a = (fa + n) / (n - fa), b = 2.0 * fa * n / (n - fa);
  const float m[16] = {float(f), 0, 0, 0,  0, float(f), 0, 0,  0, 0, float(a), -1,  0, 0, float(a * -eye + b), float(eye)};
  Matrix_4x4 p;
  (void)p.from_float(m);
  return p;
}

// Row `i` of a turn (the image of axis i) against the axis itself.
bool Axis_Kept(const Matrix_4x4& m, int i) {
  for (int j = 0; j < 3; ++j)
    if (std::fabs(m[i][j] - (i == j ? 1.0 : 0.0)) > 1e-4) return false;
  return true;
}

TEST_F(Xform_Drag, TrackBallFromTheExactCentreTurnsTheViewOver) {
  // Users press where the scene is: at the centre of the window, on the
  // look-at point, whose ball point has no distance from it.
  w_->Projection = Camera_Projection();
  const struct {
    int x, y;
    int kept_axis;  // the axis the turn is about
  } cases[] = {{100, 140, 0}, {100, 60, 0}, {140, 100, 1}, {60, 100, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "drag to " << c.x << ", " << c.y);
    w_->View_Rotation.init();
    Press(Left, 100, 100);
    EXPECT_GT(Radius(), 0.0f);
    for (int step = 1; step <= 4; ++step) Move(Left, 100 + (c.x - 100) * step / 4, 100 + (c.y - 100) * step / 4);
    const Matrix_4x4& r = w_->View_Rotation;
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) ASSERT_TRUE(std::isfinite(r[i][j]));
    // A turn over the axis across the drag, by a good part of a right
    // angle, and none about the line of sight (z kept would mean a spin).
    EXPECT_TRUE(Axis_Kept(r, c.kept_axis));
    EXPECT_LT(r[2][2], 0.95) << "the view turned over";
    EXPECT_GT(r[2][2], 0.0) << "by less than a right angle";
    Release();
  }
}

TEST_F(Xform_Drag, ClassicPanAndZoom) {
  Style() = 2;
  Press(Left, 100, 100);
  Move(Left, 120, 90);  // d = (0.2, −0.1)
  Matrix_4x4 expected;
  (void)expected.rot_x(0.1f, COMBINE_POST);
  (void)expected.rot_y(0.2f, COMBINE_POST);
  EXPECT_TRUE(Near(w_->View_Rotation, expected));
  Release();

  w_->View_Rotation.init();
  w_->View_Extent = 10.0f;
  Press(Right, 100, 100);
  Move(Right, 120, 140);  // pan by s·d·0.5 = (1, 2)
  Matrix_4x4 pan;
  (void)pan.translate(1.0, 2.0, 0.0, COMBINE_POST);
  EXPECT_TRUE(Near(w_->View_Rotation, pan));
  Release();

  w_->View_Rotation.init();
  Press(Middle, 100, 100);
  Move(Middle, 150, 180);  // only horizontal motion zooms: 0.5·0.2 + 1
  Matrix_4x4 zoom;
  (void)zoom.scale(1.1, 1.1, 1.1, COMBINE_POST);
  EXPECT_TRUE(Near(w_->View_Rotation, zoom));
  Release();
}

TEST_F(Xform_Drag, PatientStyleActsInTheObjectsAxes) {
  Style() = 3;
  Matrix_4x4 start;
  (void)start.rot_z(0.3, COMBINE_POST);
  (void)start.translate(5.0, 0.0, 0.0, COMBINE_POST);
  w_->View_Extent = 10.0f;
  struct Case {
    int buttons;
    void (*step)(Matrix_4x4&);
  } cases[] = {
      {Left, [](Matrix_4x4& m) { (void)m.rot_x(0.2, COMBINE_PRE); }},
      {Middle, [](Matrix_4x4& m) { (void)m.rot_y(0.2, COMBINE_PRE); }},
      {Right, [](Matrix_4x4& m) { (void)m.rot_z(0.2, COMBINE_PRE); }},
      {Middle | Right, [](Matrix_4x4& m) { (void)m.translate(0.2, 0.0, 0.0, COMBINE_PRE); }},
      {Left | Right, [](Matrix_4x4& m) { (void)m.translate(0.0, 0.2, 0.0, COMBINE_PRE); }},
      {Left | Middle, [](Matrix_4x4& m) { (void)m.translate(0.0, 0.0, 0.2, COMBINE_PRE); }},
      {Left | Middle | Right, [](Matrix_4x4& m) { (void)m.scale(1.02, 1.02, 1.02, COMBINE_PRE); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.buttons);
    w_->View_Rotation = start;
    Press(c.buttons, 100, 100);
    Move(c.buttons, 100, 170);  // vertical only: nothing
    EXPECT_TRUE(Near(w_->View_Rotation, start, 0.0));
    Move(c.buttons, 120, 170);  // d.u = 0.2
    Matrix_4x4 expected = start;
    c.step(expected);
    EXPECT_TRUE(Near(w_->View_Rotation, expected, 1e-5));
    Release();
  }
}

TEST_F(Xform_Drag, NothingWhenOffOrNotThreeDOrWithoutASize) {
  const Matrix_4x4 start = w_->View_Rotation;
  Style() = 0;
  Press(Left, 150, 100);
  EXPECT_EQ(Kind(), 0);
  Move(Left, 100, 160);
  EXPECT_TRUE(Near(w_->View_Rotation, start, 0.0));
  // Switched off in the middle of a gesture: the release still ends it.
  Style() = 1;
  Press(Left, 150, 100);
  Style() = 0;
  Release();
  EXPECT_EQ(Kind(), 0);

  Style() = 1;
  W(2)->View_Rotation.init();
  EXPECT_EQ(xform_->Ima_Click(nullptr, W(2), Down | Left, 150, 100), 0);
  EXPECT_EQ(Kind(), 0) << "window 2 shows 2D frames";

  // A window never drawn in 3D and of no size: the press is declined.
  w_->Viewport_Dim = Vector_4(0.0f, 0.0f, 0.0f);
  w_->Image_W = w_->Image_H = 0;
  Press(Left, 150, 100);
  EXPECT_EQ(Kind(), 0);
  Move(Left, 10, 10);
  EXPECT_TRUE(Near(w_->View_Rotation, start, 0.0));
  // With a pixel size, the pixel size stands in for the viewport.
  w_->Image_W = w_->Image_H = 200;
  Press(Left, 150, 100);
  EXPECT_EQ(Kind(), 1);
  EXPECT_FLOAT_EQ(Radius(), 0.5f);
  Release();
}

TEST_F(Xform_Drag, PinchPansByTheJumpOfItsCentreThenZooms) {
  Touch_Gesture g;
  g.scale = 2.0f;
  g.centre_x = 150.0f;  // (0.5, 0) against the previous centre (0, 0)
  g.centre_y = 100.0f;
  w_->View_Extent = 4.0f;
  EXPECT_EQ(xform_->Ima_Gesture(nullptr, w_, 0, &g), 1);
  EXPECT_EQ(Kind(), 3);
  Matrix_4x4 expected;
  (void)expected.translate(1.0, 0.0, 0.0, COMBINE_POST);
  (void)expected.scale(2.0, 2.0, 2.0, COMBINE_POST);
  EXPECT_TRUE(Near(w_->View_Rotation, expected));
  EXPECT_EQ(xform_->Ima_Gesture(nullptr, nullptr, 0, &g), 0);
  // Records no two fingers make change nothing.
  const Matrix_4x4 kept = w_->View_Rotation;
  for (float scale : {0.0f, -1.0f, NAN}) {
    g.scale = scale;
    EXPECT_EQ(xform_->Ima_Gesture(nullptr, w_, 0, &g), 0) << scale;
  }
  g.scale = 1.0f;
  g.centre_x = INFINITY;
  EXPECT_EQ(xform_->Ima_Gesture(nullptr, w_, 0, &g), 0);
  EXPECT_TRUE(Near(w_->View_Rotation, kept, 0.0));
  Release();
  EXPECT_EQ(Kind(), 0);
}

}  // namespace
