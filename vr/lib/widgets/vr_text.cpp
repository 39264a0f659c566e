// Headset texts through the canvas's text-to-bitmap service.
#include "vr/lib/widgets/vr_text.h"

#include <GL/glew.h>

#include <cstdlib>
#include <cstring>

#include "platform/canvas/canvas_error.h"
#include "platform/canvas/canvas_text.h"
#include "platform/canvas/canvas_text_bitmap.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"
#include "vr/lib/widgets/vr_texts.h"

// Provides the steps that turn a string into an alpha texture. A caller measures the text, rounds
// each size up to a power of two, renders the texels into its own block, and uploads them into the
// texture it has bound. Measuring and rendering use only the canvas; binding and uploading act on
// the current GL context. The rounding doubles from the smallest side, so 37 with a smallest of 16
// gives 64, and the smallest must be above 0 for the loop to end.
int Vr_Texture_Side(int need, int smallest, int largest) {
  int side = smallest;
  while (side < need && side < largest) side *= 2;
  return side;
}

int Vr_Text_Measure(const Canvas_Font* font, const char* text, int* width, int* height, int* descent) {
  if (text == nullptr) return 0;
  Canvas_Font_Metrics m;
  if (!Canvas_Font_Get_Metrics(font, &m)) return 0;
  int w = 0, h = 0;
  // Empty text skips the extent call and has width 0, but still gets the font's height. The
  // outputs are written only after every call has succeeded.
  if (text[0] != '\0' && !Canvas_Text_Extent(font, text, -1, &w, &h)) return 0;
  if (width != nullptr) *width = w;
  if (height != nullptr) *height = m.height;
  if (descent != nullptr) *descent = m.descent;
  return 1;
}

int Vr_Text_Alpha(const Canvas_Font* font, const char* text, int tex_w, int tex_h, int x, int y,
                  std::uint8_t** bitmap) {
  if (text == nullptr || bitmap == nullptr) return 0;
  // 8 bits a pixel: every byte is already the alpha texel.
  unsigned char* ink = Canvas_Text_To_Bitmap(font, text, -1, tex_w, tex_h, x, y, 8);
  if (ink == nullptr) {
    Error_Fct(hwnd, Level_Trace, vr_texts::File_Line, __FILE__, __LINE__);
    Error_Fct(hwnd, Level_Trace, "%s", Canvas_Error_Text());
    Error_Fct(hwnd, Level_Warning, "%s", vr_texts::No_Bitmap);
    return 0;
  }
  const std::size_t bytes = static_cast<std::size_t>(tex_w) * static_cast<std::size_t>(tex_h);
  // Resized only once the render has succeeded, and a failed realloc leaves the old block valid,
  // so the caller's bitmap survives either failure.
  auto* resized = static_cast<std::uint8_t*>(std::realloc(*bitmap, bytes));
  if (resized == nullptr) {
    Canvas_Free(ink);
    MEMORY_ERROR_REALLOC("(*buffer)", bytes, 1);
    return 0;
  }
  *bitmap = resized;
  std::memcpy(resized, ink, bytes);
  Canvas_Free(ink);
  return 1;
}

void Vr_Texture_Bind(std::uint32_t* texture, Vr_Wrap wrap) {
  // A live texture keeps the wrap and filters it was made with; the wrap argument then has no
  // effect.
  if (*texture != 0 && glIsTexture(*texture)) {
    glBindTexture(GL_TEXTURE_2D, *texture);
    return;
  }
  GLuint name = 0;
  glGenTextures(1, &name);
  *texture = name;
  glBindTexture(GL_TEXTURE_2D, name);
  const GLint mode = wrap == Vr_Wrap::Border ? GL_CLAMP_TO_BORDER
                     : wrap == Vr_Wrap::Edge ? GL_CLAMP_TO_EDGE
                     : wrap == Vr_Wrap::Clamp ? GL_CLAMP
                                              : GL_REPEAT;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, mode);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, mode);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // The default minifying filter needs mipmaps. Only level 0 is uploaded, so without this line the
  // texture would be incomplete and would not be applied.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
}

void Vr_Texture_Upload_Alpha(const std::uint8_t* texels, int w, int h) {
  // Rows of 16 texels and more are whole words, but a caller's narrower
  // texture must not be read with the default 4-byte row alignment.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA8, w, h, 0, GL_ALPHA, GL_UNSIGNED_BYTE, texels);
  // Back to GL's default of 4, which other uploads may count on.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}
