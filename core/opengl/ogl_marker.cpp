// Named markers: textured quads from the marker's picture (and, for a
// picture split in "_1" and "_2" files, an overlay in grey levels).
#include <GL/glew.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/model/window_record.h"
#include "core/opengl/ogl_icons.h"
#include "core/opengl/ogl_internal.h"
#include "core/opengl/ogl_text.h"
#include "support/utilcore/file_status.h"
#include "support/utilcore/generic_name.h"
#include "support/utilcore/images.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"

namespace {

// Draws a marker by name from a table that lives for the whole run. The drawing call finds or adds
// the entry, loads its textures when the window's context has no valid pair, and draws one tinted
// quad, plus an untinted one when a second picture was loaded. Textures are kept per window, but
// the state is shared by all windows, so a failed load in one window stops the marker in every
// window.
constexpr const char* kUnit = "ogl_marker";
constexpr int kWindows = 10;

// The initial state only has to be non-zero, so that the first draw gets as far as loading.
struct Marker_Entry {
  std::string name;
  std::uint8_t state = 1;  // 1 new; then the pictures loaded (0, 1, 2); 0 never drawn again
  std::uint32_t texture[kWindows][2] = {};
  std::uint64_t key[kWindows] = {};  // the context the window's pair was made in
};

// Growing the vector moves its entries, so a pointer to one must not be kept across an insertion.
std::vector<Marker_Entry>& Markers() {
  static std::vector<Marker_Entry> table;
  return table;
}

// A grey level per pixel: the byte itself, or the mean of a colour pixel.
std::uint8_t Grey(const IGB_data& image, std::size_t i) {
  // Any size other than one byte is read as four bytes per pixel, with the fourth ignored: 200,
  // 100, 60 gives 120.
  if (image.bytes_per_pixel == 1) return image.pixels[i];
  const std::uint8_t* p = image.pixels + i * 4;
  return static_cast<std::uint8_t>((p[0] + p[1] + p[2]) / 3);
}

// Spans -1 to 1, so the caller's scale is the half-size. Texture row 0 goes to the upper edge,
// which puts the picture's first row on top.
void Quad() {
  glBegin(GL_QUADS);
  glTexCoord2f(0.0f, 1.0f);
  glVertex2f(-1.0f, -1.0f);
  glTexCoord2f(1.0f, 1.0f);
  glVertex2f(1.0f, -1.0f);
  glTexCoord2f(1.0f, 0.0f);
  glVertex2f(1.0f, 1.0f);
  glTexCoord2f(0.0f, 0.0f);
  glVertex2f(-1.0f, 1.0f);
  glEnd();
  OGL_ERRORS(kUnit, "glBegin/End");
}

}  // namespace

int OpenGL_Draw_Marker_Read(std::uint32_t pair[2], const char* name) {
  char base[Generic_Name_Max], ext[Generic_Name_Max];
  if (!Get_Generic_Name(name, nullptr, base, ext)) return 0;
  std::string files[2] = {Ogl_Icon_Path((std::string(base) + ext).c_str()), {}};
  if (files[0].empty()) return 0;
  // For "flag.tga" the single picture wins; only when it is not there are "flag_1.tga" and
  // "flag_2.tga" tried.
  if (!Is_File(files[0].c_str())) {
    files[0] = Ogl_Icon_Path((std::string(base) + "_1" + ext).c_str());
    files[1] = Ogl_Icon_Path((std::string(base) + "_2" + ext).c_str());
  }
  // Two-byte texels are packed without padding: a width of 3 gives 6-byte rows, which an alignment
  // of 4 would read as 8.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
  OGL_ERRORS(kUnit, "glPixelStore");
  glEnable(GL_TEXTURE_2D);
  GLuint names[2] = {0, 0};
  // Both names are made even for a single picture; the caller owns them and deletes them when the
  // answer is 0.
  glGenTextures(2, names);
  pair[0] = names[0];
  pair[1] = names[1];
  int count = 0;
  for (int k = 0; k < 2; ++k) {
    if (files[k].empty() || !Is_File(files[k].c_str())) continue;
    IGB_data image;
    if (!Ogl_Read_Image(files[k].c_str(), &image)) continue;
    const std::size_t n = static_cast<std::size_t>(image.width) * image.height;
    auto* texels = static_cast<std::uint8_t*>(std::malloc(n * 2));
    if (texels == nullptr) {
      Error_Memory(Memory_Call::Malloc, __LINE__, kUnit, "text_data", static_cast<long long>(n), 2);
      IGB_Free(&image);
      // Answers 0 even if the first picture is already loaded, so that the caller drops the pair.
      glDisable(GL_TEXTURE_2D);
      return 0;
    }
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint8_t v = Grey(image, i);
      texels[i * 2] = v;
      // Levels above 25 are opaque; darker ones use their level as alpha, so black vanishes and 10
      // is barely visible.
      texels[i * 2 + 1] = v > 25 ? 255 : v;
    }
    glBindTexture(GL_TEXTURE_2D, names[k]);
    OGL_ERRORS(kUnit, "glBindTexture");
    // Only level 0 is uploaded; with GL's default mipmap filter the texture would be incomplete
    // and not show.
    Ogl_Texture_Clamp_Linear();
    OGL_ERRORS(kUnit, "glTexParameter");
    glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE_ALPHA, image.width, image.height, 0, GL_LUMINANCE_ALPHA,
                 GL_UNSIGNED_BYTE, texels);
    OGL_ERRORS(kUnit, "glTexImage2D");
    std::free(texels);
    IGB_Free(&image);
    ++count;
  }
  glDisable(GL_TEXTURE_2D);
  return count;
}

void OpenGL_Draw_Marker(Vorlan_Window* window, std::uint32_t colour, Point_2D position, float size,
                        const char* name, const char* label) {
  if (name == nullptr) return;
  std::vector<Marker_Entry>& table = Markers();
  Marker_Entry* m = nullptr;
  for (Marker_Entry& e : table)
    if (e.name == name) {
      m = &e;
      break;
    }
  if (m == nullptr) {
    // The name is stored before loading, so a failure is remembered too.
    table.emplace_back();
    table.back().name = name;
    m = &table.back();
  }
  if (m->state == 0) return;
  const Window_Record* record = Window_Record_Of(window);
  // A window without a record uses slot 0.
  const int w = record != nullptr ? record->Class_B_Get() : 0;
  if (w < 0 || w >= kWindows) return;
  // Texture names mean something only in the context that made them, so a changed key forces a new
  // load.
  if (!Ogl_Texture_Valid(m->texture[w][0], m->key[w])) {
    m->state = static_cast<std::uint8_t>(OpenGL_Draw_Marker_Read(m->texture[w], name));
    m->key[w] = Ogl_Context_Key();
    if (m->state == 0) {
      glDeleteTextures(2, m->texture[w]);
      m->texture[w][0] = m->texture[w][1] = 0;
      return;
    }
  }
  const float r = (colour & 0xFF) / 255.0f, g = ((colour >> 8) & 0xFF) / 255.0f, b = ((colour >> 16) & 0xFF) / 255.0f;
  glPushMatrix();
  glTranslatef(position.x, position.y, 0.0f);
  glScalef(size, size, 1.0f);
  OGL_ERRORS(kUnit, "glMatrix");
  // The pictures' alpha decides what shows: the transparent surround keeps
  // what lies below, and the overlay lies over the first picture.
  glPushAttrib(GL_COLOR_BUFFER_BIT);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, m->texture[w][0]);
  OGL_ERRORS(kUnit, "glBindTexture");
  // In GL_BLEND mode the texture's level mixes from the current colour to the environment colour.
  // Starting from black gives level × tint: level 128 with red 255 gives about 128. The alpha of 1
  // passes the texture's alpha through unchanged.
  glColor4f(0.0f, 0.0f, 0.0f, 1.0f);
  const GLfloat env[4] = {r, g, b, 0.0f};
  glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, env);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_BLEND);
  OGL_ERRORS(kUnit, "glTexEnv");
  Quad();
  if (m->state == 2) {
    glBindTexture(GL_TEXTURE_2D, m->texture[w][1]);
    OGL_ERRORS(kUnit, "glBindTexture");
    // White in place of the tint makes the overlay show its own grey levels.
    const GLfloat white[4] = {1.0f, 1.0f, 1.0f, 0.0f};
    glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, white);
    OGL_ERRORS(kUnit, "glTexEnv");
    Quad();
  }
  glPopAttrib();
  glPopMatrix();
  // The pushed group covers the blend switch and function but not texturing, which is therefore
  // switched off by hand.
  glDisable(GL_TEXTURE_2D);
  OGL_ERRORS(kUnit, "glMatrix");
  if (label != nullptr) {
    // The text starts at the marker's centre; the leading spaces move it clear of the quad. The
    // matrix is already popped, so the position is not scaled.
    std::string text(static_cast<std::size_t>(Ogl_Label_Spaces(size)), ' ');
    text += label;
    OpenGL_Text_DrawRasterFont(text.c_str(), 10, static_cast<std::uint8_t>(colour & 0xFF),
                               static_cast<std::uint8_t>((colour >> 8) & 0xFF),
                               static_cast<std::uint8_t>((colour >> 16) & 0xFF), position.x, position.y, 0.0f);
  }
}
