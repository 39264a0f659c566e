// The volume mode's headset frame built into the test beside the sculpting
// mode (whose variables it uses) and the desktop sculpting mode (which owns
// `$SCULPT_RESTORE`, so the controllers are read as in the program), on a
// session the test opens: the white frames after a picture, the mirror
// inside the eye loop, the light-map switch that follows `$VR_TEST`, the
// viewing-direction test, the steps of the frame-time regulation and the
// controllers' presses.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "core/model/geometry_types.h"
#include "core/model/pipeline_words.h"
#include "core/model/window_record.h"
#include "gpu/access/access_lock.h"
#include "gpu/dispatch/dispatch_stand_in.h"
#include "platform/device/device_runtime.h"
#include "platform/headset/headset_sim.h"
#include "tests/plugins/vr_sculpt/vr_world.h"
#include "tools/phantom/phantom.h"
#include "vr/lib/measure/vr_measures.h"
#include "vr/modes/common/vr_option_panel.h"
#include "vr/modes/common/vr_page_vr.h"
#include "vr/modes/common/vr_request.h"
#include "vr/modes/common/vr_scene.h"
#include "vr/modes/common/vr_touch.h"
#include "vr/modes/volume/volume_camera.h"
#include "vr/modes/volume/volume_frame.h"
#include "vr/modes/volume/volume_measure.h"
#include "vr/modes/volume/volume_page.h"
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
    Start_Vr("mode_vrsculpt", VORLAN_PLUGIN_BIN, {"mode_paint"});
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

// The demo series' volume as the voxel stage lists it at its default
// thresholds (voxels above 10 % of the grey range on a boundary), in the GPU
// module's variables, so that each eye draws it.
class Volume_Frame_Phantom : public Volume_Frame {
 protected:
  void SetUp() override {
    Volume_Frame::SetUp();
    if (HasFatalFailure()) return;
    // The GPU module's own arrays behind some of these go back at the end:
    // it frees them at its exit.
    for (std::size_t i = 0; i < std::size(Volume_Frame_Arrays); ++i)
      if (void** slot = Var<void*>(Volume_Frame_Arrays[i])) kept_[i] = *slot;
    arrays_kept_ = true;
    const phantom::Size size;
    const phantom::Geometry g = phantom::Geometry_Of(size);
    res_[0] = std::uint16_t(size.nx), res_[1] = std::uint16_t(size.ny), res_[2] = std::uint16_t(size.nz);
    const std::size_t nx = res_[0], ny = res_[1], nz = res_[2], slice = nx * ny;
    std::vector<std::uint16_t> grey(slice * nz);
    for (int k = 0; k < size.nz; ++k) phantom::Slice_Values(size, k, grey.data() + std::size_t(k) * slice);
    const std::uint16_t floor = std::uint16_t(0.1 * (phantom::Hu_Max - phantom::Hu_Min));
    const auto in = [&](std::size_t x, std::size_t y, std::size_t z) { return grey[(z * ny + y) * nx + x] > floor; };
    std::vector<std::uint32_t> ids, colours;
    std::vector<std::int16_t> dir(3 * grey.size(), 0);
    for (std::size_t z = 1; z + 1 < nz; ++z)
      for (std::size_t y = 1; y + 1 < ny; ++y)
        for (std::size_t x = 1; x + 1 < nx; ++x) {
          if (!in(x, y, z)) continue;
          const int d[3] = {int(in(x - 1, y, z)) - int(in(x + 1, y, z)), int(in(x, y - 1, z)) - int(in(x, y + 1, z)),
                            int(in(x, y, z - 1)) - int(in(x, y, z + 1))};
          if (d[0] == 0 && d[1] == 0 && d[2] == 0) continue;
          const std::size_t i = (z * ny + y) * nx + x;
          for (int c = 0; c < 3; ++c) dir[3 * i + std::size_t(c)] = std::int16_t(20000 * d[c]);
          ids.push_back(std::uint32_t(i));
          colours.push_back(0xFFC0C0C0u);
        }
    count_ = std::uint32_t(ids.size());
    ASSERT_GT(count_, 1000u);
    id_ = Volume_Frame_Device(ids);
    colour_ = Volume_Frame_Device(colours);
    flag_ = Volume_Frame_Device(std::vector<std::uint8_t>(ids.size(), 0));
    grd_ = Volume_Frame_Device(dir);
    for (int a = 0; a < 3; ++a) inc_[a] = float(g.dx), org_[a] = 0.0f;
    *Var<std::uint16_t*>("$CUDA_WRK_RES") = res_;
    *Var<float*>("$CUDA_WRK_ORG") = org_;
    *Var<float*>("$CUDA_WRK_INC") = inc_;
    *Var<std::uint32_t*>("$CUDA_VOXEL_ID") = id_;
    *Var<std::uint32_t*>("$CUDA_VOXEL_COL") = colour_;
    *Var<std::uint8_t*>("$CUDA_VOXEL_FLAG") = flag_;
    *Var<std::int16_t*>("$CUDA_GRD_DIR") = grd_;
    *Var<Point_3D*>("$CUDA_CLIP_DIR") = clip_;
    // The scene framed by the window as the desktop view frames the volume,
    // half a unit in front of the user.
    Window_Record* w = Window_Record_Of(&window_);
    w->View_Extent = float(size.nx) * inc_[0];
    w->View_Centre = Point_3D(std::uint8_t(0));
    w->View_Centre.x = 0.5f * float(nx) * inc_[0];
    w->View_Centre.y = 0.5f * float(ny) * inc_[1];
    w->View_Centre.z = 0.5f * float(nz) * inc_[2];
    vr_scene::Recenter();
  }
  void TearDown() override {
    for (std::size_t i = 0; i < std::size(Volume_Frame_Arrays) && arrays_kept_; ++i)
      if (void** slot = Var<void*>(Volume_Frame_Arrays[i])) *slot = kept_[i];
    if (std::uint32_t* nb = Var<std::uint32_t>("$CUDA_VOXEL_NB")) *nb = 0;
    Volume_Frame::TearDown();
    for (void* p : device_) (void)cudaFree(p);
  }
  template <typename T>
  T* Volume_Frame_Device(const std::vector<T>& values) {
    void* p = nullptr;
    EXPECT_EQ(cudaMalloc(&p, values.size() * sizeof(T) + 4), cudaSuccess);
    EXPECT_EQ(cudaMemcpy(p, values.data(), values.size() * sizeof(T), cudaMemcpyHostToDevice), cudaSuccess);
    device_.push_back(p);
    return static_cast<T*>(p);
  }
  // Lit pixels of an eye's picture.
  static int Volume_Frame_Lit(const std::vector<std::uint8_t>& eye) {
    int n = 0;
    for (std::size_t i = 0; i + 3 < eye.size(); i += 4) n += eye[i] > 40 || eye[i + 1] > 40 || eye[i + 2] > 40;
    return n;
  }
  static constexpr const char* Volume_Frame_Arrays[] = {"$CUDA_WRK_RES",   "$CUDA_WRK_ORG",    "$CUDA_WRK_INC",
                                                        "$CUDA_VOXEL_ID",  "$CUDA_VOXEL_COL",  "$CUDA_VOXEL_FLAG",
                                                        "$CUDA_GRD_DIR",   "$CUDA_CLIP_DIR"};
  void* kept_[std::size(Volume_Frame_Arrays)] = {};
  bool arrays_kept_ = false;
  // What a failed look at the eyes saw: the lit pixels of both eyes in each
  // kept frame, the mirror mode, the voxel list and the flag word, and the
  // warnings said so far (a frame buffer or GL error shows there).
  std::string Volume_Frame_Seen(const std::vector<Headset_Sim_Capture_Frame>& frames) {
    std::string s = "lit pixels (left/right) by frame:";
    for (const Headset_Sim_Capture_Frame& f : frames)
      s += ' ' + std::to_string(f.frame) + ':' + std::to_string(Volume_Frame_Lit(f.eye[0])) + '/' +
           std::to_string(Volume_Frame_Lit(f.eye[1]));
    char words[160];
    std::snprintf(words, sizeof words, "; $VR_MIRROR %d, $CUDA_VOXEL_NB %u of %u, $CUDA_FLAG 0x%08X, submitted %lld",
                  int(*vv::Vr.mirror), *Var<std::uint32_t>("$CUDA_VOXEL_NB"), count_, Cuda_Flag(),
                  Headset_Sim_Frames());
    s += words;
    for (const testkit::Message& m : sink_.messages())
      if (m.level == Level_Warning || m.level == Level_Error) s += "; said: " + m.text;
    return s + " (the frames' pictures are kept in the test's artefacts)";
  }
  std::uint16_t res_[3] = {};
  float org_[3] = {}, inc_[3] = {};
  Point_3D clip_[5];
  std::uint32_t count_ = 0;
  std::uint32_t* id_ = nullptr;
  std::uint32_t* colour_ = nullptr;
  std::uint8_t* flag_ = nullptr;
  std::int16_t* grd_ = nullptr;
  std::vector<void*> device_;
};

// Twenty frames: the first builds the panels, then both eyes show the
// volume once its list is there, and not before.
TEST_F(Volume_Frame_Phantom, EyesShowTheVoxels) {
  Headset_Sim_Capture(true, 4);
  const std::string kept = std::string(VORLAN_TEST_ARTEFACTS) + "vr_volume/frame/";
  std::filesystem::remove_all(kept);
  std::filesystem::create_directories(kept);
  Headset_Sim_Capture_Files(kept, 1);
  *vv::Vr.box = 0;
  *vv::Vr.hand_model = 0;
  // No lights are loaded here: the voxels are shown in their own colours
  // (the light-map shading of `$VR_TEST`).
  *vv::Vr.test = 1;
  for (int i = 0; i < 2; ++i) ASSERT_EQ(Volume_Frame_Draw(), 1);
  std::vector<Headset_Sim_Capture_Frame> frames = Headset_Sim_Captured();
  ASSERT_EQ(frames.size(), 1u);
  const int empty = Volume_Frame_Lit(frames.back().eye[1]);
  *Var<std::uint32_t>("$CUDA_VOXEL_NB") = count_;
  *Var<std::uint32_t>("$CUDA_FLAG") |= CUDA_FLAG_VBO_SURFACE.bits;
  for (int i = 2; i < 20; ++i) ASSERT_EQ(Volume_Frame_Draw(), 1);
  frames = Headset_Sim_Captured();
  ASSERT_FALSE(frames.empty());
  for (int e = 0; e < 2; ++e)
    EXPECT_GT(Volume_Frame_Lit(frames.back().eye[e]), empty + 2000) << "eye " << e << ", " << Volume_Frame_Seen(frames);
  EXPECT_EQ(Headset_Sim_Frames(), 19);
  // The anaglyph mirror drawn between the eyes leaves the second eye its
  // view of the volume.
  const int right = Volume_Frame_Lit(frames.back().eye[1]);
  *vv::Vr.mirror = 3;
  for (int i = 0; i < 3; ++i) ASSERT_EQ(Volume_Frame_Draw(), 1);
  frames = Headset_Sim_Captured();
  ASSERT_FALSE(frames.empty());
  EXPECT_GT(Volume_Frame_Lit(frames.back().eye[1]), right / 2) << Volume_Frame_Seen(frames);
  EXPECT_TRUE(Headset_Sim_Misuse().empty()) << Headset_Sim_Misuse()[0];
  Headset_Sim_Capture_Files("", 0);
}

TEST_F(Volume_Frame, FirstFrameBuildsThePanelsOnly) {
  EXPECT_EQ(Volume_Frame_Draw(), 1);
  EXPECT_EQ(Headset_Sim_Frames(), 0);
  EXPECT_EQ(vv::Headset.buffer_state, vr_session::Buffers_Build);
  EXPECT_EQ(Volume_Frame_Draw(), 1);
  EXPECT_EQ(Headset_Sim_Frames(), 1);
  EXPECT_EQ(vv::Headset.buffer_state, vr_session::Buffers_Checked) << "complete on the chain's first frame";
  EXPECT_EQ(vv::Headset.depth != 0, true);
}

// A frame buffer left incomplete by the chain's texture: the frame draws
// and submits nothing and takes a new chain at the next frame, and the
// user's placed measure and the camera in the hand stay.
TEST_F(Volume_Frame, AnIncompleteFrameBufferKeepsThePlacedToolsAndTriesAgain) {
  Headset_Sim_Config config;
  config.chain_without_image = true;
  Headset_Sim_Configure(config);
  ASSERT_EQ(Volume_Frame_Draw(), 1);
  volume_measure::Placed().push_back(new VR_Distances(gl_window_, Matrix_4x4()));
  volume_camera::Take();
  EXPECT_EQ(Volume_Frame_Draw(), 0);
  EXPECT_TRUE(Said(Level_Warning, "GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT"));
  const int chains = Headset_Sim_Calls(Headset_Op::Create_Chain);
  EXPECT_EQ(Volume_Frame_Draw(), 0);
  EXPECT_EQ(Headset_Sim_Calls(Headset_Op::Create_Chain), chains + 1) << "a new chain";
  EXPECT_EQ(Headset_Sim_Calls(Headset_Op::Submit), 0);
  EXPECT_EQ(volume_measure::Placed().size(), 1u) << "the placed measure stays";
  EXPECT_TRUE(volume_camera::In_Hand()) << "the camera stays in the hand";
  volume_camera::Put_Down();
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

// The VR page's enter dispatches a stage. The eyes draw the menu under the
// GPU lock, and the refresh worker holds the dispatch while it waits for
// that lock: an enter made from the eye's drawing waited on the worker for
// ever, so the menu opened on the VR page hung the program. The enter comes
// before the eyes, with the lock free.
std::vector<int>& Frame_Dispatch_Lock_Held() {
  static std::vector<int> held;
  return held;
}
int Frame_Dispatch_Record(Dispatch_Word) {
  Frame_Dispatch_Lock_Held().push_back(Access_Cuda_Owned());
  return 1;
}

TEST_F(Volume_Frame, MenuOpenedOnTheVrPageEntersItOutsideTheGpuLock) {
  ASSERT_EQ(Volume_Frame_Draw(), 1);
  ASSERT_NE(vv::Vr.menu_flag, nullptr);
  Frame_Dispatch_Lock_Held().clear();
  const Cuda_Dispatch_Fct previous = Cuda_Dispatch_Stand_In(&Frame_Dispatch_Record);
  *vv::Vr.menu_flag = std::uint16_t(0x61);
  const int drawn = Volume_Frame_Draw();
  (void)Cuda_Dispatch_Stand_In(previous);
  EXPECT_EQ(drawn, 1);
  ASSERT_FALSE(Frame_Dispatch_Lock_Held().empty()) << "the VR page was entered";
  for (int held : Frame_Dispatch_Lock_Held()) EXPECT_EQ(held, 0);
}

// The brush the eyes show is the one the edit worker may paint with; a
// frame that shows none (editing off) says so, and the worker waits.
TEST_F(Volume_Frame, TheBrushCountsAsDrawnOnlyWhileEditingShowsIt) {
  ASSERT_EQ(Volume_Frame_Draw(), 1);  // the panels
  vr_scene::Tool_Fresh = false;
  *vv::Vr.edit = 2;
  ASSERT_EQ(Volume_Frame_Draw(), 1);
  EXPECT_TRUE(vr_scene::Tool_Fresh);
  *vv::Vr.edit = 0x10;  // only the low four bits say editing
  ASSERT_EQ(Volume_Frame_Draw(), 1);
  EXPECT_FALSE(vr_scene::Tool_Fresh);
  // Editing on, but the controller that holds the brush gone: the brush
  // went with it.
  *vv::Vr.edit = 2;
  Headset_Sim_State gone;
  gone.input.controller_type = HEADSET_CONTROLLER_LEFT;
  Headset_Sim_Set_State(gone);
  ASSERT_EQ(Volume_Frame_Draw(), 1);
  EXPECT_FALSE(vr_scene::Tool_Fresh);
  Headset_Sim_Set_State(Headset_Sim_State{});
  ASSERT_EQ(Volume_Frame_Draw(), 1);
  EXPECT_TRUE(vr_scene::Tool_Fresh);
}

// The controllers reach the volume mode's frame: the menu button opens and
// closes the menu, the second hand's index trigger grabs the scene (the view moves
// and the refresh worker is told), and no variable the handler binds is
// missing.
TEST_F(Volume_Frame, ControllerPressesReachTheFrame) {
  const auto frame_with = [&](unsigned buttons, float left_index) {
    Headset_Sim_State s;
    s.input.buttons = buttons;
    s.input.index_trigger[0] = left_index;
    Headset_Sim_Set_State(s);
    return Volume_Frame_Draw();
  };
  vr_touch::Touch_Reset();
  ASSERT_EQ(frame_with(0, 0.0f), 1);  // the panels
  *vv::Vr.menu_flag = 0;
  *vv::Vr.motion_on = 0;
  ASSERT_EQ(frame_with(HEADSET_BUTTON_MENU, 0.0f), 1);
  EXPECT_EQ(*vv::Vr.menu_flag & 0xF, 1) << "the menu opened on its first page";
  ASSERT_EQ(frame_with(0, 0.0f), 1);
  ASSERT_EQ(frame_with(HEADSET_BUTTON_MENU, 0.0f), 1);
  EXPECT_EQ(*vv::Vr.menu_flag & 0xF, 0) << "the second press closes it";

  (void)vv::Request().Take(vr_request::View_Changed);
  ASSERT_EQ(frame_with(0, 1.0f), 1);
  EXPECT_EQ(vr_touch::Touch_State().grab_state, 1);
  EXPECT_NE(*vv::Vr.motion_on, 0);
  EXPECT_NE(vv::Request().Word() & vr_request::View_Changed, 0u);
  ASSERT_EQ(frame_with(0, 0.0f), 1);
  EXPECT_EQ(vr_touch::Touch_State().grab_state, 0) << "released with the trigger";
  EXPECT_EQ(Said_Count(Level_Warning, "VR_Touch:"), 0);
}

// What the first frame lays out (pages, boards) goes at the close, with
// the context current, and the next session's first frame lays it out
// again: a plug-in unloaded after a session leaves none of it behind.
TEST_F(Volume_Frame, PanelsGoAtTheCloseAndComeBackWithTheNextSession) {
  const auto laid_out = [] {
    return volume_page::Headset_Now().mode != nullptr && vr_page_vr::Buttons_Of(0) != nullptr &&
           VR_Option_Button_Text() != nullptr;
  };
  *vv::Vr.menu_flag = 0x60;  // the mode's six pages, as its opening writes it
  ASSERT_EQ(Volume_Frame_Draw(), 1);
  ASSERT_TRUE(laid_out());
  ASSERT_EQ(OpenGL_Context_On(gl_window_, 1), 1);
  vv::Frame_Release(true);
  vv::Panels_Release();
  vr_session::End(vv::Headset);
  EXPECT_FALSE(volume_page::Headset_Now().mode != nullptr) << "the Volume page";
  EXPECT_EQ(vr_page_vr::Buttons_Of(0), nullptr) << "the VR page";
  EXPECT_EQ(VR_Option_Button_Text(), nullptr) << "the option board";
  const int started = vr_session::Start(vv::Headset, vv::Session_Texts);
  (void)OpenGL_Context_Off(gl_window_, 1);
  ASSERT_EQ(started, 1);
  ASSERT_EQ(Volume_Frame_Draw(), 1);
  EXPECT_TRUE(laid_out());
  // The menu open on the Volume page draws its new widgets.
  *vv::Vr.menu_flag = std::uint16_t((*vv::Vr.menu_flag & 0xFFF0) | 2);
  for (int i = 0; i < 2; ++i) ASSERT_EQ(Volume_Frame_Draw(), 1);
  EXPECT_EQ(Headset_Sim_Frames(), 2);
  EXPECT_TRUE(Headset_Sim_Misuse().empty()) << Headset_Sim_Misuse()[0];
}

}  // namespace
