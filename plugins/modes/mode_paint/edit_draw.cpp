#include "plugins/modes/mode_paint/edit_draw.h"

#include <GL/gl.h>

#include <cmath>

#include "core/gpu_volume/cuda_vars.h"
#include "core/model/model_variables.h"
#include "core/model/window_record.h"
#include "core/view/view_common.h"
#include "plugin_api/names/system_gpu_names.h"
#include "plugins/modes/mode_paint/edit_thread.h"
#include "plugins/modes/common/brush_draw.h"
#include "plugins/modes/common/view_angles.h"

namespace sculpt {

namespace {

constexpr char Unit_Draw[] = "edit_draw";
constexpr Redraw_Word Draw_Bit = DRAW_3D_LAST_PASS;
constexpr double Pi = 3.14159265358979323846;

struct P3 {
  float x, y, z;
};

// The 11 × 11 grid of the cube face z = 1 pushed onto the unit sphere.
// Made on first use, kept for the library's life.
constexpr int Grid_Nb = 11;
struct Tables {
  P3 grid[Grid_Nb][Grid_Nb];  // [row v][column u]
  Tables() {
    for (int v = 0; v < Grid_Nb; ++v)
      for (int u = 0; u < Grid_Nb; ++u) {
        const double p = 2.0 * u / 10.0 - 1.0, q = 2.0 * v / 10.0 - 1.0;
        const double n = std::sqrt(p * p + q * q + 1.0);
        grid[v][u] = {float(p / n), float(q / n), float(1.0 / n)};
      }
  }
};

const Tables& Table() {
  static const Tables t;
  return t;
}

void Wire_Sphere(float s) {
  const int n = Wire_Steps(s);
  const double step = Pi / n;
  for (int i = 1; double(i) * step < Pi; ++i) {
    const double a = double(i) * step;
    glPushMatrix();
    glTranslatef(0.0f, 0.0f, float(std::cos(a)));
    glScalef(float(std::sin(a)), float(std::sin(a)), 1.0f);
    mode_frame::Circle_Strip();
    glPopMatrix();
  }
  const float degrees = 180.0f / float(n);
  for (int i = 0; float(i) * degrees < 180.0f; ++i) {
    glPushMatrix();
    glRotatef(float(i) * degrees, 0.0f, 0.0f, 1.0f);
    glRotatef(90.0f, 1.0f, 0.0f, 0.0f);
    mode_frame::Circle_Strip();
    glPopMatrix();
  }
}

// Cells of grid rows [v0, v1): quads whose normals are their positions.
void Grid_Rows(int v0, int v1) {
  const Tables& t = Table();
  glBegin(GL_QUADS);
  for (int v = v0; v < v1; ++v)
    for (int u = 0; u < Grid_Nb - 1; ++u)
      for (const P3& p : {t.grid[v][u], t.grid[v][u + 1], t.grid[v + 1][u + 1], t.grid[v + 1][u]}) {
        glNormal3f(p.x, p.y, p.z);
        glVertex3f(p.x, p.y, p.z);
      }
  glEnd();
}

// The half of the sphere toward +z: the face z = 1 whole, and the half of
// each side face that lies toward +z.
void Shaded_Hemisphere() {
  Grid_Rows(0, Grid_Nb - 1);
  glPushMatrix();
  glRotatef(-90.0f, 1.0f, 0.0f, 0.0f);
  for (int side = 0; side < 4; ++side) {
    if (side > 0) glRotatef(90.0f, 0.0f, 0.0f, 1.0f);
    Grid_Rows(0, (Grid_Nb - 1) / 2);
  }
  glPopMatrix();
}

// The first three bytes of a colour variable: red, green, blue.
std::uint32_t Colour_Of(cuda_vars::Var<std::uint32_t>& v, std::uint32_t fallback) {
  const auto* c = v.Get();
  return c != nullptr ? *c & 0xFFFFFF : fallback;
}

}  // namespace

int Wire_Steps(float s) { return int(s) / 5 + 5; }

std::uint32_t Brush_Colour(std::uint16_t brush) {
  switch (brush) {
    case EDIT_MODE_REMOVE: return Colour_Of(cuda_vars::delete_color, 0x0000FF);
    case EDIT_MODE_FILL: return Colour_Of(cuda_vars::fill_color, 0x00FF00);
    case EDIT_MODE_PROJECT: return Colour_Of(cuda_vars::project_color, 0xFF0000);
    case EDIT_MODE_GREY_DOWN: return 180 | (180 << 8) | (100 << 16);
    case EDIT_MODE_GREY_UP: return 100 | (180 << 8) | (180 << 16);
    default: return 180 | (180 << 8) | (180 << 16);  // a mode that sets no colour: neutral grey
  }
}

void Draw_Brush_Sphere(const Edit_Hit& centre, float s, std::uint32_t colour) {
  const Window_Record* first = Window_Record_Of(Window_List_Get(0));
  const Matrix_4x4 view = first != nullptr ? first->Model_View : Matrix_4x4();
  const Matrix_4x4 facing = mode_frame::Facing_Viewer(mode_frame::View_Angles_Of(view));
  float turn[16];
  const GLubyte r = GLubyte(colour & 0xFF), g = GLubyte((colour >> 8) & 0xFF), b = GLubyte((colour >> 16) & 0xFF);
  glPushMatrix();
  glTranslatef(centre.x, centre.y, centre.z);
  glScalef(s, s, s);
  glMultMatrixf(facing.to_float(turn));
  glDisable(GL_LIGHTING);
  glColor3ub(r, g, b);
  Wire_Sphere(s);
  glShadeModel(GL_SMOOTH);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glEnable(GL_LIGHTING);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  const GLfloat none[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  const GLfloat tint[4] = {r / 255.0f, g / 255.0f, b / 255.0f, 0.7f};
  glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, none);
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, none);
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, tint);
  glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, tint);
  // Just inside the rings and turned away: the shading lies on the far
  // side of the sphere, behind the wire the viewer sees.
  glScalef(0.99f, 0.99f, 0.99f);
  glRotatef(180.0f, 1.0f, 0.0f, 0.0f);
  Shaded_Hemisphere();
  glPopMatrix();
  glDisable(GL_LIGHTING);
  glDisable(GL_BLEND);
}

bool Draw_Brush_3D(std::uint64_t bit, bool open) {
  if (!Workers().Countdown_Use()) return false;
  if (!open || (bit & Draw_Bit) == 0) return false;
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glDisable(GL_LIGHTING);
  glEnable(GL_DEPTH_TEST);
  Edit_Hit hit;
  const bool shown = Cursor(&hit);
  if (shown) {
    const auto* mode = cuda_vars::edit_mode.Get();
    const float* const* inc = cuda_vars::car_inc.Get();
    const auto* radius = cuda_vars::edit_radius.Get();
    const float s = (inc != nullptr && *inc != nullptr ? (*inc)[0] : 1.0f) * (radius != nullptr ? *radius : 1.0f);
    Draw_Brush_Sphere(hit, s, Brush_Colour(mode != nullptr ? std::uint16_t(*mode & 0xFF) : 0));
  }
  glDisable(GL_DEPTH_TEST);
  view::Gl_Errors(Unit_Draw, __LINE__, "Mode Cuda Edit: Draw");
  glPopMatrix();
  return shown;
}

}  // namespace sculpt
