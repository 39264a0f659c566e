// A headset panel to draw on without a headset: a headless window of the
// window layer (its handle is what the widgets reach fonts through) with an
// off-screen OpenGL context of its size, current on the calling thread,
// GLEW loaded; panel units map onto pixels, and one white light shines from
// the viewer so that faces turned to it show their own colour. Pixels are
// read back from the drawable and can be kept as a PNG.
//
// Used by the tests of the headset libraries and by their benchmarks.
// Widgets holding GL objects must be destroyed while the panel lives.
#pragma once

#include <GL/glew.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/canvas/canvas_png.h"
#include "platform/gl/gl_context.h"
#include "platform/gl/gl_format.h"
#include "platform/gl/gl_glew.h"
#include "platform/gl/gl_window.h"
#include "platform/window/win_platform.h"
#include "platform/window/win_queue.h"
#include "platform/window/win_window.h"

namespace vrtest {

class Gl_Panel {
 public:
  // A w x h panel; ok() says whether the window and context were made.
  Gl_Panel(int w, int h) : w_(w), h_(h) {
    if (Win_Init("headless") != 1) return;
    layer_ = true;
    Win_Class cls;
    cls.name = "VR_PANEL";
    cls.proc = Win_Default_Proc;
    (void)Win_Register_Class(cls);
    window_ = Win_Create_Window("VR_PANEL", "panel", WS_POPUP | WS_VISIBLE, 0, 0, 0, w, h, nullptr, 0, nullptr);
    Gl_Target target;
    if (window_ == nullptr || !Gl_Window_Target(window_, &target)) return;
    Gl_Format_Request request;
    const int number = Gl_Format_Choose(target, request);
    if (number == 0 || !Gl_Format_Set(target, number)) return;
    context_ = Gl_Context_Create(target, number);
    if (context_ == nullptr || !Gl_Context_Make_Current(context_)) return;
    if (Gl_Glew_Init(nullptr) != 0) return;
    ok_ = true;
    Projection();
  }
  ~Gl_Panel() {
    if (context_ != nullptr) (void)Gl_Context_Destroy(context_);
    Gl_Shutdown();
    if (layer_) Win_Shutdown();
  }
  Gl_Panel(const Gl_Panel&) = delete;
  Gl_Panel& operator=(const Gl_Panel&) = delete;

  bool ok() const { return ok_; }
  Win_Handle window() const { return window_; }
  int width() const { return w_; }
  int height() const { return h_; }

  // Panel unit (x, y) is pixel (x, y), y up; z from -100 (behind) to 100
  // (towards the viewer) is kept. Depth test on, the light of the head.
  void Projection() const {
    glViewport(0, 0, w_, h_);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, w_, 0, h_, -100, 100);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // Normals come as unit vectors times 100: the context normalises them,
    // as the headset modes' contexts do.
    glEnable(GL_NORMALIZE);
    const GLfloat none[4] = {0, 0, 0, 1}, white[4] = {1, 1, 1, 1}, towards_viewer[4] = {0, 0, 1, 0};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, none);
    glLightfv(GL_LIGHT0, GL_AMBIENT, none);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
    glLightfv(GL_LIGHT0, GL_SPECULAR, none);
    glLightfv(GL_LIGHT0, GL_POSITION, towards_viewer);
    glEnable(GL_LIGHT0);
  }

  void Clear(float grey = 0.0f) const {
    glClearColor(grey, grey, grey, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }

  // 0x00RRGGBB of a pixel (y up).
  static std::uint32_t Pixel(int x, int y) {
    GLubyte p[4] = {};
    glFinish();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
  }

  // Every pixel, top row first (the order of a picture file).
  std::vector<std::uint32_t> Pixels_Top_Down() const {
    std::vector<GLubyte> raw(static_cast<std::size_t>(w_) * h_ * 4);
    glFinish();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w_, h_, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    std::vector<std::uint32_t> out(static_cast<std::size_t>(w_) * h_);
    for (int y = 0; y < h_; ++y)
      for (int x = 0; x < w_; ++x) {
        const GLubyte* p = &raw[(static_cast<std::size_t>(y) * w_ + x) * 4];
        out[static_cast<std::size_t>(h_ - 1 - y) * w_ + x] =
            (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
      }
    return out;
  }

  // Keeps what was drawn as a PNG file.
  bool Save_Png(const std::string& path) const {
    const std::vector<std::uint32_t> pixels = Pixels_Top_Down();
    return Canvas_Write_Png_Pixels(pixels.data(), pixels.size(), w_, h_, path.c_str()) == 1;
  }

 private:
  int w_ = 0, h_ = 0;
  bool layer_ = false, ok_ = false;
  Win_Handle window_ = nullptr;
  Gl_Context* context_ = nullptr;
};

}  // namespace vrtest
