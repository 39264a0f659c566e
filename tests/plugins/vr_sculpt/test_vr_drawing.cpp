// The drawing the headset modes share (vr_common), on a headless window of
// its own: the eye camera against the same transforms made by hand, the
// room lights within what the GL offers, the desktop mirror read back pixel
// by pixel, the frame-rate counter's clock, and the controller files tried
// once per session.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/model/geometry_types.h"
#include "core/view/vorlan_window.h"
#include "platform/headset/headset.h"
#include "platform/headset/headset_sim.h"
#include "support/utilcore/images.h"
#include "tests/core/opengl/ogl_fixture.h"
#include "tests/plugins/vr_sculpt/vr_world.h"
#include "tests/testkit/temp_dir.h"
#include "vr/modes/common/vr_draw.h"
#include "vr/modes/common/vr_scene.h"

namespace {

// Pixels as ogltest::Pixel answers them (0x00RRGGBB); texels as the
// texture's RGBA bytes read as one little-endian word (0xAABBGGRR).
constexpr std::uint32_t Vr_Red = 0xFF0000, Vr_Cyan = 0x00FFFF, Vr_Yellow = 0xFFFF00, Vr_White = 0xFFFFFF, Vr_Black = 0;
constexpr std::uint32_t Texel_White = 0xFFFFFF, Texel_Cyan = 0xFFFF00, Texel_Black = 0;

class Vr_Drawing : public ::testing::Test {
 protected:
  void SetUp() override {
    ogltest::Fresh_Gl_Run();
    vars_.Register(fake_);
    fake_.Add("$VR_MIRROR", &mirror_);
    fake_.Add("$VR_ANAGLYPH", &anaglyph_);
    fake_.Add("$VR_HAND_MODEL", &hand_model_);
    fake_.Add("$LIGHT_NB", &light_nb_);
    fake_.Add("$LIGHT_STATE", &light_state_pt_);
    fake_.Add("$LIGHT_COLOR", &light_colour_pt_);
    fake_.Add("$LIGHT_DIR", &light_dir_pt_);
    ASSERT_TRUE(layer_.open());
    Flag_Trace = 19;
  }
  void TearDown() override {
    if (on_ != nullptr) (void)OpenGL_Context_Off(on_, 1);
    Flag_Trace = 0;
  }
  // A W × H window with its pass open; the mirror's window record of it.
  void Open(int w, int h) {
    Win_Handle handle = layer_.Window(w, h);
    ASSERT_NE(handle, nullptr);
    ASSERT_EQ(OpenGL_PixelFormat_RGB(handle), 1);
    ASSERT_EQ(OpenGL_Context_On(handle, 1), 1);
    on_ = handle;
    window_.Image_W = std::uint16_t(w);
    window_.Image_H = std::uint16_t(h);
  }
  // A swap texture of two square eyes, each filled with its colour.
  GLuint Eyes(int side, std::uint32_t left, std::uint32_t right) {
    std::vector<std::uint32_t> texels(std::size_t(2 * side) * side);
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < 2 * side; ++x) texels[std::size_t(y) * 2 * side + x] = 0xFF000000u | (x < side ? left : right);
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2 * side, side, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return t;
  }
  static std::uint32_t At(int x, int y) { return ogltest::Pixel(x, y); }
  bool Said_Gl_Error() const { return sink_.contains(Level_Trace, "OpenGL Error"); }

  coretest::Fake_Variables fake_;
  ogltest::Variables vars_;
  ogltest::Layer layer_{"headless"};
  testkit::Capture_Sink sink_;
  Win_Handle on_ = nullptr;
  Vorlan_Window window_;
  std::uint8_t mirror_ = 1, hand_model_ = 2;
  std::uint16_t anaglyph_ = 0, light_nb_ = 0;
  std::uint8_t light_state_[12] = {};
  std::uint32_t light_colour_[12] = {};
  Point_3D light_dir_[12];
  std::uint8_t* light_state_pt_ = light_state_;
  std::uint32_t* light_colour_pt_ = light_colour_;
  Point_3D* light_dir_pt_ = light_dir_;
};

TEST_F(Vr_Drawing, CameraIsFlipProjectionViewRotationAndTheRoomHeight) {
  Open(32, 32);
  const Headset_Fov fov{1.2f, 1.1f, 1.0f, 0.9f};
  const float half = std::sqrt(0.5f);
  const Headset_Pose pose{{0.0f, half, 0.0f, half}, {0.1f, 1.6f, -0.3f}};
  vr_scene::VR_Eye_Layer.fov[1] = fov;
  vr_scene::VR_Eye_Layer.render_pose[1] = pose;
  vr_scene::Eye_Height = 1.5f;
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  ASSERT_EQ(VR_Draw_Camera(1), 1);
  float got[16];
  glGetFloatv(GL_PROJECTION_MATRIX, got);
  // The same by hand: the flip, the perspective, the inverse of the pose's
  // turn (a quarter turn about y), minus the position, the room lowered.
  float projection[16];
  Headset_Projection(fov, 0.1f, 50.0f, projection);
  glLoadIdentity();
  glScalef(1.0f, -1.0f, 1.0f);
  glMultMatrixf(projection);
  glRotatef(-90.0f, 0.0f, 1.0f, 0.0f);
  glTranslatef(-0.1f, -1.6f, 0.3f);
  glTranslatef(0.0f, 0.0f, 0.5f);
  float want[16];
  glGetFloatv(GL_PROJECTION_MATRIX, want);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(got[i], want[i], 1e-4) << i;
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
}

TEST_F(Vr_Drawing, LightsStopAtWhatTheGlOffers) {
  Open(32, 32);
  light_colour_[0] = 0x102030;
  for (int j = 0; j < 12; ++j) light_dir_[j] = Point_3D(std::uint8_t(2), 0, 0, 1);
  const struct {
    int nb;
    std::uint8_t state1, state2;
    bool light0, light1;  // enabled after
  } cases[] = {
      {0, 1, 1, true, true},   // only the ambient colour: the lights stay as they were
      {1, 1, 1, true, true},
      {3, 1, 2, true, false},  // a state byte other than 1 is off
      {3, 0, 1, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nb);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHT1);
    light_nb_ = std::uint16_t(c.nb);
    light_state_[1] = c.state1;
    light_state_[2] = c.state2;
    ASSERT_EQ(VR_Draw_Light(), 1);
    GLfloat ambient[4];
    glGetFloatv(GL_LIGHT_MODEL_AMBIENT, ambient);
    EXPECT_NEAR(ambient[0], 0x30 / 255.0f, 1e-3);
    EXPECT_NEAR(ambient[2], 0x10 / 255.0f, 1e-3);
    EXPECT_EQ(glIsEnabled(GL_LIGHT0) == GL_TRUE, c.light0);
    EXPECT_EQ(glIsEnabled(GL_LIGHT1) == GL_TRUE, c.light1);
  }
  // Twelve entries on: eleven directional lights asked for, the GL's eight
  // given, and no light past them named.
  GLint max_lights = 0;
  glGetIntegerv(GL_MAX_LIGHTS, &max_lights);
  light_nb_ = 12;
  for (std::uint8_t& s : light_state_) s = 1;
  sink_.clear();
  ASSERT_EQ(VR_Draw_Light(), 1);
  for (int i = 0; i < max_lights; ++i) EXPECT_TRUE(glIsEnabled(GLenum(GL_LIGHT0 + i))) << i;
  EXPECT_FALSE(Said_Gl_Error());
  glDisable(GL_LIGHTING);
}

TEST_F(Vr_Drawing, MirrorFitsTheEyesIntoTheWindow) {
  const struct {
    int w, h;
    std::uint8_t mode;
    std::uint16_t dip;
    std::uint32_t centre, side, top;  // pixel at the centre, near the left edge, near the top
  } cases[] = {
      // A wide window: bars left and right.
      {200, 100, 1, 0, Vr_Cyan, Vr_Black, Vr_Cyan},
      {200, 100, 2, 0, Vr_White, Vr_Black, Vr_White},
      // A narrow one: bars above and below.
      {100, 200, 1, 0, Vr_Cyan, Vr_Cyan, Vr_Black},
      // Off: cleared.
      {200, 100, 0, 0, Vr_Black, Vr_Black, Vr_Black},
      // The anaglyph: red through the left eye, cyan through the right one,
      // white where both fall.
      {200, 100, 3, 0, Vr_White, Vr_Black, Vr_White},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " mode " + std::to_string(c.mode));
    Open(c.w, c.h);
    const GLuint eyes = Eyes(16, Texel_White, Texel_Cyan);
    mirror_ = c.mode;
    anaglyph_ = c.dip;
    ASSERT_EQ(VR_Draw_Mirror(&window_, eyes, VR_STATUS_SUBMITTED | VR_STATUS_VISIBLE, 32, 16), 1);
    glFinish();
    EXPECT_EQ(At(c.w / 2, c.h / 2), c.centre);
    EXPECT_EQ(At(3, c.h / 2), c.side);
    EXPECT_EQ(At(c.w / 2, c.h - 3), c.top);
    glDeleteTextures(1, &eyes);
    (void)OpenGL_Context_Off(on_, 1);
    on_ = nullptr;
  }
}

TEST_F(Vr_Drawing, AnaglyphSeparatesTheEyesWithTicksAtTheBottom) {
  Open(200, 100);
  const GLuint eyes = Eyes(16, Texel_White, Texel_White);
  mirror_ = 3;
  for (std::uint16_t dip : {std::uint16_t(0), std::uint16_t(41)}) {
    SCOPED_TRACE(dip);
    anaglyph_ = dip;
    ASSERT_EQ(VR_Draw_Mirror(&window_, eyes, VR_STATUS_SUBMITTED | VR_STATUS_VISIBLE, 32, 16), 1);
    glFinish();
    const int d = dip >> 1;  // an odd separation loses its last bit
    // The eyes span 100 pixels around the centre, each moved by d.
    EXPECT_EQ(At(100, 50), Vr_White);
    if (d > 0) {
      EXPECT_EQ(At(50 - d + 2, 50), Vr_Red) << "only the left eye";
      EXPECT_EQ(At(150 + d - 2, 50), Vr_Cyan) << "only the right eye";
    }
    // The ticks: white at x = -d and +d from the centre, 10 pixels high.
    EXPECT_EQ(At(100 - d, 3), Vr_White);
    EXPECT_EQ(At(100 + d, 3), Vr_White);
  }
  glDeleteTextures(1, &eyes);
}

TEST_F(Vr_Drawing, StatusLineNamesTheHeadsetState) {
  Open(240, 120);
  const GLuint eyes = Eyes(16, Texel_Black, Texel_Black);
  mirror_ = 0;
  const struct {
    std::uint8_t status;
    std::uint32_t colour;
  } cases[] = {{VR_STATUS_SUBMITTED | VR_STATUS_VISIBLE, Vr_Yellow}, {VR_STATUS_SUBMITTED, Vr_Red}, {0, Vr_Red}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.status));
    ASSERT_EQ(VR_Draw_Mirror(&window_, eyes, c.status, 32, 16), 1);
    glFinish();
    const std::vector<std::uint32_t> p = ogltest::Pixels(100, 30);
    int coloured = 0, white = 0;
    for (std::uint32_t px : p) coloured += px == c.colour;
    const std::vector<std::uint32_t> middle = ogltest::Pixels(240, 30);
    for (int y = 0; y < 30; ++y)
      for (int x = 100; x < 140; ++x) white += middle[std::size_t(y) * 240 + x] == Vr_White;
    EXPECT_GT(coloured, 0);
    EXPECT_GT(white, 0) << "\"off\" at the bottom centre";
  }
  glDeleteTextures(1, &eyes);
}

TEST_F(Vr_Drawing, FrameRateStaysFiniteWhenTheClockStands) {
  Open(200, 100);
  setenv("VORLAN_HEADSET", "sim", 1);
  Headset_Sim_Reset();
  ASSERT_EQ(ovr_Initialize(nullptr), HEADSET_SUCCESS);
  VR_Fps_Reset();
  const struct {
    double time;
    double rate;
  } steps[] = {{0.5, 0.1}, {0.5, 0.1}, {0.6, 0.95 * 0.1 + 0.05 / 0.1}, {0.6, 0.95 * 0.1 + 0.05 / 0.1}};
  for (const auto& s : steps) {
    Headset_Sim_Set_Time(s.time);
    ASSERT_EQ(VR_Draw_Fps(&window_), 1);
    EXPECT_TRUE(std::isfinite(VR_Fps_Rate()));
    EXPECT_NEAR(VR_Fps_Rate(), s.rate, 1e-6);
  }
  ovr_Shutdown();
}

// The controller files: a seven-part model per hand and two pictures, each
// tried once a session; a missing or wrong file is said once.
TEST_F(Vr_Drawing, HandFilesTriedOncePerSession) {
  Open(32, 32);
  testkit::Temp_Dir dir;
  char* folder = nullptr;
  std::string folder_text = dir.dir();
  folder = folder_text.data();
  fake_.Add("$DEFAULT_ICON_PATH", &folder);
  // No left model: said once over two frames, and nothing after it loaded.
  VR_Hands_Cleanup();
  sink_.clear();
  EXPECT_EQ(VR_Hands_Load(), 0);
  EXPECT_EQ(VR_Hands_Load(), 0);
  int said = 0;
  for (const testkit::Message& m : sink_.messages()) said += m.text.find("Unable to find geometry file!") != std::string::npos;
  EXPECT_EQ(said, 1);
  EXPECT_EQ(VR_Hands_Made().cube, 0u);
  // A left model of six parts: the warning once.
  vrtest::Hand_Files(dir.path(), 6);
  VR_Hands_Cleanup();
  sink_.clear();
  EXPECT_EQ(VR_Hands_Load(), 0);
  EXPECT_EQ(VR_Hands_Load(), 0);
  said = 0;
  for (const testkit::Message& m : sink_.messages()) said += m.text.find("Problems reading left touch file!") != std::string::npos;
  EXPECT_EQ(said, 1);
  // Everything in place: both models in parts of one triangle, both
  // pictures, the cube.
  vrtest::Hand_Files(dir.path());
  VR_Hands_Cleanup();
  EXPECT_EQ(VR_Hands_Load(), 1);
  const Vr_Hands_State made = VR_Hands_Made();
  for (int hand = 0; hand < 2; ++hand) {
    EXPECT_NE(made.position[hand], 0u);
    for (int part = 0; part < 7; ++part) EXPECT_EQ(made.part_vertices[hand][part], 3);
  }
  EXPECT_NE(made.texture_dark, 0u);
  EXPECT_NE(made.texture_orange, 0u);
  EXPECT_NE(made.cube, 0u);
  EXPECT_EQ(made.load_flags, 0x1 | 0x4 | 0x10 | 0x20);
  // Drawn as models and as cubes without a GL error.
  vr_scene::Grip_Matrix_Left.init();
  vr_scene::Grip_Matrix_Right.init();
  vr_scene::Hand_Shown[0] = vr_scene::Hand_Shown[1] = true;
  for (std::uint8_t m : {std::uint8_t(2), std::uint8_t(1), std::uint8_t(0)}) {
    hand_model_ = m;
    sink_.clear();
    EXPECT_EQ(VR_Draw_Hands(0.0), 1);
    EXPECT_FALSE(Said_Gl_Error()) << int(m);
  }
  VR_Hands_Cleanup();
  EXPECT_EQ(VR_Hands_Made().position[0], 0u);
}

// The controller files the build writes into the program's icon folder
// load as two models of seven boxes.
TEST_F(Vr_Drawing, TheProgramsControllerFilesLoad) {
  Open(32, 32);
  std::string folder_text = std::string(VORLAN_PLUGIN_BIN) + "Icons/";
  char* folder = folder_text.data();
  fake_.Add("$DEFAULT_ICON_PATH", &folder);
  VR_Hands_Cleanup();
  sink_.clear();
  ASSERT_EQ(VR_Hands_Load(), 1);
  const Vr_Hands_State made = VR_Hands_Made();
  for (int hand = 0; hand < 2; ++hand)
    for (int part = 0; part < 7; ++part) EXPECT_EQ(made.part_vertices[hand][part], 36) << hand << " " << part;
  EXPECT_NE(made.texture_dark, 0u);
  EXPECT_NE(made.texture_orange, 0u);
  EXPECT_FALSE(Said_Gl_Error());
  VR_Hands_Cleanup();
}

}  // namespace
