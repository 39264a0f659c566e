// The gamma tool's tables on a real OpenGL context: loaded by the host's 2D
// pass set-up, they turn a grey of 128 drawn with glDrawPixels into 186 at
// gamma 2.2 (255 × (128 / 255) ^ (1 / 2.2) = 186.3).
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <cmath>
#include <cstdint>

#include "core/opengl/ogl_context.h"
#include "tests/core/opengl/ogl_boxes.h"
#include "core/view/vorlan_window.h"
#include "host/draw/draw_2d.h"
#include "platform/window/win_messages.h"
#include "platform/window/win_platform.h"
#include "platform/window/win_queue.h"
#include "platform/window/win_window.h"
#include "tests/plugins/tools/tool_2d_world.h"

namespace {

// Checks the gamma tables by drawing one grey pixel and reading it back from a hidden-platform
// OpenGL window of 16 x 16. SetUp needs its order: the tools start first, then the headless window
// platform, the window class and window, and last the OpenGL pixel format on that window. Drawn
// runs the host's 2D pass set-up on each call, so a gamma set by a script line just before is the
// one applied.
constexpr int Gamma_Gl_Width = 16, Height = 16;

class Gamma_Gl : public tool_test::Tool_2D_World {
 protected:
  void SetUp() override {
    Tool_2D_World::SetUp();
    Add(Category_System, "system_gl");
    Start_Tools({"tool_tone2d"});
    ASSERT_EQ(Win_Init("headless"), 1);
    Win_Class cls;
    cls.name = "GAMMA GL";
    cls.proc = Win_Default_Proc;
    ASSERT_EQ(Win_Register_Class(cls), 1);
    Win_Rect r{0, 0, Gamma_Gl_Width, Height};
    Win_Adjust_Rect(&r, WS_OVERLAPPEDWINDOW, 0);
    handle_ = Win_Create_Window("GAMMA GL", "gl", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 0, r.Width(), r.Height(),
                                nullptr, 0, nullptr);
    ASSERT_NE(handle_, nullptr);
    ogltest::Fresh_Gl_Run();
    ASSERT_EQ(OpenGL_PixelFormat_RGB(handle_), 1);
    ASSERT_TRUE(ogltest::Boxes().empty()) << ogltest::Boxes()[0].text;
    window_.Draw_Handle = handle_;
    window_.Image_W = Gamma_Gl_Width;
    window_.Image_H = Height;
  }
  void TearDown() override {
    // The base class is torn down while the window platform is still up; Win_Shutdown comes last.
    Tool_2D_World::TearDown();
    Win_Shutdown();
  }
  // The grey `grey` drawn as one pixel through the pass's pixel transfer.
  std::uint32_t Drawn(std::uint8_t grey) {
    const std::uint8_t mode = Main_2D_Draw_OpenGL_Init(0x200, &window_);
    EXPECT_NE(mode, 0);
    glViewport(0, 0, Gamma_Gl_Width, Height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // One unit equals one pixel in this projection, so the raster position (2, 2) is the pixel
    // that glReadPixels fetches at (2, 2).
    glOrtho(0, Gamma_Gl_Width, 0, Height, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const GLubyte pixel[4] = {grey, grey, grey, 255};
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glRasterPos2i(2, 2);
    glDrawPixels(1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    glFinish();
    GLubyte back[4] = {};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    // Colour mapping also applies to glReadPixels. Left on, it would map the grey twice, and 186
    // would come back as about 221.
    glPixelTransferi(GL_MAP_COLOR, GL_FALSE);
    glReadPixels(2, 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, back);
    (void)OpenGL_Context_Off(handle_, mode);
    return back[0];
  }
  Win_Handle handle_ = nullptr;
  Vorlan_Window window_;
};

TEST_F(Gamma_Gl, GammaMapsTheGreyOfAFrame) {
  // Gamma 0.5 squares the grey: 255 × (128 / 255) ^ 2 = 64. At 1.04 the formula would give about
  // 131, but 128 is expected: a gamma this close to 1 leaves the grey unmapped.
  const struct {
    const char* line;
    std::uint32_t grey;
  } cases[] = {{"Gamma: set 2.2", 186}, {"Gamma: set 0.5", 64}, {"Gamma: set 1.04", 128}};
  for (const auto& c : cases) {
    ASSERT_EQ(Line(c.line), 1);
    EXPECT_NEAR(double(Drawn(128)), double(c.grey), 1.0) << c.line;
  }
}

}  // namespace
