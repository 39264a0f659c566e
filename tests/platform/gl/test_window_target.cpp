// Contexts on the window layer's windows, headless and on X11.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <memory>
#include <vector>

#include "gl_fixture.h"
#include "platform/gl/gl_context.h"
#include "platform/gl/gl_error.h"
#include "platform/gl/gl_glew.h"
#include "platform/gl/gl_window.h"
#include "platform/window/win_messages.h"
#include "platform/window/win_platform.h"
#include "platform/window/win_queue.h"
#include "platform/window/win_surface.h"
#include "platform/window/win_window.h"

namespace {

// Opens the window layer on `backend` with one window of a 160 × 100 client
// area; the test draws into it with OpenGL.
class Layer {
 public:
  // A constructor can't use ASSERT, so a failed step just returns and leaves window_ null, which
  // the tests check first. open_ is set right after Win_Init, so the destructor shuts the layer
  // down even when a later step fails.
  explicit Layer(const char* backend) {
    if (!Win_Init(backend)) return;
    open_ = true;
    Win_Class cls;
    cls.name = "GLTEST";
    cls.proc = Win_Default_Proc;
    if (!Win_Register_Class(cls)) return;
    Win_Rect r{0, 0, 160, 100};
    // Grows the client rectangle by the frame that the style brings. Only its width and height are
    // used; the position is given separately as 10, 10.
    Win_Adjust_Rect(&r, WS_OVERLAPPEDWINDOW, 0);
    window_ = Win_Create_Window("GLTEST", "gl", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 10, 10, r.Width(), r.Height(),
                                nullptr, 0, nullptr);
  }
  ~Layer() {
    if (open_) Win_Shutdown();
  }
  // A copy would call Win_Shutdown a second time.
  Layer(const Layer&) = delete;
  Layer& operator=(const Layer&) = delete;
  Win_Handle window() const { return window_; }

 private:
  bool open_ = false;
  Win_Handle window_ = nullptr;
};

// Makes the program's context on the window's target, clears it orange,
// shows it, and answers the context (the caller destroys it).
Gl_Context* Clear_Window(const Gl_Target& t) {
  // This function returns a value, so it can't use ASSERT: failures are recorded and it goes on,
  // except without a context, where it answers null for the caller to check.
  const int number = Gl_Format_Choose(t, gltest::Program_Request());
  EXPECT_NE(number, 0) << Gl_Error_Text();
  EXPECT_EQ(Gl_Format_Set(t, number), 1) << Gl_Error_Text();
  Gl_Context* ctx = Gl_Context_Create(t, number);
  EXPECT_NE(ctx, nullptr) << Gl_Error_Text();
  if (ctx == nullptr) return nullptr;
  EXPECT_EQ(Gl_Context_Make_Current(ctx), 1) << Gl_Error_Text();
  // GLEW loads its entry points from the current context, so this has to follow the make-current.
  EXPECT_EQ(Gl_Glew_Init(nullptr), static_cast<unsigned>(GLEW_OK)) << Gl_Error_Text();
  GLint stencil = 0;
  glGetIntegerv(GL_STENCIL_BITS, &stencil);
  EXPECT_GE(stencil, 8);
  glViewport(0, 0, t.width, t.height);
  glClearColor(1.0f, 128.0f / 255.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  // The far corner shows that the buffer covers the whole target. It is read before the swap,
  // since a double-buffered back buffer is undefined afterwards.
  EXPECT_EQ(gltest::Pixel(t.width - 1, t.height - 1), 0xFF8000u);
  EXPECT_EQ(Gl_Context_Swap(ctx), 1) << Gl_Error_Text();
  // Waits until the drawing is done, so that a caller can read the window's pixels next.
  glFinish();
  return ctx;
}

TEST(GlWindowTarget, HeadlessWindowGivesAnOffScreenBufferOfItsClientSize) {
  Layer layer("headless");
  ASSERT_NE(layer.window(), nullptr);
  Gl_Target t;
  ASSERT_EQ(Gl_Window_Target(layer.window(), &t), 1) << Gl_Error_Text();
  // Without an X display in the target, the context draws into an off-screen buffer.
  EXPECT_EQ(t.x11_display, nullptr);
  EXPECT_EQ(t.width, 160);
  EXPECT_EQ(t.height, 100);
  Gl_Context* ctx = Clear_Window(t);
  ASSERT_NE(ctx, nullptr);

  // The window grows: the buffer follows.
  Win_Rect r{0, 0, 200, 120};
  Win_Adjust_Rect(&r, WS_OVERLAPPEDWINDOW, 0);
  ASSERT_EQ(Win_Move_Window(layer.window(), 10, 10, r.Width(), r.Height(), 0), 1);
  // The target is a snapshot: it has to be asked for again to hold 200 × 120, and the buffer
  // follows only through the resize call after it.
  ASSERT_EQ(Gl_Window_Target(layer.window(), &t), 1);
  ASSERT_EQ(Gl_Context_Resize(ctx, t.width, t.height), 1) << Gl_Error_Text();
  int w = 0, h = 0;
  EXPECT_EQ(Gl_Context_Size(ctx, &w, &h), 1);
  EXPECT_EQ(w, 200);
  EXPECT_EQ(h, 120);
  EXPECT_EQ(Gl_Context_Destroy(ctx), 1);
  Gl_Shutdown();

  // A missing window and a missing place for the answer are both refused, the second with a window
  // that is still valid.
  EXPECT_EQ(Gl_Window_Target(nullptr, &t), 0);
  EXPECT_EQ(Gl_Window_Target(layer.window(), nullptr), 0);
}

TEST(GlWindowTarget, X11WindowGetsAGlxContextThatShows) {
  // Declared before the layer, so it is destroyed after it: the layer can still close its window
  // while the server runs.
  gltest::Xvfb_Server xvfb;
  if (xvfb.display().empty()) {
    GTEST_SKIP() << "no X server for the GLX tests: " << xvfb.why();
  }
  Layer layer("x11");
  ASSERT_NE(layer.window(), nullptr);
  Gl_Target t;
  ASSERT_EQ(Gl_Window_Target(layer.window(), &t), 1) << Gl_Error_Text();
  ASSERT_NE(t.x11_display, nullptr);
  ASSERT_NE(t.x11_window, 0ul);
  EXPECT_EQ(t.width, 160);
  EXPECT_EQ(t.height, 100);
  Gl_Context* ctx = Clear_Window(t);
  ASSERT_NE(ctx, nullptr);
  EXPECT_STREQ(Gl_Context_Backend(ctx), "glx");
  std::vector<std::uint32_t> shown;
  int w = 0, h = 0;
  // Reads what the window shows rather than the OpenGL buffer, so it checks that the swap in
  // Clear_Window reached the screen. The first and last pixels are opposite corners.
  ASSERT_EQ(Win_Read_Shown_Pixels(layer.window(), &shown, &w, &h), 1);
  ASSERT_EQ(w, 160);
  ASSERT_EQ(h, 100);
  EXPECT_EQ(shown[0], 0xFF8000u);
  EXPECT_EQ(shown.back(), 0xFF8000u);
  // The context goes first, while the layer still holds the window and display it was made on.
  EXPECT_EQ(Gl_Context_Destroy(ctx), 1);
}

}  // namespace
