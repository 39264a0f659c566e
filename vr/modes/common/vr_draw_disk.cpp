// The flat and the long brush (one cylinder mesh each: index 1 the disk,
// index 0 the cylinder): the noise-textured paint look and the restore
// look under a faint wire-frame.
#include <GL/glew.h>

#include "core/opengl/ogl_context.h"
#include "vr/modes/common/vr_brush.h"
#include "vr/modes/common/vr_brush_gl.h"

namespace vr_brush {

namespace {

constexpr char Disk_Unit[] = "vr_draw_disk";

// Makes whichever of the mesh's three buffers are missing. The mesh is computed only when at least
// one is, so a repeated draw costs no more than the three checks.
void Disk_Buffers(int index) {
  Made& made = VR_Tool_Objects();
  unsigned* ids[3] = {&made.disk_position[index], &made.disk_normal[index], &made.disk_texcoord[index]};
  bool missing = false;
  for (unsigned* id : ids) missing = missing || !Brush_Has_Buffer(*id);
  if (!missing) return;
  const Mesh mesh = VR_Cylinder_Mesh(index);
  const std::vector<float>* arrays[3] = {&mesh.position, &mesh.normal, &mesh.texcoord};
  for (int i = 0; i < 3; ++i)
    if (!Brush_Has_Buffer(*ids[i])) *ids[i] = Brush_Buffer(*arrays[i]);
}

// Reuses the texture of this brush shape when it still exists, and otherwise computes the noise
// and keeps the new name for the next draw.
void Disk_Texture(int index) {
  Made& made = VR_Tool_Objects();
  if (Brush_Has_Texture(made.disk_texture[index])) {
    glBindTexture(GL_TEXTURE_2D, made.disk_texture[index]);
    return;
  }
  made.disk_texture[index] = Brush_Texture(VR_Disk_Perlin(index), Disk_Unit,
                                           {"VR_Disk_Perlin: glBindTexture", "VR_Disk_Perlin: glTexParameter",
                                            "VR_Disk_Perlin: glTexImage2D"});
}

// Each gl...Pointer call records the buffer bound at that moment, so every bind has to come
// directly before its pointer call.
void Disk_Arrays(int index, bool texcoord) {
  const Made& made = VR_Tool_Objects();
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  glBindBuffer(GL_ARRAY_BUFFER, made.disk_position[index]);
  glVertexPointer(3, GL_FLOAT, 0, nullptr);
  glBindBuffer(GL_ARRAY_BUFFER, made.disk_normal[index]);
  glNormalPointer(GL_FLOAT, 0, nullptr);
  if (texcoord) {
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glBindBuffer(GL_ARRAY_BUFFER, made.disk_texcoord[index]);
    glTexCoordPointer(2, GL_FLOAT, 0, nullptr);
  }
  // The recorded pointers keep their buffers, so unbinding here does not disturb the draw that
  // follows.
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// Also switches off the texture coordinates, which the restore look never switched on; disabling
// an array that is already off changes nothing.
void Disk_Arrays_Off() {
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
}

}  // namespace

void VR_Cylinder_Draw_Paint(int index, const Colour& colour) {
  Disk_Texture(index);
  Disk_Buffers(index);
  Brush_No_Shine();
  Brush_Material(colour);
  glEnable(GL_LIGHTING);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  Brush_Ambient();
  glEnable(GL_CULL_FACE);
  glShadeModel(GL_SMOOTH);
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
  glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_MODULATE);
  // The combined alpha is multiplied by 4 and clamped to 1: 0.2 becomes 0.8, and 0.25 or more
  // becomes opaque.
  glTexEnvf(GL_TEXTURE_ENV, GL_ALPHA_SCALE, 4.0f);
  Ogl_Errors(Disk_Unit, __LINE__, "VR_Cylinder_Draw_Paint: glTexEnv");
  Disk_Arrays(index, true);
  glDrawArrays(GL_TRIANGLES, 0, Cylinder_Vertices(index));
  Disk_Arrays_Off();
  // Lighting, the depth test and the texture environment's scale stay as
  // they are: the next drawing of the eye sets its own.
  glDisable(GL_BLEND);
  glDisable(GL_TEXTURE_2D);
}

// Draws the same triangles twice, first as lines and then filled, with one setup of the arrays.
// Texture coordinates are left out because this look uses no texture.
void VR_Cylinder_Draw_Restore(int index, const Colour& colour) {
  Disk_Buffers(index);
  glEnable(GL_LIGHTING);
  glEnable(GL_DEPTH_TEST);
  Brush_No_Shine();
  Brush_Material(colour);
  Brush_Ambient();
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_CULL_FACE);
  glShadeModel(GL_SMOOTH);
  Disk_Arrays(index, false);
  glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  glColor4f(0.0f, 0.0f, 0.0f, 0.3f);
  glLineWidth(1.3f);
  glEnable(GL_LINE_SMOOTH);
  // With lighting on, the colour would be computed by the lighting; the lines need it off to take
  // the translucent black from glColor4f.
  glDisable(GL_LIGHTING);
  glDrawArrays(GL_TRIANGLES, 0, Cylinder_Vertices(index));
  glEnable(GL_LIGHTING);
  // Polygon mode persists, so without this the second pass, and later drawings too, would come out
  // as lines.
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glDrawArrays(GL_TRIANGLES, 0, Cylinder_Vertices(index));
  Disk_Arrays_Off();
  glDisable(GL_LIGHTING);
  glDisable(GL_LINE_SMOOTH);
  glDisable(GL_BLEND);
}

}  // namespace vr_brush
