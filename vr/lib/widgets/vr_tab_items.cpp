// Tab items: a trapezoid slab behind the panel plane with its name.
#include <GL/glew.h>

#include "core/opengl/ogl_context.h"
#include "vr/lib/widgets/vr_buttons.h"
#include "vr/lib/widgets/vr_common.h"
#include "vr/lib/widgets/vr_texts.h"

using namespace vr_common;

namespace {

// Builds a tab's body and name once in Init, then shows hover by recolouring one quad, Front, in
// the stored colours and uploading them again. Select sets Hover from the hit test and Deselect
// clears it; both upload only when Hover changes, so a resting pointer costs nothing. Value marks
// the selected tab: Draw turns it into white or black ink and Read returns it.
constexpr int Front = 4;

}  // namespace

void VR_TabItems::Init(Win_Handle window) {
  if (!Prologue(*this, window, vr_texts::Warn_Buttons)) return;
  Shown_Value = Value;
  // The body below is built in the plain colour. A Hover left at 1 would make the next Select on
  // this tab see no change and leave the front unlit.
  Hover = 0;
  Defaults(*this);
  const Text_Sizes s = Name_Texture(*this);
  Free_Body(*this);
  const auto body = vr_geometry::Tab(X, Y, W, H, Bevel, vr_geometry::Opaque(Color));
  if (Store_Body(*this, body.data(), static_cast<int>(body.size()))) Upload_Body(*this);
  if (s.tex_w != 0) {
    const auto place = vr_geometry::Place_Text(*this, {4, Bevel + 4, 0}, s.text_w, s.text_h, s.tex_w, s.tex_h);
    if (Store_Text(*this, place)) Upload_Text(*this);
  }
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void VR_TabItems::Draw() {
  Usage(*this, "VR_TabItems::Draw");
  if (W <= 0 || H <= 0 || (Style & TOOL_HIDDEN) != 0) return;
  glDisable(GL_TEXTURE_2D);
  if ((Style & TOOL_FLAT) != 0) {
    Flat(*this, true);
    glDisableClientState(GL_VERTEX_ARRAY);
    return;
  }
  Lit_Open(*this);
  Lit_Quads(0, 4 * Quad_Count);
  OGL_ERRORS("tabitem", vr_texts::Step_Button);
  Lit_Close();
  Text_Pass(*this, Value != 0 ? Vr_Rgb(255, 255, 255) : 0u, 1.0f);
  OGL_ERRORS("tabitem", vr_texts::Step_Button);
  glDisableClientState(GL_VERTEX_ARRAY);
}

int VR_TabItems::Select(int /*event*/, float u, float v) {
  Usage(*this, "VR_TabItems::Select");
  if (W <= 0 || H <= 0 || (Style & TOOL_INERT) != 0) return 0;
  const std::int16_t hit = vr_geometry::Hit(*this, u, v) ? 1 : 0;
  if (hit != Hover) {
    Hover = hit;
    if ((Style & TOOL_FLAT) == 0) {
      Recolor(*this, Front, 1, hit != 0 ? Vr_Color_Hover : Color.get());
      Upload_Colors(*this);
    }
  }
  return Hover;
}

void VR_TabItems::Deselect() {
  if (Hover == 0) return;
  Hover = 0;
  // Hover is cleared before this test, so flat tabs lose it too.
  if ((Style & TOOL_FLAT) != 0) return;
  Recolor(*this, Front, 1, Color.get());
  Upload_Colors(*this);
}

int VR_TabItems::Read() {
  Usage(*this, "VR_TabItems::Read");
  if (W <= 0 || H <= 0 || (Style & TOOL_INERT) != 0) return -1;
  return Value;
}

// Compares nothing: a Color changed since Init reaches the front here.
void VR_TabItems::Adjust() {
  Usage(*this, "VR_TabItems::Adjust");
  if (W < 1 || H < 1 || (Style & (TOOL_HIDDEN | TOOL_FLAT)) != 0) return;
  Recolor(*this, Front, 1, Hover != 0 ? Vr_Color_Hover : Color.get());
  Upload_Colors(*this);
}
