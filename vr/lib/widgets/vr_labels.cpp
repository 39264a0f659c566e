// Labels: a free-standing line of text in the widget's colour.
#include <GL/glew.h>

#include "core/opengl/ogl_context.h"
#include "vr/lib/widgets/vr_boxes.h"
#include "vr/lib/widgets/vr_common.h"
#include "vr/lib/widgets/vr_text.h"
#include "vr/lib/widgets/vr_texts.h"
#include "widgets/tools.h"

using namespace vr_common;

// Renders Name into a texture at every Init and draws it as one quad in the widget's colour, with
// no body behind it. Black, the unset colour, becomes white.
void VR_Labels::Init(Win_Handle window) {
  if (!Prologue(*this, window, vr_texts::Warn_Labels)) return;
  if (Color.R == 0 && Color.G == 0 && Color.B == 0) Color = Colors(255, 255, 255, 0);
  Vr_Texture_Bind(&Text_Texture, Vr_Wrap::Edge);
  // Labels follow a change of their font fields at every Init.
  Z_Delete_Font(Window, Font);
  Font = nullptr;
  Text_Sizes s;
  (void)Text(Name, &Text_Bitmap, Font_Face, Font_Weight, Font_Size, &s.tex_w, &s.tex_h, &s.text_w, &s.text_h);
  // Deleted before the size is looked at, so a name that gave no texture leaves no quad for
  // Text_Pass to draw.
  Delete_Buffer(&Buffer_Text_Quad);
  Delete_Buffer(&Buffer_Text_Coords);
  if (s.tex_w != 0) {
    // With W 100, H 20, Bevel 2, no alignment bits and a 60 x 12 text, the corner lies at (X + 2,
    // Y + 6).
    const auto place = vr_geometry::Place_Text(*this, {Bevel, Bevel, 0}, s.text_w, s.text_h, s.tex_w, s.tex_h);
    if (Store_Text(*this, place)) Upload_Text(*this);
  }
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void VR_Labels::Draw() {
  Usage(*this, "VR_Labels::Draw");
  if (W <= 0 || H <= 0 || Name == nullptr) return;
  Text_Pass(*this, Color.get(), 1.5f);
  OGL_ERRORS("label", vr_texts::Step_Label);
  glDisableClientState(GL_VERTEX_ARRAY);
}
