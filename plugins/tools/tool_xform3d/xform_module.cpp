// The 3D transform tool's registration, variables and 3D draw bits: bit 42
// loads the window's view transform (shifted by minus its centre) as the
// modelview at the start of every 3D draw, after the camera's projection;
// bit 57 draws the glyph of the gesture in progress.
#include <GL/glew.h>

#include <cstdint>

#include "core/model/broadcast.h"
#include "core/model/change_words.h"
#include "core/model/shared_value.h"
#include "core/view/view_common.h"
#include "platform/os/os_export.h"
#include "plugins/common/module_entries.h"
#include "plugins/common/module_words.h"
#include "plugins/tools/common/tool_frame.h"
#include "plugins/tools/tool_xform3d/tool_xform3d_names.h"
#include "plugins/tools/tool_xform3d/xform_state.h"
#include "plugins/tools/tool_xform3d/xform_texts.h"
#include "support/utilcore/messages.h"

namespace {

constexpr std::uint64_t Bit_Modelview = 1ull << 42;
constexpr std::uint64_t Bit_Glyphs = 1ull << 57;

struct Storage {
  std::uint16_t interface = xform::Style_Track;
  std::uint16_t feedback = xform::Kind_None;
  Vector_4 position;
  Matrix_4x4 sphere;
  float radius = 0.0f;
};
Storage Own;

// Registered in this order. Names are matched whole: a foreign name never
// reaches another variable's storage by sharing one of its letters.
const module_words::Var_Entry kVars[] = {
    {var_names::TRANSFO_INTERFACE, &Own.interface, 0x8020, 1},
    {var_names::TRANSFO_FEEDBACK, &Own.feedback, 0x8020, 1},
    {var_names::TRANSFO_POS, &Own.position, 0x2000, 1},
    {var_names::TRANSFO_ROT, &Own.sphere, 0x2000, 1},
    {var_names::TRANSFO_DST, &Own.radius, 0x80, 1},
};
constexpr int kVar_Nb = sizeof kVars / sizeof kVars[0];
char* Var_Names[kVar_Nb];

tool_frame::Bound<std::uint16_t> interface_var(var_names::TRANSFO_INTERFACE);
tool_frame::Bound<std::uint16_t> feedback_var(var_names::TRANSFO_FEEDBACK);
tool_frame::Bound<Vector_4> position_var(var_names::TRANSFO_POS);
tool_frame::Bound<Matrix_4x4> sphere_var(var_names::TRANSFO_ROT);
tool_frame::Bound<float> radius_var(var_names::TRANSFO_DST);

template <class T>
T& Or_Own(tool_frame::Bound<T>& bound, T& own) {
  T* p = bound.Get();
  return p != nullptr ? *p : own;
}

void Forget_All() {
  interface_var.Forget();
  feedback_var.Forget();
  position_var.Forget();
  sphere_var.Forget();
  radius_var.Forget();
}

void Draw_Modelview(Vorlan_Window* w) {
  float m[16];
  glMatrixMode(GL_MODELVIEW);
  glLoadMatrixf(w->View_Rotation.to_float(m));
  glTranslatef(-w->View_Centre.x, -w->View_Centre.y, -w->View_Centre.z);
  glGetFloatv(GL_MODELVIEW_MATRIX, m);
  // A mode's worker casts rays through it meanwhile: stored whole.
  Matrix_4x4 model_view;
  (void)model_view.from_float(m);
  Shared_Assign(&w->Model_View, model_view);
  view::Gl_Errors(xform_texts::Gl_Source, xform_texts::Gl_Line, xform_texts::Gl_Step);
}

}  // namespace

namespace xform {

std::uint16_t& Interface() { return Or_Own(interface_var, Own.interface); }
std::uint16_t& Feedback() { return Or_Own(feedback_var, Own.feedback); }
Vector_4& Position() { return Or_Own(position_var, Own.position); }
Matrix_4x4& Sphere() { return Or_Own(sphere_var, Own.sphere); }
float& Radius() { return Or_Own(radius_var, Own.radius); }

bool Is_3D(const Vorlan_Window* w) {
  return w != nullptr && !Window_Is_Code(w) && w->Class_A_Get() == WINDOW_MODE_3D;
}

void View_Changed(Vorlan_Window* w) {
  (void)Fct_Update(UPDATE_VIEW_CHANGED, w, nullptr, nullptr);
  Redraw_3D(w);
}

void Redraw_3D(Vorlan_Window* w) { (void)Fct_Redraw(REDRAW_3D_WINDOWS, w, nullptr, nullptr); }

}  // namespace xform

VORLAN_MODULE_TEXT_ENTRIES(xform_texts)

VORLAN_PLUGIN_ENTRY int Init() {
  Error_Fct(hwnd, Level_Trace, xform_texts::Trace_Init);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Exit() {
  Error_Fct(hwnd, Level_Trace, xform_texts::Trace_Exit);
  Forget_All();
  return 1;
}

VORLAN_PLUGIN_ENTRY int Variable_Register(char*** names) {
  return module_words::Register(kVars, kVar_Nb, Var_Names, names);
}

VORLAN_PLUGIN_ENTRY void* Variable_Get(const char* name, int* count, Var_Type* type, Var_Callback* callback) {
  return module_words::Get(kVars, kVar_Nb, name, count, type, callback);
}

VORLAN_PLUGIN_ENTRY std::uint64_t Draw_Register() { return Bit_Modelview | Bit_Glyphs; }

// [gui thread, the window's context current]
VORLAN_PLUGIN_ENTRY int Draw(std::uint64_t bit, Vorlan_Window* w, int) {
  if (w == nullptr || Window_Is_Code(w)) return 0;
  if (bit & Bit_Modelview) Draw_Modelview(w);
  if (bit & Bit_Glyphs) return xform::Draw_Glyphs(w);
  return 1;
}
