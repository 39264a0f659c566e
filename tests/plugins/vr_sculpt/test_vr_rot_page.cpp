// The rotation page: the angles a placement shows (the rules alone), then
// the page on a headless GL window over a small GPU volume of its own,
// its slots called as the menu frame calls them: a quarter turn changes one
// angle, "Apply" resamples the volume on the page's worker, a second press
// while it runs is refused, and once it has finished the room matrices keep
// only their scales and the sliders show 0 again.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

#include "core/model/pipeline_words.h"
#include "core/view/vorlan_window.h"
#include "gpu/access/access_hold.h"
#include "gpu/dispatch/dispatch_stand_in.h"
#include "tests/core/gpu_volume/gpu_world.h"
#include "tests/core/opengl/ogl_fixture.h"
#include "vr/modes/common/vr_scene.h"
#include "vr/modes/common/vr_page_worker.h"
#include "vr/modes/sculpt/sculpt_pages.h"
#include "vr/modes/sculpt/sculpt_rot_rules.h"
#include "vr/modes/sculpt/sculpt_state.h"
#include "vr/modes/sculpt/sculpt_vars.h"

namespace {

constexpr double Rot_Page_Quarter = 1.5707963267948966;

TEST(Vr_Rot_Rules, AnglesOfThePlacement) {
  struct Case {
    const char* name;
    Matrix_4x4 m;
    sculpt_rot::Angles hint;
    float x, y, z;
  };
  Matrix_4x4 turn_x, turn_y, m02, tie;
  (void)turn_x.rot_x(Rot_Page_Quarter, COMBINE_PRE);
  (void)turn_y.rot_y(0.5, COMBINE_PRE);
  // M[0][2] = -1: the y turn of a quarter, the others folded into x.
  m02[0][0] = 0.0, m02[0][2] = -1.0, m02[2][0] = 1.0, m02[2][2] = 0.0;
  // A turn of 0.3 about y has the solutions (0, 17.19, 0) and
  // (-180, 162.81, -180).
  (void)tie.rot_y(0.3, COMBINE_PRE);
  const Case cases[] = {
      {"identity", Matrix_4x4(), {}, 0.0f, 0.0f, 0.0f},
      {"quarter about x", turn_x, {}, 90.0f, 0.0f, 0.0f},
      {"about y", turn_y, {}, 0.0f, 28.647890f, 0.0f},
      {"m02 is -1", m02, {}, 0.0f, 90.0f, 0.0f},
  };
  for (const Case& c : cases) {
    const sculpt_rot::Angles a = sculpt_rot::Angles_Of(c.m, c.hint);
    EXPECT_NEAR(a.x, c.x, 1e-3f) << c.name;
    EXPECT_NEAR(a.y, c.y, 1e-3f) << c.name;
    EXPECT_NEAR(a.z, c.z, 1e-3f) << c.name;
  }
  // The sliders pick the solution nearer to them.
  const sculpt_rot::Angles far = sculpt_rot::Angles_Of(tie, {-180.0f, 162.0f, -180.0f});
  EXPECT_NEAR(std::fabs(far.x), 180.0f, 1e-3f);
  EXPECT_NEAR(far.y, 180.0f - 17.188734f, 1e-3f);

  // The angles give the placement back, its scales and translation kept.
  Matrix_4x4 place;
  (void)place.scale(2.0, 3.0, 4.0, COMBINE_POST);
  (void)place.translate(5.0, 6.0, 7.0, COMBINE_POST);
  const Matrix_4x4 built = sculpt_rot::Placement_Of(place, {30.0f, -40.0f, 50.0f});
  const sculpt_rot::Angles back = sculpt_rot::Angles_Of(sculpt_rot::Pure_Rotation(built), {});
  EXPECT_NEAR(back.x, 30.0f, 1e-3f);
  EXPECT_NEAR(back.y, -40.0f, 1e-3f);
  EXPECT_NEAR(back.z, 50.0f, 1e-3f);
  const Matrix_4x4 scales = sculpt_rot::Scales_Only(built);
  EXPECT_NEAR(scales[0][0], 2.0, 1e-9);
  EXPECT_NEAR(scales[1][1], 3.0, 1e-9);
  EXPECT_NEAR(scales[2][2], 4.0, 1e-9);
  EXPECT_EQ(scales[0][1], 0.0);
  EXPECT_EQ(scales[3][2], 7.0);
  EXPECT_EQ(sculpt_rot::Pure_Rotation(built)[3][0], 0.0);
}

TEST(Vr_Rot_Rules, TrackballSpringsBackFiveDegreesAStep) {
  sculpt_rot::Trackball ball;
  sculpt_rot::Trackball_Grab(&ball, Vector_4(1.0f, 0.0f, 0.0f));
  const float a = 0.3f;
  (void)sculpt_rot::Trackball_Drag(&ball, Vector_4(std::cos(a), std::sin(a), 0.0f));
  EXPECT_NEAR(ball.axis.z, 1.0f, 1e-5f);
  ball.dragged = false;
  int steps = 0;
  while (ball.cosine < 1.0f && steps < 100) {
    (void)sculpt_rot::Trackball_Spring(&ball);
    ++steps;
  }
  EXPECT_EQ(steps, 4) << "0.3 rad is a little over three steps of 5 degrees";
  EXPECT_EQ(sculpt_rot::Trackball_Spring(&ball), Matrix_4x4());
}

// The page over a 16 x 12 x 8 volume (all labelled 1) on the CPU device.
class Vr_Rot_Page : public ::testing::Test {
 protected:
  void SetUp() override {
    ogltest::Fresh_Gl_Run();
    gl_vars_.Register(w_.vars);
    w_.vars.Add("$VR_OVERLAY", &sculpt::vars::overlay);
    w_.vars.Add("$RESLICE_VOXEL_CUDA", &budget_);
    w_.car_inc[0] = w_.car_inc[1] = w_.car_inc[2] = 1.0f;
    w_.Use_Group();
    const std::size_t n = 16 * 12 * 8;
    w_.Car_Volume(16, 12, 8, gputest::Ramp(n), std::vector<std::uint8_t>(n, 1));
    handle_ = ogltest::Current_Window(layer_, 64, 64);
    ASSERT_NE(handle_, nullptr);
    window_.Draw_Handle = handle_;
    window_.View_Rotation.init();
    sculpt::S.window = &window_;
    sculpt::vars::overlay = 0;
    vr_scene::Place_Matrix.init();
    vr_scene::Grab_Matrix.init();
    vr_scene::View_Matrix.init();
    Rot_Page_Dispatches().clear();
    previous_ = Cuda_Dispatch_Stand_In(&Rot_Page_Record);
  }
  void TearDown() override {
    VR_Page_Workers_Join();
    (void)Cuda_Dispatch_Stand_In(previous_);
    sculpt::S.window = nullptr;
    if (handle_ != nullptr) (void)OpenGL_Context_Off(handle_, 1);
  }
  static std::vector<std::uint32_t>& Rot_Page_Dispatches() {
    static std::vector<std::uint32_t> words;
    return words;
  }
  static int Rot_Page_Record(Dispatch_Word word) {
    Rot_Page_Dispatches().push_back(word.bits);
    return 1;
  }
  static int Rot_Page_Press(const VR_Page& page, int x, int y, int w, int h) {
    return page.hit(float(x) + float(w) / 2.0f, float(y) + float(h) / 2.0f,
                    VR_Page_Flag_Click | VR_Page_Flag_On_Frame, 1.0f, 0.0f);
  }
  // The sliders' values after a draw: X, Y, Z (at y 386, 351 and 316).
  static sculpt_rot::Angles Rot_Page_Shown(const VR_Page& page) {
    (void)page.draw();
    return sculpt_rot::Angles_Of(vr_scene::Place_Matrix * vr_scene::Grab_Matrix, {});
  }

  gputest::Gpu_World w_;
  ogltest::Variables gl_vars_;
  unsigned budget_ = 0xFFFFFFFFu;
  ogltest::Layer layer_{"headless"};
  Win_Handle handle_ = nullptr;
  Vorlan_Window window_;
  Cuda_Dispatch_Fct previous_ = nullptr;
};

TEST_F(Vr_Rot_Page, QuarterTurnsThenApplyOnce) {
  const VR_Page& page = VR_Page_Rot();
  ASSERT_STREQ(page.name(), "Rot.");
  EXPECT_EQ(page.height(), 443);
  ASSERT_EQ(page.layout(&window_, 580), 1);
  ASSERT_EQ(page.enter(6), 1);
  EXPECT_EQ(sculpt::vars::overlay & 0x10, 0x10);

  sculpt_rot::Angles a = Rot_Page_Shown(page);
  EXPECT_EQ(a.x, 0.0f);
  EXPECT_EQ(a.y, 0.0f);
  EXPECT_EQ(a.z, 0.0f);
  // "+90 X" of the patient row (x 207, y 246, 87 wide): only X moves.
  EXPECT_EQ(Rot_Page_Press(page, 207, 246, 87, 30), 1);
  a = Rot_Page_Shown(page);
  EXPECT_NEAR(a.x, 90.0f, 1e-3f);
  EXPECT_NEAR(a.y, 0.0f, 1e-3f);
  EXPECT_NEAR(a.z, 0.0f, 1e-3f);
  // "Reset" (x 483) brings it back; "+90 Y" of the grid row (x 299, y 281).
  EXPECT_EQ(Rot_Page_Press(page, 483, 246, 87, 65), 1);
  EXPECT_EQ(vr_scene::Place_Matrix, Matrix_4x4());
  EXPECT_EQ(Rot_Page_Press(page, 299, 281, 87, 30), 1);
  a = Rot_Page_Shown(page);
  EXPECT_NEAR(a.y, 90.0f, 1e-3f);
  (void)vr_scene::Place_Matrix.scale(2.0, 2.0, 2.0, COMBINE_POST);

  // "Apply transformation" (x 7, y 108) while the test holds the GPU lock:
  // the worker waits for it, and a second press is refused.
  {
    const Access_Cuda_Hold hold("test: a rotation in progress");
    EXPECT_EQ(Rot_Page_Press(page, 7, 108, 566, 30), 1);
    EXPECT_EQ(Rot_Page_Press(page, 7, 108, 566, 30), 1);
    EXPECT_EQ(page.scene_action(VR_Page_Flag_Click, 1.0f, 0.0f), 1) << "no trackball while applying";
  }
  VR_Page_Workers_Join();
  // One quarter turn about y: 16 x 12 x 8 became 8 x 12 x 16 (two would
  // have brought the sizes back).
  EXPECT_EQ(w_.car_res[0], 8);
  EXPECT_EQ(w_.car_res[1], 12);
  EXPECT_EQ(w_.car_res[2], 16);
  ASSERT_EQ(Rot_Page_Dispatches().size(), 1u);
  EXPECT_EQ(Rot_Page_Dispatches()[0], 0x20101CCu);
  EXPECT_EQ(sculpt::vars::overlay & 0x22, 0x20);

  // The rotation is in the data now: the placement keeps its scale and the
  // sliders are back at 0.
  a = Rot_Page_Shown(page);
  EXPECT_NEAR(a.x, 0.0f, 1e-3f);
  EXPECT_NEAR(a.y, 0.0f, 1e-3f);
  EXPECT_NEAR(a.z, 0.0f, 1e-3f);
  EXPECT_NEAR(vr_scene::Place_Matrix[0][0], 2.0, 1e-9);
  EXPECT_NEAR(vr_scene::Place_Matrix[2][2], 2.0, 1e-9);
  EXPECT_NEAR(vr_scene::Place_Matrix[0][2], 0.0, 1e-9);

  // A new press works again once the last has finished.
  EXPECT_EQ(Rot_Page_Press(page, 7, 108, 566, 30), 1);
  VR_Page_Workers_Join();
  EXPECT_EQ(Rot_Page_Dispatches().size(), 2u);

  ASSERT_EQ(page.leave(6), 1);
  EXPECT_EQ(sculpt::vars::overlay & 0x10, 0);
}

}  // namespace
