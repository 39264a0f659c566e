// Shared set-up of the OpenGL service tests: the window layer (headless or
// on an Xvfb server of the test's own) with one window, the module
// variables the services read, a box that answers itself, and pixel
// read-back of the window's drawable.
#pragma once

#include <gtest/gtest.h>

#include <GL/glew.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/opengl/ogl_context.h"
#include "core/opengl/ogl_internal.h"
#include "platform/gl/gl_context.h"
#include "platform/window/win_platform.h"
#include "platform/window/win_queue.h"
#include "platform/window/win_window.h"
#include "tests/core/opengl/ogl_boxes.h"
#include "tests/core/model/fake_variables.h"
#include "tests/testkit/capture_sink.h"

namespace ogltest {

// The OpenGL module's variables and the ones the drawings read.
struct Variables {
  std::uint32_t opengl_flag = 0, opengl_context = 0, opengl_state = 0;
  std::uint8_t color_scheme = 3, color_clasic = 1;
  float tag_mix = 0.5f;
  std::uint32_t window_max = 10;
  char* icon_path = nullptr;
  void Register(coretest::Fake_Variables& vars) {
    vars.Add("$OPENGL_FLAG", &opengl_flag);
    vars.Add("$OPENGL_CONTEXT", &opengl_context);
    vars.Add("$OPENGL_STATE", &opengl_state);
    vars.Add("$COLOR_SCHEME", &color_scheme);
    vars.Add("$COLOR_CLASIC", &color_clasic);
    vars.Add("$TAG_MIX", &tag_mix);
    vars.Add("$WINDOW_MAX", &window_max);
    vars.Add("$DEFAULT_ICON_PATH", &icon_path);
  }
};

// The window layer on `backend` with windows of a W × H client area.
class Layer {
 public:
  explicit Layer(const char* backend) { open_ = Win_Init(backend) != 0; }
  ~Layer() {
    if (open_) Win_Shutdown();
  }
  Layer(const Layer&) = delete;
  Layer& operator=(const Layer&) = delete;
  bool open() const { return open_; }
  Win_Handle Window(int w, int h) {
    if (!open_) return nullptr;
    if (!registered_) {
      Win_Class cls;
      cls.name = "OGLTEST";
      cls.proc = Win_Default_Proc;
      registered_ = Win_Register_Class(cls) != 0;
    }
    Win_Rect r{0, 0, w, h};
    Win_Adjust_Rect(&r, WS_OVERLAPPEDWINDOW, 0);
    return Win_Create_Window("OGLTEST", "ogl", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 10, 10, r.Width(), r.Height(),
                             nullptr, 0, nullptr);
  }

 private:
  bool open_ = false;
  bool registered_ = false;
};

// A w × h window of the layer with an RGB format and its GL context made
// current; NULL, with the failing step recorded, when any step fails.
inline Win_Handle Current_Window(Layer& layer, int w, int h) {
  if (!layer.open()) {
    ADD_FAILURE() << "the window layer did not open";
    return nullptr;
  }
  const Win_Handle window = layer.Window(w, h);
  if (window == nullptr) {
    ADD_FAILURE() << "no window";
    return nullptr;
  }
  if (OpenGL_PixelFormat_RGB(window) != 1 || OpenGL_Context_On(window, 1) != 1) {
    ADD_FAILURE() << "no current GL context";
    return nullptr;
  }
  return window;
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

// 0x00RRGGBB of a pixel of the drawable (y up).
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

inline int Count(const std::vector<std::uint32_t>& pixels, std::uint32_t colour) {
  int n = 0;
  for (std::uint32_t p : pixels) n += p == colour;
  return n;
}

// A headless window with its pass open (flags 1), cleared black, in pixel
// units. Every case starts with the services' state forgotten.
class Pass_Test : public ::testing::Test {
 protected:
  static constexpr int W = 64, H = 48;
  void SetUp() override {
    Fresh_Gl_Run();
    vars_.Register(fake_);
    window_ = Current_Window(layer_, W, H);
    ASSERT_NE(window_, nullptr);
    Pixel_Projection(W, H);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  }
  void TearDown() override { OpenGL_Context_Off(window_, 1); }

  coretest::Fake_Variables fake_;
  Variables vars_;
  Layer layer_{"headless"};
  Win_Handle window_ = nullptr;
};

}  // namespace ogltest
