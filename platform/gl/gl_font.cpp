// Glyph display lists from the canvas's glyphs: each character is rendered
// alone into a one-byte-per-pixel bitmap, its ink cropped and packed into a
// glBitmap whose origin puts the glyph on the baseline at the pen.
#include <GL/gl.h>

#include <cstdint>
#include <vector>

#include "platform/canvas/canvas_font.h"
#include "platform/canvas/canvas_text.h"
#include "platform/canvas/canvas_text_bitmap.h"
#include "platform/gl/gl_font.h"
#include "platform/gl/gl_internal.h"

#ifndef GL_PIXEL_UNPACK_BUFFER_BINDING
#define GL_PIXEL_UNPACK_BUFFER_BINDING 0x88EF
#endif

namespace {

using gl_detail::Fail;

struct Glyph {
  int width = 1, height = 1;  // bitmap size; a blank is 1×1 and empty
  float xorig = 0, yorig = 0;
  float advance = 0;
  std::vector<GLubyte> bits;  // rows bottom-up, MSB first, one-byte aligned
};

// Renders `ch` alone with its cell's top-left at (margin, 0) of a bitmap
// of cell height, crops the ink and places it relative to the pen on the
// baseline: the row just above the baseline is row ascent − 1.
int Make_Glyph(const Canvas_Font* font, const Canvas_Font_Metrics& m, unsigned char ch, Glyph* g) {
  const char text = static_cast<char>(ch);
  int advance = 0, cell_h = 0;
  if (!Canvas_Text_Extent(font, &text, 1, &advance, &cell_h)) return Fail("no extent for character %d", ch);
  const int margin = m.max_width + 2;
  const int w = advance + 2 * margin, h = m.height;
  unsigned char* px = Canvas_Text_To_Bitmap(font, &text, 1, w, h, margin, 0, 8);
  if (px == nullptr) return Fail("character %d cannot be rendered", ch);
  int left = w, right = -1, top = h, bottom = -1;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (px[static_cast<std::size_t>(y) * w + x]) {
        if (x < left) left = x;
        if (x > right) right = x;
        if (y < top) top = y;
        if (y > bottom) bottom = y;
      }
  g->advance = static_cast<float>(advance);
  if (right < 0) {  // no ink
    g->width = g->height = 1;
    g->xorig = g->yorig = 0;
    g->bits.assign(1, 0);
    Canvas_Free(px);
    return 1;
  }
  g->width = right - left + 1;
  g->height = bottom - top + 1;
  g->xorig = static_cast<float>(margin - left);
  g->yorig = static_cast<float>(bottom - (m.ascent - 1));
  const int stride = (g->width + 7) / 8;
  g->bits.assign(static_cast<std::size_t>(stride) * g->height, 0);
  for (int row = 0; row < g->height; ++row) {
    const int y = bottom - row;  // bottom-up
    for (int col = 0; col < g->width; ++col)
      if (px[static_cast<std::size_t>(y) * w + left + col])
        g->bits[static_cast<std::size_t>(row) * stride + col / 8] |= static_cast<GLubyte>(0x80u >> (col % 8));
  }
  Canvas_Free(px);
  return 1;
}

// Sets the unpack state glBitmap reads its bits with, and restores the
// caller's on the way out.
class Unpack_State {
 public:
  Unpack_State() {
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_UNPACK_SWAP_BYTES, GL_FALSE);
    glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  }
  ~Unpack_State() { glPopClientAttrib(); }
  Unpack_State(const Unpack_State&) = delete;
  Unpack_State& operator=(const Unpack_State&) = delete;
};

}  // namespace

int Gl_Font_Bitmaps(const Canvas_Font* font, int first, int count, unsigned list_base) {
  if (gl_detail::Current() == nullptr) return Fail("raster font: no current OpenGL context");
  if (first < 0 || count < 0 || first > 256 || count > 256 - first)
    return Fail("raster font: characters %d to %d are out of 0 to 255", first, first + count - 1);
  if (list_base == 0 || list_base > 0xFFFFFFFFu - static_cast<unsigned>(count))
    return Fail("raster font: bad display list base %u", list_base);
  Canvas_Font_Metrics m;
  if (!Canvas_Font_Get_Metrics(font, &m)) return Fail("raster font: no font");
  std::vector<Glyph> glyphs(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i)
    if (!Make_Glyph(font, m, static_cast<unsigned char>(first + i), &glyphs[static_cast<std::size_t>(i)])) return 0;

  for (int i = 0; i < 64 && glGetError() != GL_NO_ERROR; ++i) {
  }
  GLint unpack_buffer = 0;
  glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &unpack_buffer);
  if (glGetError() == GL_NO_ERROR && unpack_buffer != 0)
    return Fail("raster font: a pixel unpack buffer is bound");
  GLenum error = GL_NO_ERROR;
  {
    Unpack_State unpack;
    for (int i = 0; i < count && error == GL_NO_ERROR; ++i) {
      const Glyph& g = glyphs[static_cast<std::size_t>(i)];
      glNewList(list_base + static_cast<unsigned>(i), GL_COMPILE);
      glBitmap(g.width, g.height, g.xorig, g.yorig, g.advance, 0.0f, g.bits.data());
      glEndList();
      error = glGetError();
    }
  }
  if (error == GL_NO_ERROR) error = glGetError();
  if (error != GL_NO_ERROR) return Fail("raster font: OpenGL error 0x%04x while compiling the glyphs", error);
  return 1;
}
