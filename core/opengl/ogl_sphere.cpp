// Spheres (or points) with labels in 3D windows, and the unit sphere built
// from six faces of a grid pushed out onto the sphere.
#include <GL/glew.h>

#include <string>

#include "core/model/window_record.h"
#include "core/opengl/ogl_icons.h"
#include "core/opengl/ogl_internal.h"
#include "core/opengl/ogl_text.h"
#include "support/utilcore/vector4.h"

namespace {

constexpr const char* kUnit = "ogl_sphere";
// Sizes the grid array in OpenGL_Draw_Sphere, whose clamp keeps the subdivisions within it.
constexpr int kGridMax = 10;

// The point doubles as its own normal, which works because the sphere is centred on the origin.
void Vertex(const Vector_4& v) {
  glNormal3f(v.x, v.y, v.z);
  glVertex3f(v.x, v.y, v.z);
}

}  // namespace

// `grid` holds rows of `columns` points, and each pair of neighbouring rows becomes one strip.
// Giving the upper row first makes the quads counter-clockwise seen from +z; swapping the two
// calls would exchange the front and back materials.
void OpenGL_Draw_Sphere_Face(const Vector_4* grid, int columns, int rows) {
  for (int j = 0; j + 1 < rows; ++j) {
    glBegin(GL_QUAD_STRIP);
    for (int k = 0; k < columns; ++k) {
      Vertex(grid[(j + 1) * columns + k]);
      Vertex(grid[j * columns + k]);
    }
    glEnd();
  }
}

// Draws the one +z face six times, turning the current matrix between the faces: four around x,
// then the two ends. The turns are not undone, so the caller has to push and pop the matrix.
void OpenGL_Draw_Sphere(int subdivisions) {
  const int n = subdivisions < 2 ? 2 : (subdivisions > kGridMax ? kGridMax : subdivisions);
  Vector_4 grid[kGridMax * kGridMax];
  // Spreads n points from -1 to 1: n = 5 gives 0.5 and the columns -1, -0.5, 0, 0.5, 1. The lower
  // clamp of 2 keeps the divisor from being 0.
  const float s = 2.0f / static_cast<float>(n - 1);
  for (int j = 0; j < n; ++j)
    for (int k = 0; k < n; ++k) {
      Vector_4& v = grid[j * n + k];
      v.set(k * s - 1.0f, j * s - 1.0f, 1.0f);
      // With n = 2 there are only corners, which stay where they are, so the result is a cube.
      if (n > 2) (void)v.normalise();
    }
  for (int i = 0; i < 3; ++i) {
    OpenGL_Draw_Sphere_Face(grid, n, n);
    glRotatef(90.0f, 1.0f, 0.0f, 0.0f);
  }
  OpenGL_Draw_Sphere_Face(grid, n, n);
  glRotatef(90.0f, 0.0f, 1.0f, 0.0f);
  OpenGL_Draw_Sphere_Face(grid, n, n);
  glRotatef(180.0f, 0.0f, 1.0f, 0.0f);
  OpenGL_Draw_Sphere_Face(grid, n, n);
  OGL_ERRORS(kUnit, "glBegin/End");
}

// Red is the lowest byte: 0x00FF8000 gives r 0, g about 0.5, b 1. The inside only glows, the
// outside also takes light.
void OpenGL_Sphere_Material(std::uint32_t colour) {
  const float r = (colour & 0xFF) / 255.0f, g = ((colour >> 8) & 0xFF) / 255.0f, b = ((colour >> 16) & 0xFF) / 255.0f;
  const GLfloat zero[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  const GLfloat back_emission[4] = {0.8f * r, 0.8f * g, 0.8f * b, 1.0f};
  const GLfloat front_emission[4] = {0.3f * r, 0.3f * g, 0.3f * b, 1.0f};
  const GLfloat front_colour[4] = {r, g, b, 1.0f};
  glMaterialfv(GL_BACK, GL_EMISSION, back_emission);
  glMaterialfv(GL_BACK, GL_AMBIENT_AND_DIFFUSE, zero);
  glMaterialfv(GL_BACK, GL_SPECULAR, zero);
  glMaterialfv(GL_FRONT, GL_EMISSION, front_emission);
  glMaterialfv(GL_FRONT, GL_AMBIENT_AND_DIFFUSE, front_colour);
  glMaterialfv(GL_FRONT, GL_SPECULAR, zero);
}

void OpenGL_Draw_Sphere(Vorlan_Window* window, std::uint32_t colour, Point_3D position, float size,
                        int subdivisions, const char* label) {
  const auto r = static_cast<std::uint8_t>(colour & 0xFF), g = static_cast<std::uint8_t>((colour >> 8) & 0xFF),
             b = static_cast<std::uint8_t>((colour >> 16) & 0xFF);
  glMatrixMode(GL_MODELVIEW);
  glEnable(GL_DEPTH_TEST);
  if (subdivisions != 0) {
    glShadeModel(GL_SMOOTH);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glEnable(GL_LIGHTING);
    glPushMatrix();
    glTranslatef(position.x, position.y, position.z);
    // A window without a size yet counts one pixel for the whole view.
    const Window_Record* record = Window_Record_Of(window);
    const float extent = record != nullptr ? record->View_Extent : 1.0f;
    const float pixels = record != nullptr && record->Image_H > 0 ? record->Image_H : 1.0f;
    // `size` is a diameter in pixels: size 20 in a view 4 units high on 400 pixels gives 20 * 0.5
    // * 0.01, a radius of 0.1 units.
    const float scale = size * 0.5f * (extent / pixels);
    glScalef(scale, scale, scale);
    OGL_ERRORS(kUnit, "glMatrix");
    OpenGL_Sphere_Material(colour);
    OpenGL_Draw_Sphere(subdivisions);
    glPopMatrix();
    glDisable(GL_LIGHTING);
    OGL_ERRORS(kUnit, "glMatrix");
  } else {
    // With lighting on, the material and not glColor3ub would decide the colour of the point.
    glDisable(GL_LIGHTING);
    glColor3ub(r, g, b);
    glPointSize(3.0f);
    glBegin(GL_POINTS);
    glVertex3f(position.x, position.y, position.z);
    glEnd();
    OGL_ERRORS(kUnit, "glBegin/End");
  }
  if (label != nullptr) {
    // Leading spaces, their number taken from the size, shift the label to the right of the
    // position.
    std::string text(static_cast<std::size_t>(Ogl_Label_Spaces(size)), ' ');
    text += label;
    glPushMatrix();
    OpenGL_Text_DrawRasterFont(text.c_str(), 10, r, g, b, position.x, position.y, position.z);
    glPopMatrix();
  }
  // Depth test and lighting are off on return, whatever they were before.
  glDisable(GL_DEPTH_TEST);
}
