// A two-study tree drawn by the database view into an X11 window under an
// Xvfb server of the test's own: rows and thumbnails land where the layout
// puts them. Leaves view_tree_x11.png in the build folder (an artefact).
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <memory>
#include <vector>

#include "platform/canvas/canvas_png.h"
#include "platform/gl/gl_context.h"
#include "platform/gl/gl_error.h"
#include "platform/gl/gl_format.h"
#include "platform/gl/gl_window.h"
#include "platform/window/win_messages.h"
#include "platform/window/win_platform.h"
#include "platform/window/win_queue.h"
#include "platform/window/win_window.h"
#include "tests/testkit/capture_sink.h"
#include "tests/testkit/xvfb.h"
#include "view_world.h"

namespace {

using viewtest::View_World;

constexpr int W = 400, H = 300;

std::uint32_t Pixel(int x, int y) {
  GLubyte p[4] = {};
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
  return (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
}

// The client position of a node's rectangle corner (min: top-left).
Point_2D Corner(Vorlan_2D* node, Vorlan_Window* w, bool top_left) {
  const Region_2D r = node->Inside_Get(w);
  return w->Inf_2_Wnd(top_left ? r.Get_Min() : r.Get_Max());
}

TEST(View_Tree_X11, TwoStudiesDrawWhereTheLayoutSays) {
  testkit::Xvfb_Server xvfb;
  if (xvfb.display().empty()) GTEST_SKIP() << "no X server: " << xvfb.why();
  testkit::Capture_Sink sink;  // the icons are not installed beside the test
  ASSERT_EQ(Win_Init("x11"), 1);
  {
    viewtest::Fake_Timer timer;
    View_World v{1, W, H};
    viewtest::Display_Vars colours(v.world.vars);
    std::uint8_t scheme = 4;
    v.world.vars.Add("$COLOR_SCHEME", &scheme);
    Vorlan_Window* w = v.W(0);

    Win_Class cls;
    cls.name = "VIEW_TREE";
    cls.proc = Win_Default_Proc;
    ASSERT_EQ(Win_Register_Class(cls), 1);
    Win_Handle window = Win_Create_Window("VIEW_TREE", "tree", WS_POPUP | WS_VISIBLE, 0, 0, 0, W, H, nullptr, 0,
                                          nullptr);
    ASSERT_NE(window, nullptr);
    w->Window_Handle = w->Draw_Handle = window;
    Gl_Target target;
    ASSERT_EQ(Gl_Window_Target(window, &target), 1);
    Gl_Format_Request request;
    request.double_buffer = 1;
    request.color_bits = 24;
    request.stencil_bits = 8;
    const int number = Gl_Format_Choose(target, request);
    ASSERT_NE(number, 0) << Gl_Error_Text();
    ASSERT_EQ(Gl_Format_Set(target, number), 1) << Gl_Error_Text();
    Gl_Context* ctx = Gl_Context_Create(target, number);
    ASSERT_NE(ctx, nullptr) << Gl_Error_Text();
    ASSERT_EQ(Gl_Context_Make_Current(ctx), 1);

    std::vector<Vorlan_2D*> studies, series;
    for (int s = 0; s < 2; ++s) {
      studies.push_back(v.Add_Node(nullptr, CLASS_2D_STUDY, s == 0 ? "first study" : "second study"));
      series.push_back(v.Add_Node(studies.back(), CLASS_2D_SERIES, "series"));
      v.Add_Frames(series.back(), 3, 16, 12);
    }
    Database_2D_Resize(w);
    Database_2D_Visibility_Set(w);
    Database_2D_Current(w, nullptr);
    v.Root()->Flag_Set_On(FLAG_MODE_SELF | FLAG_MODE_SUBTREE, w, FLAG_SELECTED);
    v.Root()->Redraw_Set_On(FLAG_MODE_SELF | FLAG_MODE_SUBTREE, w, ~0ull);

    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ASSERT_EQ(Database_2D_Draw_OpenGL(DRAW_DB_OPENGL, w, nullptr), 1);
    ASSERT_EQ(Database_2D_Draw_Highlight(DRAW_HIGHLIGHT, w, nullptr), 1);
    glFinish();

    // The first study is on the current path: its colour box is yellow.
    const Point_2D a = Corner(studies[0], w, true);
    EXPECT_EQ(Pixel(int(a.x) + 29, int(a.y) - 8), 0xFFFF00u);
    // The second study's row: the background bar (image box colour, black)
    // right of its icon; no colour box.
    const Point_2D b = Corner(studies[1], w, true);
    EXPECT_EQ(Pixel(int(b.x) + 150, int(b.y) - 16), 0x000000u);
    EXPECT_EQ(Pixel(int(b.x) + 29, int(b.y) - 8), 0x000000u);
    // Every thumbnail shows its pixels inside its rectangle and blue a few
    // pixels left of its outlines.
    for (Vorlan_2D* se : series) {
      for (int i = 0; i < se->Child_Get_Nb(); ++i) {
        const Point_2D p = Corner(se->Child_At(i), w, true), q = Corner(se->Child_At(i), w, false);
        EXPECT_NE(Pixel(int((p.x + q.x) / 2), int((p.y + q.y) / 2)), 0x0000FFu) << i;
        EXPECT_EQ(Pixel(int(p.x) - 5, int((p.y + q.y) / 2) + 3), 0x0000FFu) << i;
      }
    }
    // The current frame's outline is yellow, the others carry the window's
    // highlight colour (black by default).
    const Point_2D f0 = Corner(series[0]->Child_At(0), w, true);
    EXPECT_EQ(Pixel(int(f0.x) - 1, int(f0.y) - 3), 0xFFFF00u);

    std::vector<std::uint32_t> shot(std::size_t(W) * H);
    std::vector<GLubyte> raw(shot.size() * 4);
    glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    for (int y = 0; y < H; ++y) {
      for (int x = 0; x < W; ++x) {
        const GLubyte* s = &raw[(std::size_t(H - 1 - y) * W + x) * 4];
        shot[std::size_t(y) * W + x] = (std::uint32_t{s[0]} << 16) | (std::uint32_t{s[1]} << 8) | s[2];
      }
    }
    EXPECT_EQ(Canvas_Write_Png_Pixels(shot.data(), shot.size(), W, H, "view_tree_x11.png"), 1);
    Gl_Context_Destroy(ctx);
    Gl_Shutdown();
  }
  Win_Shutdown();
}

}  // namespace
