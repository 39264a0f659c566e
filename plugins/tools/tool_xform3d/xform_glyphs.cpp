// The glyph of the gesture in progress, drawn over the 3D scene of the
// current window at draw bit 57: a wire sphere with the grabbed point for a
// rotation, a square with four arrows for a pan, nested squares with a
// double arrow for a zoom, and arrows along or around the object's own axes
// for the patient style. Plain lines in fixed colours, in the space of the
// look-at (identity modelview under the camera's projection), where the
// scene's centre is the origin and $TRANSFO_POS lives.
#include <GL/glew.h>

#include <cmath>
#include <cstddef>

#include "plugins/tools/tool_xform3d/xform_state.h"

namespace {

using namespace xform;

struct P2 {
  float x, y;
};

// The unit circle: 49 steps of 2π/49 and the first point again, closing it.
constexpr int Circle_Nb = 50;
P2 Circle[Circle_Nb];
bool Circle_Made = false;

void Make_Circle() {
  if (Circle_Made) return;
  const float a = 0.12822828f;  // 2π/49 as a float
  for (int i = 0; i < Circle_Nb - 1; ++i) Circle[i] = {std::sin(float(i) * a), std::cos(float(i) * a)};
  Circle[Circle_Nb - 1] = {std::sin(0.0f), std::cos(0.0f)};
  Circle_Made = true;
}

// Axis arrow, pointing to -x.
constexpr P2 Arrow_A[] = {{1.2f, -0.05f}, {-1.0f, -0.05f}, {-0.95f, -0.2f}, {-1.3f, 0.0f},
                          {-0.95f, 0.2f}, {-1.0f, 0.05f},  {1.2f, 0.05f}};
// Arc arrow's head (the arc itself comes from the circle table).
constexpr P2 Arc_Head[] = {{1.0f, 0.0f}, {1.1f, 0.5f}, {0.9f, 0.4f}};
// Double arrow along x.
constexpr P2 Arrow_D[] = {{0.0f, 0.1f},   {1.6f, 0.1f},   {1.5f, 0.4f},  {2.2f, 0.0f},   {1.5f, -0.4f}, {1.6f, -0.1f},
                          {-1.6f, -0.1f}, {-1.5f, -0.4f}, {-2.2f, 0.0f}, {-1.5f, 0.4f},  {-1.6f, 0.1f}};
constexpr P2 Square_Q[] = {{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}};
// Cross of four arrows.
constexpr P2 Cross_X[] = {
    {0.1f, 0.1f},   {1.6f, 0.1f},   {1.5f, 0.4f},   {2.2f, 0.0f},   {1.5f, -0.4f},  {1.6f, -0.1f},  {0.1f, -0.1f},
    {0.1f, -0.1f},  {0.1f, -1.6f},  {0.4f, -1.5f},  {0.0f, -2.2f},  {-0.4f, -1.5f}, {-0.1f, -1.6f}, {-0.1f, -0.1f},
    {-0.1f, -0.1f}, {-1.6f, -0.1f}, {-1.5f, -0.4f}, {-2.2f, 0.0f},  {-1.5f, 0.4f},  {-1.6f, 0.1f},  {-0.1f, 0.1f},
    {-0.1f, 0.1f},  {-0.1f, 1.6f},  {-0.4f, 1.5f},  {0.0f, 2.2f},   {0.4f, 1.5f},   {0.1f, 1.6f},   {0.1f, 0.1f}};
// Zoom arrow.
constexpr P2 Zoom_Z[] = {{0.1f, 0.1f},   {2.0f, 0.2f},    {1.8f, 0.8f},   {3.2f, 0.0f},   {1.8f, -0.8f},
                         {2.0f, -0.2f},  {0.1f, -0.1f},   {-0.1f, -0.1f}, {-2.3f, -0.05f}, {-2.25f, -0.2f},
                         {-2.6f, 0.0f},  {-2.25f, 0.2f},  {-2.3f, 0.05f}, {-0.1f, 0.1f}};

template <std::size_t N>
void Lines(GLenum mode, const P2 (&points)[N], float k = 1.0f, float t = 0.0f) {
  glBegin(mode);
  for (const P2& p : points) glVertex2f(k * p.x + t, k * p.y);
  glEnd();
}

void Red() { glColor3ub(255, 0, 0); }
void Yellow() { glColor3ub(255, 255, 0); }

void Circle_Strip() {
  glBegin(GL_LINE_STRIP);
  for (const P2& p : Circle) glVertex2f(p.x, p.y);
  glEnd();
}

// The arc of 18/49 of a turn from (1, 0) and its head.
void Arc_C() {
  glBegin(GL_LINE_STRIP);
  for (int i = 0; i <= 18; ++i) glVertex2f(Circle[i].y, Circle[i].x);
  glEnd();
  Lines(GL_LINE_STRIP, Arc_Head);
}

void Load(const Matrix_4x4& m) {
  float f[16];
  glLoadMatrixf(m.to_float(f));
}

void Rotation_Glyph(const Vector_4& pos, float r) {
  Red();
  glPushMatrix();
  glTranslatef(pos.x, pos.y, pos.z);
  glScalef(r / 10.0f, r / 10.0f, r / 10.0f);
  glRotatef(float(std::atan2(pos.x, pos.z) * 180.0 / M_PI), 0.0f, 1.0f, 0.0f);
  glRotatef(float(-std::atan2(pos.y, std::sqrt(pos.x * pos.x + pos.z * pos.z)) * 180.0 / M_PI), 1.0f, 0.0f, 0.0f);
  Circle_Strip();
  glPopMatrix();
  glPointSize(5.0f);
  glBegin(GL_POINTS);
  glVertex3f(pos.x, pos.y, pos.z);
  glEnd();
  Load(Sphere());
  Yellow();
  glScalef(r, r, r);
  Circle_Strip();
  glRotatef(90.0f, 1.0f, 0.0f, 0.0f);
  Circle_Strip();
  glRotatef(90.0f, 0.0f, 1.0f, 0.0f);
  Circle_Strip();
}

void Pan_Glyph(const Vector_4& pos, float s) {
  glTranslatef(pos.x, pos.y, 0.0f);
  glScalef(s / 25.0f, s / 25.0f, 1.0f);
  Yellow();
  Lines(GL_LINE_LOOP, Square_Q);
  Red();
  Lines(GL_LINE_LOOP, Cross_X);
}

void Zoom_Glyph(const Vector_4& pos, float s) {
  glTranslatef(pos.x, pos.y, 0.0f);
  glScalef(s / 25.0f, s / 25.0f, 1.0f);
  Yellow();
  glEnable(GL_LINE_STIPPLE);
  glLineStipple(1, 0x5555);
  Lines(GL_LINE_LOOP, Square_Q, 0.25f, -1.5f);
  Lines(GL_LINE_LOOP, Square_Q, 0.5f, -1.0f);
  Lines(GL_LINE_LOOP, Square_Q, 0.75f, -0.5f);
  glDisable(GL_LINE_STIPPLE);
  Lines(GL_LINE_LOOP, Square_Q);
  Red();
  glEnable(GL_LINE_SMOOTH);
  glLineWidth(0.5f);
  Lines(GL_LINE_LOOP, Zoom_Z);
  glLineWidth(1.0f);
  glDisable(GL_LINE_SMOOTH);
}

// Turned about x (5), y (6) or z (7) of the object.
void Patient_Turn(int axis) {
  if (axis == 0) glRotatef(180.0f, 0.0f, 0.0f, 1.0f);
  if (axis == 1) glRotatef(90.0f, 0.0f, 0.0f, -1.0f);
  if (axis == 2) glRotatef(90.0f, 0.0f, 1.0f, 0.0f);
}

// An arrow in red, scaled by k, in the plane of the axis and again turned a
// quarter about the axis, so it reads from any side.
template <std::size_t N>
void Red_Cross_Arrow(float k, const P2 (&arrow)[N]) {
  glScalef(k, k, k);
  glPushMatrix();
  Red();
  Lines(GL_LINE_LOOP, arrow);
  glRotatef(90.0f, 1.0f, 0.0f, 0.0f);
  Lines(GL_LINE_LOOP, arrow);
  glPopMatrix();
}

void Patient_Rotation() {
  Red_Cross_Arrow(0.5f, Arrow_A);
  glPushMatrix();
  Yellow();
  glRotatef(90.0f, 0.0f, 1.0f, 0.0f);
  glScalef(0.4f, 0.4f, 0.4f);
  Arc_C();
  glRotatef(180.0f, 0.0f, 0.0f, 1.0f);
  Arc_C();
  glPopMatrix();
}

void Patient_Shift() { Red_Cross_Arrow(0.3f, Arrow_D); }

}  // namespace

namespace xform {

int Draw_Glyphs(Vorlan_Window* w) {
  const Vorlan_Window* current = Window_List_Current();
  if (current != nullptr && current != w) return 0;
  const std::uint16_t kind = Feedback();
  if (kind == Kind_None) return 1;
  Make_Circle();
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  const Vector_4 pos = Position();
  const float s = w->View_Extent;
  switch (kind) {
    case Kind_Track_Rotate:
    case Kind_Classic_Rotate: Rotation_Glyph(pos, Radius()); break;
    case Kind_Pan: Pan_Glyph(pos, s); break;
    case Kind_Zoom: Zoom_Glyph(pos, s); break;
    default:
      // The patient glyphs stand at the look-at's origin, turned with the
      // object (the view transform without the shift by its centre).
      if (kind >= Kind_Turn_X && kind <= Kind_Shift_Z) {
        Load(w->View_Rotation);
        glScalef(s * 0.25f, s * 0.25f, s * 0.25f);
        Patient_Turn((kind - Kind_Turn_X) % 3);
        if (kind <= Kind_Turn_Z)
          Patient_Rotation();
        else
          Patient_Shift();
      }
      break;
  }
  glPopMatrix();
  return 1;
}

}  // namespace xform
