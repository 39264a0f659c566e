// Raster fonts per context and the drawing of styled strings with them.
#include <GL/glew.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/opengl/ogl_internal.h"
#include "core/opengl/ogl_text.h"
#include "core/opengl/opengl_texts.h"
#include "platform/canvas/canvas_font.h"
#include "platform/gl/gl_error.h"
#include "platform/gl/gl_font.h"
#include "support/utilcore/messages.h"

namespace {

constexpr const char* kUnit = "ogl_text";
constexpr int kFontsMax = 128;
constexpr int kListCount = 128;  // lists reserved per font; glyphs 0 to 126

// One font made in one context. Display lists belong to a context, so the same font in another
// context needs an entry and lists of its own.
struct Font_Entry {
  std::uint64_t context = 0;
  char name[80] = "";
  char weight[10] = "";
  char style[10] = "";
  short size = 0;
  int base = 0;
};

Font_Entry fonts[kFontsMax];
int font_count = 0;
// Holds the creation warning to one per run, since drawing may ask for the font on each string.
bool font_failure_told = false;

// Null becomes an empty string, and longer text is cut to size - 1 characters.
void Copy(char* out, std::size_t size, const char* text) {
  std::snprintf(out, size, "%s", text != nullptr ? text : "");
}

// Cuts the asked name as Copy cut the stored one, so a name of 100 characters still finds its
// entry instead of making new lists on each call. `size` may be at most 80, the length of `cut`.
bool Same(const char* kept, const char* asked, std::size_t size) {
  char cut[80];
  Copy(cut, size, asked);
  return std::strcmp(kept, cut) == 0;
}

// Sets the colour from the pen's place on, keeping the pen where it is.
void Colour_At_Pen(std::uint8_t r, std::uint8_t g, std::uint8_t b, float y, float z) {
  GLfloat pos[4] = {};
  glGetFloatv(GL_CURRENT_RASTER_POSITION, pos);
  glRasterPos3f(pos[0], y, z);
  glColor3ub(r, g, b);
  // OpenGL draws bitmaps in the colour that was current at the last glRasterPos, so the position
  // has to be set again after the colour.
  glRasterPos3f(pos[0], y, z);
}

}  // namespace

// The caller destroys the font. Null comes back when nothing at all was asked for as well as on
// failure; otherwise a size below 1 becomes 12.
Canvas_Font* OpenGL_Text_Create_Font(Win_Handle, const char* name, const char* weight, const char* style,
                                     short size) {
  if (name == nullptr && weight == nullptr && style == nullptr && size == 0) return nullptr;
  if (size < 1) size = 12;
  // Just the exact word "bold" gives 700, any other weight leaves 0.
  const int bold = weight != nullptr && std::strcmp(weight, "bold") == 0 ? 700 : 0;
  const int italic = style != nullptr && (std::strcmp(style, "i") == 0 || std::strcmp(style, "o") == 0) ? 1 : 0;
  const char* face = name != nullptr && name[0] != '\0' ? name : "Arial";
  Canvas_Font* font = Canvas_Font_Create(face, size, bold, italic);
  if (font == nullptr && !font_failure_told) {
    Error_Fct(hwnd, Level_Warning, opengl_texts::Unable_To_Create_Font);
    Error_Fct(hwnd, Level_Warning, opengl_texts::Unable_To_Allocate_Font_Name_Height, face,
              -Canvas_Points_To_Pixels(size), bold);
    font_failure_told = true;
  }
  return font;
}

// Gives the first display list of a font, making the lists on first use in the current context. 0
// means a size below 1, -1 a failure; the drawing loop skips characters for both.
int OpenGL_Text_Font_Lists(const char* name, const char* weight, const char* style, short size) {
  if (size < 1) return 0;
  const std::uint64_t context = Ogl_Context_Key();
  for (int i = 0; i < font_count; ++i) {
    const Font_Entry& e = fonts[i];
    if (e.context == context && e.size == size && Same(e.name, name, sizeof e.name) &&
        Same(e.weight, weight, sizeof e.weight) && Same(e.style, style, sizeof e.style))
      return e.base;
  }
  if (font_count >= kFontsMax) {
    Error_Fct(hwnd, Level_Warning, opengl_texts::In_Z_Create_Font);
    Error_Fct(hwnd, Level_Warning, opengl_texts::To_Many_Fonts_Max, kFontsMax);
    // A full table lends a font already made: the last one of this context, or the first entry if
    // the context has none.
    int base = fonts[0].base;
    for (int i = 0; i < font_count; ++i)
      if (fonts[i].context == context) base = fonts[i].base;
    return base;
  }
  const GLuint base = glGenLists(kListCount);
  OGL_ERRORS(kUnit, "glGenLists");
  // Glyph rows are read with the unpack state in force, so an alignment or row length left by a
  // texture upload would skew the characters.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
  Canvas_Font* font = OpenGL_Text_Create_Font(hwnd, name, weight, style, size);
  const int made = base != 0 && Gl_Font_Bitmaps(font, 0, 127, base);
  // Destroyed before the outcome is tested, so success and failure both release it; the lists no
  // longer need it.
  Canvas_Font_Destroy(font);
  if (!made) {
    const char* why = base == 0 ? "no display lists left" : Gl_Error_Text();
    // Gives the lists back, and no entry is stored, so the next call tries again without using up
    // list numbers.
    if (base != 0) glDeleteLists(base, kListCount);
    if (Ogl_Trace_On()) Error_Fct(hwnd, Level_Trace, opengl_texts::File_Line, kUnit, __LINE__);
    Error_Fct(hwnd, Level_Warning, opengl_texts::Unable_To_Create_Font);
    Error_Fct(hwnd, Level_Warning, "%s", why);
    return -1;
  }
  Font_Entry& e = fonts[font_count++];
  e.context = context;
  Copy(e.name, sizeof e.name, name);
  Copy(e.weight, sizeof e.weight, weight);
  Copy(e.style, sizeof e.style, style);
  e.size = size;
  e.base = static_cast<int>(base);
  return e.base;
}

int OpenGL_Text_DrawRasterFont(const char* text, short size, std::uint8_t red, std::uint8_t green,
                               std::uint8_t blue, float x, float y, float z) {
  // The colour must come before the raster position, which fixes it for the bitmaps that follow.
  glColor3ub(red, green, blue);
  glRasterPos3f(x, y, z);
  // Saves the list state alone: colour and raster position stay as the string left them after the
  // pop.
  glPushAttrib(GL_LIST_BIT);
  int base = OpenGL_Text_Font_Lists("arial", "", "", size);
  for (const char* p = text != nullptr ? text : ""; *p != '\0'; ++p) {
    // Unsigned, because a signed char would turn 0xF1 into -15 and miss the font cases.
    const auto c = static_cast<std::uint8_t>(*p);
    switch (c) {
      case 0x01: Colour_At_Pen(0, 0, 255, y, z); break;
      case 0x02:
        Colour_At_Pen(0, 0, 0, y, z);
        OGL_ERRORS(kUnit, "glGetFloatv");
        break;
      case 0x03: Colour_At_Pen(255, 255, 255, y, z); break;
      case 0x04: Colour_At_Pen(255, 0, 0, y, z); break;
      case 0x05: Colour_At_Pen(255, 255, 0, y, z); break;
      case 0x06: Colour_At_Pen(0, 255, 0, y, z); break;
      case 0xF0: base = OpenGL_Text_Font_Lists("arial", "", "", size); break;
      // Font bytes replace each other and do not add up: 0xF1 followed by 0xF2 gives plain italic,
      // not bold italic.
      case 0xF1: base = OpenGL_Text_Font_Lists("arial", "bold", "", size); break;
      case 0xF2: base = OpenGL_Text_Font_Lists("arial", "", "i", size); break;
      default:
        // Only the font's own lists: glyphs exist for 0 to 126, and a base
        // of 0 or -1 names no lists at all.
        if (base > 0 && c < 127) glCallList(static_cast<GLuint>(base) + c);
        break;
    }
  }
  OGL_ERRORS(kUnit, "gl DrawRasterFont");
  glPopAttrib();
  return 1;
}
