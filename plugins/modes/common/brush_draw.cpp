#include "plugins/modes/common/brush_draw.h"

#include <GL/gl.h>

#include <cmath>

#include "core/view/view_common.h"

namespace mode_frame {

namespace {

constexpr char Unit_Cursor[] = "edit_cursor";
constexpr double Pi = 3.14159265358979323846;
constexpr int Circle_Nb = 50;

// Made on first use, kept for the library's life.
struct Circle {
  float point[Circle_Nb][2];
  Circle() {
    for (int i = 0; i < Circle_Nb - 1; ++i) {
      const double a = double(i) * 2.0 * Pi / 49.0;
      point[i][0] = float(std::sin(a));
      point[i][1] = float(std::cos(a));
    }
    point[Circle_Nb - 1][0] = 0.0f;
    point[Circle_Nb - 1][1] = 1.0f;
  }
};

const Circle& Unit_Circle() {
  static const Circle c;
  return c;
}

}  // namespace

void Circle_Strip() {
  glBegin(GL_LINE_STRIP);
  for (const auto& p : Unit_Circle().point) glVertex2f(p[0], p[1]);
  glEnd();
}

int Draw_Brush_Cursor(int buttons, int diameter, float zoom) {
  glScalef(1.01f, 1.01f, 1.0f);
  float c = float(diameter) * zoom * 0.5f;
  if (!(c >= 1.0f)) c = 1.0f;
  glScalef(c, c, 1.0f);
  glLineWidth(1.0f);
  view::Gl_Errors(Unit_Cursor, __LINE__, "glMatrix");
  int segments = 0;
  glBegin(GL_LINE_LOOP);
  if ((buttons & 0x20) != 0 || diameter < 2) {
    glVertex2f(-1.0f, -1.0f);
    glVertex2f(-1.0f, 1.0f);
    glVertex2f(1.0f, 1.0f);
    glVertex2f(1.0f, -1.0f);
    segments = 4;
  } else {
    // Eight segments per pixel of radius, 400 at most; a radius that is not
    // a whole eighth ends with a shorter segment.
    const double k = 8.0 * (c < 50.0f ? c : 50.0f);
    segments = int(std::ceil(k - 1e-6));
    for (int i = 0; i < segments; ++i) {
      const double a = double(i) * 2.0 * Pi / k;
      glVertex2f(float(std::sin(a)), float(std::cos(a)));
    }
  }
  glEnd();
  view::Gl_Errors(Unit_Cursor, __LINE__, "glBegin/End");
  return segments;
}

}  // namespace mode_frame
