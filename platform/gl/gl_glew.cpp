// GLEW after the first context. The GLEW of the system is built for GLX:
// on an off-screen (EGL) context glewInit loads the OpenGL entry points and
// then fails on the GLX part for want of a GLX display. That failure is not
// ours to pass on once the OpenGL part is known to be loaded.
#include <GL/glew.h>

#include <atomic>

#include "platform/gl/gl_glew.h"
#include "platform/gl/gl_internal.h"

namespace {

std::atomic<bool> noted{false};

const char* const fallback_note =
    "GLEW cannot initialise its GLX part on the off-screen OpenGL context (no GLX display); "
    "its OpenGL entry points were loaded and are used.";

}  // namespace

unsigned Gl_Glew_Init(const char** note) {
  if (note) *note = nullptr;
  Gl_Context* c = gl_detail::Current();
  if (c == nullptr) {
    gl_detail::Fail("glewInit needs a current OpenGL context");
    return GLEW_ERROR_NO_GL_VERSION;
  }
  const GLenum code = glewInit();
  if (code == GLEW_OK) return GLEW_OK;
  if (c->kind == Gl_Kind::Egl && code == GLEW_ERROR_NO_GLX_DISPLAY) {
    // The OpenGL part ran first: it has read the context's version when
    // GLEW_VERSION_1_1 is set, and loaded whatever entry points the context has.
    if (GLEW_VERSION_1_1) {
      if (note && !noted.exchange(true)) *note = fallback_note;
      return GLEW_OK;
    }
    gl_detail::Fail("glewInit could not load the OpenGL entry points of the off-screen context");
    return GLEW_ERROR_NO_GL_VERSION;
  }
  gl_detail::Fail("glewInit failed: %s", reinterpret_cast<const char*>(glewGetErrorString(code)));
  return code;
}
