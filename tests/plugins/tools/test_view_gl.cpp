// The camera's projection, the transform tool's modelview and glyphs and the
// light tool's lights on Mesa: the projections the camera stores are the
// ones GLU's own gluPerspective / glOrtho and gluLookAt give, read back the
// same way; the lights are read back from OpenGL and lit a face.
#include <gtest/gtest.h>

#include <GL/glew.h>
#include <GL/glu.h>

#include <cstdint>
#include <vector>

#include "core/opengl/ogl_context.h"
#include "tests/core/opengl/ogl_boxes.h"
#include "tests/plugins/tools/tool_world.h"

namespace {

using tool_test::Near;

constexpr std::uint64_t Camera = 1ull << 36, Light = 1ull << 39, Modelview = 1ull << 42, Glyphs = 1ull << 57;
constexpr std::uint64_t Background = 1ull << 44;
constexpr int View_Gl_Width = 800, View_Gl_Height = 400;

class View_Gl : public tool_test::Tool_World {
 protected:
  void SetUp() override {
    Add(Category_System, "system_gl");
    Add(Category_Tool, "tool_lighting");
    Add(Category_Tool, "tool_backdrop");
    Add(Category_Tool, "tool_annot3d");
    Tool_World::SetUp();
    if (HasFatalFailure()) return;
    Win_Class cls;
    cls.name = "VIEW GL";
    cls.proc = Win_Default_Proc;
    ASSERT_EQ(Win_Register_Class(cls), 1);
    Win_Rect r{0, 0, View_Gl_Width, View_Gl_Height};
    Win_Adjust_Rect(&r, WS_OVERLAPPEDWINDOW, 0);
    gl_window_ = Win_Create_Window("VIEW GL", "gl", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 0, r.Width(), r.Height(),
                                   nullptr, 0, nullptr);
    ASSERT_NE(gl_window_, nullptr);
    ogltest::Fresh_Gl_Run();
    ASSERT_EQ(OpenGL_PixelFormat_RGB(gl_window_), 1);
    ASSERT_TRUE(ogltest::Boxes().empty()) << ogltest::Boxes()[0].text;
    ASSERT_EQ(OpenGL_Context_On(gl_window_, 1), 1);
    on_ = true;
    glViewport(0, 0, View_Gl_Width, View_Gl_Height);
    w_.Image_W = View_Gl_Width;
    w_.Image_H = View_Gl_Height;
    w_.Class_A_Set(WINDOW_MODE_3D);
    // No current window: the glyphs are drawn in every 3D window.
    *Var<Vorlan_Window*>("$WINDOW_CUR") = nullptr;
  }
  void TearDown() override {
    if (on_) (void)OpenGL_Context_Off(gl_window_, 1);
    Tool_World::TearDown();
  }
  static Matrix_4x4 Read(GLenum which) {
    float f[16];
    glGetFloatv(which, f);
    Matrix_4x4 m;
    (void)m.from_float(f);
    return m;
  }
  // What GLU gives for the window's state.
  Matrix_4x4 Glu(bool perspective, double fov, double s, double aspect, Vector_4 eye) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    if (perspective)
      gluPerspective(fov, aspect, s, 3 * s);
    else
      glOrtho(-1.5 * s * aspect, 1.5 * s * aspect, -1.5 * s, 1.5 * s, s / 10, 3 * s);
    gluLookAt(2 * s * eye.x, 2 * s * eye.y, 2 * s * eye.z, 0, 0, 0, 0, 1, 0);
    return Read(GL_PROJECTION_MATRIX);
  }
  std::vector<std::uint32_t> Pixels() {
    std::vector<std::uint32_t> p(std::size_t(View_Gl_Width) * View_Gl_Height);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, View_Gl_Width, View_Gl_Height, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
    return p;
  }
  static int Count(const std::vector<std::uint32_t>& p, std::uint32_t rgba) {
    int n = 0;
    for (std::uint32_t v : p) n += (v & 0xFFFFFFu) == rgba;
    return n;
  }
  Win_Handle gl_window_ = nullptr;
  bool on_ = false;
  Vorlan_Window w_;
};

TEST_F(View_Gl, ProjectionsAreGlusOwn) {
  struct Case {
    float fov, s;
    Vector_4 eye;
    bool perspective;
  } cases[] = {
      {27.0f, 1.0f, {0, 0, 1, 0}, true},
      {27.0f, 250.0f, {0, 0.6f, 0.8f, 0}, true},
      {0.02f, 3.0f, {0, 0, 1, 0}, true},
      {0.01f, 3.0f, {0, 0, 1, 0}, false},
      {0.0f, 100.0f, {0, 0, 1, 0}, false},
      {45.0f, 2.0f, {0, 0, 2, 0}, true},  // not normalised: the eye moves to 2·s·2
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "FOV " << c.fov << " s " << c.s);
    w_.FOV = c.fov;
    w_.View_Extent = c.s;
    w_.Eye = c.eye;
    ASSERT_EQ(camera_->Draw(Camera, &w_, 0), 1);
    const Matrix_4x4 stored = w_.Projection;
    EXPECT_TRUE(Near(stored, Read(GL_PROJECTION_MATRIX), 0.0));
    EXPECT_TRUE(Near(Read(GL_MODELVIEW_MATRIX), Matrix_4x4(), 0.0));
    EXPECT_TRUE(Near(stored, Glu(c.perspective, c.fov, c.s, 2.0, c.eye), 1e-6));
  }
  // 800 × 400, s = 100, orthographic: x ±300, y ±150, near 10, far 300.
  w_.FOV = 0.0f;
  w_.View_Extent = 100.0f;
  w_.Eye = Vector_4(0, 0, 1, 0);
  ASSERT_EQ(camera_->Draw(Camera, &w_, 0), 1);
  EXPECT_NEAR(w_.Projection[0][0], 1.0 / 300.0, 1e-7);
  EXPECT_NEAR(w_.Projection[1][1], 1.0 / 150.0, 1e-7);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(View_Gl, LaterPassesReuseTheProjectionOfPassZero) {
  ASSERT_EQ(camera_->Draw(Camera, &w_, 0), 1);
  const Matrix_4x4 first = w_.Projection;
  w_.FOV = 0.0f;
  w_.View_Extent = 50.0f;
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  ASSERT_EQ(camera_->Draw(Camera, &w_, 2), 1);
  EXPECT_TRUE(Near(w_.Projection, first, 0.0));
  EXPECT_TRUE(Near(Read(GL_PROJECTION_MATRIX), first, 0.0));
  // A window without a height draws as a square one instead of dividing by 0.
  w_.Image_H = 0;
  w_.FOV = 27.0f;
  w_.View_Extent = 1.0f;
  ASSERT_EQ(camera_->Draw(Camera, &w_, 0), 1);
  EXPECT_TRUE(Near(w_.Projection, Glu(true, 27.0, 1.0, 1.0, Vector_4(0, 0, 1, 0)), 1e-6));
}

TEST_F(View_Gl, ModelviewShiftsByTheCentreThenTurns) {
  (void)w_.View_Rotation.rot_y(0.7, COMBINE_POST);
  (void)w_.View_Rotation.translate(1.0, 2.0, 3.0, COMBINE_POST);
  w_.View_Centre.x = 10.0f;
  w_.View_Centre.y = 20.0f;
  w_.View_Centre.z = 30.0f;
  ASSERT_EQ(xform_->Draw(Modelview, &w_, 0), 1);
  Matrix_4x4 expected;
  (void)expected.translate(-10.0, -20.0, -30.0, COMBINE_POST);
  expected = expected * w_.View_Rotation;
  EXPECT_TRUE(Near(w_.Model_View, expected, 1e-4));
  EXPECT_TRUE(Near(w_.Model_View, Read(GL_MODELVIEW_MATRIX), 0.0));
}

TEST_F(View_Gl, GlyphOfTheGestureInItsColours) {
  auto frame = [&](std::uint16_t kind) {
    *Var<std::uint16_t>("$TRANSFO_FEEDBACK") = kind;
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    EXPECT_EQ(camera_->Draw(Camera, &w_, 0), 1);
    EXPECT_EQ(xform_->Draw(Modelview, &w_, 0), 1);
    EXPECT_EQ(xform_->Draw(Glyphs, &w_, 0), 1);
    glFinish();
    return Pixels();
  };
  const std::uint32_t red = 0x0000FF, yellow = 0x00FFFF;  // RGBA bytes read as a little-endian word
  *Var<float>("$TRANSFO_DST") = 0.5f;
  *Var<Vector_4>("$TRANSFO_POS") = Vector_4(0.2f, 0.1f, 0.3f, 0.0f);
  for (std::uint16_t kind = 1; kind <= 10; ++kind) {
    SCOPED_TRACE(kind);
    const auto p = frame(kind);
    EXPECT_GT(Count(p, red), 0);
    EXPECT_GT(Count(p, yellow), kind >= 8 ? -1 : 0);  // the shift glyph is red only
    GLint depth = 1;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    EXPECT_EQ(depth, 1) << "pushed and popped";
  }
  for (std::uint16_t kind : {0, 11}) {
    const auto p = frame(kind);
    EXPECT_EQ(Count(p, 0), View_Gl_Width * View_Gl_Height) << kind;
  }
  // With a current window, other windows get no glyph.
  *Var<Vorlan_Window*>("$WINDOW_CUR") = W(1);
  *Var<std::uint16_t>("$TRANSFO_FEEDBACK") = 3;
  EXPECT_EQ(xform_->Draw(Glyphs, &w_, 0), 0);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace

namespace {

// A light's colour and position as OpenGL holds them.
struct Gl_Light {
  bool on;
  GLfloat diffuse[4], position[4];
};
Gl_Light Read_Light(int i) {
  Gl_Light l{};
  l.on = glIsEnabled(GLenum(GL_LIGHT0 + i)) == GL_TRUE;
  glGetLightfv(GLenum(GL_LIGHT0 + i), GL_DIFFUSE, l.diffuse);
  glGetLightfv(GLenum(GL_LIGHT0 + i), GL_POSITION, l.position);
  return l;
}

// The defaults light the 3D windows with light 1 alone over a grey ambient;
// "Light:" lines switch, colour and turn lights and the state script keeps
// what differs; a face facing light 1 is drawn lit, not black.
TEST_F(View_Gl, LightsLoadedAtTheirBitFollowTheLightLines) {
  Module_Functions* lights = Find(Category_Tool, "3D Light");
  ASSERT_NE(lights, nullptr);
  EXPECT_EQ(lights->Draw_Register(), Light);
  ASSERT_EQ(camera_->Draw(Camera, &w_, 0), 1);
  ASSERT_EQ(lights->Draw(Light, &w_, 0), 1);
  GLfloat ambient[4];
  glGetFloatv(GL_LIGHT_MODEL_AMBIENT, ambient);
  EXPECT_FLOAT_EQ(ambient[0], 48.0f / 255.0f);
  Gl_Light first = Read_Light(0);
  EXPECT_TRUE(first.on);
  EXPECT_FLOAT_EQ(first.diffuse[1], 160.0f / 255.0f);
  EXPECT_FLOAT_EQ(first.position[2], 0.8595f);
  EXPECT_EQ(first.position[3], 0.0f);  // directional
  for (int i = 1; i < 4; ++i) EXPECT_FALSE(Read_Light(i).on) << i;
  EXPECT_EQ(lights->Script_Save(nullptr), -1);

  // A face towards light 1 and the viewer, coloured white, in the middle.
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glEnable(GL_LIGHTING);
  glEnable(GL_COLOR_MATERIAL);
  glColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
  glColor3ub(255, 255, 255);
  glNormal3f(0.0f, 0.0f, 1.0f);
  glBegin(GL_QUADS);
  glVertex3f(-0.5f, -0.5f, 0.0f);
  glVertex3f(0.5f, -0.5f, 0.0f);
  glVertex3f(0.5f, 0.5f, 0.0f);
  glVertex3f(-0.5f, 0.5f, 0.0f);
  glEnd();
  glDisable(GL_COLOR_MATERIAL);
  glDisable(GL_LIGHTING);
  std::uint32_t centre = 0;
  glReadPixels(View_Gl_Width / 2, View_Gl_Height / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &centre);
  EXPECT_GT(centre & 0xFF, 100u) << std::hex << centre;

  EXPECT_EQ(Line("Light: 2 on"), 1);
  EXPECT_EQ(Line("Light: \"[12]\" color 300 20 30"), 1);
  EXPECT_EQ(Line("Light: amb dir 1 2 3"), 1);
  EXPECT_EQ(Line("Light: 1 dir 0 0 1"), 1);
  EXPECT_EQ(Line("Light: 9 on"), 0);  // no such light
  EXPECT_EQ(Line("Light: 1 color 1 2"), 0);
  ASSERT_EQ(lights->Draw(Light, &w_, 0), 1);
  first = Read_Light(0);
  EXPECT_FLOAT_EQ(first.diffuse[0], 44.0f / 255.0f);  // 300 keeps its low byte
  EXPECT_FLOAT_EQ(first.position[2], 1.0f);
  EXPECT_TRUE(Read_Light(1).on);
  int result = 0;
  EXPECT_EQ(Saved_Text(lights, &result),
            "; --- The Lights are on or off ? ---\n; ligth: id (on|off)\n"
            "light: 0 on\nlight: 1 on\nlight: 2 on\nlight: 3 off\nlight: 4 off\n\n"
            "; --- The Lights colors ---\n; ligth: id color r g b\n"
            "light: 0 color 48 48 48\nlight: 1 color 44 20 30\nlight: 2 color 44 20 30\n"
            "light: 3 color 48 48 48\nlight: 4 color 48 48 48\n\n"
            "; --- The Lights direction ---\n; ligth: id dir x y z\n"
            "light: 1 dir 0.00 0.00 1.00\nlight: 2 dir -0.40 -0.70 0.30\nlight: 3 dir 1.00 0.00 0.00\n"
            "light: 4 dir 0.00 0.00 1.00\n\n");
  EXPECT_EQ(result, 1);
  EXPECT_EQ(Line("Light: 2 off"), 1);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace

namespace {

// The background fills the whole view with its gradient, in perspective and
// orthographic views alike, leaves the depth buffer clear for the scene and
// the matrices as they were.
TEST_F(View_Gl, BackgroundGradientFillsTheView) {
  Module_Functions* background = Find(Category_Tool, "3D Background");
  ASSERT_NE(background, nullptr);
  EXPECT_EQ(background->Draw_Register(), Background);
  ASSERT_EQ(Line("Background: top right 255 0 0"), 1);
  for (float fov : {27.0f, 0.0f}) {
    SCOPED_TRACE(fov);
    w_.FOV = fov;
    w_.View_Extent = 40.0f;
    glClearColor(1, 1, 1, 1);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    ASSERT_EQ(camera_->Draw(Camera, &w_, 0), 1);
    const Matrix_4x4 projection = Read(GL_PROJECTION_MATRIX);
    ASSERT_EQ(background->Draw(Background, &w_, 0), 1);
    glFinish();
    EXPECT_TRUE(Near(Read(GL_PROJECTION_MATRIX), projection, 0.0));
    const auto p = Pixels();
    auto at = [&](int x, int y) { return p[std::size_t(y) * View_Gl_Width + x] & 0xFFFFFFu; };
    auto channel = [](std::uint32_t v, int k) { return int((v >> (8 * k)) & 0xFF); };
    // Corners (RGBA bytes read as a little-endian word): bottom blue 32,
    // top left blue 160, top right red.
    EXPECT_NEAR(channel(at(1, 1), 2), 32, 3);
    EXPECT_NEAR(channel(at(View_Gl_Width - 2, 1), 2), 32, 3);
    EXPECT_NEAR(channel(at(1, View_Gl_Height - 2), 2), 160, 3);
    EXPECT_NEAR(channel(at(View_Gl_Width - 2, View_Gl_Height - 2), 0), 255, 3);
    EXPECT_NEAR(channel(at(View_Gl_Width - 2, View_Gl_Height - 2), 2), 0, 3);
    EXPECT_EQ(Count(p, 0xFFFFFF), 0) << "nothing of the clear colour left";
    float depth = 0.0f;
    glReadPixels(View_Gl_Width / 2, View_Gl_Height / 2, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    EXPECT_EQ(depth, 1.0f);
  }
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// The 3D overlay's axis cross: its three colours in the 75 × 75 corner at
// the lower left and nothing elsewhere; the viewport and matrices as they
// were. Without GPU data the volume box and the shell are not drawn.
TEST_F(View_Gl, AxisCrossInTheLowerLeftCorner) {
  Module_Functions* overlay = Find(Category_Tool, "3D Overlay");
  ASSERT_NE(overlay, nullptr);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  ASSERT_EQ(camera_->Draw(Camera, &w_, 0), 1);
  (void)w_.View_Rotation.rot_y(0.5, COMBINE_POST);
  (void)w_.View_Rotation.rot_x(0.4, COMBINE_POST);
  const Matrix_4x4 projection = Read(GL_PROJECTION_MATRIX);
  ASSERT_EQ(overlay->Draw(Glyphs, &w_, 0), 1);
  glFinish();
  EXPECT_TRUE(Near(Read(GL_PROJECTION_MATRIX), projection, 0.0));
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], View_Gl_Width);
  const auto p = Pixels();
  int inside[3] = {0, 0, 0}, outside = 0;
  const std::uint32_t colours[3] = {0xFFFFFF, 0x00FFFF, 0x8080FF};  // RGBA bytes as a little-endian word
  for (int y = 0; y < View_Gl_Height; ++y)
    for (int x = 0; x < View_Gl_Width; ++x) {
      const std::uint32_t v = p[std::size_t(y) * View_Gl_Width + x] & 0xFFFFFFu;
      if (v == 0) continue;
      if (x >= 75 || y >= 75) {
        ++outside;
        continue;
      }
      for (int k = 0; k < 3; ++k) inside[k] += v == colours[k];
    }
  EXPECT_EQ(outside, 0);
  for (int k = 0; k < 3; ++k) EXPECT_GT(inside[k], 3) << k;
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
