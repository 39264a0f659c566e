// The volume mode's headset frame built into the test beside the sculpting
// mode (whose variables it uses), on a session the test opens: the white
// frames after a picture, the mirror inside the eye loop, the light-map
// switch that follows `$VR_TEST`, the viewing-direction test and the steps
// of the frame-time regulation.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "core/model/pipeline_words.h"
#include "platform/headset/headset_sim.h"
#include "tests/plugins/vr_sculpt/vr_world.h"
#include "vr/modes/common/vr_request.h"
#include "vr/modes/common/vr_scene.h"
#include "vr/modes/volume/volume_frame.h"
#include "vr/modes/volume/volume_state.h"
#include "vr/modes/volume/volume_vars.h"

// The mode's change handler is its module's; here the frame's calls are
// counted.
namespace volume_vr {
int Frame_Test_Updates = 0;
int Ctrl_Update(std::uint64_t) {
  ++Frame_Test_Updates;
  return 1;
}
}  // namespace volume_vr

namespace {

namespace vv = volume_vr;

class Volume_Frame : public vrtest::Vr_World {
 protected:
  void SetUp() override {
    Vr_World::SetUp();
    Start_Vr();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(vv::Vr_Bind());
    vv::vars::Reset();
    vv::Counters = vv::Frame_Counters{};
    vv::F = vv::Frame_State{};
    ASSERT_EQ(OpenGL_Context_On(gl_window_, 1), 1);
    const int started = vr_session::Start(vv::Headset, vv::Session_Texts);
    (void)OpenGL_Context_Off(gl_window_, 1);
    ASSERT_EQ(started, 1);
    vv::Open_State = 1;
    // The workers' word runs without workers, so the frame's requests stay
    // in it for the test to read.
    ASSERT_EQ(vv::Request().Start(nullptr, nullptr, 0), 0);
  }
  void TearDown() override {
    vv::Request().Stop();
    vv::Open_State = 0;
    if (OpenGL_Context_On(gl_window_, 1) == 1) {
      vv::Frame_Release(true);
      (void)OpenGL_Context_Off(gl_window_, 1);
    }
    vr_session::End(vv::Headset);
    Vr_World::TearDown();
  }
  int Volume_Frame_Draw() { return vv::Frame(vrtest::Headset_Bit, &window_); }
  static bool Volume_Frame_White(const std::vector<std::uint8_t>& eye) {
    if (eye.empty()) return false;
    for (std::size_t i = 0; i < eye.size(); i += 4)
      if (eye[i] != 255 || eye[i + 1] != 255 || eye[i + 2] != 255) return false;
    return true;
  }
};

TEST_F(Volume_Frame, FirstFrameBuildsThePanelsOnly) {
  EXPECT_EQ(Volume_Frame_Draw(), 1);
  EXPECT_EQ(Headset_Sim_Frames(), 0);
  EXPECT_EQ(vv::Headset.buffer_state, vr_session::Buffers_Build);
  EXPECT_EQ(Volume_Frame_Draw(), 1);
  EXPECT_EQ(Headset_Sim_Frames(), 1);
  EXPECT_EQ(vv::Headset.buffer_state, vr_session::Buffers_Checked) << "complete on the chain's first frame";
  EXPECT_EQ(vv::Headset.depth != 0, true);
}

TEST_F(Volume_Frame, WhiteFramesAfterAPicture) {
  Headset_Sim_Capture(true, 8);
  ASSERT_EQ(Volume_Frame_Draw(), 1);
  ASSERT_EQ(Volume_Frame_Draw(), 1);
  vv::F.white_frames = 3;
  for (int i = 0; i < 4; ++i) ASSERT_EQ(Volume_Frame_Draw(), 1);
  EXPECT_EQ(vv::F.white_frames, 0);
  const std::vector<Headset_Sim_Capture_Frame> frames = Headset_Sim_Captured();
  ASSERT_EQ(frames.size(), 5u);
  const bool want[5] = {false, true, true, true, false};
  for (int f = 0; f < 5; ++f)
    for (int e = 0; e < 2; ++e) EXPECT_EQ(Volume_Frame_White(frames[f].eye[e]), want[f]) << f << ',' << e;
}

// The anaglyph mirror is drawn after the first eye, inside the eye loop:
// the window shows it and both eyes still reach the headset.
TEST_F(Volume_Frame, AnaglyphMirrorInsideTheEyeLoop) {
  Headset_Sim_Capture(true, 2);
  for (std::uint8_t mirror : {std::uint8_t(1), std::uint8_t(3)}) {
    SCOPED_TRACE(int(mirror));
    *vv::Vr.mirror = mirror;
    ASSERT_EQ(OpenGL_Context_On(gl_window_, 1), 1);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    (void)OpenGL_Context_Off(gl_window_, 1);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(Volume_Frame_Draw(), 1);
    int lit = 0;
    for (std::uint32_t p : Window_Pixels()) lit += (p & 0xFFFFFF) != 0;
    EXPECT_GT(lit, 0) << "the mirror reached the window";
    const std::vector<Headset_Sim_Capture_Frame> frames = Headset_Sim_Captured();
    ASSERT_FALSE(frames.empty());
    EXPECT_FALSE(frames.back().eye[0].empty());
    EXPECT_FALSE(frames.back().eye[1].empty());
  }
  EXPECT_TRUE(Headset_Sim_Misuse().empty()) << Headset_Sim_Misuse()[0];
}

TEST_F(Volume_Frame, LightMapFollowsTheTestSwitch) {
  const std::uint32_t light = CUDA_FLAG_LIGHT_MAP.bits;
  const struct {
    std::uint8_t test;
    bool on;
    bool refresh;
  } steps[] = {{1, true, true}, {1, true, false}, {0, false, true}, {0, false, false}};
  // The first frames lay the panels out and take the first viewing direction.
  ASSERT_EQ(Volume_Frame_Draw(), 1);
  ASSERT_EQ(Volume_Frame_Draw(), 1);
  for (const auto& s : steps) {
    SCOPED_TRACE(int(s.test));
    *vv::Vr.test = s.test;
    (void)vv::Request().Take(vr_request::Refresh);
    ASSERT_EQ(Volume_Frame_Draw(), 1);
    EXPECT_EQ((Cuda_Flag() & light) != 0, s.on);
    EXPECT_EQ((vv::Request().Word() & vr_request::Refresh) != 0, s.refresh);
  }
}

// The direction from the volume to the eyes, in the volume's axes: a turn
// below about 10 degrees keeps the stored one.
TEST_F(Volume_Frame, ViewDirectionTurns) {
  float* view = Var<float>("$CUDA_VIEW");
  ASSERT_NE(view, nullptr);
  view[0] = view[1] = view[2] = 0.0f;
  Matrix_4x4 turned;  // the volume turned a quarter about y: its z lies along room x
  turned[0][0] = 0, turned[0][2] = -1, turned[2][0] = 1, turned[2][2] = 0;
  const auto at = [](float degrees) {
    const float r = degrees * 3.14159265f / 180.0f;
    return Vector_4(std::sin(r), 0.0f, std::cos(r));
  };
  const struct {
    Matrix_4x4 m;
    Vector_4 head;
    bool asked;
    float x, y, z;  // the stored direction after it
  } steps[] = {
      {Matrix_4x4(), at(0), true, 0, 0, 1},
      {Matrix_4x4(), at(8), false, 0, 0, 1},
      {Matrix_4x4(), at(12), true, at(12).x, 0, at(12).z},
      {turned, Vector_4(2, 0, 0), true, 0, 0, 1},
  };
  for (const auto& s : steps) {
    vv::vars::reject = 0;
    (void)vv::Request().Take(vr_request::Refresh);
    EXPECT_EQ(vv::View_Test(s.m, s.head), s.asked);
    EXPECT_NEAR(view[0], s.x, 1e-5);
    EXPECT_NEAR(view[1], s.y, 1e-5);
    EXPECT_NEAR(view[2], s.z, 1e-5);
    EXPECT_EQ(vv::vars::reject, s.asked ? 0x10 : 0);
    EXPECT_EQ((vv::Request().Word() & vr_request::Refresh) != 0, s.asked);
  }
}

// One regulation step from the smoothed GPU time, per pair of modes.
TEST_F(Volume_Frame, RegulationSteps) {
  using vv::vars::Reject_Auto;
  using vv::vars::Reject_On;
  const struct {
    std::uint8_t gli_flag, grd_flag;
    float gli, grd;
    double gpu;
    float want_gli, want_grd;
    bool changed;
  } cases[] = {
      {Reject_Auto, Reject_Auto, 10, 10, 0.02, 11, 11, true},
      {Reject_Auto, Reject_Auto, 12, 10, 0.02, 12, 11, true},
      {Reject_Auto, Reject_Auto, 50, 50, 0.02, 50, 50, false},  // the ceiling
      {Reject_Auto, Reject_Auto, 49, 50, 0.02, 50, 50, true},
      {Reject_Auto, Reject_On, 10, 10, 0.02, 11, 10, true},
      {Reject_On, Reject_Auto, 10, 10, 0.02, 10, 11, true},
      {Reject_Auto, Reject_Auto, 12, 10, 0.005, 11, 10, true},
      {Reject_Auto, Reject_Auto, 8, 8, 0.005, 7, 7, true},
      {Reject_Auto, Reject_Auto, 5.5f, 5, 0.005, 5, 5, true},  // never below the manual value
      {Reject_Auto, Reject_Auto, 5, 5, 0.005, 5, 5, false},
      {Reject_Auto, Reject_Auto, 10, 10, 0.008, 10, 10, false},  // within 7 to 10 ms
      {Reject_Auto, Reject_Auto, 10, 10, 656.0, 10, 10, false},  // a timer's first answer
      {Reject_Auto, Reject_Auto, 10, 10, 0.0, 10, 10, false},    // not known yet
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.gli << '/' << c.grd << " at " << c.gpu);
    vv::vars::gli_flag = c.gli_flag;
    vv::vars::grd_flag = c.grd_flag;
    vv::vars::gli_val = c.gli;
    vv::vars::grd_val = c.grd;
    vv::vars::reject = 0;
    vv::Counters.smoothed = 0.0f;
    EXPECT_EQ(vv::Regulate(c.gpu), c.changed);
    EXPECT_EQ(vv::vars::gli_val, c.want_gli);
    EXPECT_EQ(vv::vars::grd_val, c.want_grd);
    EXPECT_EQ((vv::vars::reject & 0x04) != 0, c.want_gli != c.gli);
    EXPECT_EQ((vv::vars::reject & 0x08) != 0, c.want_grd != c.grd);
  }
  // The smoothing: after a slow frame, one fast answer is not enough.
  vv::vars::gli_flag = vv::vars::grd_flag = Reject_Auto;
  vv::vars::gli_val = vv::vars::grd_val = 20;
  vv::Counters.smoothed = 0.0f;
  EXPECT_TRUE(vv::Regulate(0.02));
  EXPECT_TRUE(vv::Regulate(0.001)) << "0.8 x 0.02 + 0.2 x 0.001 is still slow";
  EXPECT_EQ(vv::vars::gli_val, 22);
  // The back-face angle goes to 0 in "Auto"; nothing runs during a dispatch
  // or with no mode in "Auto".
  vv::vars::bck_flag = Reject_Auto;
  vv::vars::bck_val = 30;
  EXPECT_TRUE(vv::Regulate(0.008));
  EXPECT_EQ(vv::vars::bck_val, 0.0f);
  vv::vars::gli_flag = vv::vars::grd_flag = vv::vars::bck_flag = Reject_On;
  EXPECT_FALSE(vv::Regulate(0.02));
  vv::vars::gli_flag = Reject_Auto;
  *Var<std::uint32_t>("$CUDA_FLAG") |= CUDA_FLAG_DISPATCH.bits;
  EXPECT_FALSE(vv::Regulate(0.02));
  *Var<std::uint32_t>("$CUDA_FLAG") &= ~CUDA_FLAG_DISPATCH.bits;
}

}  // namespace
