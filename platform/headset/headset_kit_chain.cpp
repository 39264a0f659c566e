// The layer's own texture chain and the OpenGL state guard.
#include <GL/glew.h>

#include "platform/gl/gl_context.h"
#include "platform/gl/gl_glew.h"
#include "platform/headset/headset_kit.h"

namespace headset {

// Makes and deletes a chain's textures and keeps the OpenGL state around such work. Make notes the
// current context first, because texture names belong to it; Context_Current compares against that
// note, and Release deletes only on a match. Entry points are loaded before the first OpenGL call,
// and the state guard is a local, so each later return from Make puts the caller's bindings back.
bool Gl_Entry_Points() {
  if (glGenFramebuffers != nullptr && glGenQueries != nullptr && glBlitFramebuffer != nullptr) return true;
  return Gl_Glew_Init(nullptr) == GLEW_OK;
}

int Texture_Chain::Make(const Headset_Chain_Desc& desc, int length, std::string* why) {
  context_ = Gl_Context_Current();
  if (context_ == nullptr) {
    *why = "a swap chain is made in the current OpenGL context, and none is current";
    return HEADSET_ERROR_NO_GL_CONTEXT;
  }
  if (!Gl_Entry_Points()) {
    *why = "the OpenGL entry points could not be loaded";
    return HEADSET_ERROR_CHAIN;
  }
  // Errors left by earlier code are drained here, or the check after the loop would blame them on
  // this chain.
  while (glGetError() != GL_NO_ERROR) {
  }
  Gl_State_Keep keep;
  textures_.assign(static_cast<std::size_t>(length), 0);
  glGenTextures(length, textures_.data());
  for (unsigned t : textures_) {
    glBindTexture(GL_TEXTURE_2D, t);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_SRGB8_ALPHA8, desc.width, desc.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 nullptr);
  }
  const GLenum error = glGetError();
  // One check covers all the textures: a single failure deletes the whole set and empties the
  // list, so a later Release finds nothing to do.
  if (error != GL_NO_ERROR) {
    glDeleteTextures(length, textures_.data());
    textures_.clear();
    *why = "OpenGL refused the chain's textures (error " + std::to_string(error) + ")";
    return HEADSET_ERROR_CHAIN;
  }
  width_ = desc.width;
  height_ = desc.height;
  index_ = 0;
  return HEADSET_SUCCESS;
}

bool Texture_Chain::Context_Current() const { return context_ != nullptr && Gl_Context_Current() == context_; }

bool Texture_Chain::Release() {
  if (textures_.empty()) return true;
  // Names are numbers within a context: deleting texture 5 in an unrelated one would remove that
  // context's own texture 5. The list is kept, so Release can be tried again.
  if (!Context_Current()) return false;
  glDeleteTextures(Length(), textures_.data());
  textures_.clear();
  return true;
}

Gl_State_Keep::Gl_State_Keep() {
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture_);
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read_fb_);
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw_fb_);
  glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &pack_buffer_);
  glGetIntegerv(GL_PACK_ALIGNMENT, &pack_alignment_);
  glGetIntegerv(GL_PACK_ROW_LENGTH, &pack_row_length_);
  glGetIntegerv(GL_PACK_SKIP_ROWS, &pack_skip_rows_);
  glGetIntegerv(GL_PACK_SKIP_PIXELS, &pack_skip_pixels_);
  srgb_ = glIsEnabled(GL_FRAMEBUFFER_SRGB) == GL_TRUE;
  scissor_ = glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE;
}

Gl_State_Keep::~Gl_State_Keep() {
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture_));
  // Read and draw are put back separately because they may differ; binding GL_FRAMEBUFFER would
  // set both.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read_fb_));
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(draw_fb_));
  glBindBuffer(GL_PIXEL_PACK_BUFFER, static_cast<GLuint>(pack_buffer_));
  glPixelStorei(GL_PACK_ALIGNMENT, pack_alignment_);
  glPixelStorei(GL_PACK_ROW_LENGTH, pack_row_length_);
  glPixelStorei(GL_PACK_SKIP_ROWS, pack_skip_rows_);
  glPixelStorei(GL_PACK_SKIP_PIXELS, pack_skip_pixels_);
  if (srgb_) glEnable(GL_FRAMEBUFFER_SRGB); else glDisable(GL_FRAMEBUFFER_SRGB);
  if (scissor_) glEnable(GL_SCISSOR_TEST); else glDisable(GL_SCISSOR_TEST);
}

}  // namespace headset
