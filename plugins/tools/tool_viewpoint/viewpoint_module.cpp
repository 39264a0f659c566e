// The 3D camera tool: at the start of every 3D draw (bit 36, before the view
// transform's bit 42) it sets the projection of the window from its view
// state, with the look-at folded into the projection matrix so that the
// modelview holds only the scene's own transform, and keeps the result in
// the window for the tools and modes that turn window points into rays.
// Later passes of a progressive redraw reuse the matrix of pass 0.
#include <GL/glew.h>
#include <GL/glu.h>

#include <cstdint>

#include "core/model/change_words.h"
#include "core/model/shared_value.h"
#include "core/view/vorlan_window.h"
#include "core/view/view_common.h"
#include "platform/os/os_export.h"
#include "plugins/common/module_entries.h"
#include "plugins/tools/tool_viewpoint/viewpoint_texts.h"
#include "support/utilcore/messages.h"

namespace {

constexpr std::uint64_t Camera_Bit = 1ull << 36;
constexpr std::uint64_t Listens = (UPDATE_WINDOW_CUR | UPDATE_PANELS).bits;  // current window changed; global refresh

// Width over height of the window; a window not laid out yet (height 0)
// counts as square rather than giving an infinite aspect.
float Aspect(const Vorlan_Window& w) {
  if (w.Image_H == 0) return 1.0f;
  return float(w.Image_W) / float(w.Image_H);
}

}  // namespace

VORLAN_MODULE_TEXT_ENTRIES(viewpoint_texts)
VORLAN_PLUGIN_ENTRY std::uint64_t Draw_Register() { return Camera_Bit; }
VORLAN_PLUGIN_ENTRY std::uint64_t Update_Register() { return Listens; }
// The projection is rebuilt at every draw: nothing to do on an update.
VORLAN_PLUGIN_ENTRY int Update_A(std::uint64_t) { return 1; }

// [gui thread, the window's context current]
VORLAN_PLUGIN_ENTRY int Draw(std::uint64_t bit, Vorlan_Window* w, int pass) {
  Error_Fct(hwnd, Level_Trace_3, viewpoint_texts::Trace_Draw, static_cast<unsigned long long>(bit));
  if (w == nullptr || Window_Is_Code(w)) return 0;
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  float m[16];
  glMatrixMode(GL_PROJECTION);
  if (pass != 0) {
    glLoadMatrixf(w->Projection.to_float(m));
    return 1;
  }
  const double s = w->View_Extent;
  const double a = Aspect(*w);
  glLoadIdentity();
  if (w->FOV > 0.01f)
    gluPerspective(w->FOV, a, s, 3.0 * s);
  else
    glOrtho(-1.5 * s * a, 1.5 * s * a, -1.5 * s, 1.5 * s, s / 10.0, 3.0 * s);
  gluLookAt(2.0 * s * w->Eye.x, 2.0 * s * w->Eye.y, 2.0 * s * w->Eye.z, 0.0, 0.0, 0.0, w->Up.x, w->Up.y, w->Up.z);
  view::Gl_Errors(viewpoint_texts::Gl_Source, viewpoint_texts::Gl_Line, viewpoint_texts::Gl_Step);
  glGetFloatv(GL_PROJECTION_MATRIX, m);
  // A mode's worker casts rays through it meanwhile: stored whole.
  Matrix_4x4 projection;
  (void)projection.from_float(m);
  Shared_Assign(&w->Projection, projection);
  return 1;
}
