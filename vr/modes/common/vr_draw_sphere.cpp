// The round brush: the noise-textured paint look, and the restore look, a
// plain translucent sphere under a faint wire-frame.
#include <GL/glew.h>

#include "core/opengl/ogl_context.h"
#include "vr/modes/common/vr_brush.h"
#include "vr/modes/common/vr_brush_gl.h"

namespace vr_brush {

namespace {

constexpr char Sphere_Unit[] = "vr_draw_sphere";

// Makes the positions alone, which is all the restore look needs; the paint look later reuses this
// buffer.
void Sphere_Positions() {
  Made& made = VR_Tool_Objects();
  if (Brush_Has_Buffer(made.sphere_position)) return;
  made.sphere_position = Brush_Buffer(VR_Sphere_Mesh().position);
}

// Readies the texture and both buffers for the paint look. Each is checked by itself, because the
// restore look may already have made the positions.
void Sphere_Objects() {
  Made& made = VR_Tool_Objects();
  if (Brush_Has_Texture(made.sphere_texture)) {
    glBindTexture(GL_TEXTURE_2D, made.sphere_texture);
  } else {
    made.sphere_texture = Brush_Texture(VR_Sphere_Perlin(), Sphere_Unit,
                                        {"VR_Sphere_Perlin: glBindTexture", "VR_Sphere_Perlin: glTexParameter",
                                         "VR_Sphere_Perlin: glTexImage2D"});
  }
  // The mesh is computed once for both buffers, and only when one of them is missing.
  if (!Brush_Has_Buffer(made.sphere_position) || !Brush_Has_Buffer(made.sphere_texcoord)) {
    const Mesh mesh = VR_Sphere_Mesh();
    if (!Brush_Has_Buffer(made.sphere_position)) made.sphere_position = Brush_Buffer(mesh.position);
    if (!Brush_Has_Buffer(made.sphere_texcoord)) made.sphere_texcoord = Brush_Buffer(mesh.texcoord);
  }
}

// Positions as vertices and as normals (the unit sphere's own normals).
void Sphere_Arrays(bool texcoord) {
  const Made& made = VR_Tool_Objects();
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  // This one binding serves both pointer calls below, as each records the buffer bound when it is
  // called.
  glBindBuffer(GL_ARRAY_BUFFER, made.sphere_position);
  glVertexPointer(3, GL_FLOAT, 0, nullptr);
  glNormalPointer(GL_FLOAT, 0, nullptr);
  if (texcoord) {
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glBindBuffer(GL_ARRAY_BUFFER, made.sphere_texcoord);
    glTexCoordPointer(2, GL_FLOAT, 0, nullptr);
  }
  // The pointers have recorded their buffers, so the draw works without a binding.
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void Sphere_Arrays_Off() {
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
}

}  // namespace

void VR_Sphere_Draw(const Colour& colour) {
  glEnable(GL_LIGHTING);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  Brush_Ambient();
  Brush_Material(colour);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_CULL_FACE);
  glShadeModel(GL_SMOOTH);
  glEnable(GL_TEXTURE_2D);
  // Sphere_Objects may upload the noise texture further down, and the unpack alignment applies to
  // that upload.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  // The noise's alpha times the material's, times 4: at full pressure every
  // texel from a quarter of full opacity up is opaque.
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
  glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_MODULATE);
  glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, GL_TEXTURE);
  glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
  glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_MODULATE);
  glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA, GL_TEXTURE);
  glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA, GL_SRC_ALPHA);
  // A texel alpha of 0.5 with a material alpha of 0.25 gives 0.5 * 0.25 * 4 = 0.5; results above 1
  // are clamped.
  glTexEnvf(GL_TEXTURE_ENV, GL_ALPHA_SCALE, 4.0f);
  Ogl_Errors(Sphere_Unit, __LINE__, "VR_Sphere_Draw: glTexEnv");
  Sphere_Objects();
  Sphere_Arrays(true);
  glDrawArrays(GL_TRIANGLES, 0, Sphere_Vertices);
  Sphere_Arrays_Off();
  // Set back to 1, or later textured drawings in GL_COMBINE mode would also have their alpha
  // multiplied by 4.
  glTexEnvf(GL_TEXTURE_ENV, GL_ALPHA_SCALE, 1.0f);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_LIGHTING);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
}

// Draws the sphere twice from one setup of the arrays: the black lines first, then the lit
// translucent surface. No texture coordinates are needed.
void VR_Sphere_Draw_Restore(const Colour& colour) {
  glEnable(GL_LIGHTING);
  glEnable(GL_DEPTH_TEST);
  Brush_No_Shine();
  Brush_Material(colour);
  Brush_Ambient();
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_CULL_FACE);
  glShadeModel(GL_SMOOTH);
  Sphere_Positions();
  Sphere_Arrays(false);
  glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  glColor4f(0.0f, 0.0f, 0.0f, 0.3f);
  glLineWidth(1.3f);
  glEnable(GL_LINE_SMOOTH);
  // The lines take their colour from glColor4f only while lighting is off; the filled pass needs
  // it on again for the material.
  glDisable(GL_LIGHTING);
  glPushMatrix();
  // Half a percent larger, so the lines lie just outside the surface and do not compete with it at
  // equal depth. The matrix is popped before the filled pass, which keeps the true size.
  glScalef(1.005f, 1.005f, 1.005f);
  glDrawArrays(GL_TRIANGLES, 0, Sphere_Vertices);
  glPopMatrix();
  glDisable(GL_LINE_SMOOTH);
  glEnable(GL_LIGHTING);
  // Needed before the second pass, which would otherwise draw lines again.
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glDrawArrays(GL_TRIANGLES, 0, Sphere_Vertices);
  Sphere_Arrays_Off();
  // The depth test is switched off here as well, so a later drawing that needs it must enable it
  // itself.
  glDisable(GL_LIGHTING);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
}

}  // namespace vr_brush
