// The default drawing of a 3D geometry.
#include <GL/glew.h>

#include "core/geometry/geom_3d.h"
#include "core/geometry/geometry_texts.h"
#include "core/opengl/ogl_internal.h"
#include "support/meshlib/movie_draw.h"
#include "support/utilcore/messages.h"

namespace {

// Draws one surface node with fixed-function OpenGL, as the callback that the geometry constructor
// puts in slot 0. It picks a display mode from the node and its selection in the window, sets the
// shading, then takes the object mutex and applies the model matrix. The colour from Color_Get
// becomes either material values or a plain vertex colour before the mesh is drawn. A current
// OpenGL context is required throughout.
constexpr const char* kUnit = "class_3D_geom_draw";
constexpr float kBackShade = 0.8f;

void Material(GLenum face, GLenum what, float r, float g, float b) {
  const GLfloat v[4] = {r, g, b, 1.0f};
  glMaterialfv(face, what, v);
}

}  // namespace

int Class_Geom_Draw_Geom(Vorlan_3D* node, std::uint64_t, Vorlan_Window* window, int a, int b) {
  // The class test must precede the static_cast, which does no checking of its own.
  if (node == nullptr || node->Class_A_Get() != CLASS_3D_GEOM) return 0;
  auto* geometry = static_cast<Vorlan_3D_Geom*>(node);
  Movie_Objs* mesh = geometry->Mesh;
  if (mesh == nullptr) return 0;
  if (Flag_Trace > 6) Error_Fct(hwnd, Level_Trace_6, geometry_texts::In_Class_Geom_Draw_Geom, geometry->Name_Get());

  const int display = geometry->Class_B_Get();
  const bool selected = geometry->Flag_Get_Bit(FLAG_MODE_SELF, window, FLAG_SELECTED) != 0;
  // An unselected surface is capped at mode 1: display 3 gives smooth lines here and smooth filled
  // polygons once selected.
  const int mode = selected ? (display < 100 ? display : 100) : (display < 1 ? display : 1);
  // A hidden surface returns 1, so the caller doesn't take it for a failure.
  if (mode == 0) return 1;

  if (mode == 1) {
    glShadeModel(GL_SMOOTH);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  } else if (mode == 2) {
    glShadeModel(GL_FLAT);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  } else if (mode == 3) {
    glShadeModel(GL_SMOOTH);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  }
  OGL_ERRORS(kUnit, "Class_Geom_Draw_Geom: Shading");

  // The lock is taken before glPushMatrix, so the early return leaves the matrix stack balanced.
  // The guard holds it until the function returns.
  Mutex_3D_Guard guard(geometry, "Class_Geom_Draw_Geom");
  if (!guard) return 0;
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  float matrix[16];
  glMultMatrixf(geometry->Model_Matrix.to_float(matrix));
  OGL_ERRORS(kUnit, "Class_Geom_Draw_Geom: Matrix");

  if (mesh->nb_node > 0) {
    const std::uint32_t colour = geometry->Color_Get();
    const float r = float(colour & 0xFF) / 255.0f, g = float((colour >> 8) & 0xFF) / 255.0f,
                bl = float((colour >> 16) & 0xFF) / 255.0f;
    if ((mesh->flags & MOVIE_FLAG_LIGHTING) != 0) {
      glEnable(GL_LIGHTING);
      // Front faces take their colour from the lights. The back material has only emission, so its
      // shade doesn't vary with them: a channel of 255 becomes 1.0 in front and 0.8 behind.
      Material(GL_FRONT, GL_EMISSION, 0.0f, 0.0f, 0.0f);
      Material(GL_FRONT, GL_SPECULAR, 0.0f, 0.0f, 0.0f);
      Material(GL_BACK, GL_AMBIENT_AND_DIFFUSE, 0.0f, 0.0f, 0.0f);
      Material(GL_BACK, GL_SPECULAR, 0.0f, 0.0f, 0.0f);
      Material(GL_FRONT, GL_AMBIENT_AND_DIFFUSE, r, g, bl);
      Material(GL_BACK, GL_EMISSION, kBackShade * r, kBackShade * g, kBackShade * bl);
      OGL_ERRORS(kUnit, "Class_Geom_Draw_Geom: Lights/Materials");
    } else {
      glDisable(GL_LIGHTING);
      glColor3ub(GLubyte(colour & 0xFF), GLubyte((colour >> 8) & 0xFF), GLubyte((colour >> 16) & 0xFF));
    }
    // Culling is off so that both sides of an open surface are visible.
    glDisable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    Movie_OpenGL_Draw(mesh, display, a, b);
    // Depth test and lighting are left disabled, not restored to their earlier state; code that
    // draws afterwards must enable what it needs.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
  }
  glPopMatrix();
  OGL_ERRORS(kUnit, "Class_Geom_Draw_Geom: Movie_OpenGL_Draw");
  return 1;
}
