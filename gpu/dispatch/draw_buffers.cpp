// GL buffers rewritten by device code, and the drawers' per-context slots.
#include <GL/glew.h>

#include "gpu/dispatch/draw_buffers.h"

#include <array>
#include <cstdio>

#include "core/model/model_variables.h"
#include "core/model/shared_word.h"
#include "core/view/vorlan_window.h"
#include "core/opengl/ogl_context.h"
#include "gpu/access/access_hold.h"
#include "gpu/access/cuda_fatal.h"
#include "gpu/dispatch/update_box.h"
#include "gpu/dispatch/update_dispatch.h"
#include "plugin_api/names/mode_rotate_names.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/util_hooks.h"

namespace {

// Four 3D windows, each with a VR eye or two, fit with room to spare.
constexpr int kSlots = 16;
std::array<Draw_Slot, kSlots> slots;
// Counts slot uses, not time. The first use stamps 1, so a free slot, whose stamp is 0, sorts as
// older than a slot in use.
std::uint64_t use_clock = 0;
Model_Variable v_rotate(var_names::ROTATE_FLT_MATRIX);

// "call[label]" for the fatal text, bounded.
[[noreturn]] void Fatal(cudaError_t e, const char* call, const char* label, const char* module, int line) {
  // Bounded so that a long label is cut short instead of overrunning the stack buffer.
  char text[128];
  std::snprintf(text, sizeof text, "%s[%s]", call, label);
  Cuda_Fatal_Error(e, text, module, line);
}

void Check(cudaError_t e, const char* call, const char* label, const char* module, int line) {
  if (e != cudaSuccess) Fatal(e, call, label, module, line);
}

// Labels live in the slot itself and are lost when Slot_Release resets it, so they have to be
// written again each time a slot is claimed.
void Label_Slot(Draw_Slot& s) {
  s.surface.vertex.label = "cuda_vbo_vertex";
  s.surface.normal.label = "cuda_vbo_normal";
  s.surface.color.label = "cuda_vbo_color";
  for (int i = 0; i < 8; ++i) {
    s.surface.mask_vertex[i].label = "cuda_mask_vertex";
    s.surface.mask_normal[i].label = "cuda_mask_normal";
  }
  s.volume.vertex.label = "cuda_vol_vertex";
  s.volume.normal.label = "cuda_vol_normal";
  s.volume.color.label = "cuda_vol_color";
}

// The one list of a slot's 22 buffers: 3 surface, 16 mask, 3 volume. A buffer added to Draw_Slot
// has to be added here too, or Slot_Release would overwrite its handle while it is still
// registered.
template <typename F>
void Each_Buffer(Draw_Slot& s, F f) {
  f(s.surface.vertex), f(s.surface.normal), f(s.surface.color);
  for (int i = 0; i < 8; ++i) f(s.surface.mask_vertex[i]), f(s.surface.mask_normal[i]);
  f(s.volume.vertex), f(s.volume.normal), f(s.volume.color);
}

void Slot_Release(Draw_Slot& s, bool delete_names) {
  Each_Buffer(s, [&](Draw_Buffer& b) { Draw_Buffer_Release(b, delete_names); });
  // The reset also puts key and used back to 0, which marks the slot free, and sets the default
  // pending bits for its next owner.
  s = Draw_Slot{};
}

}  // namespace

std::uint64_t Draw_Capacity(std::uint64_t n, unsigned per, unsigned block) {
  const std::uint64_t b = block == 0 ? 64 : block;
  // Whole blocks first, then whole steps. With n 20000, per 3 and block 64: 313 blocks, 20032
  // triangles, 60096 vertices, rounded up to 65536.
  const std::uint64_t v = per * b * ((n + b - 1) / b);
  return (v + DRAW_CAPACITY_STEP - 1) / DRAW_CAPACITY_STEP * DRAW_CAPACITY_STEP;
}

int Draw_Threads() { return Cuda_Thread_Block == 0 ? 64 : Cuda_Thread_Block; }

bool Draw_Buffer_Fit(Draw_Buffer& b, std::uint64_t vertices, unsigned bytes, const char* grow_text,
                     const char* module) {
  // Capacity is kept in vertices, not bytes, so the comparison holds only while a given buffer is
  // asked for with the same vertex size on each call.
  if (b.created && b.capacity >= vertices) return true;
  const std::uint64_t size = vertices * bytes;
  // The division catches a product that would wrap in 64 bits, so it has to be tested beside size
  // itself. At 12 bytes the limit is 91625968981 vertices.
  if (vertices > (std::uint64_t{1} << 40) / (bytes == 0 ? 1 : bytes) || size > std::uint64_t(PTRDIFF_MAX)) {
    Error_Fct(hwnd, Level_Warning, "%s: %llu vertices cannot be held in one buffer", b.label,
              static_cast<unsigned long long>(vertices));
    return false;
  }
  if (!b.created) {
    GLuint name = 0;
    glGenBuffers(1, &name);
    b.name = name;
  }
  if (grow_text != nullptr)
    Error_Fct(hwnd, Level_Trace, grow_text, static_cast<int>(b.capacity), static_cast<int>(vertices));
  // The registration belongs to the old data store, so it is dropped before glBufferData replaces
  // that store and made anew afterwards.
  if (b.resource != nullptr) {
    Check(cudaGraphicsUnregisterResource(b.resource), "cudaGraphicsUnregisterResource", b.label, module, __LINE__);
    b.resource = nullptr;
  }
  // The caller's array buffer binding is put back after the resize, so a refresh in the middle of
  // drawing leaves that piece of GL state alone.
  GLint bound = 0;
  glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
  glBindBuffer(GL_ARRAY_BUFFER, b.name);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(size), nullptr, GL_DYNAMIC_DRAW);
  glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(bound));
  Check(cudaGraphicsGLRegisterBuffer(&b.resource, b.name, cudaGraphicsRegisterFlagsWriteDiscard),
        "cudaGraphicsGLRegisterBuffer", b.label, module, __LINE__);
  b.capacity = vertices;
  b.created = true;
  return true;
}

void Draw_Buffer_Fill(Draw_Buffer& b, Draw_Fill_Fct fill, void* context, const char* wait, const char* module,
                      const char* timed) {
  Cuda_Step_Timer timer;
  Check(cudaGraphicsMapResources(1, &b.resource, nullptr), "cudaGraphicsMapResources", b.label, module, __LINE__);
  void* device = nullptr;
  Check(cudaGraphicsResourceGetMappedPointer(&device, nullptr, b.resource), "cudaGraphicsResourceGetMappedPointer",
        b.label, module, __LINE__);
  const cudaError_t launched = fill(context, device);
  if (launched != cudaSuccess) Fatal(launched, "cudaLaunch", wait != nullptr ? wait : b.label, module, __LINE__);
  // Waiting before the unmap lets an error raised by the running kernel surface under the kernel's
  // own name, and makes the timer cover its run and not just its launch.
  if (wait != nullptr) Check(cudaDeviceSynchronize(), "cudaDeviceSynchronize", wait, module, __LINE__);
  Check(cudaGraphicsUnmapResources(1, &b.resource, nullptr), "cudaGraphicsUnmapResources", b.label, module,
        __LINE__);
  timer.Single(timed);
}

void Draw_Buffer_Release(Draw_Buffer& b, bool delete_name) {
  // The result is dropped, unlike the checked calls above: a release may concern a context that no
  // longer exists, and that must not end the program.
  if (b.resource != nullptr) (void)cudaGraphicsUnregisterResource(b.resource);
  b.resource = nullptr;
  if (delete_name && b.name != 0) {
    const GLuint name = b.name;
    glDeleteBuffers(1, &name);
  }
  b.name = 0;
  b.capacity = 0;
  b.created = false;
}

Draw_Slot* Draw_Slot_Current() {
  const std::uint64_t key = Ogl_Context_Key();
  if (key == 0) return nullptr;
  Draw_Slot* oldest = &slots[0];
  for (Draw_Slot& s : slots) {
    if (s.key == key) {
      s.used = ++use_clock;
      return &s;
    }
    // Strictly less, so among equals the first slot wins. Free slots carry stamp 0 and are
    // therefore taken before a live context loses its buffers.
    if (s.used < oldest->used) oldest = &s;
  }
  // The context whose slot is given up may be gone: its names go with it,
  // only the registrations are ours to drop.
  Slot_Release(*oldest, false);
  Label_Slot(*oldest);
  oldest->key = key;
  oldest->used = ++use_clock;
  return oldest;
}

bool Draw_Refresh_Take(std::uint32_t* flag) {
  if (flag == nullptr || (Shared_Load(flag) & CUDA_FLAG_LISTS_BUSY) != 0) return false;
  const std::uint32_t bits = Shared_Clear_Bits(flag, DRAW_REFRESH_ALL) & DRAW_REFRESH_ALL;
  if (bits != 0) {
    for (Draw_Slot& s : slots) {
      // A free slot needs no bits here, since it starts with its default ones when it is claimed.
      if (s.key == 0) continue;
      s.surface.pending |= bits;
      // The voxel drawer has no mask buffers, so the mask bit is kept out of its pending word,
      // where nothing would clear it.
      s.volume.pending |= bits & DRAW_REFRESH_LISTS;
    }
  }
  // True even when no bit was raised: a slot made a moment ago still has its default pending bits
  // to serve.
  return true;
}

void Draw_Slots_Release() {
  Access_Cuda_Hold gpu_hold("Draw_Slots_Release");
  const std::uint64_t current = Ogl_Context_Key();
  // glDeleteBuffers acts on the current context, where another context's name could belong to an
  // unrelated buffer. Other slots therefore just lose their registrations.
  for (Draw_Slot& s : slots)
    if (s.key != 0) Slot_Release(s, s.key == current);
}

void Draw_Colour_Floats(std::uint32_t word, float out[4]) {
  // Red is the lowest byte: 0x0080FF gives red 1.0, green about 0.5 and blue 0.
  for (int k = 0; k < 3; ++k) out[k] = float((word >> (8 * k)) & 0xFF) / 255.0f;
  out[3] = 1.0f;
}

void Draw_Placement(Vorlan_Window* window, const float org[3], const float inc[3], bool half_voxel) {
  const Point_3D c = window != nullptr ? window->View_Centre : Point_3D();
  // GL applies the last call to a vertex first, so read upwards: half voxel, scale, origin, then
  // the turn about the centre. With inc 2 and org 10, position 3 goes to 3.5 × 2 + 10 = 17 before
  // the turn.
  glTranslatef(c.x, c.y, c.z);
  if (const float* r = Stage_Array<float>(v_rotate)) glMultMatrixf(r);
  glTranslatef(-c.x, -c.y, -c.z);
  glTranslatef(org[0], org[1], org[2]);
  glScalef(inc[0], inc[1], inc[2]);
  if (half_voxel) glTranslatef(0.5f, 0.5f, 0.5f);
}
