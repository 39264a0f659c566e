// The protractor: two arms meeting at a vertex, a hub behind the vertex, a
// textured arc between the arms and the angle in a display on the second
// arm.
#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <strings.h>

#include "core/model/model_variables.h"
#include "core/opengl/ogl_context.h"
#include "plugin_api/names/system_load_names.h"
#include "support/utilcore/images.h"
#include "support/utilcore/messages.h"
#include "vr/lib/measure/vr_measure_shapes.h"
#include "vr/lib/measure/vr_measure_text.h"
#include "vr/lib/measure/vr_measure_texts.h"
#include "vr/lib/measure/vr_measures.h"

namespace {

std::uint32_t protractor_count = 0;
char protractor_text[64];
constexpr float Degrees = 57.2957764f, Radians = 0.017453292f;
// The grab handle sits this far below the first arm's line.
constexpr float Protractor_Handle_Drop = 0.012f;

// The arc's four quarter pictures, shared by all protractors; the sine and
// cosine of 0, 3, ... 183 degrees.
GLuint arc_textures[4];
std::uint64_t arc_context = 0;  // the context the four names belong to
float arc_sin[62], arc_cos[62];
bool arc_tables = false;

float Plane_Distance(const Vector_4& a, const Vector_4& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// A box from two corners in any order (the drawing wants them increasing).
void Protractor_Box(float xa, float xb, float ya, float yb, std::uint32_t c) {
  const float b[6] = {std::min(xa, xb), std::max(xa, xb), std::min(ya, yb), std::max(ya, yb), -0.002f, 0.002f};
  VR_Measure_Box_Draw(b, c);
}

// A prism from two triangles (x, y, z) given for the first arm; `sy` -1
// mirrors it in y, with the corners reordered so its faces still face out.
void Protractor_Prism(const float (*p)[3], float sy, std::uint32_t c) {
  Vector_4 v[6];
  for (int i = 0; i < 6; ++i) v[i] = Vector_4(p[i][0], sy * p[i][1], p[i][2], 0);
  Vector_4* corners[6] = {&v[0], &v[1], &v[2], &v[3], &v[4], &v[5]};
  if (sy < 0) std::swap(corners[1], corners[2]), std::swap(corners[4], corners[5]);
  VR_Measure_Prism_Draw(corners, c);
}

// The edge along an arm's line from x = xa to xb, sharp on the back face.
void Protractor_Edge(float xa, float xb, float sy, std::uint32_t c) {
  const float p[6][3] = {{xa, -0.012f, 0.002f}, {xa, -0.012f, -0.002f}, {xa, 0, -0.002f},
                         {xb, -0.012f, 0.002f}, {xb, -0.012f, -0.002f}, {xb, 0, -0.002f}};
  Protractor_Prism(p, sy, c);
}

// An arm of length h from the vertex (the origin) towards -x, its body
// below its line (sy 1) or, for the second arm, above it (sy -1).
void Protractor_Arm(VR_Measures* tool, float h, float sy, std::uint32_t c) {
  Protractor_Box(-h - 0.012f, 0.018f - h, -sy * 0.024f, -sy * 0.012f, c);
  const float point[6][3] = {{-h - 0.012f, -0.024f, 0.002f},  {-h - 0.012f, -0.012f, 0.002f},
                             {-h - 0.018f, -0.012f, 0.002f},  {-h - 0.012f, -0.024f, -0.002f},
                             {-h - 0.012f, -0.012f, -0.002f}, {-h - 0.018f, -0.012f, -0.002f}};
  Protractor_Prism(point, sy, c);
  Protractor_Edge(-h - 0.018f, 0.018f - h, sy, c);
  if (h > 0.036f) {
    if (sy > 0) {
      Protractor_Box(0.018f - h, -0.018f, -0.024f, 0.0f, c);
    } else {
      const float display[6] = {0.018f - h, -0.018f, 0.0f, 0.024f, -0.002f, 0.002f};
      VR_Measure_Display_Draw(tool, display, c);
    }
  }
  Protractor_Box(-0.018f, 0.0f, -sy * 0.024f, -sy * 0.012f, c);
  Protractor_Edge(-0.018f, 0.0f, sy, c);
  if (sy < 0) {
    const float label[6] = {-h / 2 - 0.03f, -h / 2 - 0.02f, 0.0f, 0.024f, -0.002f, 0.002f};
    (void)VR_Measure_Label(tool, label);
  }
}

// The hub behind the vertex: 9-degree sectors from the -y side turning
// towards +x, an outer ring flat on top and an inner part sloping down to
// the vertex.
void Protractor_Hub(const Vector_4& vertex, float value, std::uint32_t c) {
  const GLfloat m[4] = {(c & 0xFF) * 0.00390625f, ((c >> 8) & 0xFF) * 0.00390625f, ((c >> 16) & 0xFF) * 0.00390625f,
                        1.0f};
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, m);
  const float s9 = std::sin(9 * Radians), c9 = std::cos(9 * Radians);
  const int t = static_cast<int>(value - 180.0f);
  const int sectors = (3 - t / 3) / 3;
  glPushMatrix();
  glTranslatef(vertex.x, vertex.y, vertex.z);
  glScalef(0.012f, 0.012f, 0.002f);
  glPushMatrix();
  for (int i = 0; i < sectors; ++i) {
    glBegin(GL_TRIANGLES);
    glNormal3f(0, 2, 1);
    glVertex3f(0, 0, -1), glVertex3f(0, -1, 1), glVertex3f(s9, -c9, 1);
    glEnd();
    glBegin(GL_QUADS);
    glNormal3f(0, 0, 1);
    glVertex3f(0, -1, 1), glVertex3f(0, -2, 1), glVertex3f(2 * s9, -2 * c9, 1), glVertex3f(s9, -c9, 1);
    glNormal3f(0, -1, 0);
    glVertex3f(0, -2, 1), glVertex3f(0, -2, -1);
    glNormal3f(s9, -c9, 0);
    glVertex3f(2 * s9, -2 * c9, -1), glVertex3f(2 * s9, -2 * c9, 1);
    glEnd();
    glRotatef(9, 0, 0, 1);
  }
  glPopMatrix();
  glBegin(GL_TRIANGLE_FAN);
  glNormal3f(0, 0, -1);
  glVertex3f(0, 0, -1);
  for (int a = 9 * sectors; a >= 0; a -= 9)
    glVertex3f(2 * std::sin(a * Radians), -2 * std::cos(a * Radians), -1);
  glEnd();
  glPopMatrix();
}

// The arc picture of quarter i (1 to 4) from the icon folder. The texture
// name is kept even when the file cannot be read, so it is tried once.
int Protractor_Load_Arc(int i) {
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
  OGL_ERRORS(measure_texts::Unit_Protractor, measure_texts::Step_Pixel_Store);
  glEnable(GL_TEXTURE_2D);
  glGenTextures(1, &arc_textures[i - 1]);
  glBindTexture(GL_TEXTURE_2D, arc_textures[i - 1]);
  OGL_ERRORS(measure_texts::Unit_Protractor, measure_texts::Step_Bind);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  OGL_ERRORS(measure_texts::Unit_Protractor, measure_texts::Step_Parameter);
  static Model_Variable icon_folder(var_names::DEFAULT_ICON_PATH);
  char** folder = icon_folder.As<char*>();
  char path[1024];
  std::snprintf(path, sizeof path, measure_texts::Arc_File, folder != nullptr && *folder != nullptr ? *folder : "",
                measure_texts::Arc_Stem, i);
  IGB_data image;
  const std::size_t n = std::strlen(path);
  const int read = n >= 4 && strcasecmp(path + n - 4, ".tga") == 0 ? TGA_Read_Image(path, &image)
                                                                   : IGB_Read_Image(path, &image);
  if (!read) {
    Error_Fct(hwnd, Level_Warning, measure_texts::Arc_Unreadable, path);
    glDisable(GL_TEXTURE_2D);
    return 0;
  }
  // The readers give blue, green, red, alpha, or one grey byte.
  const GLenum format = image.bytes_per_pixel == 4 ? GL_BGRA : GL_LUMINANCE;
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image.width, image.height, 0, format, GL_UNSIGNED_BYTE, image.pixels);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  OGL_ERRORS(measure_texts::Unit_Protractor, measure_texts::Step_Upload);
  IGB_Free(&image);
  glDisable(GL_TEXTURE_2D);
  return 1;
}

void Arc_Angle(float a, float* s, float* c) {
  const int k = static_cast<int>(a) / 3;
  if (static_cast<float>(k * 3) == a && k >= 0 && k < 62) {
    *s = arc_sin[k];
    *c = arc_cos[k];
  } else {
    *s = std::sin(a * Radians);
    *c = std::cos(a * Radians);
  }
}

// The arc between the arms, in pieces of at most a quarter turn.
void Protractor_Arc(const VR_Measures& t, std::uint32_t c) {
  const Vector_4 &p0 = t.Points[0], &p1 = t.Points[1], &p2 = t.Points[2];
  const float r =
      std::min(Plane_Distance(p1, p2) / 2 + 0.015f, Plane_Distance(p1, p0) - 0.018f) - 0.015f;
  if (r < 0.023f) return;
  const float width = std::clamp(0.2f * r, 0.01f, 0.03f);
  const float outer = r + width / 2, inner = r - width / 2;
  // Names of a context that is gone may name other textures in this one.
  if (arc_context != Ogl_Context_Key()) {
    std::fill(std::begin(arc_textures), std::end(arc_textures), 0u);
    arc_context = Ogl_Context_Key();
  }
  float start = 0.0f;
  for (int i = 1; i <= 4; ++i) {
    const float end = std::min(t.Value, 90.0f * i);
    glEnable(GL_TEXTURE_2D);
    if (arc_textures[i - 1] == 0 || !glIsTexture(arc_textures[i - 1])) {
      if (!Protractor_Load_Arc(i)) {
        Error_Fct(hwnd, Level_Report, measure_texts::Arc_Failed, i - 1);
        glDisable(GL_TEXTURE_2D);
        return;
      }
      glEnable(GL_TEXTURE_2D);
    }
    glBindTexture(GL_TEXTURE_2D, arc_textures[i - 1]);
    OGL_ERRORS(measure_texts::Unit_Protractor, measure_texts::Step_Bind);
    const GLfloat env[4] = {(c & 0xFF) / 255.0f, ((c >> 8) & 0xFF) / 255.0f, ((c >> 16) & 0xFF) / 255.0f, 0.0f};
    glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, env);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_BLEND);
    OGL_ERRORS(measure_texts::Unit_Protractor, measure_texts::Step_Env);
    glPushMatrix();
    glTranslatef(p1.x, p1.y, p1.z);
    glNormal3f(0, 0, 1);
    glBegin(GL_QUAD_STRIP);
    float s = 0.0f, co = 1.0f;
    for (float u = 0; start + u < end; u += 3) {
      Arc_Angle(start + u, &s, &co);
      const float tex = u * 0.876953125f / 90;
      glTexCoord2f(tex, 0), glVertex2f(-outer * co, outer * s);
      glTexCoord2f(tex, 1.2f), glVertex2f(-inner * co, inner * s);
    }
    s = std::sin(end * Radians);
    co = std::cos(end * Radians);
    const float tex = (end - start) * 0.876953125f / 90;
    glTexCoord2f(tex, 0), glVertex2f(-outer * co, outer * s);
    glTexCoord2f(tex, 1.2f), glVertex2f(-inner * co, inner * s);
    glEnd();
    OGL_ERRORS(measure_texts::Unit_Protractor, measure_texts::Step_Begin_End);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glDisable(GL_TEXTURE_2D);
    glPopMatrix();
    if (end >= t.Value) return;
    start = end;
  }
}

// The ray relative to `at`, turned by `degrees` about z.
void Protractor_Ray(const Vector_4& o, const Vector_4& d, const Vector_4& at, float degrees, Vector_4* ro,
                    Vector_4* rd) {
  Matrix_4x4 turn;
  (void)turn.rot_z(degrees * Radians, COMBINE_REPLACE);
  *ro = (o - at).orient(turn);
  *rd = d.orient(turn);
}

}  // namespace

VR_Protractors::VR_Protractors(Win_Handle window, Matrix_4x4 pose) {
  Window = window;
  (void)Title_Set("%s", measure_texts::Title_Protractor);
  (void)Name_From_Counter(protractor_count);
  Scale = 1.0f;
  Value = 30.0f;
  Placement = pose;
  Scene_Follow.init();
  Points[0] = Vector_4(-0.1f, -0.05f, 0, 0);
  Points[1] = Vector_4(0.1f, 0, 0, 0);
  Points[2] = Vector_4(-0.1f, 0.05f, 0, 0);
  Points[3] = Vector_4(0, -Protractor_Handle_Drop, 0, 0);
  Knob = Vector_4(0.026f, -Protractor_Handle_Drop, 0, 0);
  // Three arrow heads in their own frames, tips at the origin: up, left,
  // down; each at z 0.003 and again at -0.003.
  const float shapes[3][3][2] = {{{-0.008f, -0.02f}, {0, 0}, {0.008f, -0.02f}},
                                 {{0.02f, -0.008f}, {0, 0}, {0.02f, 0.008f}},
                                 {{0.008f, 0.02f}, {0, 0}, {-0.008f, 0.02f}}};
  for (int k = 0; k < 3; ++k)
    for (int c = 0; c < 3; ++c) {
      Arrow_Vertices[k + 3 * c] = Vector_4(shapes[k][c][0], shapes[k][c][1], 0.003f, 0);
      Arrow_Vertices[k + 3 * c + 9] = Vector_4(shapes[k][c][0], shapes[k][c][1], -0.003f, 0);
    }
  Rebuild();
  Angle();
  (void)VR_Measure_Display_Text(this, measure_texts::Value_Off);
}

void VR_Protractors::Rebuild() {
  const Vector_4 p0 = Points[0], p1 = Points[1], p2 = Points[2];
  Vector_4 ex = p1 - p0;
  const float length = ex.norm();
  if (!(length > 1e-7f) || !std::isfinite(length)) return;  // no first arm: the frame stays
  ex = ex * (1.0f / length);
  const Vector_4 w = p2 - p1;
  Vector_4 ey = w - ex * (w * ex);
  const float height = ey.norm();
  // The second arm along the first's line gives no plane: the frame stays.
  if (!(height > 1e-6f * std::max(w.norm(), 1e-3f)) || !std::isfinite(height)) return;
  ey = ey * (1.0f / height);
  const Vector_4 ez = ex ^ ey;
  const Vector_4 origin = (p0 + p1) * 0.5f;
  const double rows[16] = {ex.x, ex.y, ex.z, 0, ey.x, ey.y, ey.z, 0, ez.x, ez.y, ez.z, 0, origin.x, origin.y, origin.z, 1};
  Placement = Matrix_4x4(rows) * Placement;
  const Vector_4 r2 = p2 - origin;
  Points[0] = Vector_4(-length / 2, 0, 0, 0);
  Points[1] = Vector_4(length / 2, 0, 0, 0);
  Points[2] = Vector_4(r2 * ex, r2 * ey, 0, 0);
}

void VR_Protractors::Angle() {
  const float a = std::atan2(-(Points[2].y - Points[1].y), -(Points[2].x - Points[1].x)) * -Degrees;
  // 0 to 180, and never "-0".
  Value = std::clamp(a, 0.0f, 180.0f) + 0.0f;
}

void VR_Protractors::Value_Set(Matrix_4x4* scene) {
  Matrix_4x4 inverse;
  if (scene != nullptr && scene->inverse(inverse)) Scene_Inverse = inverse;
  Angle();
  (void)VR_Measure_Display_Text(this, Value_Get());
}

const char* VR_Protractors::Value_Get() {
  std::snprintf(protractor_text, sizeof protractor_text, "%.0f", static_cast<double>(Value));
  return protractor_text;
}

float VR_Protractors::Hit(Vector_4 start, Vector_4 far) {
  Vector_4 o, d;
  if (!Ray_In_Frame(start, far, &o, &d)) return Vr_Measure_Miss;
  float result = Vr_Measure_Miss;
  Vector_4 ro, rd;
  if ((Flags & VR_MEASURE_CLASS) != 0) {
    const float h0 = Plane_Distance(Points[1], Points[0]), h2 = Plane_Distance(Points[1], Points[2]);
    Protractor_Ray(o, d, Points[1], 0.0f, &ro, &rd);
    const float first[6] = {-h0 - 0.018f, 0.0f, -0.024f, 0.0f, -0.002f, 0.002f};
    result = VR_Measure_Box_Hit(first, ro, rd);
    Protractor_Ray(o, d, Points[1], Value, &ro, &rd);
    const float second[6] = {-h2 - 0.018f, 0.0f, 0.0f, 0.024f, -0.002f, 0.002f};
    result = std::min(result, VR_Measure_Box_Hit(second, ro, rd));
  } else {
    Selected = Vr_Measure_Nothing;
    const float turns[3] = {0.0f, Value / 2, Value};
    for (int k = 0; k < 3; ++k) {
      Vector_4* corners[6];
      for (int i = 0; i < 6; ++i) corners[i] = &Arrow_Vertices[k + 3 * i];
      Protractor_Ray(o, d, Points[k], turns[k], &ro, &rd);
      const float t = VR_Measure_Arrow_Hit(corners, ro, rd);
      if (t < result) {
        result = t;
        Selected = static_cast<std::uint8_t>(k);
      }
    }
    const float t = VR_Measure_Grab_Hit(&Points[3], Vr_Measure_Grab_Radius, Vr_Measure_Grab_Length, o, d);
    if (t < result) {
      result = t;
      Selected = 3;
    }
  }
  return Knob_Last(o, d, result);
}

int VR_Protractors::Draw(Matrix_4x4* scene, std::uint32_t colour) {
  const std::uint32_t c = Draw_Open(scene, colour, true, nullptr);
  glPushMatrix();
  glTranslatef(Points[1].x, Points[1].y, Points[1].z);
  Protractor_Arm(this, Plane_Distance(Points[1], Points[0]), 1.0f, c);
  glRotatef(-Value, 0, 0, 1);
  Protractor_Arm(this, Plane_Distance(Points[1], Points[2]), -1.0f, c);
  glPopMatrix();
  glEnable(GL_LIGHTING);
  glEnable(GL_DEPTH_TEST);
  if (!arc_tables) {
    for (int k = 0; k < 62; ++k) {
      arc_sin[k] = std::sin(3.0f * k * Radians);
      arc_cos[k] = std::cos(3.0f * k * Radians);
    }
    arc_tables = true;
  }
  Protractor_Hub(Points[1], Value, c);
  Protractor_Arc(*this, c);
  const float turns[3] = {0.0f, -Value / 2, -Value};
  for (int k = 0; k < 3; ++k) {
    Vector_4* corners[6];
    for (int i = 0; i < 6; ++i) corners[i] = &Arrow_Vertices[k + 3 * i];
    glPushMatrix();
    glTranslatef(Points[k].x, Points[k].y, Points[k].z);
    glRotatef(turns[k], 0, 0, 1);
    VR_Measure_Arrow_Draw(corners, Vr_Measure_Bevel, Handle_Colour(k));
    glPopMatrix();
  }
  VR_Measure_Grab_Draw(&Points[3], Vr_Measure_Grab_Radius, Vr_Measure_Grab_Length, Handle_Colour(3));
  Knob = Vector_4(Points[3].x + 0.024f + 0.002f, Points[3].y, Points[3].z, 0);
  Draw_Close(false);
  return 1;
}

int VR_Protractors::Action(Matrix_4x4* pose, Vector_4, Vector_4, std::uint8_t press, float, float) {
  Vector_4 q;
  const Drag drag = Action_Base(*pose, press, Protractor_Handle_Drop, 4, 3, &q);
  if (drag == Drag::Whole) return 1;
  if (drag == Drag::Point) {
    Rebuild();
    // The drawing and the hit test turn the arms by Value: keep it with the
    // points until the caller's next Value_Set renders its text.
    Angle();
  }
  return 0;
}
