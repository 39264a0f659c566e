// The brush looks' GL objects and material.
#include <GL/glew.h>

#include "core/opengl/ogl_context.h"
#include "vr/modes/common/vr_brush_gl.h"

namespace vr_brush {

// The test for 0 comes first, so a name that was never made needs no GL call. GL also answers
// false for a name that was generated but never bound.
bool Brush_Has_Buffer(unsigned id) { return id != 0 && glIsBuffer(id) == GL_TRUE; }

bool Brush_Has_Texture(unsigned id) { return id != 0 && glIsTexture(id) == GL_TRUE; }

// The bytes are copied into GL by glBufferData, so `values` may be freed on return; the caller
// owns the returned name.
unsigned Brush_Buffer(const std::vector<float>& values) {
  GLuint id = 0;
  glGenBuffers(1, &id);
  glBindBuffer(GL_ARRAY_BUFFER, id);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(values.size() * sizeof(float)), values.data(), GL_STATIC_DRAW);
  // With a buffer still bound, later gl*Pointer calls would take client memory addresses as
  // offsets into it.
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  return id;
}

unsigned Brush_Texture(const std::vector<std::uint8_t>& rgba, const char* unit, const Texture_Steps& steps) {
  GLuint id = 0;
  glGenTextures(1, &id);
  glBindTexture(GL_TEXTURE_2D, id);
  Ogl_Errors(unit, __LINE__, steps.bind);
  // Clamping keeps linear filtering at the outer edges from blending in texels of the opposite
  // edge, for example the last tile's end into the first tile along t.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // GL's default minifying filter needs mipmaps; only level 0 is uploaded, so without this line
  // the texture would be incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  Ogl_Errors(unit, __LINE__, steps.parameters);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  // GL reads 4 · 256 · 1536 = 1572864 bytes here without knowing the vector's size, so `rgba` must
  // hold at least that many.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, Noise_W, Noise_H, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  Ogl_Errors(unit, __LINE__, steps.upload);
  return id;
}

void Brush_Material(const Colour& colour) {
  // Under fixed-function lighting the diffuse alpha becomes the vertex alpha, so `colour.a` sets
  // how opaque the brush is.
  const GLfloat c[4] = {colour.r, colour.g, colour.b, colour.a};
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, c);
}

void Brush_Ambient() {
  const GLfloat ambient[4] = {0.2f, 0.2f, 0.2f, 1.0f};
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
}

void Brush_No_Shine() {
  const GLfloat none[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, none);
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, none);
}

}  // namespace vr_brush
