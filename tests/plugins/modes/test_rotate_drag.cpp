// The rotate mode in a 3D window beside the 3D transform tool: a press
// starts a drag only on a labelled voxel of the work volume under the mouse,
// the drag turns the pending turn in the tool's interaction style and the
// float matrices (what the valuators show) follow, a release ends it; and
// the translucent box of the volume's mid-planes as drawn on Mesa.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "core/model/change_words.h"
#include "core/opengl/ogl_context.h"
#include "tests/core/opengl/ogl_boxes.h"
#include "core/view/vorlan_window.h"
#include "platform/device/device_runtime.h"
#include "platform/window/win_platform.h"
#include "support/utilcore/matrix4x4.h"
#include "tests/plugins/modes/mode_world.h"
#include "tests/plugins/panel_harness.h"

namespace {

constexpr int Left = 0x10, Middle = 0x20, Right = 0x40, Down = 0x2, Moving = 0x1;
constexpr int Rotate_Drag_N = 4;      // work volume of Rotate_Drag_N^3 voxels over [-1, 1]^3
constexpr int Side = 200;  // window pixels

class Rotate_Drag : public modetest::Mode_World {
 protected:
  void SetUp() override {
    Mode_World::SetUp();
    plugin_test::Headless_Main({"PANEL TEST MAIN", "MODE", "BOX GL"});
    if (HasFatalFailure()) return;
    for (const char* m : {"system_ui", "system_pointer", "system_viewport", "system_gl"}) Add(Category_System, m);
    Add(Category_Tool, "tool_xform3d");
    Start_Modes({"mode_spin"});
    if (HasFatalFailure()) return;
    spin_ = Mode("Rotate");
    ASSERT_NE(spin_, nullptr);
    // Window 0: a 3D view along +z with identity matrices, so pixel (x, y)
    // looks at (x / 100 - 1, y / 100 - 1) through the work volume.
    window_.Class_A_Set(WINDOW_MODE_3D);
    window_.Image_W = Side;
    window_.Image_H = Side;
    window_.Viewport_Dim = Vector_4(float(Side), float(Side), 0.0f);
    window_.View_Rotation.init();  // the view's axes are the volume's
    Var<Vorlan_Window*>("$WINDOW_PT")[0] = &window_;
    *Var<std::int32_t>("$WINDOW_NB") = 1;
    *Var<void*>("$CUDA_GEOM") = &window_;  // any object: the mode only asks whether there is one
    int height = 0;
    panel_ = plugin_test::Open_Panel(spin_, "MODE", 350, 300, &height);
    ASSERT_NE(panel_, nullptr);
    Labels(std::vector<std::uint8_t>(Rotate_Drag_N * Rotate_Drag_N * Rotate_Drag_N, 0));
    Clear();
  }
  void TearDown() override {
    if (spin_ != nullptr) (void)spin_->Ctrl_Close();
    if (std::uint8_t** tag = Var<std::uint8_t*>("$CUDA_WRK_TAG"); tag != nullptr && *tag != nullptr) {
      (void)cudaFree(*tag);
      *tag = nullptr;
    }
    if (void** geom = Var<void*>("$CUDA_GEOM")) *geom = nullptr;
    if (Vorlan_Window** list = Var<Vorlan_Window*>("$WINDOW_PT")) list[0] = nullptr;
    Mode_World::TearDown();
    plugin_test::Headless_End();
  }

  // The work labels, Rotate_Drag_N^3 over [-1, 1]^3.
  void Labels(const std::vector<std::uint8_t>& tags) {
    std::uint16_t* res = *Var<std::uint16_t*>("$CUDA_WRK_RES");
    float* org = *Var<float*>("$CUDA_WRK_ORG");
    float* inc = *Var<float*>("$CUDA_WRK_INC");
    for (int k = 0; k < 3; ++k) res[k] = Rotate_Drag_N, org[k] = -1.0f, inc[k] = 2.0f / Rotate_Drag_N;
    std::uint8_t** tag = Var<std::uint8_t*>("$CUDA_WRK_TAG");
    if (*tag == nullptr) {
      ASSERT_EQ(cudaMalloc(reinterpret_cast<void**>(tag), tags.size()), cudaSuccess);
    }
    ASSERT_EQ(cudaMemcpy(*tag, tags.data(), tags.size(), cudaMemcpyHostToDevice), cudaSuccess);
  }
  // Labels `label` in the one column of voxels under pixel (x, y).
  void Column(int x, int y, std::uint8_t label) {
    std::vector<std::uint8_t> tags(Rotate_Drag_N * Rotate_Drag_N * Rotate_Drag_N, 0);
    const int i = x * Rotate_Drag_N / Side, j = y * Rotate_Drag_N / Side;
    for (int k = 0; k < Rotate_Drag_N; ++k) tags[(std::size_t(k) * Rotate_Drag_N + j) * Rotate_Drag_N + i] = label;
    Labels(tags);
  }

  std::uint16_t& Style() { return *Var<std::uint16_t>("$TRANSFO_INTERFACE"); }
  std::uint16_t& Kind() { return *Var<std::uint16_t>("$TRANSFO_FEEDBACK"); }
  int Press(int buttons, int x, int y) {
    Point_2D* mouse = Var<Point_2D>("$MOUSE_WND");
    mouse->x = float(x), mouse->y = float(y);
    return spin_->Ima_Click(nullptr, &window_, Down | buttons, x, y);
  }
  int Move(int buttons, int x, int y) { return spin_->Ima_Motion(nullptr, &window_, Moving | buttons, x, y); }
  int Release() { return spin_->Ima_Click(nullptr, &window_, 0, 0, 0); }
  Matrix_4x4 Pending() { return *Var<Matrix_4x4>("$ROTATE_MAT_MATRIX"); }
  Matrix_4x4 Float_Matrix() {
    Matrix_4x4 m;
    (void)m.from_float(*Var<float*>("$ROTATE_FLT_MATRIX"));
    return m;
  }
  static testing::AssertionResult Near(const Matrix_4x4& a, const Matrix_4x4& b, double eps = 1e-5) {
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c)
        if (std::fabs(a[r][c] - b[r][c]) > eps)
          return testing::AssertionFailure() << "[" << r << "][" << c << "] " << a[r][c] << " vs " << b[r][c];
    return testing::AssertionSuccess();
  }
  static int Count_Update(std::uint64_t word) {
    int n = 0;
    for (std::uint64_t u : Updates()) n += u == word ? 1 : 0;
    return n;
  }

  Module_Functions* spin_ = nullptr;
  Win_Handle panel_ = nullptr;
  Vorlan_Window window_;
};

TEST_F(Rotate_Drag, APressStartsADragOnlyOnALabelledVoxel) {
  Style() = 2;
  // Label bits that count (threshold, hole, brush fill, projection) and
  // those that do not (removal, optimisation, kept out, brush mark).
  const struct {
    std::uint8_t label;
    int taken;
  } cases[] = {{0x01, 1}, {0x02, 1}, {0x04, 1}, {0x08, 1}, {0x10, 0}, {0x20, 0}, {0x40, 0}, {0x80, 0}, {0x00, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "label " << int(c.label));
    Column(130, 130, c.label);
    EXPECT_EQ(Press(Left, 130, 130), c.taken);
    EXPECT_EQ(Move(Left, 140, 130), c.taken) << "a motion follows only a started drag";
    EXPECT_EQ(Release(), 0) << "the release goes on to the tools";
    EXPECT_EQ(Move(Left, 150, 130), 0) << "no drag after the release";
  }
  // Beside the labelled column the ray meets nothing.
  Column(130, 130, 0x01);
  EXPECT_EQ(Press(Left, 40, 130), 0);
}

TEST_F(Rotate_Drag, ClassicDragTurnsThePendingTurnAndTheAnglesFollow) {
  Style() = 2;
  Column(130, 130, 0x01);
  ASSERT_EQ(Press(Left, 130, 130), 1);
  EXPECT_EQ(Kind(), 2);
  // 20 pixels right of a 200-pixel view: 0.2 radians (0.573° a pixel)
  // about the view's y; 10 pixels down: 0.1 about its x, the other way.
  ASSERT_EQ(Move(Left, 150, 130), 1);
  Matrix_4x4 expect;
  (void)expect.rot_y(0.2, COMBINE_POST);
  EXPECT_TRUE(Near(Pending(), expect));
  EXPECT_TRUE(Near(Float_Matrix(), expect)) << "the float pair is rebuilt from the angles";
  EXPECT_GE(Count_Update(0x4001), 1);
  ASSERT_EQ(Move(Left, 150, 140), 1);
  (void)expect.rot_x(-0.1, COMBINE_POST);
  EXPECT_TRUE(Near(Pending(), expect));
  EXPECT_TRUE(Near(Float_Matrix(), expect));
  EXPECT_EQ(Release(), 0);
  EXPECT_TRUE(Near(Pending(), expect)) << "the drag stays pending until applied or reset";

  // A second button during a drag needs no labelled voxel: a zoom.
  Labels(std::vector<std::uint8_t>(Rotate_Drag_N * Rotate_Drag_N * Rotate_Drag_N, 0));
  Column(130, 130, 0x01);
  ASSERT_EQ(Press(Left, 130, 130), 1);
  Labels(std::vector<std::uint8_t>(Rotate_Drag_N * Rotate_Drag_N * Rotate_Drag_N, 0));
  EXPECT_EQ(Press(Middle, 130, 130), 1);
  EXPECT_EQ(Kind(), 4);
  EXPECT_EQ(Release(), 0);
  EXPECT_EQ(Press(Middle, 130, 130), 0) << "after the release a press needs a hit again";
}

TEST_F(Rotate_Drag, TheViewTurnCarriesTheDragIntoVolumeAxes) {
  // Seen from a view turned a quarter about z, a turn about the view's y is
  // one about the volume's x: pending = W · D · W⁻¹.
  (void)window_.View_Rotation.rot_z(M_PI / 2, COMBINE_POST);
  Style() = 2;
  Column(130, 130, 0x01);
  ASSERT_EQ(Press(Left, 130, 130), 1);
  ASSERT_EQ(Move(Left, 160, 130), 1);
  Matrix_4x4 d;
  (void)d.rot_y(0.3, COMBINE_POST);
  const Matrix_4x4 expect = (window_.View_Rotation * d) * !window_.View_Rotation;
  EXPECT_TRUE(Near(Pending(), expect));
  EXPECT_TRUE(Near(Float_Matrix(), expect));
  EXPECT_FALSE(Near(Pending(), d));
}

TEST_F(Rotate_Drag, PatientAxisStyleFollowsHorizontalMotionOnly) {
  Style() = 3;
  Column(130, 130, 0x01);
  ASSERT_EQ(Press(Right, 130, 130), 1);
  EXPECT_EQ(Kind(), 7);
  Clear();
  EXPECT_EQ(Move(Right, 130, 180), 1);
  EXPECT_TRUE(Near(Pending(), Matrix_4x4())) << "no horizontal motion, nothing turns";
  EXPECT_EQ(Count_Update(0x4001), 0) << "and nothing is updated";
  EXPECT_EQ(Move(Right, 140, 180), 1);
  Matrix_4x4 expect;
  (void)expect.rot_z(0.1, COMBINE_PRE);
  EXPECT_TRUE(Near(Pending(), expect));
  EXPECT_EQ(Count_Update(0x4001), 1);
}

TEST_F(Rotate_Drag, NoStyleStillTakesThePressButTurnsNothing) {
  Style() = 0;
  Column(130, 130, 0x01);
  EXPECT_EQ(Press(Left, 130, 130), 1);
  EXPECT_EQ(Move(Left, 180, 150), 1);
  EXPECT_TRUE(Near(Pending(), Matrix_4x4()));
  EXPECT_TRUE(Near(Float_Matrix(), Matrix_4x4()));
}

TEST_F(Rotate_Drag, DeclinedOutside3DWithoutGeometryOrClosed) {
  Style() = 2;
  Column(130, 130, 0x01);
  window_.Class_A_Set(2);
  EXPECT_EQ(Press(Left, 130, 130), 0) << "a 2D window";
  window_.Class_A_Set(WINDOW_MODE_3D);
  *Var<void*>("$CUDA_GEOM") = nullptr;
  EXPECT_EQ(Press(Left, 130, 130), 0) << "no GPU geometry";
  *Var<void*>("$CUDA_GEOM") = &window_;
  EXPECT_EQ(spin_->Ima_Click(nullptr, nullptr, Down | Left, 130, 130), 0) << "no window";
  ASSERT_EQ(Press(Left, 130, 130), 1);
  EXPECT_EQ(spin_->Ima_Click(nullptr, nullptr, 0, 0, 0), 0);
  EXPECT_EQ(Move(Left, 150, 130), 0) << "a release anywhere ends the drag";
  ASSERT_EQ(Press(Left, 130, 130), 1);
  (void)spin_->Ctrl_Close();
  EXPECT_EQ(Move(Left, 150, 130), 0) << "closing ends the drag";
  EXPECT_EQ(Press(Left, 130, 130), 0) << "closed";
}

// The box of a 10 × 10 × 10 volume of 1 mm voxels from (-5, -5, -5), drawn
// in a view that fits it into the window.
class Rotate_Box : public Rotate_Drag {
 protected:
  void SetUp() override {
    Rotate_Drag::SetUp();
    if (HasFatalFailure()) return;
    Win_Class cls;
    cls.name = "BOX GL WINDOW";
    cls.proc = Win_Default_Proc;
    ASSERT_EQ(Win_Register_Class(cls), 1);
    gl_window_ = Win_Create_Window("BOX GL WINDOW", "gl", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 0, Side, Side,
                                   nullptr, 0, nullptr);
    ASSERT_NE(gl_window_, nullptr);
    ogltest::Fresh_Gl_Run();
    ASSERT_EQ(OpenGL_PixelFormat_RGB(gl_window_), 1);
    ASSERT_TRUE(ogltest::Boxes().empty()) << ogltest::Boxes()[0].text;
    ASSERT_EQ(OpenGL_Context_On(gl_window_, 1), 1);
    on_ = true;
    std::uint16_t* res = *Var<std::uint16_t*>("$CUDA_CAR_RES");
    float* org = *Var<float*>("$CUDA_CAR_ORG");
    float* inc = *Var<float*>("$CUDA_CAR_INC");
    for (int k = 0; k < 3; ++k) res[k] = 10, org[k] = -5.0f, inc[k] = 1.0f;
  }
  void TearDown() override {
    if (on_) (void)OpenGL_Context_Off(gl_window_, 1);
    Rotate_Drag::TearDown();
  }
  // Draws the box with the view turned by `view` and scaled to 1/10, as
  // the host leaves the matrices at the draw.
  std::vector<std::uint32_t> Draw(const Matrix_4x4& view) {
    window_.Model_View = view;
    (void)window_.Model_View.scale(0.1, 0.1, 0.1, COMBINE_PRE);
    window_.Projection.init();
    (void)window_.Projection.scale(1.0, 1.0, -1.0, COMBINE_POST);  // glOrtho(-1, 1, -1, 1, -1, 1)
    float m[16];
    glViewport(0, 0, Side, Side);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(window_.Projection.to_float(m));
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(window_.Model_View.to_float(m));
    glClearColor(0, 0, 0, 1);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDepthFunc(GL_LEQUAL);
    EXPECT_EQ(spin_->Draw(0x0200000000000000ull, &window_, 0), 1);
    glFinish();
    std::vector<std::uint32_t> p(std::size_t(Side) * Side);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, Side, Side, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
    return p;
  }
  static int R(std::uint32_t p) { return int(p & 0xFF); }
  static int G(std::uint32_t p) { return int((p >> 8) & 0xFF); }
  static int B(std::uint32_t p) { return int((p >> 16) & 0xFF); }
  static std::uint32_t At(const std::vector<std::uint32_t>& p, int x, int y) { return p[std::size_t(y) * Side + x]; }

  Win_Handle gl_window_ = nullptr;
  bool on_ = false;
};

TEST_F(Rotate_Box, TranslucentCyanMidPlanesOverTheVolume) {
  EXPECT_EQ(spin_->Draw_Register(), 0x0200000000000000ull);
  // Seen along z: the z mid-plane covers the volume's square (pixels 50 to
  // 149), once, at 0.3 cyan over black; the other planes are edge on.
  std::vector<std::uint32_t> p = Draw(Matrix_4x4());
  const std::uint32_t centre = At(p, 75, 75);
  EXPECT_EQ(R(centre), 0);
  EXPECT_NEAR(G(centre), 77, 2);
  EXPECT_EQ(G(centre), B(centre));
  EXPECT_EQ(At(p, 20, 20) & 0xFFFFFF, 0u) << "outside the volume";
  EXPECT_EQ(At(p, 46, 100) & 0xFFFFFF, 0u);
  EXPECT_NE(At(p, 54, 100) & 0xFFFFFF, 0u);
  GLboolean blend = GL_TRUE, light = GL_TRUE, depth = GL_TRUE, cull = GL_FALSE;
  glGetBooleanv(GL_BLEND, &blend);
  glGetBooleanv(GL_LIGHTING, &light);
  glGetBooleanv(GL_DEPTH_TEST, &depth);
  glGetBooleanv(GL_CULL_FACE, &cull);
  EXPECT_FALSE(blend || light || depth) << "blending, lighting and the depth test end off";
  EXPECT_TRUE(cull) << "face culling ends on";

  // Turned 45° about y and 30° about x, the three planes overlap: drawn
  // back to front, each layer over the centre adds its 0.3 of cyan.
  Matrix_4x4 turn;
  (void)turn.rot_y(M_PI / 4, COMBINE_POST);
  (void)turn.rot_x(M_PI / 6, COMBINE_POST);
  p = Draw(turn);
  const std::uint32_t layered = At(p, 110, 110);
  EXPECT_EQ(R(layered), 0);
  EXPECT_GT(G(layered), 77 + 20) << "more than one translucent layer";
  EXPECT_EQ(G(layered), B(layered));

  // Closed, the mode draws nothing.
  (void)spin_->Ctrl_Close();
  p = Draw(Matrix_4x4());
  EXPECT_EQ(At(p, 75, 75) & 0xFFFFFF, 0u);
}

}  // namespace
