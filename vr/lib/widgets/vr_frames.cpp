// Frames: a plain slab behind a panel.
#include <GL/glew.h>

#include "core/opengl/ogl_context.h"
#include "vr/lib/widgets/vr_boxes.h"
#include "vr/lib/widgets/vr_common.h"
#include "vr/lib/widgets/vr_texts.h"

using namespace vr_common;

// Builds a closed slab from z = -Thickness to 0 under the widget's rectangle and draws it lit.
// Init drops the earlier body before it stores and uploads the new one, and Draw passes over a
// frame that has no vertex buffer.
void VR_Frames::Init(Win_Handle window) {
  if (!Prologue(*this, window, vr_texts::Warn_Frames)) return;
  // A frame in the side colour would vanish against the boxes on it.
  if (Color.R == 110 && Color.G == 110 && Color.B == 110) Set_Color(216, 216, 216);
  Free_Body(*this);
  const auto slab = vr_geometry::Frame(X, Y, W, H, Thickness, vr_geometry::Opaque(Color));
  // After a memory failure nothing is uploaded, and Draw then does nothing because Free_Body has
  // already deleted the old buffers.
  if (Store_Body(*this, slab.data(), static_cast<int>(slab.size()))) Upload_Body(*this);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void VR_Frames::Draw() {
  Usage(*this, "VR_Frames::Draw");
  if (W <= 0 || H <= 0 || (Style & TOOL_HIDDEN) != 0 || Buffer_Vertices == 0) return;
  const GLfloat none[4] = {0.0f, 0.0f, 0.0f, 1.0f}, dim[4] = {0.1f, 0.1f, 0.1f, 1.0f};
  glMaterialfv(GL_FRONT, GL_EMISSION, none);
  glMaterialfv(GL_FRONT, GL_SPECULAR, none);
  glMaterialf(GL_FRONT, GL_SHININESS, 0.0f);
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, dim);
  Lit_Open(*this);
  // Four vertices a quad, so the slab's 6 quads make 24.
  Lit_Quads(0, 4 * Quad_Count);
  OGL_ERRORS("frame", vr_texts::Step_Frame);
  Lit_Close();
  glDisableClientState(GL_VERTEX_ARRAY);
}

int VR_Frames::Select(int /*event*/, float u, float v) const { return vr_geometry::Hit(*this, u, v, 30) ? 1 : 0; }
