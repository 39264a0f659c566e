// Draining OpenGL errors after a drawing step, and the shared helpers of
// the drawing files (icon paths, picture files, label spacing).
#include <GL/glew.h>

#include <strings.h>

#include <cstring>
#include <string>

#include "core/model/model_variables.h"
#include "core/opengl/ogl_internal.h"
#include "core/opengl/opengl_texts.h"
#include "plugin_api/names/system_load_names.h"
#include "support/utilcore/error_text.h"
#include "support/utilcore/images.h"
#include "support/utilcore/messages.h"

bool Ogl_Trace_On() { return Flag_Trace >= 1; }

void Ogl_Errors(const char* unit, int line, const char* step) {
  // Bounded: a context that is gone can answer errors for ever.
  for (int i = 0; i < 64; ++i) {
    const GLenum code = glGetError();
    if (code == GL_NO_ERROR) return;
    if (!Ogl_Trace_On()) continue;
    Error_Fct(hwnd, Level_Trace, opengl_texts::File_Line, unit, line);
    Error_Fct(hwnd, Level_Trace, opengl_texts::OpenGL_Error_In, static_cast<int>(code), step);
    Error_Fct(hwnd, Level_Trace, "%s", Error_OpenGL(code));
  }
}

std::string Ogl_Icon_Path(const char* file) {
  if (file == nullptr || file[0] == '\0') return {};
  // Names come from scripts and settings: they may only name a file of the
  // icon folder.
  if (std::strchr(file, '/') != nullptr || std::strchr(file, '\\') != nullptr || std::strstr(file, "..") != nullptr)
    return {};
  static Model_Variable icon_path(var_names::DEFAULT_ICON_PATH);
  char** slot = icon_path.As<char*>();
  std::string path = (slot != nullptr && *slot != nullptr) ? *slot : "";
  return path + file;
}

int Ogl_Read_Image(const char* path, IGB_data* image) {
  if (path == nullptr || image == nullptr) return 0;
  const std::size_t n = std::strlen(path);
  if (n >= 4 && strcasecmp(path + n - 4, ".tga") == 0) return TGA_Read_Image(path, image);
  return IGB_Read_Image(path, image);
}

int Ogl_Label_Spaces(float size) {
  if (size < 3.0f) return 1;
  if (size < 5.0f) return 2;
  if (size < 10.0f) return 3;
  if (size < 20.0f) return 4;
  return 7;
}

void Ogl_Texture_Clamp_Linear() {
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
}
