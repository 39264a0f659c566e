// The draw function of the GPU geometry object: the object's lock and
// placement around the surface drawer.
#include <GL/glew.h>

#include "core/geometry/geom_3d.h"
#include "core/geometry/tree_3d.h"
#include "core/opengl/ogl_context.h"
#include "gpu/dispatch/draw_geom.h"

namespace {

constexpr const char* kUnit = "class_3D_geom_cuda";
constexpr const char* kLock = "Class_Geom_Draw_Geom";

}  // namespace

int Class_Geom_Draw_Cuda(Vorlan_3D* object, std::uint64_t /*word*/, Vorlan_Window* window, int /*a*/, int /*b*/) {
  if (object == nullptr) return 1;
  glShadeModel(GL_FLAT);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  OGL_ERRORS(kUnit, "Class_Geom_Draw_Geom: Shading");
  // Drawing goes on without the object's lock, as it always has: the lock
  // keeps the object's own mesh apart, and the GPU lists have their own.
  Mutex_3D_Guard guard(object, kLock);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  float matrix[16];
  glMultMatrixf(object->Model_Matrix.to_float(matrix));
  OGL_ERRORS(kUnit, "Class_Geom_Draw_Geom: Matrix");
  (void)Cuda_Geom_Draw(window, static_cast<std::uint16_t>(object->Class_B_Get()));
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  OGL_ERRORS(kUnit, "Class_Geom_Draw_Cuda: Movie_OpenGL_Draw");
  return 1;
}
