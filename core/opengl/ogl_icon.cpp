// The database tree's node glyphs and icons from the widget kit's cache.
#include <GL/glew.h>

#include <cmath>

#include "core/opengl/ogl_icons.h"
#include "core/opengl/ogl_internal.h"
#include "widgets/icons.h"

namespace {

// Draws small glyphs in immediate mode, and cached icons with a pixel transfer. Coordinates have y
// growing upwards, so the offsets subtracted from y go down from the given top-left corner. The
// shape functions set their own line width and colours and use the helpers below for circles,
// strokes and smoothing. State is switched off afterwards rather than restored, so a caller that
// had blending on must enable it again after a smoothed shape or an icon.
constexpr const char* kUnit = "ogl_icon";
constexpr float kDegree = 0.017453292f;

// Line smoothing puts edge coverage into alpha, so it shows only with blending on; the two are
// switched together.
void Smooth(bool on) {
  if (on) {
    glEnable(GL_LINE_SMOOTH);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  } else {
    glDisable(GL_LINE_SMOOTH);
    glDisable(GL_BLEND);
  }
}

// Twelve points at `radius` around (cx, cy), clockwise from the top.
void Circle(float cx, float cy, float radius) {
  // The angles run from 0 to 330; the line loop itself joins the last point to the first.
  glBegin(GL_LINE_LOOP);
  for (int a = 0; a < 360; a += 30)
    glVertex2f(cx + std::sin(a * kDegree) * radius, cy - std::cos(a * kDegree) * radius);
  glEnd();
}

// Emits vertices only: the caller must have a glBegin(GL_LINES) open.
void Line(float x0, float y0, float x1, float y1) {
  glVertex2f(x0, y0);
  glVertex2f(x1, y1);
}

}  // namespace

void OpenGL_Draw_CircleSlash(short x, short y) {
  // d is 4.5 × cos 45°, so the slash ends on the circle of radius 4.5 instead of crossing it.
  const float cx = x + 7.0f, cy = y - 7.0f, d = 3.1819499f;
  glLineWidth(1.0f);
  glColor3ub(255, 0, 0);
  Smooth(true);
  Circle(cx, cy, 4.5f);
  glBegin(GL_LINES);
  Line(cx + d, cy + d, cx - d, cy - d);
  glEnd();
  Smooth(false);
  OGL_ERRORS(kUnit, "glBegin/End");
}

void OpenGL_Draw_PlusMinus(std::uint8_t type, short x, short y) {
  const float c = x + 3.0f, d = y - 4.0f;
  glLineWidth(1.0f);
  glColor3ub(210, 210, 210);
  glBegin(GL_LINE_LOOP);
  glVertex2f(c + 0.01f, d + 0.01f);
  glVertex2f(c + 8.99f, d + 0.01f);
  glVertex2f(c + 8.99f, d - 7.99f);
  glVertex2f(c + 0.01f, d - 7.99f);
  glEnd();
  glColor3ub(255, 255, 255);
  switch (type) {
    case 0:
      glBegin(GL_LINES);
      Line(c + 2.01f, d - 3.01f, c + 7.01f, d - 3.01f);
      glEnd();
      break;
    case 1:
      glBegin(GL_LINES);
      Line(c + 2.01f, d - 3.01f, c + 7.01f, d - 3.01f);
      Line(c + 4.01f, d - 1.01f, c + 4.01f, d - 5.99f);
      glEnd();
      break;
    case 2:
      glBegin(GL_LINES);
      // Three strokes form a figure 1: the flag, the stem and the foot.
      Line(c + 3.01f, d - 2.01f, c + 5.01f, d - 2.01f);
      Line(c + 4.01f, d - 1.01f, c + 4.01f, d - 5.99f);
      Line(c + 3.01f, d - 5.99f, c + 6.01f, d - 5.99f);
      glEnd();
      break;
    case 3:
      Smooth(true);
      Circle(c + 4.5f, d - 3.5f, 2.5f);
      Smooth(false);
      break;
    default:
      break;
  }
  OGL_ERRORS(kUnit, "glBegin/End");
}

void OpenGL_Draw_Slider(int position, short x, short y, short width, short height) {
  glLineWidth(1.0f);
  glColor3ub(210, 210, 210);
  glBegin(GL_LINE_LOOP);
  glVertex2f(x, y - 2.0f);
  glVertex2f(x + width + 3.0f, y - 2.0f);
  glVertex2f(x + width + 3.0f, y - height + 3.0f);
  glVertex2f(x, y - height + 3.0f);
  glEnd();
  glColor3ub(255, 255, 255);
  glBegin(GL_LINES);
  // The thumb is two lines side by side: x = 10 and position = 5 put them at 16 and 17. The
  // position is not clamped; 0 to width keeps both inside the frame.
  for (int i = 1; i <= 2; ++i) {
    const float lx = static_cast<float>(x) + static_cast<float>(position) + static_cast<float>(i);
    Line(lx, y, lx, static_cast<float>(y) - static_cast<float>(height));
  }
  glEnd();
  OGL_ERRORS(kUnit, "glBegin/End");
}

void OpenGL_Draw_Icon(short x, short y, short width, short height, const char* name) {
  const Icon_Entry* icon = Icon_Read(nullptr, name);
  // The size test also guards the divisions below against zero.
  if (icon == nullptr || icon->Pixels_RGBA == nullptr || icon->Width <= 0 || icon->Height <= 0) return;
  // The negative vertical zoom draws the rows downwards from the raster position. A 32-pixel-wide
  // icon in a box of width 16 gets a zoom of 0.5.
  glPixelZoom(static_cast<float>(width) / icon->Width, -(static_cast<float>(height) / icon->Height));
  OGL_ERRORS(kUnit, "glPixelZoom");
  // Unpack settings persist in the context, and the frame drawing leaves its own row length and
  // skips behind, so all four are set here.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, icon->Width);
  glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  OGL_ERRORS(kUnit, "glPixelStore");
  glRasterPos2f(x, y);
  OGL_ERRORS(kUnit, "glRasterPos");
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDrawPixels(icon->Width, icon->Height, GL_RGBA, GL_UNSIGNED_BYTE, icon->Pixels_RGBA);
  OGL_ERRORS(kUnit, "glDrawPixels");
  glDisable(GL_BLEND);
  glPixelZoom(1.0f, 1.0f);
  OGL_ERRORS(kUnit, "glPixelZoom");
}
