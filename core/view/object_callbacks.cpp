// Dispatch of the object callback tables (see object_callbacks.h).
#include "core/view/object_callbacks.h"

#include "core/geometry/geom_3d.h"
#include "core/model/tree_2d.h"
#include "core/opengl/ogl_context.h"

namespace {

// Entries 0 upward; 1 unless some hook answered 0.
int Run_Upward(Class_2D_Draw_Fct* table, int count, Vorlan_2D* object, std::uint64_t mask, Vorlan_Window* window) {
  int result = 1;
  for (int k = 0; k < count; ++k) {
    // An answer of 0 is only noted; later entries still run, and none can set the result back to
    // 1.
    if (table[k] != nullptr && table[k](object, mask, window) == 0) result = 0;
  }
  return result;
}

}  // namespace

// Keeps failure and skipping apart: a 0 lowers the result but leaves the default entry to run,
// while a 2 suppresses the default and still counts as success.
int Fct_Callback_Draw_Base(Vorlan_2D* object, std::uint64_t mask, Vorlan_Window* window) {
  if (object == nullptr) return 0;
  int result = 1;
  bool skip_default = false;
  // Stops at 1, because entry 0 may run only when every other answer is known.
  for (int k = CALLBACK_SLOTS - 1; k >= 1; --k) {
    if (object->Draw_Base[k] == nullptr) continue;
    const int answer = object->Draw_Base[k](object, mask, window);
    if (answer == 0) result = 0;
    if (answer == 2) skip_default = true;
  }
  // The default's own answer matters only when it is 0; a 2 from it has nothing left to skip.
  if (!skip_default && object->Draw_Base[0] != nullptr && object->Draw_Base[0](object, mask, window) == 0) result = 0;
  return result;
}

int Fct_Callback_Draw_3D(Vorlan_2D* object, std::uint64_t mask, Vorlan_Window* window) {
  // A null object gives the same 0 as a failed hook, so callers cannot tell the two apart.
  if (object == nullptr) return 0;
  return Run_Upward(object->Draw_3D, CALLBACK_SLOTS, object, mask, window);
}

int Fct_Callback_Draw_OpenGL(Vorlan_2D* object, std::uint64_t mask, Vorlan_Window* window) {
  if (object == nullptr) return 0;
  return Run_Upward(object->Draw_OpenGL, CALLBACK_SLOTS, object, mask, window);
}

int Fct_Callback_Draw_XOR(Vorlan_2D* object, std::uint64_t mask, Vorlan_Window* window) {
  if (object == nullptr) return 0;
  return Run_Upward(object->Draw_XOR, CALLBACK_SLOTS, object, mask, window);
}

int Fct_Callback_Draw_Stencil(Vorlan_2D* object, std::uint64_t mask, Vorlan_Window* window) {
  if (object == nullptr) return 0;
  int result = 1;
  for (int k = 0; k < CALLBACK_STENCIL_SLOTS; ++k) {
    if (object->Draw_Stencil[k] == nullptr) continue;
    // Slot 3 gets the value 8. Nothing leaves the loop between On and Off, so the pair stays
    // balanced even after a hook answers 0.
    OpenGL_Stencil_On(1 << k);
    if (object->Draw_Stencil[k](object, mask, window) == 0) result = 0;
    OpenGL_Stencil_Off();
  }
  return result;
}

// The same chain as Fct_Callback_Draw_Base, walked over the geometry's own table.
int Fct_Callback_Draw_Geom(Vorlan_3D_Geom* geometry, std::uint64_t mask, Vorlan_Window* window, int a, int b) {
  if (geometry == nullptr) return 0;
  int result = 1;
  bool skip_default = false;
  for (int k = GEOM_DRAW_SLOTS - 1; k >= 1; --k) {
    if (geometry->Draw_Geom[k] == nullptr) continue;
    const int answer = geometry->Draw_Geom[k](geometry, mask, window, a, b);
    if (answer == 0) result = 0;
    if (answer == 2) skip_default = true;
  }
  if (!skip_default && geometry->Draw_Geom[0] != nullptr && geometry->Draw_Geom[0](geometry, mask, window, a, b) == 0) {
    result = 0;
  }
  return result;
}
