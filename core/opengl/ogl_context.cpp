// Drawing passes: the window's context made current, the fixed-function
// switches reset, the stencil modes, and the end of a pass.
#include <GL/glew.h>

#include <climits>

#include "core/model/model_variables.h"
#include "core/opengl/ogl_context.h"
#include "core/opengl/ogl_internal.h"
#include "core/opengl/opengl_texts.h"
#include "platform/gl/gl_context.h"
#include "platform/gl/gl_error.h"
#include "platform/gl/gl_glew.h"
#include "platform/gl/gl_window.h"
#include "platform/window/win_window.h"
#include "plugin_api/names/system_gl_names.h"
#include "support/utilcore/messages.h"

Win_Handle Old_RGBA_Wnd[OGL_CONTEXT_SLOTS];
Gl_Context* Old_RGBA_Ctx[OGL_CONTEXT_SLOTS];
Win_Handle Old_Overlay_Wnd[OGL_CONTEXT_SLOTS];
Gl_Context* Old_Overlay_Ctx[OGL_CONTEXT_SLOTS];
Gl_Context* Flag_Context = nullptr;
Gl_Context* Temp_Context = nullptr;

namespace {

constexpr const char* kUnit = "ogl_context";

std::uint8_t pass_state = 0;
std::uint8_t glew_pending = 1;
int stencil_reference = 1;
bool listening = false;
bool layer_noted = false;
// Key of each slot's context (see Ogl_Context_Key); never reused.
std::uint64_t slot_key[OGL_CONTEXT_SLOTS];
std::uint64_t next_key = 1;

std::uint32_t State() {
  static Model_Variable state(var_names::OPENGL_STATE);
  const std::uint32_t* p = state.As<std::uint32_t>();
  return p != nullptr ? *p : 0;
}

// The window is going away: its context goes with it, so that a later
// window given the same handle value starts with a context of its own.
void Window_Destroyed(Win_Handle window) {
  for (int i = 0; i < OGL_CONTEXT_SLOTS; ++i) {
    if (Old_RGBA_Wnd[i] != window) continue;
    Gl_Context* ctx = Old_RGBA_Ctx[i];
    if (ctx != nullptr) {
      if (Flag_Context == ctx) Flag_Context = nullptr;
      if (Temp_Context == ctx) Temp_Context = nullptr;
      if (!Gl_Context_Destroy(ctx))
        Error_Fct(hwnd, Level_Warning, opengl_texts::OpenGL_Context_Of_A_Closed_Window, Gl_Error_Text());
    }
    Old_RGBA_Wnd[i] = nullptr;
    Old_RGBA_Ctx[i] = nullptr;
    slot_key[i] = 0;
  }
}

// Off screen the drawable follows the window's client size.
void Fit_Size(Win_Handle window, Gl_Context* ctx) {
  Gl_Target t;
  int w = 0, h = 0;
  if (!Gl_Window_Target(window, &t) || t.x11_display != nullptr) return;
  if (!Gl_Context_Size(ctx, &w, &h) || (w == t.width && h == t.height)) return;
  if (!Gl_Context_Resize(ctx, t.width, t.height))
    Error_Fct(hwnd, Level_Warning, opengl_texts::OpenGL_Buffer_Not_Resized_To_X, t.width, t.height, Gl_Error_Text());
}

void Set_Stencil_Mode(std::uint8_t flags) {
  if (flags & OGL_PASS_STENCIL_WRITE)
    OpenGL_Stencil_On(255);
  else if (flags & OGL_PASS_STENCIL_MASK)
    OpenGL_Stencil_Off();
  else
    glDisable(GL_STENCIL_TEST);
}

}  // namespace

std::uint64_t Ogl_Context_Key() {
  Gl_Context* ctx = Gl_Context_Current();
  if (ctx == nullptr) return 0;
  for (int i = 0; i < OGL_CONTEXT_SLOTS; ++i)
    if (Old_RGBA_Ctx[i] == ctx) return slot_key[i];
  // A context made by someone else: its address is all there is.
  return reinterpret_cast<std::uintptr_t>(ctx) | (std::uint64_t{1} << 63);
}

bool Ogl_Texture_Valid(std::uint32_t name, std::uint64_t key) {
  return name != 0 && key != 0 && key == Ogl_Context_Key() && glIsTexture(name) == GL_TRUE;
}

int OpenGL_Context_Select(Win_Handle window) {
  Temp_Context = nullptr;
  int slot = -1;
  for (int i = 0; i < OGL_CONTEXT_SLOTS; ++i) {
    if (Old_RGBA_Wnd[i] == window && window != nullptr) {
      Temp_Context = Old_RGBA_Ctx[i];
      slot = i;
      break;
    }
  }
  if (Temp_Context != nullptr && Temp_Context == Flag_Context && Gl_Context_Current() == Temp_Context) {
    Fit_Size(window, Temp_Context);
    return 1;
  }
  if (!Win_Is_Window(window)) return 0;
  if (Temp_Context == nullptr) {
    if (slot < 0) {
      for (int i = 0; i < OGL_CONTEXT_SLOTS && slot < 0; ++i)
        if (Old_RGBA_Wnd[i] == nullptr) slot = i;
      if (slot < 0) return 0;
    }
    if (!listening) listening = Win_Add_Destroy_Listener(&Window_Destroyed) != 0;
    (void)OpenGL_PixelFormat_RGB(window);
    static Model_Variable context_var(var_names::OPENGL_CONTEXT);
    const std::uint32_t* wanted = context_var.As<std::uint32_t>();
    const int number = (wanted != nullptr && *wanted != 0) ? static_cast<int>(*wanted) : Ogl_Chosen_Format();
    Gl_Target t;
    if (!Gl_Window_Target(window, &t)) return 0;
    Temp_Context = Gl_Context_Create(t, number);
    if (Temp_Context == nullptr) {
      if (Ogl_Trace_On()) Error_Fct(hwnd, Level_Trace, opengl_texts::OpenGL_Context_Not_Made, Gl_Error_Text());
      return 0;
    }
    Old_RGBA_Wnd[slot] = window;
    Old_RGBA_Ctx[slot] = Temp_Context;
    slot_key[slot] = next_key++;
  } else {
    Fit_Size(window, Temp_Context);
  }
  Flag_Context = Temp_Context;
  return Gl_Context_Make_Current(Temp_Context);
}

int OpenGL_Context_On(Win_Handle window, std::uint8_t flags) {
  if (pass_state & 0x01) {
    pass_state &= static_cast<std::uint8_t>(~(OGL_PASS_STENCIL_WRITE | OGL_PASS_STENCIL_MASK));
    Set_Stencil_Mode(flags);
    return 1;
  }
  if (!OpenGL_Context_Select(window)) {
    if (Ogl_Trace_On()) Error_Fct(hwnd, Level_Trace, opengl_texts::File_Line, kUnit, __LINE__);
    Error_Fct(hwnd, Level_Warning, opengl_texts::In_ZGL_CONTEXT_RGB);
    return 0;
  }
  pass_state |= 0x01;
  if (glew_pending) {
    const char* note = nullptr;
    const unsigned code = Gl_Glew_Init(&note);
    if (note != nullptr && Ogl_Trace_On()) Error_Fct(hwnd, Level_Trace, "%s", note);
    if (code != GLEW_OK) {
      Error_Fct(hwnd, Level_Warning, opengl_texts::Warning_GlewInit_Failed);
      Error_Fct(hwnd, Level_Warning, "    %s", reinterpret_cast<const char*>(glewGetErrorString(code)));
      return 0;
    }
    glew_pending = 0;
  }
  if (State() & OGL_STATE_DOUBLE_BUFFER) {
    // A pass asked for the front buffer also draws into the back buffer and
    // shows it when it ends: X11 drivers do not all keep the front buffer of
    // a double-buffered window (Mesa's software path shows a stale copy of
    // it after a swap, which wipes everything the pass did not draw), while
    // the back buffer keeps its content from swap to swap, so incremental
    // and XOR drawings still build on what is shown.
    glDrawBuffer(GL_BACK);
    pass_state |= OGL_PASS_BACK_BUFFER;
  }
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_ALPHA_TEST);
  glDisable(GL_DITHER);
  glDisable(GL_LIGHTING);
  glDisable(GL_BLEND);
  glDisable(GL_COLOR_LOGIC_OP);
  glDisable(GL_DEPTH_TEST);
  Set_Stencil_Mode(flags);
  return 1;
}

int OpenGL_Context_Off(Win_Handle, std::uint8_t) {
  Gl_Context* ctx = Gl_Context_Current();
  if (ctx != nullptr) {
    glDisable(GL_STENCIL_TEST);
    if (pass_state & OGL_PASS_BACK_BUFFER) {
      glFlush();
      const std::uint32_t state = State();
      if (state & OGL_STATE_DOUBLE_BUFFER) {
        if ((state & OGL_STATE_LAYER_SWAP) && !layer_noted && Ogl_Trace_On()) {
          Error_Fct(hwnd, Level_Trace, opengl_texts::Layer_Planes_Not_Offered_Swap);
          layer_noted = true;
        }
        if (!Gl_Context_Swap(ctx) && Ogl_Trace_On())
          Error_Fct(hwnd, Level_Trace, opengl_texts::OpenGL_Swap_Failed, Gl_Error_Text());
      } else {
        glFlush();
      }
    }
    glFinish();
  }
  pass_state = 0;
  return 1;
}

void OpenGL_Stencil_On(int reference) {
  if (!(State() & OGL_STATE_STENCIL)) return;
  GLint bits = 0;
  glGetIntegerv(GL_STENCIL_BITS, &bits);
  const int most = bits >= 31 ? INT_MAX : (1 << (bits > 0 ? bits : 0)) - 1;
  if (reference > most) reference = most;
  if (reference < 0) reference = 0;
  stencil_reference = reference;
  glEnable(GL_STENCIL_TEST);
  glStencilMask(static_cast<GLuint>(reference));
  glStencilFunc(GL_ALWAYS, reference, 0xFF);
  glStencilOp(GL_KEEP, GL_REPLACE, GL_REPLACE);
  OGL_ERRORS(kUnit, "glStencil");
  pass_state = static_cast<std::uint8_t>((pass_state & ~OGL_PASS_STENCIL_MASK) | OGL_PASS_STENCIL_WRITE);
}

void OpenGL_Stencil_Off() {
  if (!(State() & OGL_STATE_STENCIL)) return;
  glEnable(GL_STENCIL_TEST);
  glStencilMask(0xFF);
  glStencilFunc(GL_EQUAL, 0, 0xFF);
  glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
  OGL_ERRORS(kUnit, "glStencil");
  pass_state = static_cast<std::uint8_t>((pass_state & ~OGL_PASS_STENCIL_WRITE) | OGL_PASS_STENCIL_MASK);
}

void Ogl_Context_Forget() {
  pass_state = 0;
  glew_pending = 1;
  stencil_reference = 1;
  Ogl_Chosen_Format_Forget();
}
