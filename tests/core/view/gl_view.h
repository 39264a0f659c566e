// An off-screen OpenGL context (headless EGL) of the window's size for the
// drawing tests of the database view, and pixel read-back.
#pragma once

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstdint>

#include "platform/gl/gl_context.h"
#include "platform/gl/gl_error.h"
#include "platform/gl/gl_format.h"

namespace viewtest {

class Gl_View {
 public:
  Gl_View(int width, int height) {
    Gl_Target t;
    t.width = width;
    t.height = height;
    Gl_Format_Request r;
    r.color_bits = 24;
    r.alpha_bits = 8;
    r.depth_bits = 24;
    r.stencil_bits = 8;
    const int number = Gl_Format_Choose(t, r);
    EXPECT_NE(number, 0) << Gl_Error_Text();
    EXPECT_EQ(Gl_Format_Set(t, number), 1) << Gl_Error_Text();
    ctx_ = Gl_Context_Create(t, number);
    EXPECT_NE(ctx_, nullptr) << Gl_Error_Text();
    if (ctx_ != nullptr) ok_ = Gl_Context_Make_Current(ctx_) == 1;
  }
  ~Gl_View() {
    if (ctx_ != nullptr) Gl_Context_Destroy(ctx_);
    Gl_Shutdown();
  }
  Gl_View(const Gl_View&) = delete;
  Gl_View& operator=(const Gl_View&) = delete;
  bool ok() const { return ok_; }

  // Clears to (r, g, b) with the scissor test off.
  static void Clear(float r, float g, float b) {
    glDisable(GL_SCISSOR_TEST);
    glClearColor(r, g, b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  // 0x00RRGGBB at window pixel (x, y), y up.
  static std::uint32_t Pixel(int x, int y) {
    GLubyte p[4] = {};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
  }

 private:
  Gl_Context* ctx_ = nullptr;
  bool ok_ = false;
};

}  // namespace viewtest
