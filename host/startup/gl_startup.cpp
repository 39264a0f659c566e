/*
 * Checks at start-up that the main window and the first image window can draw with OpenGL, and at
 * shutdown takes down the contexts kept in the two pairs of slot arrays. Both halves work on
 * shared global slots, in which a null context marks an empty slot.
 */
#include "host/startup/gl_startup.h"

#include <GL/glew.h>

#include "core/view/vorlan_window.h"
#include "core/opengl/ogl_context.h"
#include "core/opengl/ogl_gizmo.h"
#include "host/startup/startup_texts.h"
#include "platform/gl/gl_context.h"
#include "support/utilcore/identity.h"
#include "support/utilcore/messages.h"

namespace {

// A failed deletion is reported but its slot is still emptied and the loop goes on, so a second
// call never meets the same context again.
int Destroy_All(Win_Handle* windows, Gl_Context** contexts) {
  int ok = 1;
  for (int i = 0; i < OGL_CONTEXT_SLOTS; ++i) {
    if (contexts[i] == nullptr) continue;
    if (!Gl_Context_Destroy(contexts[i])) {
      Error_Fct(hwnd, Level_Warning, startup_texts::Unable_To_Delete_OpenGL_Context, i);
      ok = 0;
    }
    contexts[i] = nullptr;
    windows[i] = nullptr;
  }
  return ok;
}

}  // namespace

int Main_GL_Check() {
  if (!OpenGL_PixelFormat_RGB(hwnd)) {
    Error_Fct(hwnd, Level_Trace, startup_texts::File_Line, __FILE__, __LINE__);
    Error_Fct(hwnd, Level_Error,
              startup_texts::OpenGL_PixelFormat_RGB_Failed_The_Program);
    return 0;
  }
  // The context test needs the first image window; before the window
  // module made one there is nothing to draw into yet.
  Vorlan_Window* first = Window_List_Get(0);
  if (first == nullptr || first->Draw_Handle == nullptr) return 1;
  if (!OpenGL_Context_On(first->Draw_Handle, OGL_PASS_BACK_BUFFER)) return 0;
  // GLEW is asked between Context_On and Context_Off, while a context is current. Missing OpenGL
  // 2.0 support only warns: the answer stays 1.
  Error_Fct(hwnd, Level_Trace, startup_texts::Status_Using_GLEW, reinterpret_cast<const char*>(glewGetString(GLEW_VERSION)));
  if (!glewIsSupported("GL_VERSION_2_0 "))
    Error_Fct(hwnd, Level_Warning, startup_texts::Warning_Support_For_Necessary_OpenGL_Extensions);
  (void)OpenGL_Context_Off(first->Draw_Handle, OGL_PASS_BACK_BUFFER);
  return 1;
}

int Main_GL_Delete_Contexts() {
  OpenGL_Draw_Gizmo_Exit();
  int ok = Destroy_All(Old_RGBA_Wnd, Old_RGBA_Ctx);
  // The &= evaluates its right side even when ok is already 0, so a failure among the first set
  // never skips the overlay contexts.
  ok &= Destroy_All(Old_Overlay_Wnd, Old_Overlay_Ctx);
  Flag_Context = nullptr;
  Gl_Shutdown();
  return ok;
}
