// The context record and the two backends behind the public calls. Not a
// public header: only the layer's own files include it.
#pragma once

#include <algorithm>
#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/gl/gl_types.h"

enum class Gl_Kind { Glx, Egl };

struct Gl_Context {
  Gl_Kind kind = Gl_Kind::Egl;
  Gl_Format_Info format;
  // Thread the context is current on; a default id when none.
  std::atomic<std::thread::id> owner{};
  // GLX
  void* display = nullptr;          // Display*
  unsigned long window = 0;         // X Window
  unsigned long glx_window = 0;     // GLXWindow
  void* glx_context = nullptr;      // GLXContext
  // EGL
  void* egl_config = nullptr;       // EGLConfig
  void* egl_surface = nullptr;      // EGLSurface (pbuffer)
  void* egl_context = nullptr;      // EGLContext
  int width = 0, height = 0;        // off-screen size
};

namespace gl_detail {

// Keeps a bounded, formatted reason for Gl_Error_Text; always answers 0 so
// that `return Fail(...)` reads naturally. `format` is always the layer's own.
int Fail(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Marks every shared object loaded during its life as never unloaded: put
// around the calls that may load a GL driver (gl_driver_keep.cpp).
class Driver_Keep {
 public:
  Driver_Keep();
  ~Driver_Keep();
  Driver_Keep(const Driver_Keep&) = delete;
  Driver_Keep& operator=(const Driver_Keep&) = delete;

 private:
  std::set<std::string> before_;
};

// GLX backend (gl_backend_glx.cpp).
int Glx_List(const Gl_Target& target, std::vector<Gl_Format_Info>* out);
unsigned long Glx_Window_Visual(const Gl_Target& target);  // 0 without a window
int Glx_Check(const Gl_Target& target, int number, Gl_Format_Info* info);
int Glx_Create(const Gl_Target& target, int number, Gl_Context* context);
int Glx_Make_Current(Gl_Context* context);
void Glx_Release(Gl_Context* context);
int Glx_Swap(Gl_Context* context);
int Glx_Size(Gl_Context* context, int* width, int* height);
void Glx_Destroy(Gl_Context* context);

// EGL surfaceless backend (gl_backend_egl.cpp).
int Egl_List(std::vector<Gl_Format_Info>* out);
int Egl_Check(int number, Gl_Format_Info* info);
int Egl_Create(const Gl_Target& target, int number, Gl_Context* context);
int Egl_Make_Current(Gl_Context* context);
void Egl_Release();
int Egl_Resize(Gl_Context* context, int width, int height, bool current);
void Egl_Destroy(Gl_Context* context);
void Egl_Shutdown();

// The context current on this thread (gl_context.cpp).
Gl_Context* Current();

}  // namespace gl_detail

// Sorts the usable formats of a backend by number and splits them into the
// format list and, when asked, the parallel list of the backend's configs.
template <typename Config>
void Gl_Formats_Sorted(std::vector<std::pair<Gl_Format_Info, Config>>& usable,
                       std::vector<Gl_Format_Info>* out, std::vector<Config>* configs) {
  std::sort(usable.begin(), usable.end(),
            [](const auto& a, const auto& b) { return a.first.number < b.first.number; });
  out->clear();
  if (configs) configs->clear();
  for (const auto& [f, c] : usable) {
    out->push_back(f);
    if (configs) configs->push_back(c);
  }
}
