// Off-screen contexts: EGL on Mesa's surfaceless platform, one pbuffer of
// the window's size per context. The display is opened on first use and
// shared by every off-screen context of the process.
#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/gl/gl_internal.h"

namespace {

using gl_detail::Fail;

// Lists pixel formats, and makes, binds, resizes and destroys OpenGL contexts that draw into
// pbuffers. Listing, checking and creating open the display through Display_Locked; the other
// calls work with whatever display is already stored. The format number is the EGL config id,
// looked up again in a fresh list by each check and each creation. The mutex guards the display
// handle and the context count, and the helpers ending in _Locked expect it held. Creation raises
// the count and destruction lowers it, and Egl_Shutdown terminates the display only when none are
// left.
std::mutex egl_m;
EGLDisplay egl_display = EGL_NO_DISPLAY;  // guarded by egl_m
int egl_contexts = 0;                     // live off-screen contexts, guarded by egl_m

const char* Egl_Error_Name(EGLint code) {
  switch (code) {
    case EGL_SUCCESS: return "EGL_SUCCESS";
    case EGL_NOT_INITIALIZED: return "EGL_NOT_INITIALIZED";
    case EGL_BAD_ACCESS: return "EGL_BAD_ACCESS";
    case EGL_BAD_ALLOC: return "EGL_BAD_ALLOC";
    case EGL_BAD_ATTRIBUTE: return "EGL_BAD_ATTRIBUTE";
    case EGL_BAD_CONFIG: return "EGL_BAD_CONFIG";
    case EGL_BAD_CONTEXT: return "EGL_BAD_CONTEXT";
    case EGL_BAD_CURRENT_SURFACE: return "EGL_BAD_CURRENT_SURFACE";
    case EGL_BAD_DISPLAY: return "EGL_BAD_DISPLAY";
    case EGL_BAD_MATCH: return "EGL_BAD_MATCH";
    case EGL_BAD_NATIVE_PIXMAP: return "EGL_BAD_NATIVE_PIXMAP";
    case EGL_BAD_NATIVE_WINDOW: return "EGL_BAD_NATIVE_WINDOW";
    case EGL_BAD_PARAMETER: return "EGL_BAD_PARAMETER";
    case EGL_BAD_SURFACE: return "EGL_BAD_SURFACE";
    case EGL_CONTEXT_LOST: return "EGL_CONTEXT_LOST";
    default: return "unknown EGL error";
  }
}

// Reading the error also resets it, and it describes the latest EGL call on this thread, so the
// code is taken once into a local before the message is built.
int Fail_Egl(const char* step) {
  const EGLint code = eglGetError();
  return Fail("%s failed: %s (0x%04x)", step, Egl_Error_Name(code), static_cast<unsigned>(code));
}

// The display, opened on first use. Needs egl_m held.
EGLDisplay Display_Locked() {
  if (egl_display != EGL_NO_DISPLAY) return egl_display;
  // The vendor library and its driver load from here to eglInitialize.
  gl_detail::Driver_Keep keep;
  // With no display given, this asks for the client extensions. A null answer means the EGL
  // library cannot report them, which is treated like a missing platform.
  const char* client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  if (client == nullptr || std::strstr(client, "EGL_MESA_platform_surfaceless") == nullptr) {
    Fail("EGL has no surfaceless platform (EGL_MESA_platform_surfaceless): no off-screen OpenGL");
    return EGL_NO_DISPLAY;
  }
  EGLDisplay d = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (d == EGL_NO_DISPLAY) {
    Fail_Egl("eglGetPlatformDisplay(surfaceless)");
    return EGL_NO_DISPLAY;
  }
  EGLint major = 0, minor = 0;
  if (!eglInitialize(d, &major, &minor)) {
    Fail_Egl("eglInitialize");
    return EGL_NO_DISPLAY;
  }
  // Stored only after eglInitialize succeeded, so a failed attempt leaves EGL_NO_DISPLAY behind
  // and the next call tries again from the start.
  egl_display = d;
  return d;
}

// A failed query reads as 0, so an attribute the driver does not know looks the same as one that
// is zero. Describe relies on this for the component type.
EGLint Attr(EGLDisplay d, EGLConfig c, EGLint name) {
  EGLint v = 0;
  return eglGetConfigAttrib(d, c, name, &v) ? v : 0;
}

Gl_Format_Info Describe(EGLDisplay d, EGLConfig c) {
  Gl_Format_Info f;
  f.number = Attr(d, c, EGL_CONFIG_ID);
  // The field records pbuffer support here, since off screen the pbuffer stands in for the window.
  f.draw_to_window = (Attr(d, c, EGL_SURFACE_TYPE) & EGL_PBUFFER_BIT) ? 1 : 0;
  f.opengl = (Attr(d, c, EGL_RENDERABLE_TYPE) & EGL_OPENGL_BIT) ? 1 : 0;
  const EGLint component = Attr(d, c, EGL_COLOR_COMPONENT_TYPE_EXT);
  // A component value of 0 means the attribute could not be read, and it then counts as fixed
  // point. Only a config that reports another type, such as floating point, is turned down.
  f.rgba = Attr(d, c, EGL_COLOR_BUFFER_TYPE) == EGL_RGB_BUFFER &&
           (component == 0 || component == EGL_COLOR_COMPONENT_TYPE_FIXED_EXT);
  f.double_buffer = 0;  // a pbuffer has one colour buffer
  f.red_bits = Attr(d, c, EGL_RED_SIZE);
  f.green_bits = Attr(d, c, EGL_GREEN_SIZE);
  f.blue_bits = Attr(d, c, EGL_BLUE_SIZE);
  f.alpha_bits = Attr(d, c, EGL_ALPHA_SIZE);
  f.color_bits = f.red_bits + f.green_bits + f.blue_bits + f.alpha_bits;
  // Packed as 0xAARRGGBB words, the order the canvas and X use.
  f.blue_shift = 0;
  // Each shift is the sum of the widths below it. With 8 bits per channel, blue is at 0, green at
  // 8, red at 16 and alpha at 24; without alpha bits the alpha shift stays 0.
  f.green_shift = f.blue_bits;
  f.red_shift = f.blue_bits + f.green_bits;
  f.alpha_shift = f.alpha_bits ? f.red_shift + f.red_bits : 0;
  f.depth_bits = Attr(d, c, EGL_DEPTH_SIZE);
  f.stencil_bits = Attr(d, c, EGL_STENCIL_SIZE);
  f.samples = Attr(d, c, EGL_SAMPLES);
  f.caveat = Attr(d, c, EGL_CONFIG_CAVEAT) != EGL_NONE;
  return f;
}

// Every config usable for an off-screen OpenGL buffer, in increasing number.
int List_Locked(EGLDisplay d, std::vector<Gl_Format_Info>* out, std::vector<EGLConfig>* configs) {
  // The first call only asks for the count, which sizes the array for the second. A count of 0
  // skips the second call and yields an empty list, which is still a success.
  EGLint total = 0;
  if (!eglGetConfigs(d, nullptr, 0, &total)) return Fail_Egl("eglGetConfigs");
  std::vector<EGLConfig> all(static_cast<std::size_t>(total > 0 ? total : 0));
  EGLint got = 0;
  if (total > 0 && !eglGetConfigs(d, all.data(), total, &got)) return Fail_Egl("eglGetConfigs");
  // The second call may deliver fewer configs than were counted, so the unused tail is cut off
  // before the loop reads it.
  all.resize(static_cast<std::size_t>(got));
  std::vector<std::pair<Gl_Format_Info, EGLConfig>> usable;
  for (EGLConfig c : all) {
    const Gl_Format_Info f = Describe(d, c);
    if (f.draw_to_window && f.opengl) usable.emplace_back(f, c);
  }
  Gl_Formats_Sorted(usable, out, configs);
  return 1;
}

// The config of a usable format, or NULL. Needs egl_m held.
EGLConfig Find_Locked(EGLDisplay d, int number, Gl_Format_Info* info) {
  std::vector<Gl_Format_Info> formats;
  std::vector<EGLConfig> configs;
  if (!List_Locked(d, &formats, &configs)) return nullptr;
  // The two vectors are parallel: formats[i] describes configs[i], so the index found in one is
  // used in the other.
  for (std::size_t i = 0; i < formats.size(); ++i) {
    if (formats[i].number != number) continue;
    // The number exists but is unusable, so it gets its own message instead of the "does not
    // exist" one below.
    if (!formats[i].rgba) {
      Fail("pixel format %d is not an integer RGBA format", number);
      return nullptr;
    }
    if (info) *info = formats[i];
    return configs[i];
  }
  Fail("pixel format %d does not exist for off-screen OpenGL", number);
  return nullptr;
}

// A minimised or not yet sized window can report 0, and a pbuffer without area is no use to draw
// into: 0x600 becomes 1x600.
int Clamp_Size(int v) { return v < 1 ? 1 : v; }

EGLSurface Make_Pbuffer(EGLDisplay d, EGLConfig c, int width, int height) {
  EGLint max_w = 0, max_h = 0;
  eglGetConfigAttrib(d, c, EGL_MAX_PBUFFER_WIDTH, &max_w);
  eglGetConfigAttrib(d, c, EGL_MAX_PBUFFER_HEIGHT, &max_h);
  // A limit of 0 means the query gave nothing, and that side is then left for
  // eglCreatePbufferSurface to judge. With a limit of 4096 for both sides, 4096x10 passes and
  // 4097x10 is refused.
  if ((max_w > 0 && width > max_w) || (max_h > 0 && height > max_h)) {
    Fail("off-screen buffer of %dx%d is larger than the %dx%d allowed", width, height, max_w, max_h);
    return EGL_NO_SURFACE;
  }
  const EGLint attrs[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
  EGLSurface s = eglCreatePbufferSurface(d, c, attrs);
  if (s == EGL_NO_SURFACE) Fail_Egl("eglCreatePbufferSurface");
  return s;
}

}  // namespace

namespace gl_detail {

int Egl_List(std::vector<Gl_Format_Info>* out) {
  std::lock_guard lock(egl_m);
  EGLDisplay d = Display_Locked();
  if (d == EGL_NO_DISPLAY) return 0;
  return List_Locked(d, out, nullptr);
}

int Egl_Check(int number, Gl_Format_Info* info) {
  std::lock_guard lock(egl_m);
  EGLDisplay d = Display_Locked();
  if (d == EGL_NO_DISPLAY) return 0;
  return Find_Locked(d, number, info) != nullptr;
}

int Egl_Create(const Gl_Target& target, int number, Gl_Context* context) {
  std::lock_guard lock(egl_m);
  EGLDisplay d = Display_Locked();
  if (d == EGL_NO_DISPLAY) return 0;
  // This writes the format into the caller's record before the surface and context exist, so after
  // a failure the record is partly filled and has to be discarded.
  EGLConfig c = Find_Locked(d, number, &context->format);
  if (c == nullptr) return 0;
  const int w = Clamp_Size(target.width), h = Clamp_Size(target.height);
  EGLSurface s = Make_Pbuffer(d, c, w, h);
  if (s == EGL_NO_SURFACE) return 0;
  if (!eglBindAPI(EGL_OPENGL_API)) {
    eglDestroySurface(d, s);
    return Fail_Egl("eglBindAPI(OpenGL)");
  }
  // The compatibility profile without a version: Mesa answers with the
  // highest compatibility version it has.
  const EGLint attrs[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
                          EGL_NONE};
  EGLContext ctx = eglCreateContext(d, c, EGL_NO_CONTEXT, attrs);
  if (ctx == EGL_NO_CONTEXT) {
    // Reported before the surface is destroyed, because eglDestroySurface would replace the error
    // code.
    Fail_Egl("eglCreateContext(OpenGL compatibility)");
    eglDestroySurface(d, s);
    return 0;
  }
  context->kind = Gl_Kind::Egl;
  context->egl_config = c;
  context->egl_surface = s;
  context->egl_context = ctx;
  context->width = w;
  context->height = h;
  // Counted only when everything has succeeded, so each count is matched by one Egl_Destroy.
  ++egl_contexts;
  return 1;
}

// The lock covers only the copy of the handle. The context being bound is itself counted, which
// keeps Egl_Shutdown from terminating the display meanwhile.
int Egl_Make_Current(Gl_Context* context) {
  EGLDisplay d;
  {
    std::lock_guard lock(egl_m);
    d = egl_display;
  }
  // The bound API is per-thread state in EGL, so it is set here for whichever thread is calling.
  if (!eglBindAPI(EGL_OPENGL_API)) return Fail_Egl("eglBindAPI(OpenGL)");
  if (!eglMakeCurrent(d, context->egl_surface, context->egl_surface, context->egl_context))
    return Fail_Egl("eglMakeCurrent");
  return 1;
}

void Egl_Release() {
  EGLDisplay d;
  {
    std::lock_guard lock(egl_m);
    d = egl_display;
  }
  // If no display was ever opened, nothing can be bound through it.
  if (d == EGL_NO_DISPLAY) return;
  if (eglBindAPI(EGL_OPENGL_API)) eglMakeCurrent(d, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

// The new buffer is made before the old one is given up, so a failure leaves the record with its
// old surface and size. An unchanged size returns early and keeps the pixels.
int Egl_Resize(Gl_Context* context, int width, int height, bool current) {
  const int w = Clamp_Size(width), h = Clamp_Size(height);
  if (w == context->width && h == context->height) return 1;
  std::lock_guard lock(egl_m);
  EGLDisplay d = egl_display;
  EGLSurface s = Make_Pbuffer(d, context->egl_config, w, h);
  if (s == EGL_NO_SURFACE) return 0;
  // If the context is bound on this thread, it moves to the new surface before the old one is
  // destroyed. Otherwise the next Egl_Make_Current picks up the stored surface.
  if (current && !eglMakeCurrent(d, s, s, context->egl_context)) {
    const int ok = Fail_Egl("eglMakeCurrent on the resized buffer");
    eglDestroySurface(d, s);
    return ok;
  }
  eglDestroySurface(d, context->egl_surface);
  context->egl_surface = s;
  context->width = w;
  context->height = h;
  return 1;
}

// The display stays open even when the last context goes; closing it is left to Egl_Shutdown.
void Egl_Destroy(Gl_Context* context) {
  std::lock_guard lock(egl_m);
  if (egl_display == EGL_NO_DISPLAY) return;
  eglDestroyContext(egl_display, context->egl_context);
  eglDestroySurface(egl_display, context->egl_surface);
  --egl_contexts;
}

void Egl_Shutdown() {
  std::lock_guard lock(egl_m);
  if (egl_display == EGL_NO_DISPLAY || egl_contexts > 0) return;
  eglMakeCurrent(egl_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  eglTerminate(egl_display);
  eglReleaseThread();
  // Resetting the handle makes a second shutdown a no-op and lets Display_Locked open the display
  // again later.
  egl_display = EGL_NO_DISPLAY;
}

}  // namespace gl_detail
