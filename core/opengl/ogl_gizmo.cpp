// Gizmos over image windows: outlines, textured icons and text labels,
// with one texture per gizmo kind and window.
#include <GL/glew.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>

#include "core/model/window_record.h"
#include "core/model/module_variables.h"
#include "core/opengl/ogl_gizmo.h"
#include "core/opengl/ogl_internal.h"
#include "core/opengl/ogl_text.h"
#include "core/opengl/opengl_texts.h"
#include "plugin_api/names/system_viewport_names.h"
#include "support/utilcore/images.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"

namespace {

// Draws gizmos over image windows as line outlines or textured quads, and labels as raster text or
// a small texture. The arrow, bump and target calls meet in Shape, which picks Outline or
// Textured; labels have their own path in OpenGL_Draw_Gizmo_Data. The textured paths share tables
// of texture names and context keys, indexed by kind and window, which Slot creates on first use.
// A name counts only while its key matches the current context, so the window's context must be
// current before drawing.
constexpr const char* kUnit = "ogl_gizmo";
constexpr float kDegree = 0.017453292f;

// The values index tables and keys. Only the first three also index kIconFile and usable, since a
// label has no icon file.
enum Gizmo { Arrow = 0, Bump = 1, Target = 2, Label = 3 };
constexpr const char* kIconFile[3] = {"gizmo arrow.tga", "gizmo bump.tga", "gizmo target.tga"};

// Texture names per window, with the context each was made in.
std::uint32_t* tables[4] = {};
std::uint64_t* keys[4] = {};
// Entries in each table; 0 while there are none, so that no index passes the test in Slot.
int table_size = 0;
// Cleared when an icon cannot be read, which keeps the warning from coming back at every redraw.
// The flag is per kind, shared by all windows, and making the tables again does not set it back.
std::uint8_t usable[3] = {1, 1, 1};

int Window_Max() {
  // Read-only: asked with force, at each making of the tables (rare).
  const auto* max =
      static_cast<const std::uint32_t*>(Fct_Variable_Get(var_names::WINDOW_MAX, nullptr, nullptr, nullptr, 1));
  if (max == nullptr || *max == 0 || *max > 1024) return WINDOW_SLOTS;
  return static_cast<int>(*max);
}

// The window's entry of the tables, or -1.
int Slot(Vorlan_Window* window) {
  // Made on demand, so drawing also works after OpenGL_Draw_Gizmo_Exit; if memory runs out the
  // tables stay NULL and the answer is -1.
  if (tables[0] == nullptr) OpenGL_Draw_Gizmo_Init();
  const Window_Record* record = Window_Record_Of(window);
  if (tables[0] == nullptr || record == nullptr) return -1;
  const int index = record->Class_B_Get();
  return index < table_size ? index : -1;
}

// Red is in the lowest byte: 0x8040FF gives red 1.0, green 0.251 and blue 0.502.
void Colour(std::uint32_t colour, float out[4], float alpha) {
  out[0] = (colour & 0xFF) / 255.0f;
  out[1] = ((colour >> 8) & 0xFF) / 255.0f;
  out[2] = ((colour >> 16) & 0xFF) / 255.0f;
  out[3] = alpha;
}

// Pixel-store settings outlast the drawing that made them, so leftovers would skew an upload.
// Alignment 2 suits two-byte texels of odd width: 5 texels take 10 bytes, where alignment 4 would
// step 12.
void Unit_Texture_Settings() {
  glPixelStorei(GL_UNPACK_ALIGNMENT, 2);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
}

void Point_At(float cx, float cy, float radius, int degrees) {
  glVertex2f(cx + radius * std::cos(degrees * kDegree), cy + radius * std::sin(degrees * kDegree));
}

void Outline(Gizmo kind, Point_2D centre, float angle, float scale, std::uint32_t colour) {
  // The sign is dropped, so a negative scale does not mirror an outline as it does a textured
  // icon.
  const float s = std::fabs(scale);
  glPushMatrix();
  glTranslatef(centre.x, centre.y, 0.0f);
  glRotatef(angle, 0.0f, 0.0f, 1.0f);
  glScalef(s, s, 1.0f);
  OGL_ERRORS(kUnit, "glMatrix");
  glEnable(GL_LINE_SMOOTH);
  glLineWidth(2.0f);
  glColor4ub(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF, 255);
  glBegin(GL_LINE_LOOP);
  switch (kind) {
    case Arrow:
      glVertex2f(0.75f, -1.0f);
      glVertex2f(0.0f, 1.0f);
      glVertex2f(-0.75f, -1.0f);
      break;
    case Bump:
      // Two half circles of 10 points each, joined by straight sides, make a lying capsule. The
      // loop runs from (-0.5, 0.25) down the left end, along the bottom and up the right end.
      for (int a = 90; a <= 270; a += 20) Point_At(-0.5f, 0.0f, 0.25f, a);
      glVertex2f(0.5f, -0.25f);
      for (int a = -90; a <= 90; a += 20) Point_At(0.5f, 0.0f, 0.25f, a);
      glVertex2f(-0.5f, 0.25f);
      break;
    default:
      // Stops at 340 because the line loop itself draws the last side back to 0 degrees.
      for (int a = 0; a <= 340; a += 20) Point_At(0.0f, 0.0f, 0.75f, a);
      break;
  }
  glEnd();
  // The cross consists of separate segments, which a line loop cannot hold, so it needs a second
  // glBegin.
  if (kind == Target) {
    glBegin(GL_LINES);
    glVertex2f(0.5f, 0.0f);
    glVertex2f(-0.5f, 0.0f);
    glVertex2f(0.0f, 0.5f);
    glVertex2f(0.0f, -0.5f);
    glEnd();
  }
  // Errors are read only here because glGetError is not allowed between glBegin and glEnd.
  OGL_ERRORS(kUnit, "glBegin/End");
  glLineWidth(1.0f);
  glDisable(GL_LINE_SMOOTH);
  glPopMatrix();
  OGL_ERRORS(kUnit, "glMatrix");
}

void Textured(Gizmo kind, Vorlan_Window* window, Point_2D centre, float angle, float scale) {
  const int w = Slot(window);
  if (w < 0 || !usable[kind]) return;
  // Fails for a name never made (0) and for one made in another context; either way the icon is
  // read again into this window's entry.
  if (!Ogl_Texture_Valid(tables[kind][w], keys[kind][w])) {
    usable[kind] = static_cast<std::uint8_t>(OpenGL_Draw_Gizmo_Read(&tables[kind][w], kIconFile[kind], 0));
    keys[kind][w] = Ogl_Context_Key();
    if (!usable[kind]) return;
  }
  // The icon's alpha decides what shows: its transparent surround keeps
  // what lies below.
  glPushAttrib(GL_COLOR_BUFFER_BIT);
  // The attribute group pushed above covers the blend switch and function, so glPopAttrib restores
  // both. It does not cover GL_TEXTURE_2D, which is switched off by hand.
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, tables[kind][w]);
  OGL_ERRORS(kUnit, "glBindTexture");
  // GL_BLEND mixes fragment colour * (1 - texel) + environment colour * texel. Black and white
  // leave the texel itself: 0.8 gives 0 * 0.2 + 1 * 0.8 = 0.8, so the icon keeps its own colours.
  glColor4f(0.0f, 0.0f, 0.0f, 1.0f);
  const GLfloat white[4] = {1.0f, 1.0f, 1.0f, 0.0f};
  glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, white);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_BLEND);
  OGL_ERRORS(kUnit, "glTexEnv");
  // The quad has s running right to left. The half turn puts s = 0 at the left and t = 0 at the
  // top (y up), so the first image row is uppermost at angle 0.
  OpenGL_Draw_Gizmo_Draw(centre, angle + 180.0f, scale);
  glDisable(GL_TEXTURE_2D);
  glPopAttrib();
}

void Shape(Gizmo kind, Vorlan_Window* window, Point_2D centre, float angle, float scale, std::uint32_t colour,
           char textured) {
  // The colour reaches only the outline.
  if (textured == 0)
    Outline(kind, centre, angle, scale, colour);
  else
    Textured(kind, window, centre, angle, scale);
}

}  // namespace

// The angle is in degrees, unlike that of OpenGL_Draw_Gizmo_Data, which is in radians.
void OpenGL_Draw_Gizmo_Arrow(Vorlan_Window* window, Point_2D centre, float angle, float scale,
                             std::uint32_t colour, char textured) {
  Shape(Arrow, window, centre, angle, scale, colour, textured);
}

void OpenGL_Draw_Gizmo_Bump(Vorlan_Window* window, Point_2D centre, float angle, float scale,
                            std::uint32_t colour, char textured) {
  Shape(Bump, window, centre, angle, scale, colour, textured);
}

void OpenGL_Draw_Gizmo_Target(Vorlan_Window* window, Point_2D centre, float angle, float scale,
                              std::uint32_t colour, char textured) {
  Shape(Target, window, centre, angle, scale, colour, textured);
}

void OpenGL_Draw_Gizmo_Draw(Point_2D centre, float angle, float scale) {
  glPushMatrix();
  glTranslatef(centre.x, centre.y, 0.0f);
  glRotatef(angle, 0.0f, 0.0f, 1.0f);
  // Only x keeps the sign, so a negative scale mirrors the icon left to right without turning it
  // upside down.
  glScalef(scale, std::fabs(scale), 1.0f);
  OGL_ERRORS(kUnit, "glMatrix");
  glBegin(GL_QUADS);
  glTexCoord2f(1.0f, 0.0f);
  glVertex2f(-1.0f, -1.0f);
  glTexCoord2f(0.0f, 0.0f);
  glVertex2f(1.0f, -1.0f);
  glTexCoord2f(0.0f, 1.0f);
  glVertex2f(1.0f, 1.0f);
  glTexCoord2f(1.0f, 1.0f);
  glVertex2f(-1.0f, 1.0f);
  glEnd();
  OGL_ERRORS(kUnit, "glBegin/End");
  glPopMatrix();
  OGL_ERRORS(kUnit, "glMatrix");
}

// Needs a current context. On success the new texture is left bound, with texturing switched off.
int OpenGL_Draw_Gizmo_Read(std::uint32_t* texture, const char* file, std::uint16_t alpha_floor) {
  if (texture == nullptr) return 0;
  const std::string path = Ogl_Icon_Path(file);
  Unit_Texture_Settings();
  OGL_ERRORS(kUnit, "glPixelStore");
  glEnable(GL_TEXTURE_2D);
  GLuint name = 0;
  glGenTextures(1, &name);
  *texture = name;
  glBindTexture(GL_TEXTURE_2D, name);
  OGL_ERRORS(kUnit, "glBindTexture");
  Ogl_Texture_Clamp_Linear();
  OGL_ERRORS(kUnit, "glTexParameter");
  IGB_data image;
  // The path is empty when the name is missing or tries to leave the icon folder; the warning then
  // shows the bare name.
  if (path.empty() || !Ogl_Read_Image(path.c_str(), &image)) {
    Error_Fct(hwnd, Level_Warning, opengl_texts::Unable_To_Open,
              path.empty() ? (file != nullptr ? file : "") : path.c_str());
    // With the name deleted and 0 stored, Ogl_Texture_Valid refuses the entry.
    glDeleteTextures(1, &name);
    *texture = 0;
    glDisable(GL_TEXTURE_2D);
    return 0;
  }
  const std::size_t n = static_cast<std::size_t>(image.width) * image.height;
  if (image.bytes_per_pixel == 4) {
    // GL_RGBA expects red first, so bytes 0 and 2 trade places: 10, 20, 30, 255 becomes 30, 20,
    // 10, 255.
    for (std::size_t i = 0; i < n; ++i) std::swap(image.pixels[i * 4], image.pixels[i * 4 + 2]);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, image.pixels);
  } else {
    auto* texels = new (std::nothrow) std::uint8_t[n * 2];
    if (texels == nullptr) {
      Error_Memory(Memory_Call::New, __LINE__, kUnit, nullptr, 0, 0);
      IGB_Free(&image);
      glDisable(GL_TEXTURE_2D);
      return 0;
    }
    const std::uint8_t floor = alpha_floor > 255 ? 255 : static_cast<std::uint8_t>(alpha_floor);
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint8_t v = image.pixels[i];
      // A zero pixel is transparent and every other one opaque, then the floor lifts the result:
      // with floor 64, pixel 0 gets alpha 64 and pixel 200 gets 255.
      const std::uint8_t a = v != 0 ? 255 : 0;
      texels[i * 2] = v;
      texels[i * 2 + 1] = a < floor ? floor : a;
    }
    glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE_ALPHA, image.width, image.height, 0, GL_LUMINANCE_ALPHA,
                 GL_UNSIGNED_BYTE, texels);
    delete[] texels;
  }
  OGL_ERRORS(kUnit, "glTexImage2D");
  // glTexImage2D has taken its own copy, so the pixels can go.
  IGB_Free(&image);
  glDisable(GL_TEXTURE_2D);
  return 1;
}

void OpenGL_Draw_Gizmo_Data(Vorlan_Window* window, const char* text, Point_2D position, Point_2D offset,
                            float angle, float width, float height, std::uint32_t colour, char textured) {
  glPushMatrix();
  glTranslatef(position.x, position.y, 0.0f);
  glRotatef(angle * 57.295776f, 0.0f, 0.0f, 1.0f);
  // Applied after the rotation, so the offset turns with the label: position (100, 50), offset
  // (10, 0) and a quarter turn put the origin at (100, 60).
  glTranslatef(offset.x, offset.y, 0.0f);
  OGL_ERRORS(kUnit, "OpenGL_Draw_Gizmo_Data: glMatrix");
  if (textured == 0) {
    OpenGL_Text_DrawRasterFont(text, 10, colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF, 0.0f, 0.0f,
                               0.0f);
    glPopMatrix();
    return;
  }
  const int w = Slot(window);
  // A slot of 0 or more proves that the record exists, so it can be read here. The bitmap belongs
  // to this function and is released with std::free below.
  std::uint16_t* bitmap =
      w < 0 ? nullptr : OpenGL_Text_To_Bitmap(Window_Record_Of(window)->Draw_Handle, text, "helvetica", 18, 64, 16);
  if (bitmap == nullptr) {
    glPopMatrix();
    return;
  }
  glEnable(GL_TEXTURE_2D);
  // One texture per window serves all its labels. Only the name and its settings are kept; the
  // text is uploaded again at each call.
  if (Ogl_Texture_Valid(tables[Label][w], keys[Label][w])) {
    glBindTexture(GL_TEXTURE_2D, tables[Label][w]);
    OGL_ERRORS(kUnit, "OpenGL_Draw_Gizmo_Data: glBindTexture");
  } else {
    GLuint name = 0;
    glGenTextures(1, &name);
    tables[Label][w] = name;
    keys[Label][w] = Ogl_Context_Key();
    glBindTexture(GL_TEXTURE_2D, name);
    OGL_ERRORS(kUnit, "OpenGL_Draw_Gizmo_Data: glBindTexture");
    Unit_Texture_Settings();
    OGL_ERRORS(kUnit, "OpenGL_Draw_Gizmo_Data: glPixelStore");
    Ogl_Texture_Clamp_Linear();
    OGL_ERRORS(kUnit, "OpenGL_Draw_Gizmo_Data: glTexParameter");
  }
  glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE_ALPHA, 64, 16, 0, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, bitmap);
  OGL_ERRORS(kUnit, "OpenGL_Draw_Gizmo_Data: glTexImage2D");
  glColor4f(0.0f, 0.0f, 0.0f, 1.0f);
  GLfloat env[4];
  Colour(colour, env, 0.0f);
  glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, env);
  // The ink takes the colour and the rest stays clear, whatever textured
  // drawing came before.
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_BLEND);
  glPushAttrib(GL_COLOR_BUFFER_BIT);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // Stretches the unit quad to width by height, with its lower left corner at the offset origin.
  glScalef(width, height, 1.0f);
  OGL_ERRORS(kUnit, "OpenGL_Draw_Gizmo_Data: glMatrix");
  glBegin(GL_QUADS);
  glTexCoord2f(0.0f, 0.0f);
  glVertex2f(0.0f, 0.0f);
  glTexCoord2f(1.0f, 0.0f);
  glVertex2f(1.0f, 0.0f);
  glTexCoord2f(1.0f, 1.0f);
  glVertex2f(1.0f, 1.0f);
  glTexCoord2f(0.0f, 1.0f);
  glVertex2f(0.0f, 1.0f);
  glEnd();
  OGL_ERRORS(kUnit, "OpenGL_Draw_Gizmo_Data: glBegin/End");
  glPopAttrib();
  std::free(bitmap);
  glDisable(GL_TEXTURE_2D);
  glPopMatrix();
}

void OpenGL_Draw_Gizmo_Init() {
  // Frees earlier tables first, so a repeated call does not leak them.
  OpenGL_Draw_Gizmo_Exit();
  const int n = Window_Max();
  for (int i = 0; i < 4; ++i) {
    // The zeroed entries matter: name 0 is never valid, so the first textured drawing makes the
    // texture.
    tables[i] = new (std::nothrow) std::uint32_t[n]();
    keys[i] = new (std::nothrow) std::uint64_t[n]();
    if (tables[i] == nullptr || keys[i] == nullptr) {
      Error_Memory(Memory_Call::New, __LINE__, kUnit, nullptr, 0, 0);
      // Also frees the tables made in earlier rounds; the entries not reached are NULL, which
      // delete[] accepts.
      OpenGL_Draw_Gizmo_Exit();
      return;
    }
  }
  // Set last, so that a half-made set is never indexed.
  table_size = n;
}

// Makes no OpenGL call, so it needs no current context. The NULL entries let Slot build the tables
// again.
void OpenGL_Draw_Gizmo_Exit() {
  for (int i = 0; i < 4; ++i) {
    delete[] tables[i];
    tables[i] = nullptr;
    delete[] keys[i];
    keys[i] = nullptr;
  }
  table_size = 0;
}
