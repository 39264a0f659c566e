// The camera's body: drawn at the dominant hand while held or lying at its
// rest spot on the table, its wire outline at the rest spot while it is
// held, and the box the controller ray picks it by.
#include <GL/glew.h>

#include <cmath>

#include "core/opengl/ogl_context.h"
#include "vr/lib/measure/vr_measure_shapes.h"
#include "vr/lib/measure/vr_measures.h"
#include "vr/modes/volume/volume_camera.h"
#include "vr/modes/volume/volume_state.h"
#include "vr/modes/volume/volume_table_rules.h"

namespace volume_camera {

namespace {

constexpr char Body_Unit[] = "vr_menu_camera_body";

// Body frame: x across, y along the long side, z out of the screen (metres).
constexpr float Body_X = volume_table_rules::Camera_Half_X, Body_Y = 0.055f, Body_Z = 0.005f;
constexpr float Frame_Y = volume_table_rules::Camera_Half_Y;
constexpr float Corner_R = 0.005f;
constexpr float Lens_R = 0.028f, Lens_Depth = 0.005f, Dome_R = 0.032f;
constexpr float Lens_X = 0.0f, Lens_Y = 0.018f, Lens_Z = -0.01f;
constexpr float Screen_X = 0.03f, Screen_Y = 0.05f, Screen_Z = 0.0075f;
constexpr std::uint32_t White = 0xFFFFFF;

void Body_Shutter(std::uint32_t colour, bool lines) {
  // A capsule along x on the top edge.
  const Vector_4 left(-0.01f, Body_Y + Corner_R, 0.0f, 1.0f), right(0.01f, Body_Y + Corner_R, 0.0f, 1.0f);
  if (lines) {
    glBegin(GL_LINES);
    glVertex3f(left.x, left.y, 0.0f);
    glVertex3f(right.x, right.y, 0.0f);
    glEnd();
    return;
  }
  VR_Measure_Sphere_Draw(&left, Corner_R, colour, 0);
  VR_Measure_Sphere_Draw(&right, Corner_R, colour, 0);
  const Vector_4 middle(0.0f, Body_Y + Corner_R, 0.0f, 1.0f);
  VR_Measure_Cylinder_Draw(&middle, Corner_R, 0.02f, colour, 0);
}

void Body_Lens_Ring(float radius, float z) {
  glBegin(GL_LINE_LOOP);
  for (int i = 0; i < 36; ++i) {
    const double a = 2.0 * M_PI * i / 36.0;
    glVertex3f(Lens_X + radius * float(std::cos(a)), Lens_Y + radius * float(std::sin(a)), z);
  }
  glEnd();
}

void Body_Screen() {
  const unsigned texture = Preview_Texture();
  if (texture == 0) return;
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, texture);
  Ogl_Errors(Body_Unit, __LINE__, "OpenGL_Draw_Gizmo_Data: glBindTexture");
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  // A quarter turn: the 5:3 preview lies along the screen's long side.
  glBegin(GL_QUADS);
  glTexCoord2f(1, 0);
  glVertex3f(-Screen_X, -Screen_Y, Screen_Z);
  glTexCoord2f(1, 1);
  glVertex3f(Screen_X, -Screen_Y, Screen_Z);
  glTexCoord2f(0, 1);
  glVertex3f(Screen_X, Screen_Y, Screen_Z);
  glTexCoord2f(0, 0);
  glVertex3f(-Screen_X, Screen_Y, Screen_Z);
  glEnd();
  glBindTexture(GL_TEXTURE_2D, 0);
  glDisable(GL_TEXTURE_2D);
}

// Body to room: in the hand 0.1 forward of the controller, else lying at
// the rest spot; a quarter turn about z in both cases.
Matrix_4x4 Body_Frame(const Vector_4& rest) {
  if (!In_Hand()) return Rest_Frame(rest);
  Matrix_4x4 m;
  (void)m.rot_z(M_PI / 2.0, COMBINE_REPLACE);
  (void)m.translate(0.0, 0.0, -0.1, COMBINE_POST);
  return m * Dominant_Hand();
}

}  // namespace

Matrix_4x4 Rest_Frame(const Vector_4& rest) { return volume_table_rules::Camera_Rest_Frame(rest); }

void OpenGL_Draw_Gizmo_Data(const Vector_4& rest, std::uint32_t colour) {
  if ((volume_vr::Set.camera_flags & Camera_Rendering) != 0) return;
  float f[16];
  glPushMatrix();
  glMultMatrixf(Body_Frame(rest).to_float(f));
  const GLfloat ambient[4] = {0.4f, 0.4f, 0.4f, 1.0f};
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
  const float body[6] = {-Body_X, Body_X, -Body_Y, Body_Y, -Body_Z, Body_Z};
  VR_Measure_Box_Draw(body, colour);
  // Front and back frames up to the long ends.
  for (float z : {-Body_Z, Body_Z}) {
    const float frame_box[6] = {-Body_X + 0.002f, Body_X - 0.002f, -Frame_Y, Frame_Y, z - 0.0015f, z + 0.0015f};
    VR_Measure_Box_Draw(frame_box, colour);
  }
  for (float x : {-0.035f, 0.035f})
    for (float y : {-Body_Y, Body_Y})
      for (float z : {-Body_Z, Body_Z}) {
        const Vector_4 c(x, y, z, 1.0f);
        VR_Measure_Sphere_Draw(&c, Corner_R, colour, 0);
      }
  // Rounded long edges.
  for (float x : {-0.035f, 0.035f})
    for (float y : {-Body_Y, Body_Y}) {
      glPushMatrix();
      glTranslatef(x, y, 0.0f);
      glRotatef(90.0f, 0.0f, 1.0f, 0.0f);
      const Vector_4 c(0.0f, 0.0f, 0.0f, 1.0f);
      VR_Measure_Cylinder_Draw(&c, Corner_R, 2.0f * Body_Z, colour, 0);
      glPopMatrix();
    }
  Body_Shutter(White, false);
  // The lens, pointing away from the screen, and its dome.
  glPushMatrix();
  glTranslatef(Lens_X, Lens_Y, Lens_Z);
  glRotatef(90.0f, 0.0f, 1.0f, 0.0f);
  const Vector_4 lens(0.0f, 0.0f, 0.0f, 1.0f);
  VR_Measure_Cylinder_Draw(&lens, Lens_R, Lens_Depth, colour, 0);
  glPopMatrix();
  const Vector_4 dome(Lens_X, Lens_Y, Lens_Z - 0.5f * Lens_Depth, 1.0f);
  glPushMatrix();
  glTranslatef(dome.x, dome.y, dome.z);
  glScalef(1.0f, 1.0f, 0.3f);
  const Vector_4 origin(0.0f, 0.0f, 0.0f, 1.0f);
  VR_Measure_Sphere_Draw(&origin, Dome_R * 0.85f, 0x202020, 0);
  glPopMatrix();
  Body_Screen();
  glPopMatrix();
}

void VR_Camera_Outline_Draw(const Vector_4& rest, std::uint32_t colour) {
  float f[16];
  glPushMatrix();
  glMultMatrixf(Rest_Frame(rest).to_float(f));
  glDisable(GL_LIGHTING);
  glColor3ub(GLubyte(colour & 0xFF), GLubyte((colour >> 8) & 0xFF), GLubyte((colour >> 16) & 0xFF));
  const float x = Body_X, y = Frame_Y, z = volume_table_rules::Camera_Half_Z;
  glBegin(GL_LINES);
  const float c[8][3] = {{-x, -y, -z}, {x, -y, -z}, {x, y, -z}, {-x, y, -z},
                         {-x, -y, z},  {x, -y, z},  {x, y, z},  {-x, y, z}};
  const int edges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                            {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
  for (const auto& e : edges) {
    glVertex3fv(c[e[0]]);
    glVertex3fv(c[e[1]]);
  }
  glEnd();
  Body_Lens_Ring(Lens_R, Lens_Z);
  Body_Shutter(colour, true);
  glPopMatrix();
}

float VR_Camera_Hit(const Vector_4& rest, const Vector_4& start, const Vector_4& end) {
  return volume_table_rules::Camera_Rest_Hit(rest, start, end);
}

}  // namespace volume_camera
