// GLX contexts on X11 windows, under an Xvfb server of the test's own.
#include <gtest/gtest.h>

#include <GL/glew.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "gl_fixture.h"
#include "platform/canvas/canvas_font.h"
#include "platform/gl/gl_context.h"
#include "platform/gl/gl_error.h"
#include "platform/gl/gl_format.h"
#include "platform/gl/gl_glew.h"

namespace {

class GlX11 : public ::testing::Test {
 protected:
  static constexpr int W = 200, H = 60;

  void SetUp() override {
    xvfb_ = std::make_unique<gltest::Xvfb_Server>();
    if (xvfb_->display().empty()) {
      GTEST_SKIP() << "no X server for the GLX tests: " << xvfb_->why();
    }
    dpy_ = XOpenDisplay(xvfb_->display().c_str());
    ASSERT_NE(dpy_, nullptr);
    // A plain window of the default visual, as the window layer makes them.
    const int screen = DefaultScreen(dpy_);
    win_ = XCreateSimpleWindow(dpy_, RootWindow(dpy_, screen), 0, 0, W, H, 0, BlackPixel(dpy_, screen),
                               BlackPixel(dpy_, screen));
    XMapWindow(dpy_, win_);
    XSync(dpy_, False);
    target_.x11_display = dpy_;
    target_.x11_window = win_;
  }

  void TearDown() override {
    if (ctx_) {
      EXPECT_EQ(Gl_Context_Destroy(ctx_), 1);
    }
    if (dpy_) {
      if (win_) XDestroyWindow(dpy_, win_);
      XCloseDisplay(dpy_);
    }
    xvfb_.reset();
  }

  // The program's format on the window, current.
  void Make_Context() {
    number_ = Gl_Format_Choose(target_, gltest::Program_Request());
    ASSERT_NE(number_, 0) << Gl_Error_Text();
    ASSERT_EQ(Gl_Format_Set(target_, number_), 1) << Gl_Error_Text();
    ctx_ = Gl_Context_Create(target_, number_);
    ASSERT_NE(ctx_, nullptr) << Gl_Error_Text();
    ASSERT_EQ(Gl_Context_Make_Current(ctx_), 1) << Gl_Error_Text();
  }

  // What the X server shows at (x, y) of the window (y down), 0x00RRGGBB.
  unsigned long Shown(int x, int y) {
    XImage* image = XGetImage(dpy_, win_, x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) return 0xFFFFFFFFul;
    const unsigned long p = XGetPixel(image, 0, 0) & 0xFFFFFFul;
    XDestroyImage(image);
    return p;
  }

  std::unique_ptr<gltest::Xvfb_Server> xvfb_;
  Display* dpy_ = nullptr;
  Window win_ = 0;
  Gl_Target target_;
  int number_ = 0;
  Gl_Context* ctx_ = nullptr;
};

TEST_F(GlX11, ContextWithStencilAndGlew) {
  ASSERT_NO_FATAL_FAILURE(Make_Context());
  EXPECT_STREQ(Gl_Context_Backend(ctx_), "glx");
  Gl_Format_Info f;
  ASSERT_EQ(Gl_Context_Format(ctx_, &f), number_);
  EXPECT_EQ(f.visual, XVisualIDFromVisual(DefaultVisual(dpy_, DefaultScreen(dpy_))));
  EXPECT_EQ(f.double_buffer, 1);
  EXPECT_GE(f.depth_bits, 24);
  EXPECT_GE(f.stencil_bits, 8);
  GLint stencil = 0, dbl = 0;
  glGetIntegerv(GL_STENCIL_BITS, &stencil);
  glGetIntegerv(GL_DOUBLEBUFFER, &dbl);
  EXPECT_GE(stencil, 8);
  EXPECT_EQ(dbl, 1);
  const char* note = "unset";
  EXPECT_EQ(Gl_Glew_Init(&note), static_cast<unsigned>(GLEW_OK)) << Gl_Error_Text();
  EXPECT_EQ(note, nullptr);  // GLEW works as it is on GLX
  EXPECT_TRUE(glewIsSupported("GL_VERSION_2_0 "));
  int w = 0, h = 0;
  EXPECT_EQ(Gl_Context_Size(ctx_, &w, &h), 1);
  EXPECT_EQ(w, W);
  EXPECT_EQ(h, H);
}

// The driver the display loaded stays when the display closes (the window
// layer closes it at the end of a run, and opens a new one in the tests).
TEST_F(GlX11, TheDriverOutlivesTheDisplay) {
  const std::set<std::string> before = gltest::Loaded();
  ASSERT_NO_FATAL_FAILURE(Make_Context());
  std::set<std::string> brought;
  for (const std::string& name : gltest::Loaded())
    if (before.count(name) == 0) brought.insert(name);
  // A driver linked in at start (none of Mesa's) leaves nothing to check.
  if (brought.empty()) GTEST_SKIP() << "the display loaded no driver of its own in this process";
  ASSERT_EQ(Gl_Context_Destroy(ctx_), 1);
  ctx_ = nullptr;
  XDestroyWindow(dpy_, win_);
  XCloseDisplay(dpy_);
  win_ = 0;
  dpy_ = nullptr;
  const std::set<std::string> after = gltest::Loaded();
  for (const std::string& name : brought) EXPECT_EQ(after.count(name), 1u) << name << " was unloaded";
}

TEST_F(GlX11, ClearReadsBackAndSwapShowsIt) {
  ASSERT_NO_FATAL_FAILURE(Make_Context());
  glViewport(0, 0, W, H);
  glDrawBuffer(GL_BACK);
  glReadBuffer(GL_BACK);
  glClearColor(1.0f, 128.0f / 255.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  EXPECT_EQ(gltest::Pixel(0, 0), 0xFF8000u);
  EXPECT_EQ(gltest::Pixel(W - 1, H - 1), 0xFF8000u);
  ASSERT_EQ(Gl_Context_Swap(ctx_), 1) << Gl_Error_Text();
  glFinish();
  EXPECT_EQ(Shown(0, 0), 0xFF8000ul);
  EXPECT_EQ(Shown(W - 1, H - 1), 0xFF8000ul);
}

TEST_F(GlX11, RasterFontStringDraws) {
  ASSERT_NO_FATAL_FAILURE(Make_Context());
  std::unique_ptr<Canvas_Font, void (*)(Canvas_Font*)> font(Canvas_Font_Create("Arial", 12, 700, 0),
                                                             Canvas_Font_Destroy);
  ASSERT_NE(font, nullptr);
  glDrawBuffer(GL_BACK);
  glReadBuffer(GL_BACK);
  gltest::Expect_Raster_Text(font.get(), "Vorlan: Ag_{j} 0x1F?", 4, 20, W, H);
}

TEST_F(GlX11, AFormatOfAnotherVisualOrAGoneWindowFailsCleanly) {
  const int count = Gl_Format_List(target_, nullptr, 0);
  ASSERT_GT(count, 0) << Gl_Error_Text();
  std::vector<Gl_Format_Info> all(static_cast<std::size_t>(count));
  ASSERT_EQ(Gl_Format_List(target_, all.data(), count), count);
  const unsigned long visual = XVisualIDFromVisual(DefaultVisual(dpy_, DefaultScreen(dpy_)));
  int other = 0;
  for (const auto& f : all)
    if (f.rgba && f.visual != visual) other = f.number;
  ASSERT_NE(other, 0);
  EXPECT_EQ(Gl_Format_Set(target_, other), 0);
  EXPECT_NE(std::string(Gl_Error_Text()).find("visual"), std::string::npos) << Gl_Error_Text();
  EXPECT_EQ(Gl_Context_Create(target_, other), nullptr);

  // The window goes away under a live context: calls fail, the program goes on.
  ASSERT_NO_FATAL_FAILURE(Make_Context());
  Gl_Context_Release();
  XDestroyWindow(dpy_, win_);
  win_ = 0;
  XSync(dpy_, False);
  EXPECT_EQ(Gl_Context_Make_Current(ctx_), 0);
  EXPECT_EQ(Gl_Context_Current(), nullptr);
  EXPECT_EQ(Gl_Context_Size(ctx_, nullptr, nullptr), 0);
  EXPECT_EQ(Gl_Format_Set(target_, number_), 0);
}

}  // namespace
