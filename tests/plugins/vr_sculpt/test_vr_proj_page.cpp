// The Projection page on a headless GL window over the page fixture's
// variables: the direction from the axis buttons and the sliders (locked
// outside set mode), the overlay options, and the three whole-volume steps
// on the page's worker over a small GPU volume on the CPU device: one step
// at a time, a second press refused (also after the page is entered again),
// a thread that cannot start leaving the page free.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/model/geometry_types.h"
#include "gpu/access/access_hold.h"
#include "core/opengl/ogl_context.h"
#include "platform/canvas/canvas_png.h"
#include "platform/device/device_runtime.h"
#include "tests/plugins/vr_sculpt/vr_edit_pages_fixture.h"
#include "vr/modes/common/vr_menu.h"
#include "vr/modes/common/vr_page_worker.h"
#include "vr/modes/common/vr_ray.h"
#include "vr/modes/common/vr_scene.h"
#include "vr/modes/sculpt/sculpt_pages.h"
#include "vr/modes/sculpt/sculpt_proj_rules.h"

namespace {

TEST(Vr_Proj_Rules, DirectionsAndSliderAngles) {
  struct Angle_Case {
    float x, y, z;
    float azimuth, elevation;
  };
  const Angle_Case cases[] = {
      {0, 1, 0, 0, 180},      // "+Y"
      {0, -1, 0, 0, 0},       // "-Y"
      {1, 0, 0, 90, 90},      // "+X"
      {0, 0, -1, 180, 90},    // "-Z": the azimuth is 180, never -180
      {-1, 0, 0, -90, 90},
      {0, 2, 0, 0, 180},      // longer than 1: held, no NaN
  };
  for (const Angle_Case& c : cases) {
    const sculpt_proj::Angles a = sculpt_proj::Angles_Of(c.x, c.y, c.z);
    EXPECT_NEAR(a.azimuth, c.azimuth, 1e-4f) << c.x << " " << c.y << " " << c.z;
    EXPECT_NEAR(a.elevation, c.elevation, 1e-4f) << c.x << " " << c.y << " " << c.z;
    if (c.y > 1.0f) continue;
    float x = 0, y = 0, z = 0;
    sculpt_proj::Direction_Of(a, &x, &y, &z);
    EXPECT_NEAR(x, c.x, 1e-5f);
    EXPECT_NEAR(y, c.y, 1e-5f);
    EXPECT_NEAR(z, c.z, 1e-5f);
  }
}

TEST(Vr_Proj_Rules, RainFallsAndOnlyItsFamiliesAreDrawn) {
  sculpt_proj::Rain rain;
  sculpt_proj::Rain_Seed(&rain, [] { return 1.0f; });
  EXPECT_FLOAT_EQ(rain.drop[0].z, 1.0f);
  sculpt_proj::Rain_Seed(&rain, [] { return 0.5f; });
  EXPECT_FLOAT_EQ(rain.drop[0].z, -1.4f) << "a drop at the bottom starts again from the top";
  EXPECT_FLOAT_EQ(rain.drop[0].x, 0.5f);
  EXPECT_FLOAT_EQ(rain.drop[300].x, 0.25f) << "family B: a product of two draws";
  sculpt_proj::Rain_Advance(&rain);
  EXPECT_FLOAT_EQ(rain.drop[0].z, -1.4f + sculpt_proj::Rain_Step);
  EXPECT_FALSE(sculpt_proj::Rain_Drawn(sculpt_proj::Option_Start, 0));
  EXPECT_TRUE(sculpt_proj::Rain_Drawn(sculpt_proj::Option_Start, 200));
  EXPECT_TRUE(sculpt_proj::Rain_Drawn(sculpt_proj::Option_Start | sculpt_proj::Option_Drops_A, 199));
}

// Widgets at W = 580.
constexpr int Proj_Set[4] = {7, 289, 80, 100};
constexpr int Proj_Plus_Y[4] = {254, 289, 76, 30};
constexpr int Proj_Elevation_Y = 359;
constexpr int Proj_Clear_Project[4] = {27, 81, 546, 30};
constexpr int Proj_Burn[4] = {27, 116, 546, 30};
constexpr int Proj_Clear_Outside[4] = {27, 151, 546, 30};

// The page's variables beside the fixture's, and a press at a widget.
class Vr_Proj_Page : public Vr_Edit_Pages {
 protected:
  void SetUp() override {
    Vr_Edit_Pages::SetUp();
    fake_.Add("$CUDA_PROJECT_DIR", &dir_);
    fake_.Add("$CUDA_EDIT_MODE", &edit_mode_);
  }
  void TearDown() override {
    VR_Page_Workers_Join();
    VR_Page_Worker::Fail_Starts(0);
    for (void* p : {static_cast<void*>(gli_), static_cast<void*>(tag_)})
      if (p != nullptr) (void)cudaFree(p);
    Vr_Edit_Pages::TearDown();
  }
  // A 4³ GPU volume of `label` and `grey`, threshold 100.
  void Proj_Volume(std::uint8_t label, float grey) {
    for (std::uint16_t& r : res_) r = 4;
    ASSERT_EQ(cudaMalloc(reinterpret_cast<void**>(&gli_), 64 * sizeof(float)), cudaSuccess);
    ASSERT_EQ(cudaMalloc(reinterpret_cast<void**>(&tag_), 64), cudaSuccess);
    const std::vector<float> g(64, grey);
    const std::vector<std::uint8_t> t(64, label);
    ASSERT_EQ(cudaMemcpy(gli_, g.data(), 64 * sizeof(float), cudaMemcpyHostToDevice), cudaSuccess);
    ASSERT_EQ(cudaMemcpy(tag_, t.data(), 64, cudaMemcpyHostToDevice), cudaSuccess);
    fake_.Add("$CUDA_CAR_GLI", &gli_);
    fake_.Add("$CUDA_CAR_TAG", &tag_);
    fake_.Add("$THRESHOLD_VALUE", &threshold_);
  }
  std::vector<std::uint8_t> Proj_Tags() const {
    std::vector<std::uint8_t> t(64);
    EXPECT_EQ(cudaMemcpy(t.data(), tag_, 64, cudaMemcpyDeviceToHost), cudaSuccess);
    return t;
  }
  std::vector<float> Proj_Greys() const {
    std::vector<float> g(64);
    EXPECT_EQ(cudaMemcpy(g.data(), gli_, 64 * sizeof(float), cudaMemcpyDeviceToHost), cudaSuccess);
    return g;
  }
  static int Proj_At(const int (&r)[4]) { return Edit_Pages_Click(VR_Page_Proj(), r[0], r[1], r[2], r[3]); }

  Point_3D dir_{SPACE_NONE, 0.0f, 0.0f, 1.0f};
  std::uint16_t edit_mode_ = 1;
  float* gli_ = nullptr;
  std::uint8_t* tag_ = nullptr;
  float threshold_ = 100.0f;
};

TEST_F(Vr_Proj_Page, DirectionFromAxesAndSlidersLockedOutsideSetMode) {
  const VR_Page& page = VR_Page_Proj();
  ASSERT_STREQ(page.name(), "Proj.");
  EXPECT_EQ(page.height(), 416);
  ASSERT_EQ(page.layout(&window_, 580), 1);
  ASSERT_EQ(page.enter(7), 1);
  EXPECT_EQ(edit_mode_, 16) << "the brush projects while the page is shown";
  EXPECT_EQ(sculpt::vars::overlay & 1, 1);
  ASSERT_EQ(page.draw(), 1);

  EXPECT_EQ(Proj_At(Proj_Plus_Y), 1);
  EXPECT_EQ(dir_.x, 0.0f);
  EXPECT_EQ(dir_.y, 1.0f);
  EXPECT_EQ(dir_.z, 0.0f);
  // A press on the locked Elevation slider's near end changes nothing.
  EXPECT_EQ(page.hit(93.0f, float(Proj_Elevation_Y) + 15.0f, VR_Page_Flag_Click | VR_Page_Flag_On_Frame, 1.0f, 0.0f),
            1);
  Edit_Pages_Release(page);
  EXPECT_EQ(dir_.y, 1.0f);

  // In set mode the same press gives Elevation 0: straight down.
  EXPECT_EQ(Proj_At(Proj_Set), 1);
  EXPECT_EQ(page.hit(93.0f, float(Proj_Elevation_Y) + 15.0f, VR_Page_Flag_Click | VR_Page_Flag_On_Frame, 1.0f, 0.0f),
            1);
  Edit_Pages_Release(page);
  EXPECT_NEAR(dir_.y, -1.0f, 1e-5f);
  EXPECT_NEAR(dir_.x, 0.0f, 1e-5f);
  // "Done", then the slider is locked again.
  EXPECT_EQ(Proj_At(Proj_Set), 1);
  EXPECT_EQ(Proj_At(Proj_Plus_Y), 1);
  EXPECT_EQ(page.hit(93.0f, float(Proj_Elevation_Y) + 15.0f, VR_Page_Flag_Click | VR_Page_Flag_On_Frame, 1.0f, 0.0f),
            1);
  Edit_Pages_Release(page);
  EXPECT_EQ(dir_.y, 1.0f);

  // "Clip Lines" off clears overlay bit 0x01; the bit set elsewhere presses
  // it again on the next frame.
  EXPECT_EQ(Edit_Pages_Click(page, 7, 7, 185, 30), 1);
  EXPECT_EQ(sculpt::vars::overlay & 1, 0);
  sculpt::vars::overlay |= 1;
  ASSERT_EQ(page.draw(), 1);
  EXPECT_EQ(sculpt::vars::overlay & 1, 1);

  // Leaving recomputes the colours.
  ASSERT_EQ(page.leave(7), 1);
  ASSERT_EQ(Edit_Pages_Dispatches().size(), 1u);
  EXPECT_EQ(Edit_Pages_Dispatches()[0], CUDA_UPDATE_COLOR.bits);
}

TEST_F(Vr_Proj_Page, StepsRunOneAtATimeOnThePageWorker) {
  Proj_Volume(0x4C, 10.0f);  // outside, projected, filled
  const VR_Page& page = VR_Page_Proj();
  ASSERT_EQ(page.layout(&window_, 580), 1);
  ASSERT_EQ(page.enter(7), 1);

  // The burn, undo off: every projected grey raised to the threshold.
  EXPECT_EQ(Proj_At(Proj_Burn), 1);
  VR_Page_Workers_Join();
  EXPECT_EQ(Proj_Greys(), std::vector<float>(64, 100.0f));
  EXPECT_EQ(sculpt::Pending_Dispatch, 0x20101BCu);
  EXPECT_EQ(cuda_flag_ & 0x11u, 0x11u);
  ASSERT_EQ(page.draw(), 1);  // the burn button let go

  // While the projection clear waits for the GPU lock, neither another
  // press nor entering the page again lets a second step start.
  sculpt::Pending_Dispatch = 0;
  {
    const Access_Cuda_Hold other("Vr_Proj_Page_Other");
    EXPECT_EQ(Proj_At(Proj_Clear_Project), 1);
    ASSERT_EQ(page.enter(7), 1);
    EXPECT_EQ(Proj_At(Proj_Clear_Outside), 1) << "taken, not started";
    EXPECT_EQ(Proj_At(Proj_Burn), 1);
    EXPECT_EQ(Proj_Tags(), std::vector<std::uint8_t>(64, 0x4C)) << "nothing changed under the other's lock";
  }
  VR_Page_Workers_Join();
  EXPECT_EQ(Proj_Tags(), std::vector<std::uint8_t>(64, 0x44)) << "0x08 cleared, 0x40 and 0x04 kept";
  EXPECT_EQ(sculpt::Pending_Dispatch, 0x2010140u);

  // A thread that cannot start: reported, and the page is free again.
  VR_Page_Worker::Fail_Starts(1);
  EXPECT_EQ(Proj_At(Proj_Clear_Outside), 0);
  EXPECT_EQ(Proj_At(Proj_Clear_Outside), 1);
  VR_Page_Workers_Join();
  EXPECT_EQ(Proj_Tags(), std::vector<std::uint8_t>(64, 0x04));
}

// The page as the only page of a menu, the direction handle dragged over the
// unit sphere by the controller ray: the volume frame the identity, the
// right hand pointing down -z from inside the sphere, so the ray meets the
// sphere where it leaves it.
TEST_F(Vr_Proj_Page, HandleDraggedOverTheSphereInSetModeOnly) {
  std::uint16_t flag = 0x11;  // one page, open
  std::uint8_t handedness = 0, box = 0, edit = 0;
  fake_.Add("$VR_MENU_FLAG", &flag);
  fake_.Add("$VR_HANDEDNESS", &handedness);
  fake_.Add("$VR_BOX", &box);
  fake_.Add("$VR_EDIT", &edit);
  sculpt::S.volume_matrix.init();
  const VR_Page_Source sources[] = {{"Proj.", VR_Page_Proj}};
  const VR_Page_Table table = VR_Page_Table_Make(sources, 1);
  VR_Menu_Use(&table);
  VR_Ray_Use(nullptr);
  VR_Ray_Reset();
  vr_scene::Hand_Matrix_Left.init();
  auto aim = [](float x, float y) { (void)vr_scene::Hand_Matrix_Right.translate(x, y, 0.0, COMBINE_REPLACE); };
  auto frame = [this](float held, int click) {
    const int taken = VR_Ray_Pick(&window_, 0x11, click, held, 0.0f);
    (void)VR_Menu_Draw();
    return taken;
  };
  ASSERT_EQ(VR_Menu_Layout(&window_), 1);
  aim(0.6f, 0.5f);
  (void)frame(0.0f, 0);
  // Outside set mode a press in the room changes nothing.
  (void)frame(1.0f, 1);
  (void)frame(0.0f, 0);
  EXPECT_EQ(dir_.x, 0.0f);
  EXPECT_EQ(dir_.z, 1.0f);

  EXPECT_EQ(Proj_At(Proj_Set), 1);
  (void)frame(0.0f, 0);
  (void)frame(1.0f, 1);  // grabbed: the direction is where the ray leaves the sphere
  EXPECT_NEAR(dir_.x, 0.6f, 1e-4f);
  EXPECT_NEAR(dir_.y, 0.5f, 1e-4f);
  EXPECT_NEAR(dir_.z, -std::sqrt(1.0f - 0.36f - 0.25f), 1e-4f);
  aim(0.0f, 0.6f);
  (void)frame(1.0f, 0);  // dragged
  EXPECT_NEAR(dir_.x, 0.0f, 1e-4f);
  EXPECT_NEAR(dir_.y, 0.6f, 1e-4f);
  // Let go: moving on changes nothing.
  (void)frame(0.0f, 0);
  aim(0.3f, 0.0f);
  (void)frame(0.0f, 0);
  EXPECT_NEAR(dir_.y, 0.6f, 1e-4f);
  VR_Menu_Use(nullptr);
}

// The page drawn as the menu draws it in set mode, with the direction
// handle and its two circles in the room; kept as vr_proj/vr_proj_page.png.
TEST_F(Vr_Proj_Page, DrawsThePageAndTheDirectionGizmo) {
  constexpr int W = 360, H = 340;
  constexpr float X0 = -0.2f, X1 = 0.7f, Y0 = -0.3f, Y1 = 0.55f;
  std::uint16_t flag = 0x11;
  std::uint8_t handedness = 0, zero = 0;
  fake_.Add("$VR_MENU_FLAG", &flag);
  fake_.Add("$VR_HANDEDNESS", &handedness);
  fake_.Add("$VR_BOX", &zero);
  fake_.Add("$VR_EDIT", &zero);
  colours_[3] = 0x00FF00FFu;  // the rain in magenta
  for (std::uint16_t& r : res_) r = 1;
  for (std::uint16_t& h : hi_) h = 0;
  sculpt::S.volume_matrix.init();
  sculpt::S.scene_matrix.init();
  vr_scene::Hand_Matrix_Left.init();
  vr_scene::Hand_Matrix_Right.init();
  const VR_Page_Source sources[] = {{"Proj.", VR_Page_Proj}};
  const VR_Page_Table table = VR_Page_Table_Make(sources, 1);
  VR_Menu_Use(&table);
  Win_Handle big = layer_.Window(W, H);
  ASSERT_NE(big, nullptr);
  ASSERT_EQ(OpenGL_PixelFormat_RGB(big), 1);
  (void)OpenGL_Context_Off(handle_, 1);
  handle_ = big;
  ASSERT_EQ(OpenGL_Context_On(handle_, 1), 1);
  window_.Draw_Handle = handle_;
  ASSERT_EQ(VR_Menu_Layout(&window_), 1);
  EXPECT_EQ(Proj_At(Proj_Set), 1);

  glViewport(0, 0, W, H);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(X0, X1, Y0, Y1, -3.0, 3.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  const GLfloat light_dir[4] = {0.0f, 0.0f, 1.0f, 0.0f}, white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  glLightfv(GL_LIGHT0, GL_POSITION, light_dir);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
  glEnable(GL_LIGHT0);
  glEnable(GL_NORMALIZE);
  ASSERT_EQ(VR_Menu_Draw(), 1);
  glFinish();
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  VR_Menu_Use(nullptr);

  const auto px = [&](float x, float y) { return int((x - X0) / (X1 - X0) * W) + W * int((y - Y0) / (Y1 - Y0) * H); };
  const std::vector<std::uint32_t> pixels = ogltest::Pixels(W, H);
  // The handle at (0, 0, 1), yellow, in front of everything (0x00RRGGBB).
  const std::uint32_t marker = pixels[std::size_t(px(0.0f, 0.0f))];
  EXPECT_GT(marker >> 16 & 0xFFu, 200u);
  EXPECT_GT(marker >> 8 & 0xFFu, 200u);
  EXPECT_LT(marker & 0xFFu, 60u);
  // Its meridian seen edge on: green along x = 0 above the handle.
  bool green = false;
  for (int dx = -3; dx <= 3; ++dx) {
    const std::uint32_t c = pixels[std::size_t(px(0.0f, 0.4f) + dx)];
    green = green || ((c >> 8 & 0xFFu) > 100u && (c >> 16 & 0xFFu) < 60u && (c & 0xFFu) < 60u);
  }
  EXPECT_TRUE(green) << "the meridian through the direction";
  // The rain (magenta) falls inside the ROI box only: one voxel, x and y
  // from -0.5 to 0.5 in the room.
  int rain_in = 0, rain_out = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const std::uint32_t c = pixels[std::size_t(y) * W + x];
      if ((c >> 16 & 0xFFu) < 120u || (c & 0xFFu) < 120u || (c >> 8 & 0xFFu) > 60u) continue;
      const float sx = X0 + (float(x) + 0.5f) * (X1 - X0) / W, sy = Y0 + (float(y) + 0.5f) * (Y1 - Y0) / H;
      (std::fabs(sx) <= 0.51f && std::fabs(sy) <= 0.51f ? rain_in : rain_out) += 1;
    }
  EXPECT_GT(rain_in, 0) << "the rain is drawn";
  EXPECT_EQ(rain_out, 0) << "outside the ROI box";

  std::vector<std::uint32_t> top_down(pixels.size());
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) top_down[std::size_t(H - 1 - y) * W + x] = pixels[std::size_t(y) * W + x];
  const std::string folder = std::string(VORLAN_VR_ARTEFACTS) + "vr_proj/";
  std::filesystem::create_directories(folder);
  EXPECT_EQ(Canvas_Write_Png_Pixels(top_down.data(), top_down.size(), W, H, (folder + "vr_proj_page.png").c_str()),
            1);
}

}  // namespace
