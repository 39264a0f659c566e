// Boxes: a recessed face inside a bevel ring, with a title at the top-left
// unless the style places it elsewhere.
#include <GL/glew.h>

#include <algorithm>

#include "vr/lib/widgets/vr_boxes.h"
#include "vr/lib/widgets/vr_common.h"
#include "vr/lib/widgets/vr_texts.h"

using namespace vr_common;

namespace {

// Turns the rectangle X, Y, W, H into a body of quads and draws it, lit or flat, with an optional
// image and title. Init has to come first, since it stores the quads and GL buffers that Draw,
// Select and Deselect work on. Hover changes touch one quad's colour and leave the shape alone.
// Quads 0 to 11 are ring and walls and quad 12 is the face.
constexpr int Face = 12;

}  // namespace

void VR_Boxs::Init(Win_Handle window) {
  if (!Prologue(*this, window, vr_texts::Warn_Boxs)) return;
  Hover = 0;
  Defaults(*this);
  const Text_Sizes s = Name_Texture(*this);
  Free_Body(*this);
  const auto body = vr_geometry::Box(X, Y, W, H, Bevel, vr_geometry::Opaque(Color), 0);
  if (Store_Body(*this, body.data(), static_cast<int>(body.size()))) Upload_Body(*this);
  if (s.tex_w != 0) {
    const auto place = vr_geometry::Place_Text(*this, {Bevel + 4, Bevel + 4, 0}, s.text_w, s.text_h, s.tex_w, s.tex_h);
    Room_Check(*this, vr_texts::Room_Box, place, s.text_w, s.text_h);
    if (Store_Text(*this, place)) Upload_Text(*this);
  }
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void VR_Boxs::Draw() {
  Usage(*this, "VR_Boxs::Draw");
  if (W <= 0 || H <= 0 || (Style & TOOL_HIDDEN) != 0) return;
  glPushMatrix();
  glTranslatef(0.0f, 0.0f, static_cast<float>(Z));
  if ((Style & TOOL_FLAT) != 0) {
    Flat(*this, true);
  } else {
    const bool no_face = (Style & TOOL_NO_FACE) != 0;
    Lit_Open(*this);
    // TOOL_NO_FACE stops at quad 11, so 48 vertices are drawn instead of 52. Together with
    // TOOL_FACE_UNLIT the face is then drawn once, by the unlit pass below, as the colour picker's
    // swatch needs.
    Lit_Quads(0, 4 * std::min<int>(no_face ? Face : Face + 1, Quad_Count));
    glDisable(GL_LIGHTING);
    // The colour arrays are still on, so the face shows its own colour.
    if ((Style & TOOL_FACE_UNLIT) != 0 && Quad_Count > Face) Lit_Quads(4 * Face, 4);
    Lit_Close();
    if (Image != nullptr && Hover == 0) Image_Pass(*this);
    Text_Pass(*this, 0, no_face ? 1.0f : 2.0f);
  }
  glDisableClientState(GL_VERTEX_ARRAY);
  glPopMatrix();
}

int VR_Boxs::Select(int /*event*/, float u, float v) {
  if ((Style & TOOL_INERT) != 0) return Hover;
  Usage(*this, "VR_Box::Select");
  if (W <= 0 || H <= 0) return 0;
  const std::int16_t hit = vr_geometry::Hit(*this, u, v) ? 1 : 0;
  if (hit != Hover) {
    Hover = hit;
    // A swatch with TOOL_NO_FACE must keep the colour it shows, so hovering leaves its face alone.
    if ((Style & (TOOL_NO_FACE | TOOL_FLAT)) == 0) {
      Recolor(*this, Face, 1, hit != 0 ? Vr_Color_Hover : Color.get());
      Upload_Colors(*this);
    }
  }
  return Hover;
}

void VR_Boxs::Deselect() {
  if ((Style & TOOL_INERT) != 0 || Hover == 0) return;
  Hover = 0;
  if ((Style & (TOOL_NO_FACE | TOOL_FLAT)) != 0) return;
  Recolor(*this, Face, 1, Color.get());
  Upload_Colors(*this);
}
