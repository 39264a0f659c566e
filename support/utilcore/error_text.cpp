#include "support/utilcore/error_text.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

namespace {

// Per thread, not a cache: answers, each valid until this thread asks again.
thread_local char Perror_Text[Error_Text_Small];
thread_local char Windows_Text[Error_Text_Small];
thread_local char OpenGL_Text[Error_Text_Small];

// strerror_r comes in two shapes (XSI answers an int and fills the buffer, GNU
// answers the text, which may or may not be the buffer); both end up in `out`.
[[maybe_unused]] const char* Pick(int result, char* out, std::size_t size, int errnum) {
  if (result != 0) std::snprintf(out, size, "Unknown error %d", errnum);
  return out;
}
[[maybe_unused]] const char* Pick(const char* result, char* out, std::size_t size, int) {
  if (result != out) std::snprintf(out, size, "%s", result ? result : "");
  return out;
}

const char* System_Text(int errnum, char* out, std::size_t size) {
  out[0] = '\0';
  return Pick(strerror_r(errnum, out, size), out, size, errnum);
}

struct GL_Name {
  unsigned code;
  const char* name;
};

// The standard error codes of glGetError.
constexpr GL_Name GL_Names[] = {
    {0x0000, "GL_NO_ERROR"},
    {0x0500, "GL_INVALID_ENUM"},
    {0x0501, "GL_INVALID_VALUE"},
    {0x0502, "GL_INVALID_OPERATION"},
    {0x0503, "GL_STACK_OVERFLOW"},
    {0x0504, "GL_STACK_UNDERFLOW"},
    {0x0505, "GL_OUT_OF_MEMORY"},
    {0x0506, "GL_INVALID_FRAMEBUFFER_OPERATION"},
};

}  // namespace

const char* Error_Perror(int errnum) { return System_Text(errnum, Perror_Text, sizeof Perror_Text); }

const char* Error_Windows(int code) {
  char text[Error_Text_Small - 32];  // room for the code behind it
  System_Text(code, text, sizeof text);
  std::snprintf(Windows_Text, sizeof Windows_Text, "%s (code %d)", text, code);
  return Windows_Text;
}

const char* Error_OpenGL(unsigned code) {
  for (const GL_Name& n : GL_Names)
    if (n.code == code) return n.name;
  std::snprintf(OpenGL_Text, sizeof OpenGL_Text, "unknown OpenGL error 0x%X", code);
  return OpenGL_Text;
}
