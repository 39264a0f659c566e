// Shared helpers of the OpenGL layer tests: an off-screen context per test,
// pixel read-back, and an Xvfb server of the test's own.
#pragma once

#include "tests/testkit/xvfb.h"

#include <gtest/gtest.h>

#include <GL/gl.h>
#include <fcntl.h>
#include <link.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "platform/canvas/canvas_font.h"
#include "platform/canvas/canvas_text.h"
#include "platform/canvas/canvas_text_bitmap.h"
#include "platform/gl/gl_context.h"
#include "platform/gl/gl_error.h"
#include "platform/gl/gl_font.h"
#include "platform/gl/gl_format.h"

extern char** environ;

namespace gltest {

// The request the program makes: double-buffered RGBA, 24 colour and 8
// alpha bits, 32 depth and 8 stencil bits.
inline Gl_Format_Request Program_Request() {
  Gl_Format_Request r;
  r.double_buffer = 1;
  r.color_bits = 24;
  r.alpha_bits = 8;
  r.depth_bits = 32;
  r.stencil_bits = 8;
  return r;
}

// The shared objects loaded in this process, by path.
inline std::set<std::string> Loaded() {
  std::set<std::string> names;
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* data) {
        if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0')
          static_cast<std::set<std::string>*>(data)->insert(info->dlpi_name);
        return 0;
      },
      &names);
  return names;
}

inline Gl_Target Off_Screen(int width, int height) {
  Gl_Target t;
  t.width = width;
  t.height = height;
  return t;
}

// 0x00RRGGBB of one pixel of the current read buffer (window coordinates,
// y up).
inline std::uint32_t Pixel(int x, int y) {
  GLubyte p[4] = {};
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
  return (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
}

// Every pixel of a w × h area at the origin, rows bottom-up.
inline std::vector<std::uint32_t> Pixels(int w, int h) {
  std::vector<GLubyte> raw(static_cast<std::size_t>(w) * h * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
  std::vector<std::uint32_t> out(static_cast<std::size_t>(w) * h);
  for (std::size_t i = 0; i < out.size(); ++i)
    out[i] = (std::uint32_t{raw[i * 4]} << 16) | (std::uint32_t{raw[i * 4 + 1]} << 8) | raw[i * 4 + 2];
  return out;
}

// Pixel-exact 2D drawing: object units are window pixels, y up.
inline void Pixel_Projection(int w, int h) {
  glViewport(0, 0, w, h);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, w, 0, h, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

// Draws `text` in red with a raster font of `font` (lists for 0 to 126)
// from the baseline point (x, y) of a w × h drawable, and checks that the
// lit pixels are exactly the canvas's rendering of the same line put on
// that baseline, and that the raster position moved by the line's width.
inline void Expect_Raster_Text(const Canvas_Font* font, const std::string& text, int x, int y, int w, int h) {
  Canvas_Font_Metrics m;
  ASSERT_EQ(Canvas_Font_Get_Metrics(font, &m), 1);
  const GLuint base = glGenLists(128);
  ASSERT_NE(base, 0u);
  ASSERT_EQ(Gl_Font_Bitmaps(font, 0, 127, base), 1) << Gl_Error_Text();
  Pixel_Projection(w, h);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glColor3ub(255, 0, 0);  // latched by the raster position
  // Half a pixel in, so that rounding cannot move the glyphs.
  glRasterPos2f(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
  glListBase(base);
  glCallLists(static_cast<GLsizei>(text.size()), GL_UNSIGNED_BYTE, text.data());
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  GLfloat pos[4] = {};
  glGetFloatv(GL_CURRENT_RASTER_POSITION, pos);
  int width = 0, height = 0;
  ASSERT_EQ(Canvas_Text_Extent(font, text.data(), static_cast<int>(text.size()), &width, &height), 1);
  EXPECT_FLOAT_EQ(pos[0], static_cast<float>(x + width) + 0.5f);

  const int bw = width + 8, bh = m.height;
  unsigned char* ink = Canvas_Text_To_Bitmap(font, text.data(), static_cast<int>(text.size()), bw, bh, 0, 0, 8);
  ASSERT_NE(ink, nullptr);
  std::vector<std::uint32_t> expected(static_cast<std::size_t>(w) * h, 0);
  int lit = 0;
  for (int r = 0; r < bh; ++r)
    for (int c = 0; c < bw; ++c) {
      if (!ink[static_cast<std::size_t>(r) * bw + c]) continue;
      const int gx = x + c, gy = y + (m.ascent - 1 - r);
      ASSERT_TRUE(gx >= 0 && gx < w && gy >= 0 && gy < h) << "text leaves the drawable";
      expected[static_cast<std::size_t>(gy) * w + gx] = 0xFF0000u;
      ++lit;
    }
  Canvas_Free(ink);
  EXPECT_GT(lit, 20);
  const std::vector<std::uint32_t> got = Pixels(w, h);
  int wrong = 0;
  for (std::size_t i = 0; i < got.size(); ++i)
    if (got[i] != expected[i] && ++wrong <= 5)
      ADD_FAILURE() << "pixel (" << i % w << ", " << i / w << ") is " << std::hex << got[i] << ", expected "
                    << expected[i];
  EXPECT_EQ(wrong, 0);
  glDeleteLists(base, 128);
}

// An off-screen context of the program's format, current for the test.
class Off_Screen_Context : public ::testing::Test {
 protected:
  static constexpr int W = 64, H = 48;
  void SetUp() override {
    const Gl_Target t = Off_Screen(W, H);
    number_ = Gl_Format_Choose(t, Program_Request());
    ASSERT_NE(number_, 0) << Gl_Error_Text();
    ASSERT_EQ(Gl_Format_Set(t, number_), 1) << Gl_Error_Text();
    ctx_ = Gl_Context_Create(t, number_);
    ASSERT_NE(ctx_, nullptr) << Gl_Error_Text();
    ASSERT_EQ(Gl_Context_Make_Current(ctx_), 1) << Gl_Error_Text();
    Pixel_Projection(W, H);
  }
  void TearDown() override {
    EXPECT_EQ(Gl_Context_Destroy(ctx_), 1);
    Gl_Shutdown();
  }
  int number_ = 0;
  Gl_Context* ctx_ = nullptr;
};

using Xvfb_Server = testkit::Xvfb_Server;

}  // namespace gltest
