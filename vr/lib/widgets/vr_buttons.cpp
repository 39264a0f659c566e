// Buttons: a key standing 3·Bevel out of its ring, sunk to 1 when pressed,
// optionally with a check light on its top.
#include <GL/glew.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/opengl/ogl_context.h"
#include "support/utilcore/memory_error.h"
#include "vr/lib/widgets/vr_buttons.h"
#include "vr/lib/widgets/vr_common.h"
#include "vr/lib/widgets/vr_texts.h"

using namespace vr_common;

namespace {

// Draws a push button whose shape follows Value, and reports whether a point lies on it. Init
// builds body, light and name for the current Value. When Value later differs from Shown_Value,
// Draw goes through Adjust, which rewrites the stored quads and replaces their buffers before
// anything is drawn. Select and Deselect change colours but not Value. Of the 13 quads, 8 to 11
// are the key's walls and 12 is its top.
constexpr int Key_Walls = 8, Key_Top_Quad = 12, Body_Quads = 13;

// Writes z into elements 2, 5, 8 and 11, the third coordinate of the four corners. A null quad is
// skipped, so Adjust can pass one for a missing name or light.
void Set_Height(std::int16_t* quad, int z) {
  if (quad == nullptr) return;
  for (int k = 0; k < 4; ++k) quad[k * 3 + 2] = static_cast<std::int16_t>(z);
}

}  // namespace

// Light_Quad comes from malloc, so it goes back through free. Deleting the buffer is a GL call and
// needs the context current.
VR_Buttons::~VR_Buttons() {
  std::free(Light_Quad);
  Light_Quad = nullptr;
  Delete_Buffer(&Buffer_Light);
}

void VR_Buttons::Init(Win_Handle window) {
  if (!Prologue(*this, window, vr_texts::Warn_Buttons)) return;
  Shown_Value = Value;
  Hover = 0;
  Defaults(*this);
  const Text_Sizes s = Name_Texture(*this);
  Free_Body(*this);
  // Free_Body does not know the light's buffer. Draw shows a light whenever this name is not 0, so
  // clearing it also removes the light after TOOL_LIGHT is taken away.
  Delete_Buffer(&Buffer_Light);
  const bool pressed = Value != 0, light = (Style & TOOL_LIGHT) != 0;
  const auto body = vr_geometry::Button(X, Y, W, H, Bevel, pressed, light, vr_geometry::Opaque(Color));
  if (Store_Body(*this, body.data(), Body_Quads)) Upload_Body(*this);
  const int zt = vr_geometry::Key_Top(Bevel, pressed);
  if (light) {
    if (Light_Quad == nullptr) Light_Quad = static_cast<std::int16_t*>(std::malloc(12 * sizeof(std::int16_t)));
    if (Light_Quad == nullptr) {
      MEMORY_ERROR_MALLOC("Light_Quad", 12, 2);
    } else {
      const auto quad = vr_geometry::Light(X, Y, H, Bevel, zt);
      std::memcpy(Light_Quad, quad.data(), sizeof(std::int16_t) * 12);
      Buffer_Light = Buffer(Light_Quad, sizeof(std::int16_t) * 12);
    }
  }
  if (s.tex_w != 0) {
    // The light needs room to the left of the name: with Bevel 2 the margin is 18 instead of 6.
    const int left = light ? 7 * Bevel + 4 : Bevel + 4;
    const auto place = vr_geometry::Place_Text(*this, {left, Bevel + 4, zt}, s.text_w, s.text_h, s.tex_w, s.tex_h);
    if (Store_Text(*this, place)) Upload_Text(*this);
  }
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void VR_Buttons::Adjust() {
  Usage(*this, "VR_Buttons::Adjust");
  if (W < 1 || H < 1 || (Style & (TOOL_HIDDEN | TOOL_FLAT)) != 0 || Value == Shown_Value) return;
  if (Quad_Count != Body_Quads) return;  // never built: Init builds for the Value it finds
  const bool pressed = Value != 0;
  const auto body =
      vr_geometry::Button(X, Y, W, H, Bevel, pressed, (Style & TOOL_LIGHT) != 0, vr_geometry::Opaque(Color));
  Rewrite_Body(*this, body.data(), Body_Quads);
  const int zt = vr_geometry::Key_Top(Bevel, pressed);
  const bool text = Buffer_Text_Quad != 0 && Text_Quad != nullptr;
  const bool light = Buffer_Light != 0 && Light_Quad != nullptr;
  Set_Height(text ? Text_Quad : nullptr, zt);
  Set_Height(light ? Light_Quad : nullptr, zt);
  // Upload_Body overwrites the three buffer names without deleting them, so the old buffers have
  // to go first or they would leak.
  Delete_Buffer(&Buffer_Vertices);
  Delete_Buffer(&Buffer_Normals);
  Delete_Buffer(&Buffer_Colors);
  Upload_Body(*this);
  if (text) {
    // A new height leaves the texture coordinates as they were, so Buffer_Text_Coords is kept.
    Delete_Buffer(&Buffer_Text_Quad);
    Buffer_Text_Quad = Buffer(Text_Quad, sizeof(std::int16_t) * 12);
  }
  if (light) {
    Delete_Buffer(&Buffer_Light);
    Buffer_Light = Buffer(Light_Quad, sizeof(std::int16_t) * 12);
  }
  Shown_Value = Value;
}

void VR_Buttons::Draw() {
  Usage(*this, "VR_Buttons::Draw");
  if (W <= 0 || H <= 0 || (Style & TOOL_HIDDEN) != 0) return;
  if ((Style & TOOL_FLAT) != 0) {
    // The flat look is the same for both values, so this path returns before Adjust. Flat leaves
    // the vertex array on, hence the call after it.
    Flat(*this, true);
    glDisableClientState(GL_VERTEX_ARRAY);
    return;
  }
  if (Value != Shown_Value) Adjust();
  const bool pressed = Value != 0;
  const float lift = pressed ? 2.0f : 1.0f;
  Lit_Open(*this);
  Lit_Quads(0, 4 * std::min<int>(Body_Quads, Quad_Count));
  OGL_ERRORS("button", vr_texts::Step_Button);
  Lit_Close();
  Text_Pass(*this, pressed ? Vr_Rgb(255, 255, 255) : 0u, lift);
  OGL_ERRORS("button", vr_texts::Step_Button);
  if (Buffer_Light != 0) {
    glPushMatrix();
    // Lighting and texturing are off by now, so the light appears in this plain colour, red in the
    // low byte.
    const std::uint32_t c = Light != 0 ? Vr_Color_Pressed : Vr_Color_Side;
    glColor3ub(GLubyte(c & 0xFF), GLubyte((c >> 8) & 0xFF), GLubyte((c >> 16) & 0xFF));
    glBindBuffer(GL_ARRAY_BUFFER, Buffer_Light);
    glVertexPointer(3, GL_SHORT, 0, nullptr);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glEnableClientState(GL_VERTEX_ARRAY);
    glTranslatef(0.0f, 0.0f, lift);
    glDrawArrays(GL_QUADS, 0, 4);
    OGL_ERRORS("button", vr_texts::Step_Button);
    // A black outline round the light.
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glEnable(GL_LINE_SMOOTH);
    glLineWidth(2.0f);
    glColor3ub(0, 0, 0);
    // Half a unit nearer than the filled light, so the outline does not fight with it for depth.
    glTranslatef(0.0f, 0.0f, 0.5f);
    glDrawArrays(GL_QUADS, 0, 4);
    OGL_ERRORS("button", vr_texts::Step_Button);
    // Polygon mode and line width are global GL state; left as they were, later quads would come
    // out as outlines.
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glLineWidth(1.0f);
    glDisable(GL_LINE_SMOOTH);
    glPopMatrix();
  }
  glDisableClientState(GL_VERTEX_ARRAY);
}

int VR_Buttons::Select(int /*event*/, float u, float v) {
  Usage(*this, "VR_Buttons::Select");
  if (W <= 0 || H <= 0) return 0;
  const std::int16_t hit = vr_geometry::Hit(*this, u, v) ? 1 : 0;
  if (hit != Hover) {
    Hover = hit;
    if ((Style & TOOL_FLAT) == 0) {
      // Up, the whole key lights; pressed, only its top shows above the ring.
      const int first = Value != 0 ? Key_Top_Quad : Key_Walls;
      // Up, this recolours 5 quads from quad 8; pressed, 1 quad from quad 12.
      Recolor(*this, first, Body_Quads - first, hit != 0 ? Vr_Color_Hover : Color.get());
      Upload_Colors(*this);
    }
  }
  return Hover;
}

// Works on the stored colours without a size check, because Recolor and Upload_Colors return when
// there is no colour array.
void VR_Buttons::Deselect() {
  if (Hover == 0) return;
  Hover = 0;
  if ((Style & TOOL_FLAT) != 0) return;
  const int first = Value != 0 ? Key_Top_Quad : Key_Walls;
  Recolor(*this, first, Body_Quads - first, Color.get());
  Upload_Colors(*this);
}

int VR_Buttons::Read() {
  Usage(*this, "VR_Buttons::Read");
  return Value;
}
