// The sculpt brush as drawn on Mesa in a headless window: the 2D cursor
// (circle or square, capped segments), the 3D sphere that shows the viewer
// the same face however the view turns, and the 3D draw's countdown after
// a hover found the surface of a labelled volume on the CPU device.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/opengl/ogl_context.h"
#include "core/opengl/ogl_internal.h"
#include "plugins/modes/mode_paint/edit_draw.h"
#include "plugins/modes/mode_paint/edit_thread.h"
#include "tests/core/opengl/ogl_fixture.h"
#include "tests/modes/fake_dispatch.h"
#include "tests/modes/surface_world.h"

namespace {

using namespace std::chrono_literals;
using ogltest::Count;
using ogltest::Pixel;
using ogltest::Pixels;

constexpr int Brush_Draw_Gl_N = 32;
constexpr int Side = 128;
constexpr std::uint64_t Bit_56 = 0x100000000000000ull;
constexpr std::uint32_t White = 0xFFFFFF, Green = 0x00FF00;

class Brush_Draw : public ::testing::Test, public modetest::Surface_World {
 protected:
  Brush_Draw() : Surface_World(Brush_Draw_Gl_N) {}
  void SetUp() override {
    ogltest::Fresh_Gl_Run();
    gl_vars_.Register(w.vars);
    ASSERT_TRUE(layer_.open());
    gl_window_ = layer_.Window(Side, Side);
    ASSERT_NE(gl_window_, nullptr);
    ASSERT_EQ(OpenGL_PixelFormat_RGB(gl_window_), 1);
    ASSERT_EQ(OpenGL_Context_On(gl_window_, 1), 1);
    on_ = true;
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
  }
  void TearDown() override {
    sculpt::Workers_Stop();
    sculpt::Workers().Dispatch_Install(nullptr);
    while (sculpt::Workers().Countdown_Use()) {
    }
    if (on_) (void)OpenGL_Context_Off(gl_window_, 1);
  }
  static void Clear() {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  // Any pixel of the (2k+1)² block round (x, y) in `colour`.
  static bool Near(int x, int y, std::uint32_t colour, int k = 1) {
    for (int dy = -k; dy <= k; ++dy)
      for (int dx = -k; dx <= k; ++dx)
        if (Pixel(x + dx, y + dy) == colour) return true;
    return false;
  }
  // The window's 3D matrices as the host leaves them at bit 56.
  void Scene_Matrices() {
    float m[16];
    glViewport(0, 0, Side, Side);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(window.Projection.to_float(m));
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(window.Model_View.to_float(m));
  }

  ogltest::Variables gl_vars_;
  ogltest::Layer layer_{"headless"};
  Win_Handle gl_window_ = nullptr;
  bool on_ = false;
};

TEST_F(Brush_Draw, CursorIsACircleOfTheBrushOrASquare) {
  const struct {
    int buttons, diameter;
    float zoom;
    int segments;
    const char* why;
  } cases[] = {
      {0x10, 21, 2.0f, 168, "a circle of radius 21 pixels: eight segments a pixel"},
      {0x10, 6, 1.1f, 27, "radius 3.3: a last, shorter segment closes the loop"},
      {0x10, 1, 4.0f, 4, "brush size 1: the square"},
      {0x20, 21, 2.0f, 4, "the middle button always draws the square"},
      {0x40, 0, 1.0f, 4, "a diameter of 0 reads as one pixel"},
      {0x10, 99, 40.0f, 400, "a huge zoom caps the circle at 400 segments"},
  };
  const int cx = Side / 2, cy = Side / 2;
  for (const auto& c : cases) {
    ogltest::Pixel_Projection(Side, Side);
    Clear();
    glColor3ub(255, 255, 255);
    glTranslatef(float(cx) + 0.5f, float(cy) + 0.5f, 0.0f);
    EXPECT_EQ(sculpt::Draw_Brush_Cursor(c.buttons, c.diameter, c.zoom), c.segments) << c.why;
    EXPECT_NE(Pixel(cx, cy), White) << c.why;
  }
  // The shapes themselves: the circle passes 21.2 pixels from the centre on
  // the axes and on the diagonals, the square reaches the corners.
  ogltest::Pixel_Projection(Side, Side);
  Clear();
  glColor3ub(255, 255, 255);
  glTranslatef(float(cx) + 0.5f, float(cy) + 0.5f, 0.0f);
  (void)sculpt::Draw_Brush_Cursor(0x10, 21, 2.0f);
  EXPECT_TRUE(Near(cx + 21, cy, White));
  EXPECT_TRUE(Near(cx, cy - 21, White));
  EXPECT_TRUE(Near(cx + 15, cy + 15, White));
  EXPECT_FALSE(Near(cx + 21, cy + 21, White));
  ogltest::Pixel_Projection(Side, Side);
  Clear();
  glColor3ub(255, 255, 255);
  glTranslatef(float(cx) + 0.5f, float(cy) + 0.5f, 0.0f);
  (void)sculpt::Draw_Brush_Cursor(0x20, 21, 2.0f);
  EXPECT_TRUE(Near(cx + 21, cy + 21, White));
  EXPECT_FALSE(Near(cx + 15, cy + 15, White));
}

TEST_F(Brush_Draw, WireDetailGrowsWithTheRadius) {
  EXPECT_EQ(sculpt::Wire_Steps(1.0f), 5);
  EXPECT_EQ(sculpt::Wire_Steps(4.9f), 5);
  EXPECT_EQ(sculpt::Wire_Steps(10.0f), 7);
  EXPECT_EQ(sculpt::Wire_Steps(24.9f), 9);
}

TEST_F(Brush_Draw, SphereShowsTheViewerTheSameFaceWhateverTheTurn) {
  auto picture = [&](const Matrix_4x4& view) {
    window.Model_View = view;
    glViewport(0, 0, Side, Side);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-2, 2, -2, 2, -10, 10);
    glMatrixMode(GL_MODELVIEW);
    float m[16];
    glLoadMatrixf(view.to_float(m));
    Clear();
    glEnable(GL_DEPTH_TEST);
    sculpt::Draw_Brush_Sphere(Edit_Hit{}, 1.5f, Green);
    glDisable(GL_DEPTH_TEST);
    return Pixels(Side, Side);
  };
  const std::vector<std::uint32_t> front = picture(Matrix_4x4());
  const int lit = Count(front, Green);
  ASSERT_GT(lit, 200);
  Matrix_4x4 views[4];
  (void)views[0].rot_y(0.7, COMBINE_PRE);
  (void)views[0].rot_x(0.3, COMBINE_PRE);
  (void)views[1].rot_z(1.2, COMBINE_PRE);
  (void)views[1].rot_y(-0.4, COMBINE_PRE);
  (void)views[2].rot_y(M_PI / 2, COMBINE_PRE);  // a quarter turn about y
  (void)views[2].rot_x(0.5, COMBINE_PRE);
  (void)views[3].rot_x(2.5, COMBINE_PRE);
  for (int v = 0; v < 4; ++v) {
    const std::vector<std::uint32_t> turned = picture(views[v]);
    int differ = 0;
    for (std::size_t i = 0; i < front.size(); ++i) differ += (front[i] == Green) != (turned[i] == Green);
    EXPECT_LE(differ, lit / 50) << "view " << v;  // rounding at a few line pixels only
  }
  // Without the turn the rings would show at another angle: the check sees that.
  Matrix_4x4 tilt;
  (void)tilt.rot_x(0.8, COMBINE_PRE);
  window.Model_View = Matrix_4x4();
  glMatrixMode(GL_MODELVIEW);
  float m[16];
  glLoadMatrixf(tilt.to_float(m));
  Clear();
  sculpt::Draw_Brush_Sphere(Edit_Hit{}, 1.5f, Green);
  const std::vector<std::uint32_t> wrong = Pixels(Side, Side);
  int differ = 0;
  for (std::size_t i = 0; i < front.size(); ++i) differ += (front[i] == Green) != (wrong[i] == Green);
  EXPECT_GT(differ, lit / 10);
}

TEST_F(Brush_Draw, SphereShowsForTwoDrawsAfterAHitAndAfterAPipelineRun) {
  modetest::Codes_Clear();
  sculpt::Workers().Dispatch_Install(modetest::Fake_Dispatch);
  ASSERT_EQ(sculpt::Workers_Start(), 3);
  preview = 1;
  ASSERT_EQ(sculpt::Motion_3D(&window, 0), 1);  // hover: the mouse worker finds the surface
  ASSERT_TRUE(sculpt::Workers().Wait_Idle(60s));
  Edit_Hit hit;
  ASSERT_TRUE(sculpt::Cursor(&hit));
  auto draw = [&](std::uint64_t bit, bool open) {
    Scene_Matrices();
    Clear();
    const bool drawn = sculpt::Draw_Brush_3D(bit, open);
    return std::make_pair(drawn, Count(Pixels(Side, Side), Green));
  };
  // The hit set the countdown to 2.
  for (int i = 0; i < 2; ++i) {
    const auto [drawn, green] = draw(Bit_56, true);
    EXPECT_TRUE(drawn) << i;
    EXPECT_GT(green, 20) << i;
  }
  EXPECT_EQ(draw(Bit_56, true), std::make_pair(false, 0));
  // The end of a pipeline run shows it three more times; a draw of another
  // bit or of a closed mode still uses a count.
  sculpt::Workers().Countdown_Rearm();
  EXPECT_EQ(draw(0x200000000000000ull, true), std::make_pair(false, 0));
  EXPECT_EQ(draw(Bit_56, false), std::make_pair(false, 0));
  EXPECT_TRUE(draw(Bit_56, true).first);
  EXPECT_FALSE(draw(Bit_56, true).first);
  // Leaving the window hides the sphere: the next count draws nothing.
  sculpt::Leave();
  ASSERT_TRUE(sculpt::Workers().Wait_Idle(60s));
  sculpt::Workers().Countdown_Rearm();
  EXPECT_EQ(draw(Bit_56, true), std::make_pair(false, 0));
  EXPECT_TRUE(sculpt::Workers().Countdown_Use());  // that draw used one count of three
  EXPECT_TRUE(sculpt::Workers().Countdown_Use());
  EXPECT_FALSE(sculpt::Workers().Countdown_Use());
}

}  // namespace
