// Context records, the current context of each thread, and the calls that
// hand them to the GLX or the off-screen backend.
#include <GL/gl.h>

#include <memory>
#include <mutex>
#include <thread>
#include <unordered_set>

#include "platform/gl/gl_context.h"
#include "platform/gl/gl_internal.h"

namespace {

using gl_detail::Fail;

// Keeps the set of existing contexts and records which thread each one is current on, then passes
// the work to the GLX or EGL backend by the record's kind. A context enters the set once its
// backend has built it and leaves it before teardown, so most calls can refuse an unknown pointer.
// The owner field in the record and the thread-local pointer describe the same binding from two
// sides, and have to change together.
std::mutex live_m;
std::unordered_set<Gl_Context*> live;  // guarded by live_m

// Per thread, not a cache: the context current on this thread, as GL keeps
// it.
thread_local Gl_Context* current = nullptr;

// Only the address is looked up, so a pointer to a record already freed can be tested without
// reading it.
bool Is_Live(Gl_Context* c) {
  std::lock_guard lock(live_m);
  return c != nullptr && live.count(c) != 0;
}

void Release_Current() {
  Gl_Context* c = current;
  if (c == nullptr) return;
  if (c->kind == Gl_Kind::Glx)
    gl_detail::Glx_Release(c);
  else
    gl_detail::Egl_Release();
  // Cleared after the backend has unbound the context, so no other thread can claim it while it is
  // still bound here.
  c->owner.store(std::thread::id{});
  current = nullptr;
}

}  // namespace

namespace gl_detail {
Gl_Context* Current() { return current; }
}  // namespace gl_detail

Gl_Context* Gl_Context_Create(const Gl_Target& target, int number) {
  // The limit applies only without a display, as an X window brings its own size. 16384 is
  // accepted and 16385 refused.
  if (target.x11_display == nullptr && (target.width > 16384 || target.height > 16384)) {
    Fail("off-screen buffer of %dx%d is too large", target.width, target.height);
    return nullptr;
  }
  // Held by the unique_ptr until the end, so a backend failure frees the record and it never
  // enters the live set.
  auto c = std::make_unique<Gl_Context>();
  const int ok = target.x11_display ? gl_detail::Glx_Create(target, number, c.get())
                                    : gl_detail::Egl_Create(target, number, c.get());
  if (!ok) return nullptr;
  std::lock_guard lock(live_m);
  live.insert(c.get());
  return c.release();
}

int Gl_Context_Destroy(Gl_Context* context) {
  if (context == nullptr) return 1;
  {
    std::lock_guard lock(live_m);
    if (live.count(context) == 0) return Fail("unknown OpenGL context");
    const std::thread::id owner = context->owner.load();
    // A default thread id means the context is current nowhere. Current on this thread is fine
    // too, as it is released below.
    if (owner != std::thread::id{} && owner != std::this_thread::get_id())
      return Fail("the OpenGL context is current on another thread");
    live.erase(context);
  }
  // The backends expect a context that is no longer bound, so this comes before their destroy
  // calls.
  if (current == context) Release_Current();
  if (context->kind == Gl_Kind::Glx)
    gl_detail::Glx_Destroy(context);
  else
    gl_detail::Egl_Destroy(context);
  delete context;
  return 1;
}

int Gl_Context_Make_Current(Gl_Context* context) {
  if (!Is_Live(context)) return Fail("unknown OpenGL context");
  const std::thread::id me = std::this_thread::get_id();
  std::thread::id free_id{};
  // Claims the context in one atomic step. If the exchange fails, free_id receives the actual
  // owner; when that is this thread, the call goes on and simply binds again.
  if (!context->owner.compare_exchange_strong(free_id, me) && free_id != me)
    return Fail("the OpenGL context is current on another thread");
  // One API at a time per thread: a GLX context must be released before an
  // EGL one is made current, and the other way round.
  if (current != nullptr && current != context) {
    if (current->kind != context->kind) {
      Release_Current();
    } else {
      // Within one API, binding the new context replaces the old one, so only the bookkeeping is
      // cleared here.
      current->owner.store(std::thread::id{});
      current = nullptr;
    }
  }
  const int ok = context->kind == Gl_Kind::Glx ? gl_detail::Glx_Make_Current(context)
                                               : gl_detail::Egl_Make_Current(context);
  if (!ok) {
    // Leave nothing half-bound: the thread ends with no current context.
    if (context->kind == Gl_Kind::Glx)
      gl_detail::Glx_Release(context);
    else
      gl_detail::Egl_Release();
    context->owner.store(std::thread::id{});
    current = nullptr;
    return 0;
  }
  current = context;
  return 1;
}

void Gl_Context_Release() { Release_Current(); }

Gl_Context* Gl_Context_Current() { return current; }

int Gl_Context_Swap(Gl_Context* context) {
  if (context == nullptr || context != current) return Fail("the OpenGL context is not current on this thread");
  // Single-buffered contexts, which include every off-screen one, have no back buffer to show and
  // fall through to the flush.
  if (context->kind == Gl_Kind::Glx && context->format.double_buffer) return gl_detail::Glx_Swap(context);
  glFlush();
  return 1;
}

int Gl_Context_Resize(Gl_Context* context, int width, int height) {
  if (!Is_Live(context)) return Fail("unknown OpenGL context");
  if (context->kind == Gl_Kind::Glx) return 1;
  const std::thread::id owner = context->owner.load();
  if (owner != std::thread::id{} && owner != std::this_thread::get_id())
    return Fail("the OpenGL context is current on another thread");
  // The last argument tells the backend whether the context must be moved to the new buffer at
  // once.
  return gl_detail::Egl_Resize(context, width, height, current == context);
}

int Gl_Context_Size(Gl_Context* context, int* width, int* height) {
  if (!Is_Live(context)) return Fail("unknown OpenGL context");
  if (context->kind == Gl_Kind::Glx) return gl_detail::Glx_Size(context, width, height);
  if (width) *width = context->width;
  if (height) *height = context->height;
  return 1;
}

int Gl_Context_Format(Gl_Context* context, Gl_Format_Info* out) {
  if (!Is_Live(context)) return Fail("unknown OpenGL context");
  if (out) *out = context->format;
  return context->format.number;
}

const char* Gl_Context_Backend(Gl_Context* context) {
  if (!Is_Live(context)) return "";
  return context->kind == Gl_Kind::Glx ? "glx" : "egl-surfaceless";
}

void Gl_Shutdown() { gl_detail::Egl_Shutdown(); }
