// Off-screen contexts (no X server): creation, read-back, stencil, display
// lists, one context per window, resizing and threads.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <string>
#include <thread>

#include "gl_fixture.h"
#include "platform/gl/gl_context.h"
#include "platform/gl/gl_error.h"

namespace {

using gltest::Off_Screen_Context;
using gltest::Pixel;

// Compares what OpenGL itself reports with what the layer says of the same context, so a wrong
// format description shows up here.
TEST_F(Off_Screen_Context, HasACompatibilityContextWithStencil) {
  EXPECT_STREQ(Gl_Context_Backend(ctx_), "egl-surfaceless");
  EXPECT_EQ(Gl_Context_Current(), ctx_);
  // The starting values would fail the checks below, so a query that writes nothing can't pass.
  GLint stencil = 0, depth = 0, dbl = 1;
  glGetIntegerv(GL_STENCIL_BITS, &stencil);
  glGetIntegerv(GL_DEPTH_BITS, &depth);
  glGetIntegerv(GL_DOUBLEBUFFER, &dbl);
  EXPECT_GE(stencil, 8);
  EXPECT_GE(depth, 24);
  EXPECT_EQ(dbl, 0);
  Gl_Format_Info f;
  EXPECT_EQ(Gl_Context_Format(ctx_, &f), number_);
  EXPECT_EQ(f.stencil_bits, stencil);
  // Fixed-function calls work: a compatibility profile.
  const std::string version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  // The core profile dropped the queries for stencil and depth bits, and they would leave
  // GL_INVALID_ENUM there. No error here means the old state is still served.
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << version;
  int w = 0, h = 0;
  EXPECT_EQ(Gl_Context_Size(ctx_, &w, &h), 1);
  EXPECT_EQ(w, W);
  EXPECT_EQ(h, H);
}

TEST_F(Off_Screen_Context, ClearedColourReadsBack) {
  // 128/255 lands exactly on the byte 128 (0x80), giving 0xFF8000. A plain 0.5 would be 127.5 and
  // could round either way.
  glClearColor(1.0f, 128.0f / 255.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  EXPECT_EQ(Pixel(0, 0), 0xFF8000u);
  EXPECT_EQ(Pixel(W - 1, H - 1), 0xFF8000u);
  EXPECT_EQ(Gl_Context_Swap(ctx_), 1);  // single-buffered: a flush, pixels stay
  EXPECT_EQ(Pixel(W / 2, H / 2), 0xFF8000u);
}

TEST_F(Off_Screen_Context, StencilMarksAndMasks) {
  glClearColor(0, 0, 0, 1);
  glClearStencil(0);
  glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  glEnable(GL_STENCIL_TEST);
  // Mark a square while drawing it blue.
  glStencilMask(0xFF);
  // GL_ALWAYS lets the whole square through with reference 255, and GL_REPLACE writes that
  // reference into the stencil buffer wherever it is drawn.
  glStencilFunc(GL_ALWAYS, 255, 0xFF);
  glStencilOp(GL_KEEP, GL_REPLACE, GL_REPLACE);
  glColor3ub(0, 0, 255);
  glRecti(10, 10, 20, 20);
  // Then fill everything green where the mark is not.
  glStencilFunc(GL_EQUAL, 0, 0xFF);
  // Keeping the stencil values during the second pass leaves the mark in place for the read-back
  // of 255 below.
  glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
  glColor3ub(0, 255, 0);
  glRecti(0, 0, W, H);
  glDisable(GL_STENCIL_TEST);
  // At (15, 15) the stored 255 is not 0, so the green is rejected and blue stays. At (5, 5) the
  // stored 0 equals the reference and green is drawn.
  EXPECT_EQ(Pixel(15, 15), 0x0000FFu);
  EXPECT_EQ(Pixel(5, 5), 0x00FF00u);
  GLubyte mark = 0;
  glReadPixels(15, 15, 1, 1, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, &mark);
  EXPECT_EQ(mark, 255);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(Off_Screen_Context, EachWindowHasItsOwnContextAndLists) {
  GLuint list = glGenLists(1);
  ASSERT_NE(list, 0u);
  // GL_COMPILE records without drawing, so the red seen below comes from glCallList.
  glNewList(list, GL_COMPILE);
  glColor3ub(255, 0, 0);
  glRecti(0, 0, W, H);
  glEndList();
  glCallList(list);
  EXPECT_EQ(Pixel(1, 1), 0xFF0000u);

  // The second context has the same format but a 20 × 10 buffer, so (19, 9) below is its last
  // pixel.
  Gl_Context* other = Gl_Context_Create(gltest::Off_Screen(20, 10), number_);
  ASSERT_NE(other, nullptr) << Gl_Error_Text();
  ASSERT_EQ(Gl_Context_Make_Current(other), 1);
  EXPECT_EQ(Gl_Context_Current(), other);
  EXPECT_EQ(glIsList(list), GL_FALSE);  // nothing shared
  glClearColor(0, 0, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  EXPECT_EQ(Pixel(19, 9), 0x0000FFu);

  ASSERT_EQ(Gl_Context_Make_Current(ctx_), 1);
  EXPECT_EQ(glIsList(list), GL_TRUE);
  EXPECT_EQ(Pixel(1, 1), 0xFF0000u);  // its own buffer, untouched
  // Destroying a context that is not current must leave the current one as it is.
  EXPECT_EQ(Gl_Context_Destroy(other), 1);
  EXPECT_EQ(Gl_Context_Current(), ctx_);
}

TEST_F(Off_Screen_Context, ResizeFollowsTheClientSize) {
  // The fixture's context is current during the resize and must still be so afterwards, since
  // drawing goes on without another make-current.
  ASSERT_EQ(Gl_Context_Resize(ctx_, 100, 80), 1) << Gl_Error_Text();
  int w = 0, h = 0;
  EXPECT_EQ(Gl_Context_Size(ctx_, &w, &h), 1);
  EXPECT_EQ(w, 100);
  EXPECT_EQ(h, 80);
  EXPECT_EQ(Gl_Context_Current(), ctx_);
  glViewport(0, 0, 100, 80);
  glClearColor(0, 1, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  EXPECT_EQ(Pixel(99, 79), 0x00FF00u);

  // An empty client area still has a drawable; an impossible size keeps the old one.
  ASSERT_EQ(Gl_Context_Resize(ctx_, 0, -5), 1);
  EXPECT_EQ(Gl_Context_Size(ctx_, &w, &h), 1);
  // Width 0 and height -5 are both raised to 1.
  EXPECT_EQ(w, 1);
  EXPECT_EQ(h, 1);
  // 1 << 20 is 1048576 pixels a side. The refusal must come with a reason and leave the 1 × 1
  // buffer usable, which the clear to red then proves.
  EXPECT_EQ(Gl_Context_Resize(ctx_, 1 << 20, 1 << 20), 0);
  EXPECT_NE(std::string(Gl_Error_Text()), "");
  EXPECT_EQ(Gl_Context_Size(ctx_, &w, &h), 1);
  EXPECT_EQ(w, 1);
  glClearColor(1, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  EXPECT_EQ(Pixel(0, 0), 0xFF0000u);
}

TEST_F(Off_Screen_Context, ReleaseAndCurrentTracking) {
  Gl_Context_Release();
  EXPECT_EQ(Gl_Context_Current(), nullptr);
  // Swapping must fail while the context is not current, even though the handle is still valid.
  EXPECT_EQ(Gl_Context_Swap(ctx_), 0);  // not current here
  ASSERT_EQ(Gl_Context_Make_Current(ctx_), 1);
  ASSERT_EQ(Gl_Context_Make_Current(ctx_), 1);  // again: harmless
  EXPECT_EQ(Gl_Context_Current(), ctx_);
}

TEST_F(Off_Screen_Context, AContextIsCurrentOnOneThreadOnly) {
  // -1 is neither success nor failure, so a 0 or 1 read later was set by the thread. The variables
  // are read only after join(), which makes the thread's writes visible here.
  int made = -1, destroyed = -1;
  std::string why;
  std::thread other([&] {
    made = Gl_Context_Make_Current(ctx_);
    // Read on the thread that failed and before the destroy call, so the text belongs to the
    // refused make-current.
    why = Gl_Error_Text();
    destroyed = Gl_Context_Destroy(ctx_);
  });
  other.join();
  EXPECT_EQ(made, 0);
  EXPECT_EQ(destroyed, 0);
  EXPECT_NE(why.find("another thread"), std::string::npos) << why;

  // Released here, it may move to the other thread and back.
  Gl_Context_Release();
  std::thread mover([&] {
    made = Gl_Context_Make_Current(ctx_);
    // Without this release the context would not be free for this thread to take back after the
    // join.
    Gl_Context_Release();
  });
  mover.join();
  EXPECT_EQ(made, 1);
  EXPECT_EQ(Gl_Context_Make_Current(ctx_), 1);
}

TEST(GlOffScreen, BadHandlesAreRefused) {
  int not_a_context = 0;
  // The address is real but holds no context, so the calls must recognise a handle as theirs
  // before using what it points to.
  auto* bogus = reinterpret_cast<Gl_Context*>(&not_a_context);
  EXPECT_EQ(Gl_Context_Make_Current(bogus), 0);
  EXPECT_EQ(Gl_Context_Make_Current(nullptr), 0);
  EXPECT_EQ(Gl_Context_Destroy(bogus), 0);
  // Destroying null counts as success, as deleting a null pointer does, while a bogus handle is
  // refused.
  EXPECT_EQ(Gl_Context_Destroy(nullptr), 1);
  EXPECT_EQ(Gl_Context_Resize(bogus, 10, 10), 0);
  EXPECT_EQ(Gl_Context_Size(bogus, nullptr, nullptr), 0);
  EXPECT_EQ(Gl_Context_Format(bogus, nullptr), 0);
  EXPECT_STREQ(Gl_Context_Backend(bogus), "");
  EXPECT_EQ(Gl_Context_Current(), nullptr);
}

}  // namespace
