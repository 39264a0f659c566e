// The sculpting brush in the headset (vr_common): its meshes and noise
// textures as numbers, the transform shared with the edit worker against
// the same placement made point by point, its colours, and on a headless
// window what the four looks draw and the shapes that draw nothing.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <cmath>
#include <cstdint>
#include <set>
#include <vector>

#include "support/utilcore/matrix4x4.h"
#include "support/utilcore/vector4.h"
#include "tests/core/opengl/ogl_fixture.h"
#include "vr/modes/common/vr_brush.h"
#include "vr/modes/common/vr_scene.h"

namespace {

using vr_brush::Mesh;

// Corner i of the mesh's position (or any 3-float) array.
Vector_4 Brush_Corner_Of(const std::vector<float>& a, int i) {
  return Vector_4(a[3 * std::size_t(i)], a[3 * std::size_t(i) + 1], a[3 * std::size_t(i) + 2]);
}

// The second half repeats the first with corners 1 and 2 of every triangle
// swapped: every array, position, normal and texture coordinate alike.
void Brush_Expect_Both_Windings(const Mesh& mesh) {
  const int n = mesh.Vertices();
  ASSERT_EQ(n % 6, 0);
  ASSERT_EQ(mesh.normal.size(), mesh.position.size());
  ASSERT_EQ(mesh.texcoord.size(), std::size_t(2 * n));
  const int half = n / 2;
  const int swap[3] = {0, 2, 1};
  for (int t = 0; t < half; t += 3)
    for (int c = 0; c < 3; ++c) {
      const std::size_t a = std::size_t(t + c), b = std::size_t(half + t + swap[c]);
      for (int k = 0; k < 3; ++k) {
        ASSERT_EQ(mesh.position[3 * a + k], mesh.position[3 * b + k]) << t;
        ASSERT_EQ(mesh.normal[3 * a + k], mesh.normal[3 * b + k]) << t;
      }
      for (int k = 0; k < 2; ++k) ASSERT_EQ(mesh.texcoord[2 * a + k], mesh.texcoord[2 * b + k]) << t;
    }
}

TEST(Vr_Brush_Mesh, SphereIsSixteenThousandTwoHundredCornersOnTheUnitSphere) {
  const Mesh sphere = vr_brush::VR_Sphere_Mesh();
  ASSERT_EQ(sphere.Vertices(), vr_brush::Sphere_Vertices);
  ASSERT_EQ(sphere.Vertices(), 16200);
  Brush_Expect_Both_Windings(sphere);
  EXPECT_EQ(sphere.normal, sphere.position);
  for (int i = 0; i < sphere.Vertices(); ++i) ASSERT_NEAR(Brush_Corner_Of(sphere.position, i).norm(), 1.0f, 1e-5f) << i;
  // Faces 0 to 5 sample tiles 1, 0, 3, 2, 5, 4: 1,350 corners a face, each
  // within its tile's sixth of the texture.
  const int tiles[6] = {1, 0, 3, 2, 5, 4};
  for (int f = 0; f < 6; ++f)
    for (int i = f * 1350; i < (f + 1) * 1350; ++i) {
      const float s = sphere.texcoord[2 * std::size_t(i)], t = sphere.texcoord[2 * std::size_t(i) + 1];
      ASSERT_GE(s, 0.0f);
      ASSERT_LE(s, 1.0f);
      ASSERT_GE(t, tiles[f] / 6.0f - 1e-6f) << f;
      ASSERT_LE(t, (tiles[f] + 1) / 6.0f + 1e-6f) << f;
    }
  // The first triangle of face 0 (z+): V(0, 1), V(1, 0), V(0, 0), with
  // V(0, 0) the normalised (-1, 1, 1) at texture (1, 1/6 + 1/6).
  const Vector_4 v00 = Brush_Corner_Of(sphere.position, 2);
  const float r3 = 1.0f / std::sqrt(3.0f);
  EXPECT_NEAR(v00.x, -r3, 1e-6f);
  EXPECT_NEAR(v00.y, r3, 1e-6f);
  EXPECT_NEAR(v00.z, r3, 1e-6f);
  EXPECT_FLOAT_EQ(sphere.texcoord[4], 1.0f);
  EXPECT_FLOAT_EQ(sphere.texcoord[5], 15.0f / 90.0f + 1.0f / 6.0f);
}

TEST(Vr_Brush_Mesh, CylinderAndDiskAreNinetySixCellsOfCorners) {
  const struct {
    int index, cells, vertices;
  } cases[] = {{vr_brush::Cylinder_Index, 4, 384}, {vr_brush::Disk_Index, 15, 1440}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    const Mesh mesh = vr_brush::VR_Cylinder_Mesh(c.index);
    ASSERT_EQ(mesh.Vertices(), c.vertices);
    ASSERT_EQ(vr_brush::Cylinder_Vertices(c.index), 96 * c.cells);
    Brush_Expect_Both_Windings(mesh);
    const int sides = 24 * c.cells, caps = 24 * c.cells;
    for (int half = 0; half < 2; ++half) {
      const int base = half * (sides + caps);
      // Sides: on the unit circle at z ±1, normals the positions.
      for (int i = base; i < base + sides; ++i) {
        const Vector_4 p = Brush_Corner_Of(mesh.position, i), n = Brush_Corner_Of(mesh.normal, i);
        ASSERT_NEAR(p.x * p.x + p.y * p.y, 1.0f, 1e-5f) << i;
        ASSERT_EQ(std::fabs(p.z), 1.0f) << i;
        ASSERT_EQ(n.x, p.x);
        ASSERT_EQ(n.z, p.z);
      }
      // Caps: the top at z = 1 facing +z, then the bottom facing -z, each
      // 4c triangles from the centre; texture rows 2/3 to 5/6 and 5/6 to 1.
      for (int i = base + sides; i < base + sides + caps; ++i) {
        const bool top = i < base + sides + caps / 2;
        const Vector_4 p = Brush_Corner_Of(mesh.position, i), n = Brush_Corner_Of(mesh.normal, i);
        ASSERT_EQ(p.z, top ? 1.0f : -1.0f) << i;
        ASSERT_EQ(n.x, 0.0f);
        ASSERT_EQ(n.y, 0.0f);
        ASSERT_EQ(n.z, top ? 1.0f : -1.0f);
        const float t = mesh.texcoord[2 * std::size_t(i) + 1];
        ASSERT_GE(t, (top ? 4.0f : 5.0f) / 6.0f - 1e-6f);
        ASSERT_LE(t, (top ? 5.0f : 6.0f) / 6.0f + 1e-6f);
        if ((i - base - sides) % 3 == 0) {
          ASSERT_EQ(p.x, 0.0f);
          ASSERT_EQ(p.y, 0.0f);
        }
      }
    }
    // The top cap turns one way seen from +z, the bottom the other way, so
    // both face outwards in the first half.
    const auto turn = [&mesh](int t) {
      const Vector_4 a = Brush_Corner_Of(mesh.position, t), b = Brush_Corner_Of(mesh.position, t + 1),
                     d = Brush_Corner_Of(mesh.position, t + 2);
      return ((b - a) ^ (d - a)).z;
    };
    EXPECT_LT(turn(sides) * turn(sides + caps / 2), 0.0f);
  }
}

TEST(Vr_Brush_Mesh, NoiseTexturesAreWhiteWithAlphaBands) {
  const std::vector<std::vector<std::uint8_t>> textures = {vr_brush::VR_Sphere_Perlin(), vr_brush::VR_Disk_Perlin(0),
                                                           vr_brush::VR_Disk_Perlin(1)};
  for (const std::vector<std::uint8_t>& rgba : textures) {
    ASSERT_EQ(rgba.size(), std::size_t(4) * 256 * 1536);
    std::set<int> alphas;
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
      ASSERT_EQ(rgba[i], 255);
      ASSERT_EQ(rgba[i + 1], 255);
      ASSERT_EQ(rgba[i + 2], 255);
      alphas.insert(rgba[i + 3]);
    }
    EXPECT_GT(alphas.size(), 10u) << "a cloud, not a flat colour";
  }
  // Low noise keeps a fifth of full opacity: trunc(255 · 0.2). The lattice
  // points are where the noise is exactly zero.
  EXPECT_EQ(vr_brush::VR_Perlin_Texel(0.0f, 0.0f, 0.0f), 51);
}

// Maps the unit shape's point p as the brush must: scaled, pushed along -z
// by the shape's offset, then through the controller's pose.
Vector_4 Brush_Placed(const Matrix_4x4& hand, const Vector_4& p, const double scale[3], double offset) {
  const Vector_4 q(float(p.x * scale[0]), float(p.y * scale[1]), float(p.z * scale[2] - offset), 1.0f);
  return q * hand;
}

TEST(Vr_Brush_Transform, ShapesScaleAndOffsetBeforeTheControllerPose) {
  Matrix_4x4 hand;
  (void)hand.rot_x(0.3, COMBINE_POST);
  (void)hand.rot_y(-1.1, COMBINE_POST);
  (void)hand.rot_z(0.7, COMBINE_POST);
  (void)hand.translate(0.25, 1.1, -0.4, COMBINE_POST);
  const float radius = 30.0f;  // s = 0.15
  const double s = 0.15;
  const struct {
    std::uint8_t shape;
    double scale[3];
    double offset;
  } cases[] = {
      {1, {s, s, s}, 0.2},              // sphere
      {2, {s, s, 0.01}, 0.2},           // disk, 0.02 thick
      {3, {s / 10, s / 10, 0.5}, 0.6},  // cylinder, 1 long, centred 0.6 ahead
      {0, {1, 1, 1}, 0.2},              // no brush: the offset alone
      {7, {1, 1, 1}, 0.2},
  };
  const Vector_4 points[] = {{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {-0.5f, 0.25f, -1, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.shape));
    const Matrix_4x4 tool = vr_brush::VR_Tool_Transform(hand, c.shape, radius);
    for (const Vector_4& p : points) {
      const Vector_4 got = p * tool, want = Brush_Placed(hand, p, c.scale, c.offset);
      EXPECT_NEAR(got.x, want.x, 1e-5f);
      EXPECT_NEAR(got.y, want.y, 1e-5f);
      EXPECT_NEAR(got.z, want.z, 1e-5f);
    }
  }
  // A radius of 0 collapses the shape onto its centre.
  const Matrix_4x4 none = vr_brush::VR_Tool_Transform(hand, 1, 0.0f);
  const Vector_4 far = Vector_4(3, -2, 5, 1) * none, centre = Vector_4(0, 0, 0, 1) * none;
  EXPECT_NEAR(far.dist(centre), 0.0f, 1e-6f);
}

TEST(Vr_Brush_Transform, SpinAndColours) {
  const vr_brush::Spin at0 = vr_brush::VR_Tool_Spin(0.0);
  EXPECT_EQ(at0.a1, 0.0f);
  EXPECT_EQ(at0.a2, 0.0f);
  const double t = 28.5 * std::asin(0.5);  // sin(t / 28.5) = 0.5
  EXPECT_NEAR(vr_brush::VR_Tool_Spin(t).a1, 450.0f, 1e-3f);
  EXPECT_NEAR(vr_brush::VR_Tool_Spin(34.3 * std::asin(-0.25)).a2, -360.0f, 1e-3f);

  using vr_brush::Look;
  const std::uint32_t del = 0x80402010, fill = 0x00FF0000, project = 0x000000FF;
  const struct {
    Look look;
    std::uint16_t mode;
    float pressure;
    vr_brush::Colour want;
  } cases[] = {
      {Look::Sphere_Paint, 1, 1.0f, {16 / 255.0f, 32 / 255.0f, 64 / 255.0f, 1.0f}},  // bytes R, G, B
      {Look::Sphere_Paint, 0x1102, 0.0f, {0, 0, 1, 0.2f}},                           // stroke bits ignored
      {Look::Sphere_Restore, 4 | 0x1000, 1.0f, {1, 1, 0, 0.6f}},                     // smart: still yellow
      {Look::Sphere_Paint, 4 | 0x1000, 0.5f, {1, 0.5f, 0.25f, 0.6f}},                // smart paint: orange
      {Look::Cylinder_Paint, 4 | 0x1000, 0.0f, {1, 0.5f, 0.25f, 0.3f}},
      {Look::Cylinder_Restore, 4 | 0x1000, 1.0f, {1, 1, 0, 0.8f}},
      {Look::Cylinder_Paint, 8, 1.0f, {0, 1, 1, 0.8f}},
      {Look::Sphere_Restore, 16, 0.0f, {1, 0, 0, 0.1f}},
      {Look::Sphere_Paint, 3, 1.0f, {1, 1, 1, 1.0f}},  // not a mode of the brush: white
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    const vr_brush::Colour got = vr_brush::VR_Tool_Colour(c.look, c.mode, c.pressure, del, fill, project);
    EXPECT_NEAR(got.r, c.want.r, 1e-6f);
    EXPECT_NEAR(got.g, c.want.g, 1e-6f);
    EXPECT_NEAR(got.b, c.want.b, 1e-6f);
    EXPECT_NEAR(got.a, c.want.a, 1e-6f);
  }
}

// The brush drawn on a headless window: the projection is the identity, the
// right controller 0.2 along +z, so the brush's centre is
// at the window's centre.
class Vr_Brush_Gl : public ::testing::Test {
 protected:
  static constexpr int Side = 256;
  void SetUp() override {
    ogltest::Fresh_Gl_Run();
    vars_.Register(fake_);
    fake_.Add("$CUDA_EDIT_SHAPE", &shape_);
    fake_.Add("$CUDA_EDIT_RADIUS", &radius_);
    fake_.Add("$CUDA_EDIT_MODE", &mode_);
    fake_.Add("$CUDA_EDIT_PRESSURE", &pressure_);
    fake_.Add("$CUDA_DELETE_COLOR", &delete_);
    fake_.Add("$CUDA_FILL_COLOR", &fill_);
    fake_.Add("$CUDA_PROJECT_COLOR", &project_);
    fake_.Add("$SCULPT_RESTORE", &restore_);
    fake_.Add("$VR_HANDEDNESS", &handedness_);
    ASSERT_TRUE(layer_.open());
    window_ = layer_.Window(Side, Side);
    ASSERT_NE(window_, nullptr);
    ASSERT_EQ(OpenGL_PixelFormat_RGB(window_), 1);
    ASSERT_EQ(OpenGL_Context_On(window_, 1), 1);
    Flag_Trace = 19;
    vr_scene::Hand_Matrix_Right.init();
    (void)vr_scene::Hand_Matrix_Right.translate(0.0, 0.0, 0.2, COMBINE_POST);
    vr_scene::Hand_Matrix_Left.init();
    (void)vr_scene::Hand_Matrix_Left.translate(5.0, 0.0, 0.2, COMBINE_POST);
    vr_scene::Hand_Shown[0] = vr_scene::Hand_Shown[1] = true;
  }
  void TearDown() override {
    vr_brush::VR_Tool_Cleanup();
    (void)OpenGL_Context_Off(window_, 1);
    Flag_Trace = 0;
  }
  // Draws the brush once on black; how many pixels it left lit.
  int Lit() {
    glViewport(0, 0, Side, Side);
    glClearColor(0, 0, 0, 0);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    EXPECT_EQ(vr_brush::VR_Draw_Tool(0, 12.5), 1);
    glFinish();
    int lit = 0;
    for (std::uint32_t p : ogltest::Pixels(Side, Side)) lit += (p & 0xFFFFFF) != 0;
    return lit;
  }
  bool Said_Gl_Error() const { return sink_.contains(Level_Trace, "OpenGL Error"); }

  coretest::Fake_Variables fake_;
  ogltest::Variables vars_;
  ogltest::Layer layer_{"headless"};
  testkit::Capture_Sink sink_;
  Win_Handle window_ = nullptr;
  std::uint8_t shape_ = 1, restore_ = 0, handedness_ = 0;
  float radius_ = 100.0f, pressure_ = 1.0f;
  std::uint16_t mode_ = 2;
  std::uint32_t delete_ = 0xFF0000FF, fill_ = 0xFF00FF00, project_ = 0xFFFF0000;
};

TEST_F(Vr_Brush_Gl, EveryLookDrawsAndWritesTheToolMatrix) {
  // The restore looks' wire-frame covers a small brush whole: the thin
  // cylinder is drawn four times as wide.
  const struct {
    std::uint8_t shape, restore;
    float radius;
  } cases[] = {{1, 1, 100}, {1, 0, 100}, {2, 0, 100}, {2, 1, 100}, {3, 1, 400}, {3, 0, 400}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.shape) << " restore " << int(c.restore));
    shape_ = c.shape;
    restore_ = c.restore;
    radius_ = c.radius;
    vr_scene::Tool_Matrix.init();
    EXPECT_GT(Lit(), 0);
    EXPECT_EQ(vr_scene::Tool_Matrix, vr_brush::VR_Tool_Transform(vr_scene::Hand_Matrix_Right, c.shape, radius_));
  }
  EXPECT_FALSE(Said_Gl_Error());
  EXPECT_TRUE(sink_.contains(Level_Trace_4, "in VR_Draw_Tool()"));
  // Each look made what it needs once; the cleanup forgets it all, and the
  // next brush makes it again.
  const vr_brush::Made made = vr_brush::VR_Tool_Objects();
  for (unsigned id : {made.sphere_texture, made.sphere_position, made.sphere_texcoord, made.disk_texture[0],
                      made.disk_texture[1], made.disk_position[0], made.disk_position[1], made.disk_normal[1],
                      made.disk_texcoord[0]})
    EXPECT_NE(id, 0u);
  vr_brush::VR_Tool_Cleanup();
  EXPECT_EQ(vr_brush::VR_Tool_Objects().sphere_texture, 0u);
  EXPECT_EQ(vr_brush::VR_Tool_Objects().disk_position[1], 0u);
  shape_ = 1;
  restore_ = 0;
  radius_ = 100;
  EXPECT_GT(Lit(), 0);
  EXPECT_NE(vr_brush::VR_Tool_Objects().sphere_texture, 0u);
}

TEST_F(Vr_Brush_Gl, OtherShapesDrawNothingButPlaceTheTool) {
  for (std::uint8_t shape : {0, 4, 255}) {
    SCOPED_TRACE(int(shape));
    shape_ = shape;
    vr_scene::Tool_Matrix.init();
    EXPECT_EQ(Lit(), 0);
    EXPECT_EQ(vr_scene::Tool_Matrix, vr_brush::VR_Tool_Transform(vr_scene::Hand_Matrix_Right, shape, radius_));
  }
  EXPECT_EQ(vr_brush::VR_Tool_Objects().sphere_texture, 0u) << "nothing made for a brush not drawn";
  // A left-handed user's brush is on the left controller, here out of sight.
  shape_ = 1;
  handedness_ = 1;
  EXPECT_EQ(Lit(), 0);
  EXPECT_EQ(vr_scene::Tool_Matrix, vr_brush::VR_Tool_Transform(vr_scene::Hand_Matrix_Left, 1, radius_));
}

// The brush is the hand's: with the controller that holds it gone or not
// tracked, nothing is drawn, the worker's copy stays and the brush no
// longer counts as drawn; the other hand going changes nothing.
TEST_F(Vr_Brush_Gl, TheBrushIsHiddenWithTheHandThatHoldsIt) {
  const struct {
    std::uint8_t handedness;
    bool shown[2];  // left, right
    bool drawn;
  } cases[] = {
      {0, {true, false}, false}, {0, {false, true}, true}, {1, {false, true}, false}, {1, {true, false}, true}};
  // The left hand in sight too.
  vr_scene::Hand_Matrix_Left.init();
  (void)vr_scene::Hand_Matrix_Left.translate(0.0, 0.0, 0.2, COMBINE_POST);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "handedness " << int(c.handedness) << ", shown " << c.shown[0] << c.shown[1]);
    handedness_ = c.handedness;
    vr_scene::Hand_Shown[0] = c.shown[0];
    vr_scene::Hand_Shown[1] = c.shown[1];
    vr_scene::Tool_Matrix.init();
    vr_scene::Tool_Fresh = true;
    EXPECT_EQ(Lit() > 0, c.drawn);
    EXPECT_EQ(bool(vr_scene::Tool_Fresh), c.drawn);
    EXPECT_EQ(vr_scene::Tool_Matrix == Matrix_4x4(), !c.drawn) << "the worker's copy written only when drawn";
  }
}

// A new session may draw in another context, where the names the brush
// made name nothing or other objects: they are forgotten, not drawn from.
TEST_F(Vr_Brush_Gl, ANewContextMakesItsOwnObjects) {
  EXPECT_GT(Lit(), 0);
  const std::uint64_t first = vr_brush::VR_Tool_Objects().context;
  EXPECT_NE(first, 0u);
  Win_Handle other = layer_.Window(Side, Side);
  ASSERT_NE(other, nullptr);
  ASSERT_EQ(OpenGL_PixelFormat_RGB(other), 1);
  ASSERT_EQ(OpenGL_Context_Off(window_, 1), 1);
  ASSERT_EQ(OpenGL_Context_On(other, 1), 1);
  // Small buffers of someone else's under the first names of this context.
  GLuint foreign[24];
  glGenBuffers(24, foreign);
  const float few[3] = {0, 0, 0};
  for (GLuint id : foreign) {
    glBindBuffer(GL_ARRAY_BUFFER, id);
    glBufferData(GL_ARRAY_BUFFER, sizeof few, few, GL_STATIC_DRAW);
  }
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  EXPECT_GT(Lit(), 0);
  EXPECT_NE(vr_brush::VR_Tool_Objects().context, first);
  EXPECT_FALSE(Said_Gl_Error());
  vr_brush::VR_Tool_Cleanup();
  glDeleteBuffers(24, foreign);
  ASSERT_EQ(OpenGL_Context_Off(other, 1), 1);
  ASSERT_EQ(OpenGL_Context_On(window_, 1), 1);
}

}  // namespace
