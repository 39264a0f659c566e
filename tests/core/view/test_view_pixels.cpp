// Pixels of the database view on a headless OpenGL context: the scissor box
// of a clipped thumbnail, a frame scrolled past the window's left edge, and
// the colour box of a node's row.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <array>

#include "core/view/frame_draw.h"
#include "core/view/object_callbacks.h"
#include "gl_view.h"
#include "tests/testkit/capture_sink.h"
#include "view_world.h"

namespace {

using viewtest::Gl_View;
using viewtest::View_World;

constexpr int View_Pixels_W = 64, View_Pixels_H = 48;
constexpr std::uint32_t BLUE = 0x0000FF;

struct View_Pixels : ::testing::Test {
  viewtest::Fake_Timer timer;
  View_World v{1, View_Pixels_W, View_Pixels_H};
  Vorlan_Window* w = v.W(0);
  testkit::Capture_Sink sink;  // the icons are not installed beside the test
  Gl_View gl{View_Pixels_W, View_Pixels_H};

  std::array<GLint, 4> Scissor() {
    std::array<GLint, 4> box{};
    glGetIntegerv(GL_SCISSOR_BOX, box.data());
    return box;
  }
};

TEST_F(View_Pixels, ScissorBoxOfClippedRectangles) {
  ASSERT_TRUE(gl.ok());
  Vorlan_2D* node = v.Add_Node(nullptr, CLASS_2D_SERIES, "n");
  // Plane (-5, 10)-(15, 30): client x -5..15, y 18..38.
  node->Inside_Set(w, -5, 10, 15, 30);
  ASSERT_EQ(Database_2D_Viewport(w, node), 1);
  EXPECT_EQ(Scissor(), (std::array<GLint, 4>{0, 18, 15, 20}));
  // Past the right and top edges: the window's last column and row stay in.
  node->Inside_Set(w, 50, -10, 80, 10);
  ASSERT_EQ(Database_2D_Viewport(w, node), 1);
  EXPECT_EQ(Scissor(), (std::array<GLint, 4>{50, 38, 14, 10}));
  // Wholly right of the window: nothing.
  node->Inside_Set(w, 70, 10, 90, 20);
  EXPECT_EQ(Database_2D_Viewport(w, node), 0);
}

TEST_F(View_Pixels, ALeftClippedFrameCoversColumnZero) {
  ASSERT_TRUE(gl.ok());
  std::uint8_t scheme = 4;  // grey levels only
  v.world.vars.Add("$COLOR_SCHEME", &scheme);
  viewtest::Display_Vars colours(v.world.vars);
  auto frames = v.Add_Frames(v.Root(), 1, 8, 6);
  Vorlan_2D_Frame* f = frames[0];
  f->Zoom[0][WINDOW_MODE_ALL] = 4.0f;
  // 32 x 24 at plane (-6, 4): 1.5 columns lie left of the window.
  f->Inside_Set(w, -6, 4, 26, 28);
  f->Flag_Set_On(FLAG_MODE_SELF, w, FLAG_VISIBLE | FLAG_SELECTED);
  f->Redraw_Set_On(FLAG_MODE_SELF, w, DRAW_DB_OPENGL);
  Gl_View::Clear(0, 0, 1);
  ASSERT_EQ(Database_2D_Draw_OpenGL(DRAW_DB_OPENGL, w, f), 1);
  glFinish();
  // Frame rows at client y 20 to 43; columns 0 to 25.
  for (int y : {20, 30, 43}) {
    for (int x : {0, 1, 2, 25}) EXPECT_NE(Gl_View::Pixel(x, y), BLUE) << x << "," << y;
    EXPECT_EQ(Gl_View::Pixel(26, y), BLUE) << y;
  }
  EXPECT_EQ(Gl_View::Pixel(5, 19), BLUE);
  EXPECT_EQ(Gl_View::Pixel(5, 44), BLUE);
  // Column 0 shows the frame's column 1 (plane -6 + 4 = -2 .. 2).
  EXPECT_EQ(Gl_View::Pixel(0, 43), Gl_View::Pixel(1, 43));
  // Nothing to draw: an empty redraw region paints nothing and answers 1.
  f->Region_Redraw_Clear();
  f->Region_Redraw.Clear();
  Gl_View::Clear(0, 0, 1);
  EXPECT_EQ(Class_Frame_Draw_Base(f, DRAW_DB_OPENGL, w), 1);
  glFinish();
  EXPECT_EQ(Gl_View::Pixel(10, 30), BLUE);
  // Not shown in the window: 0.
  f->Flag_Set_Off(FLAG_MODE_SELF, w, FLAG_VISIBLE);
  EXPECT_EQ(Class_Frame_Draw_Base(f, DRAW_DB_OPENGL, w), 0);
}

TEST_F(View_Pixels, AHighlightedRowHasItsColourBoxWhereTheLayoutSays) {
  ASSERT_TRUE(gl.ok());
  Vorlan_2D* node = v.Add_Node(nullptr, CLASS_2D_STUDY, "study");
  node->Inside_Set(w, 6, 6, 106, 16);  // X = 6, G = 48 - 6 = 42
  node->Flag_Set_On(FLAG_MODE_SELF, w, FLAG_HIGHLIGHT_RED | FLAG_HIGHLIGHT_GREEN);
  node->Redraw_Set_On(FLAG_MODE_SELF, w, DRAW_HIGHLIGHT);
  Gl_View::Clear(0, 0, 1);
  EXPECT_EQ(Class_Class_Draw_Base(node, DRAW_HIGHLIGHT, w), 1);
  glFinish();
  // Yellow fill inside (X+20, G+1)-(X+38, G-17), grey outline at X+39.
  EXPECT_EQ(Gl_View::Pixel(6 + 29, 42 - 8), 0xFFFF00u);
  EXPECT_EQ(Gl_View::Pixel(6 + 21, 42 - 15), 0xFFFF00u);
  // The outline runs on the pixel edge at X+39: either neighbour may carry it.
  EXPECT_TRUE(Gl_View::Pixel(6 + 38, 42 - 8) == 0x505050u || Gl_View::Pixel(6 + 39, 42 - 8) == 0x505050u);
  // The background bar in the image box colour (black by default) from X+19.
  EXPECT_EQ(Gl_View::Pixel(6 + 60, 42 - 16) & 0xFFFFFFu, 0x000000u);
  EXPECT_EQ(Gl_View::Pixel(6 + 10, 42 - 16), BLUE);
}

GLint stencil_reference_seen = -1;

TEST_F(View_Pixels, AStencilHookInEntryThreeDrawsWithReferenceEight) {
  ASSERT_TRUE(gl.ok());
  std::uint32_t opengl_state = 0x10;  // a stencil buffer is in use
  v.world.vars.Add("$OPENGL_STATE", &opengl_state);
  Vorlan_2D* node = v.Add_Node(nullptr, CLASS_2D_SERIES, "n");
  node->Draw_Stencil[3] = [](Vorlan_2D*, std::uint64_t, Vorlan_Window*) {
    glGetIntegerv(GL_STENCIL_REF, &stencil_reference_seen);
    return 1;
  };
  EXPECT_EQ(Fct_Callback_Draw_Stencil(node, DRAW_DB_STENCIL, w), 1);
  EXPECT_EQ(stencil_reference_seen, 8);
}

}  // namespace
