// Contexts on X11 windows through GLX. The fbconfig id is the pixel format
// number. X errors of the GLX calls are trapped (the default handler would
// end the program), so that a destroyed window or a format of another
// visual is a failed call, not an exit.
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include "platform/gl/gl_internal.h"

namespace {

using gl_detail::Fail;

// X error handlers are process-wide: one trap at a time.
std::mutex trap_m;
// Holds the first error code seen by the trap now in place; each new trap sets it back to 0.
std::atomic<int> trapped_code{0};

// Xlib calls this while it processes replies, so it only notes the code and sends no requests.
// Later errors are often consequences of the first, so if code 3 is followed by 9, 3 is kept.
int Trap_Handler(Display*, XErrorEvent* e) {
  if (trapped_code.load() == 0) trapped_code.store(e->error_code);
  return 0;
}

// Catches X errors for the length of a scope. The lock is not recursive, so a function that sets a
// trap must not be called while the same thread holds one: that would deadlock.
class X_Error_Trap {
 public:
  explicit X_Error_Trap(Display* d) : lock_(trap_m), d_(d) {
    // X errors arrive asynchronously. This round trip delivers those of earlier requests to the
    // previous handler, so they are not blamed on the calls under this trap.
    XSync(d_, False);
    trapped_code.store(0);
    old_ = XSetErrorHandler(Trap_Handler);
  }
  ~X_Error_Trap() {
    // Waits for errors still on their way while Trap_Handler is installed; after the next line
    // they would reach the old handler, which may end the program.
    XSync(d_, False);
    XSetErrorHandler(old_);
  }
  X_Error_Trap(const X_Error_Trap&) = delete;
  X_Error_Trap& operator=(const X_Error_Trap&) = delete;
  // The first X error since the trap was set, 0 for none.
  int Error() {
    // Without the round trip, the error of a request just sent might not have arrived yet and the
    // answer would be a false 0.
    XSync(d_, False);
    return trapped_code.load();
  }

 private:
  // Members are destroyed after the destructor's body, so the mutex is let go only once the old
  // handler is back.
  std::lock_guard<std::mutex> lock_;
  Display* d_;
  XErrorHandler old_ = nullptr;
};

Display* Dpy(const Gl_Target& t) { return static_cast<Display*>(t.x11_display); }

// Takes the screen from the window if it can be queried, otherwise the display's default screen.
// It sets its own trap, so callers must not hold one.
int Screen_Of(const Gl_Target& t) {
  Display* d = Dpy(t);
  if (t.x11_window != 0) {
    X_Error_Trap trap(d);
    XWindowAttributes a{};
    if (XGetWindowAttributes(d, t.x11_window, &a) && trap.Error() == 0 && a.screen != nullptr)
      return XScreenNumberOfScreen(a.screen);
  }
  return DefaultScreen(d);
}

// Gives the position of the lowest set bit: 0xFF0000 gives 16 and 0xFF gives 0. The check for an
// empty mask matters, as the loop would never end on it.
int Shift_Of(unsigned long mask) {
  if (mask == 0) return 0;
  int s = 0;
  while ((mask & 1UL) == 0) {
    mask >>= 1;
    ++s;
  }
  return s;
}

// A failed query reads as 0, which Describe then takes as "not supported" or "no bits".
int Attr(Display* d, GLXFBConfig c, int name) {
  int v = 0;
  return glXGetFBConfigAttrib(d, c, name, &v) == Success ? v : 0;
}

Gl_Format_Info Describe(Display* d, GLXFBConfig c) {
  Gl_Format_Info f;
  f.number = Attr(d, c, GLX_FBCONFIG_ID);
  f.visual = static_cast<unsigned long>(Attr(d, c, GLX_VISUAL_ID));
  // A window needs an X visual, so a config without one is not usable here even if it has the
  // window bit.
  f.draw_to_window = (Attr(d, c, GLX_DRAWABLE_TYPE) & GLX_WINDOW_BIT) && f.visual != 0;
  f.opengl = 1;
  f.rgba = (Attr(d, c, GLX_RENDER_TYPE) & GLX_RGBA_BIT) ? 1 : 0;
  f.double_buffer = Attr(d, c, GLX_DOUBLEBUFFER) ? 1 : 0;
  f.stereo = Attr(d, c, GLX_STEREO) ? 1 : 0;
  f.red_bits = Attr(d, c, GLX_RED_SIZE);
  f.green_bits = Attr(d, c, GLX_GREEN_SIZE);
  f.blue_bits = Attr(d, c, GLX_BLUE_SIZE);
  f.alpha_bits = Attr(d, c, GLX_ALPHA_SIZE);
  f.color_bits = f.red_bits + f.green_bits + f.blue_bits + f.alpha_bits;
  f.accum_bits = Attr(d, c, GLX_ACCUM_RED_SIZE) + Attr(d, c, GLX_ACCUM_GREEN_SIZE) +
                 Attr(d, c, GLX_ACCUM_BLUE_SIZE) + Attr(d, c, GLX_ACCUM_ALPHA_SIZE);
  f.depth_bits = Attr(d, c, GLX_DEPTH_SIZE);
  f.stencil_bits = Attr(d, c, GLX_STENCIL_SIZE);
  f.samples = Attr(d, c, GLX_SAMPLES);
  f.caveat = Attr(d, c, GLX_CONFIG_CAVEAT) != GLX_NONE;
  // The colour positions come from the visual's masks, not from an assumed order. Xlib allocated
  // the record, so XFree returns it.
  if (XVisualInfo* vi = glXGetVisualFromFBConfig(d, c)) {
    f.red_shift = Shift_Of(vi->red_mask);
    f.green_shift = Shift_Of(vi->green_mask);
    f.blue_shift = Shift_Of(vi->blue_mask);
    XFree(vi);
  }
  // The visual has no alpha mask, so alpha is placed just above the highest colour channel. With
  // red at 16 and 8 bits wide, alpha starts at 24; with red at 20 and 10 bits wide, at 30.
  f.alpha_shift = f.alpha_bits ? std::max({f.red_shift + f.red_bits, f.green_shift + f.green_bits,
                                           f.blue_shift + f.blue_bits})
                               : 0;
  return f;
}

// Owns the array from glXGetFBConfigs and frees it on every return path. The config handles copied
// out of it stay usable afterwards.
struct Config_List {
  GLXFBConfig* all = nullptr;
  int count = 0;
  ~Config_List() {
    if (all) XFree(all);
  }
};

// Window-capable fbconfigs of the target's screen, in increasing number.
int List_Configs(const Gl_Target& t, std::vector<Gl_Format_Info>* out, std::vector<GLXFBConfig>* configs) {
  Display* d = Dpy(t);
  // A display's first GLX calls load the vendor library and its driver.
  gl_detail::Driver_Keep keep;
  int major = 0, minor = 0;
  // The fbconfig calls used below came with GLX 1.3, so 1.2 is refused while 1.3, 1.4 and any 2.x
  // pass.
  if (!glXQueryVersion(d, &major, &minor) || major < 1 || (major == 1 && minor < 3))
    return Fail("the X server offers no GLX 1.3 (GLX %d.%d): no OpenGL on this display", major, minor);
  Config_List list;
  list.all = glXGetFBConfigs(d, Screen_Of(t), &list.count);
  if (list.all == nullptr || list.count <= 0) return Fail("the X server lists no GLX pixel formats");
  std::vector<std::pair<Gl_Format_Info, GLXFBConfig>> usable;
  for (int i = 0; i < list.count; ++i) {
    const Gl_Format_Info f = Describe(d, list.all[i]);
    if (f.draw_to_window) usable.emplace_back(f, list.all[i]);
  }
  Gl_Formats_Sorted(usable, out, configs);
  return 1;
}

// The fbconfig of `number` if it can draw into the target's window.
GLXFBConfig Find(const Gl_Target& t, int number, Gl_Format_Info* info) {
  std::vector<Gl_Format_Info> formats;
  std::vector<GLXFBConfig> configs;
  if (!List_Configs(t, &formats, &configs)) return nullptr;
  for (std::size_t i = 0; i < formats.size(); ++i) {
    if (formats[i].number != number) continue;
    if (!formats[i].rgba) {
      Fail("pixel format %d is not an RGBA format", number);
      return nullptr;
    }
    // Asked only once the number has matched, because it costs a round trip to the server. It sets
    // its own trap, so Find must run with none held.
    const unsigned long visual = gl_detail::Glx_Window_Visual(t);
    if (t.x11_window != 0 && visual == 0) return nullptr;  // reason already set
    // The window's visual was fixed when the window was created, so a config with a different
    // visual cannot draw into it.
    if (visual != 0 && formats[i].visual != visual) {
      Fail("pixel format %d has the X visual 0x%lx, the window has 0x%lx", number, formats[i].visual, visual);
      return nullptr;
    }
    if (info) *info = formats[i];
    return configs[i];
  }
  Fail("pixel format %d does not exist for X windows on this display", number);
  return nullptr;
}

}  // namespace

namespace gl_detail {

int Glx_List(const Gl_Target& target, std::vector<Gl_Format_Info>* out) {
  return List_Configs(target, out, nullptr);
}

// Answers 0 both for "no window" and for a failed query, but only the latter sets an error text.
// Find tells them apart by looking at x11_window.
unsigned long Glx_Window_Visual(const Gl_Target& target) {
  if (target.x11_window == 0) return 0;
  Display* d = Dpy(target);
  X_Error_Trap trap(d);
  XWindowAttributes a{};
  if (!XGetWindowAttributes(d, target.x11_window, &a) || trap.Error() != 0 || a.visual == nullptr) {
    Fail("X window 0x%lx cannot be queried (destroyed?)", target.x11_window);
    return 0;
  }
  return XVisualIDFromVisual(a.visual);
}

int Glx_Check(const Gl_Target& target, int number, Gl_Format_Info* info) {
  if (target.x11_window == 0) return Fail("no X window to set pixel format %d on", number);
  return Find(target, number, info) != nullptr;
}

int Glx_Create(const Gl_Target& target, int number, Gl_Context* context) {
  if (target.x11_window == 0) return Fail("no X window to make an OpenGL context on");
  // Must come before the trap below, since Find sets traps of its own on the same mutex.
  GLXFBConfig config = Find(target, number, &context->format);
  if (config == nullptr) return 0;
  Display* d = Dpy(target);
  gl_detail::Driver_Keep keep;
  X_Error_Trap trap(d);
  GLXContext ctx = glXCreateNewContext(d, config, GLX_RGBA_TYPE, nullptr, True);
  int error = trap.Error();
  // Both results are checked because the library can hand back a context although the server
  // reported an error; such a context is destroyed again.
  if (ctx == nullptr || error != 0) {
    if (ctx) glXDestroyContext(d, ctx);
    return Fail("glXCreateNewContext failed for pixel format %d (X error %d)", number, error);
  }
  // GLX draws through its own drawable wrapped around the X window. It is a separate resource, so
  // it is kept in the record and destroyed separately from the window.
  GLXWindow win = glXCreateWindow(d, config, target.x11_window, nullptr);
  error = trap.Error();
  if (win == 0 || error != 0) {
    if (win) glXDestroyWindow(d, win);
    glXDestroyContext(d, ctx);
    return Fail("glXCreateWindow failed on window 0x%lx (X error %d)", target.x11_window, error);
  }
  // The record's handles are filled in only after both resources exist, so no failure path leaves
  // a destroyed handle in it.
  context->kind = Gl_Kind::Glx;
  context->display = d;
  context->window = target.x11_window;
  context->glx_window = win;
  context->glx_context = ctx;
  return 1;
}

int Glx_Make_Current(Gl_Context* context) {
  Display* d = static_cast<Display*>(context->display);
  X_Error_Trap trap(d);
  // Mesa binds a context to a destroyed window without complaint and fails
  // only later, in drawing calls no trap covers: look first.
  XWindowAttributes a{};
  if (!XGetWindowAttributes(d, context->window, &a) || trap.Error() != 0)
    return Fail("X window 0x%lx is gone: its OpenGL context cannot be made current", context->window);
  const Bool ok = glXMakeContextCurrent(d, context->glx_window, context->glx_window,
                                        static_cast<GLXContext>(context->glx_context));
  const int error = trap.Error();
  if (!ok || error != 0) {
    // The bind went through although an error came in, so it is undone rather than leaving the
    // thread on a drawable the server objected to.
    if (ok) glXMakeContextCurrent(d, None, None, nullptr);
    return Fail("glXMakeContextCurrent failed on window 0x%lx (X error %d)", context->window, error);
  }
  return 1;
}

void Glx_Release(Gl_Context* context) {
  Display* d = static_cast<Display*>(context->display);
  X_Error_Trap trap(d);
  glXMakeContextCurrent(d, None, None, nullptr);
}

// The swap call returns nothing, so a trapped X error is the only sign of failure.
int Glx_Swap(Gl_Context* context) {
  Display* d = static_cast<Display*>(context->display);
  X_Error_Trap trap(d);
  glXSwapBuffers(d, context->glx_window);
  const int error = trap.Error();
  if (error != 0) return Fail("glXSwapBuffers failed on window 0x%lx (X error %d)", context->window, error);
  return 1;
}

// Asks the server each time, so the answer follows the window's real size without any call to
// resize.
int Glx_Size(Gl_Context* context, int* width, int* height) {
  Display* d = static_cast<Display*>(context->display);
  X_Error_Trap trap(d);
  XWindowAttributes a{};
  if (!XGetWindowAttributes(d, context->window, &a) || trap.Error() != 0)
    return Fail("X window 0x%lx cannot be queried (destroyed?)", context->window);
  if (width) *width = a.width;
  if (height) *height = a.height;
  return 1;
}

// The context must already be released by this thread. If the window has gone first, the errors
// this causes end in the trap and are dropped.
void Glx_Destroy(Gl_Context* context) {
  Display* d = static_cast<Display*>(context->display);
  X_Error_Trap trap(d);
  glXDestroyWindow(d, context->glx_window);
  glXDestroyContext(d, static_cast<GLXContext>(context->glx_context));
}

}  // namespace gl_detail
