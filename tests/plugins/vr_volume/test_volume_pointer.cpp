// The volume mode's menu frame and controller pointer over its six pages,
// the clip plane as a target of the ray (its pick, its grab and the planes
// it writes) and the Clip page's buttons and levels. The ray comes from
// the hand matrices as the controller handler leaves them; the menu hangs
// at the second hand's matrix, the identity.
#include <GL/glew.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/canvas/canvas_png.h"

#include "gpu/dispatch/dispatch_stand_in.h"
#include "tests/plugins/vr_volume/volume_pages_world.h"
#include "vr/lib/widgets/vr_boxes.h"
#include "vr/lib/widgets/vr_buttons.h"
#include "vr/lib/widgets/vr_geometry.h"
#include "vr/lib/widgets/vr_valuators.h"
#include "vr/modes/common/vr_menu.h"
#include "vr/modes/volume/volume_clip_math.h"
#include "vr/modes/volume/volume_menu.h"
#include "vr/modes/volume/volume_steps.h"

namespace {

std::vector<std::uint32_t>& Pointer_Dispatches() {
  static std::vector<std::uint32_t> words;
  return words;
}
int Pointer_Record(Dispatch_Word word) {
  Pointer_Dispatches().push_back(word.bits);
  return 1;
}

constexpr int Pointer_Heights[volume_menu::Pages] = {548, 471, 559, 188, 88, 315};

class Volume_Pointer_Test : public voltest::Volume_World {
 protected:
  void SetUp() override {
    Volume_World::SetUp();
    if (HasFatalFailure()) return;
    vr_scene::Hand_Shown[0] = vr_scene::Hand_Shown[1] = true;  // both controllers tracked
    Pointer_Dispatches().clear();
    previous_ = Cuda_Dispatch_Stand_In(&Pointer_Record);
    // The ring 0.095 right, 0.129 up and 1 behind the clip frame's origin:
    // its right bar lies under panel point (300, 200) of the Volume page,
    // 0.39 behind the panel.
    (void)volume_clip::State().transform.translate(0.095, 0.129, -1.0, COMBINE_REPLACE);
    menu_flag = 0x62;
    ASSERT_EQ(volume_steps::Steps().menu_build(&window_), 1);
  }
  void TearDown() override {
    (void)Cuda_Dispatch_Stand_In(previous_);
    volume_clip::State() = volume_clip::Clip_State{};
    Volume_World::TearDown();
  }
  // The dominant hand half a unit in front of panel point (u, v) of the
  // open page (or of page 2 when closed), pointing at it along -z.
  void Aim(float u, float v) {
    const int p = (menu_flag & 0xF) != 0 ? (menu_flag & 0xF) : 2;
    const Matrix_4x4& second = handedness == 0 ? vr_scene::Hand_Matrix_Left : vr_scene::Hand_Matrix_Right;
    const Vector_4 at = Vector_4(u, v, 0.0f).transform(VR_Menu_Transform(second, Pointer_Heights[p - 1], handedness));
    Aim_Room(at.x, at.y, at.z + 0.5f);
  }
  void Aim_Room(float x, float y, float z) {
    Matrix_4x4& dominant = handedness == 0 ? vr_scene::Hand_Matrix_Right : vr_scene::Hand_Matrix_Left;
    (void)dominant.translate(x, y, z, COMBINE_REPLACE);
  }
  // One frame: the pointer with the trigger as given, then the menu drawn
  // (drawn before as well: a page's frame takes its height when drawn).
  int Frame(float held, int click = 0) {
    (void)volume_steps::Steps().menu_draw();
    std::uint8_t c = std::uint8_t(click);
    float scroll = 0.0f;
    const int taken = volume_steps::Steps().pointer(&window_, &menu_flag, &c, held, &scroll);
    (void)volume_steps::Steps().menu_draw();
    return taken;
  }
  void Aim_Tab(int page) {
    const vr_geometry::Slot s = vr_geometry::Tab_Slot(0, 580, 30, volume_menu::Pages, page - 1);
    Aim(float(s.x) + float(s.w) / 2.0f, float(Pointer_Heights[(menu_flag & 0xF) - 1] + 25));
  }
  int Target() const { return VR_Ray_Now().target; }
  // The mode's window, w x h, in place of the small one, its context current.
  void Big_Window(int w, int h) {
    Win_Handle big = layer_.Window(w, h);
    ASSERT_NE(big, nullptr);
    ASSERT_EQ(OpenGL_PixelFormat_RGB(big), 1);
    (void)OpenGL_Context_Off(handle_, 1);
    handle_ = big;
    ASSERT_EQ(OpenGL_Context_On(handle_, 1), 1);
    window_.Draw_Handle = handle_;
  }
  // Pixels read back (rows bottom-up) kept as vr_volume_pages/`file`.
  static void Keep(const std::vector<std::uint32_t>& pixels, int w, int h, const std::string& file) {
#ifdef VORLAN_VR_VOLUME_ARTEFACTS
    std::vector<std::uint32_t> top_down(pixels.size());
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) top_down[std::size_t(h - 1 - y) * w + x] = pixels[std::size_t(y) * w + x];
    std::filesystem::create_directories(VORLAN_VR_VOLUME_ARTEFACTS);
    EXPECT_EQ(Canvas_Write_Png_Pixels(top_down.data(), top_down.size(), w, h,
                                      (std::string(VORLAN_VR_VOLUME_ARTEFACTS) + file).c_str()),
              1);
#else
    (void)pixels, (void)w, (void)h, (void)file;
#endif
  }

  Cuda_Dispatch_Fct previous_ = nullptr;
};

constexpr int Pointer_Clip = VR_Ray_Scene;  // the first of the mode's scene targets

TEST_F(Volume_Pointer_Test, TheMenuHidesTheClipPlaneOnlyWhileAPageIsOpen) {
  EXPECT_TRUE(VR_Menu_Missing().empty()) << "every page built";
  Aim(300.0f, 200.0f);
  EXPECT_EQ(Frame(0.0f), 1);
  EXPECT_EQ(Target(), VR_Ray_Menu);
  EXPECT_NEAR(VR_Menu_Now().u, 300.0f, 0.5f);
  menu_flag = 0x60;
  EXPECT_EQ(Frame(0.0f), 1);
  EXPECT_EQ(Target(), Pointer_Clip) << "the plane behind the closed menu";
  EXPECT_TRUE(volume_clip::State().hovered);
  const float t = (0.5f - 0.035f + 0.39f) / 5.965f;  // hand to the ring's top face
  EXPECT_NEAR(VR_Ray_Now().distance, t, 1e-4f);
  EXPECT_NEAR(volume_vr::F.pointer_distance, t, 1e-4f) << "the frame's copy";
  // Clipping off: the ray goes on to the measuring table's scene below.
  clip_flag = 0;
  EXPECT_EQ(Frame(0.0f), 1);
  EXPECT_EQ(Target(), VR_Ray_Scene + 1);
  EXPECT_GT(VR_Ray_Now().distance, t);
}

TEST_F(Volume_Pointer_Test, AHeldTriggerKeepsItsTargetUntilReleased) {
  Aim(300.0f, 200.0f);
  (void)Frame(0.0f);
  ASSERT_EQ(Target(), VR_Ray_Menu);
  (void)Frame(1.0f, 1);
  // Off the panel onto the ring's left bar, the trigger still held.
  Aim_Room(0.095f - 0.255f, 0.129f, 0.5f);
  (void)Frame(1.0f);
  EXPECT_EQ(Target(), VR_Ray_Menu);
  EXPECT_FALSE(volume_clip::State().grabbing);
  (void)Frame(0.0f);
  EXPECT_EQ(Target(), Pointer_Clip);
}

TEST_F(Volume_Pointer_Test, ATabLeavesTheOpenPageFirst) {
  struct Case {
    int from, to;
    std::vector<std::uint32_t> on_leave;
  };
  const Case cases[] = {{1, 2, {0x10000u}}, {3, 4, {0x10000u}}, {2, 4, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    menu_flag = std::uint16_t(0x60 | c.from);
    Aim_Tab(c.to);
    (void)Frame(0.0f);
    (void)Frame(0.0f);
    Pointer_Dispatches().clear();
    std::uint8_t click = 1;
    float scroll = 0.0f;
    (void)volume_steps::Steps().pointer(&window_, &menu_flag, &click, 1.0f, &scroll);
    EXPECT_EQ(Pointer_Dispatches(), c.on_leave);
    EXPECT_EQ(menu_flag & 0xF, c.to);
    (void)Frame(0.0f);
  }
}

TEST_F(Volume_Pointer_Test, LeftHandedThePanelHangsLeftOfTheHand) {
  handedness = 1;
  (void)vr_scene::Hand_Matrix_Right.translate(2.0, 0.0, 0.0, COMBINE_REPLACE);
  const Vector_4 corner = Vector_4(0.0f, 0.0f, 0.0f).transform(VR_Menu_Transform(vr_scene::Hand_Matrix_Right, 471, 1));
  EXPECT_NEAR(corner.x, 2.0f - 0.65f, 1e-6f);
  Aim(100.0f, 100.0f);
  (void)Frame(0.0f);
  EXPECT_EQ(Target(), VR_Ray_Menu);
  EXPECT_NEAR(VR_Menu_Now().u, 100.0f, 0.5f);
  EXPECT_NEAR(VR_Menu_Now().v, 100.0f, 0.5f);
}

TEST_F(Volume_Pointer_Test, AGrabMovesThePlanesAndFoldsIntoTheClipFrame) {
  menu_flag = 0x60;
  Start_Request_Word();
  const float s = clip_size;
  const float x = 0.095f + 0.255f, y = 0.129f;
  Aim_Room(x, y, 0.5f);
  (void)Frame(0.0f);
  ASSERT_EQ(Target(), Pointer_Clip);
  (void)Frame(1.0f, 1);
  EXPECT_TRUE(volume_clip::State().grabbing);
  // The hand 0.1 up: the ring and its planes with it.
  Aim_Room(x, y + 0.1f, 0.5f);
  (void)Frame(1.0f);
  EXPECT_EQ(motion & 1, 1);
  EXPECT_NEAR(records[3][3], s - 0.229f, 1e-5f) << "the lower side y = -S + 0.229";
  EXPECT_NEAR(records[0][3], 1.0f - 0.5f, 1e-5f) << "the cut z = 0.5 - 1";
  EXPECT_LT(VR_Ray_Now().distance, 1.0f) << "the ray ends on the moved ring";
  // The pointer drawing hands the move to the voxel stage.
  motion = 1;
  reject = 0;
  ASSERT_EQ(volume_steps::Steps().pointer_draw(), 1);
  EXPECT_EQ(motion, 0);
  EXPECT_EQ(reject, 0x20);
  EXPECT_NE(Requests() & 0x100u, 0u);
  // Let go: the grab is part of the clip frame.
  (void)Frame(0.0f);
  EXPECT_FALSE(volume_clip::State().grabbing);
  const volume_clip::Clip_State& c = volume_clip::State();
  EXPECT_NEAR(c.transform[3][1], 0.229, 1e-6);
  EXPECT_EQ(c.grab, Matrix_4x4());
  // A second grab starts from there.
  (void)Frame(0.0f);
  EXPECT_EQ(Target(), Pointer_Clip);
  (void)Frame(1.0f, 1);
  Aim_Room(x + 0.05f, y + 0.1f, 0.5f);
  (void)Frame(1.0f);
  (void)Frame(0.0f);
  EXPECT_NEAR(volume_clip::State().transform[3][0], 0.145, 1e-6);
  EXPECT_NEAR(volume_clip::State().transform[3][1], 0.229, 1e-6);
}

TEST_F(Volume_Pointer_Test, AGrabLetGoOverANearerPanelStillEnds) {
  menu_flag = 0x60;
  const float x = 0.095f + 0.255f, y = 0.129f;
  Aim_Room(x, y, 0.5f);
  (void)Frame(0.0f);
  ASSERT_EQ(Target(), Pointer_Clip);
  (void)Frame(1.0f, 1);
  // The menu opens in front of the ring while the trigger is held.
  menu_flag = 0x62;
  Aim_Room(x, y + 0.1f, 0.5f);
  (void)Frame(1.0f);
  EXPECT_EQ(Target(), Pointer_Clip);
  (void)Frame(0.0f);
  EXPECT_EQ(Target(), VR_Ray_Menu);
  EXPECT_FALSE(volume_clip::State().grabbing);
  EXPECT_NEAR(volume_clip::State().transform[3][1], 0.229, 1e-6);
  // Moving on does not move the ring.
  Aim_Room(x, y + 0.2f, 0.5f);
  (void)Frame(0.0f);
  EXPECT_NEAR(volume_clip::State().transform[3][1], 0.229, 1e-6);
}

TEST_F(Volume_Pointer_Test, PlanesInVoxelIndicesOfTheWorkVolume) {
  // Voxels of 2 from x = 1, the volume at the room's place: the room plane
  // x = 5 is index 2.
  inc[0] = inc[1] = inc[2] = 2.0f;
  org[0] = 1.0f;
  volume_vr::F.volume_to_room.init();
  records[1][0] = 1.0f;
  records[1][3] = -5.0f;
  ASSERT_NE(volume_steps::Steps().clip_to_voxels, nullptr);
  volume_steps::Steps().clip_to_voxels();
  const float* p = records[1] + 4;
  EXPECT_FLOAT_EQ(p[0] * 2.0f + p[3], 0.0f);
  EXPECT_FLOAT_EQ(p[0], 2.0f);
  EXPECT_FLOAT_EQ(p[1], 0.0f);
  // With the volume half a unit along z in the room, the cut z = 0.5 of the
  // room is index 0 on z.
  (void)volume_vr::F.volume_to_room.translate(0.0, 0.0, 0.5, COMBINE_REPLACE);
  records[0][2] = 1.0f;
  records[0][3] = -0.5f;
  ASSERT_NE(volume_steps::Steps().clip_to_voxels, nullptr);
  volume_steps::Steps().clip_to_voxels();
  EXPECT_FLOAT_EQ(records[0][4 + 3], 0.0f);
  EXPECT_FLOAT_EQ(records[0][4 + 2], 2.0f);
  volume_vr::F.volume_to_room.init();
}

TEST_F(Volume_Pointer_Test, AFarPointerDrawsTheWholeRayRedAndFreesTheBrush) {
  constexpr int W = 120, H = 40;
  Win_Handle big = layer_.Window(W, H);
  ASSERT_NE(big, nullptr);
  ASSERT_EQ(OpenGL_PixelFormat_RGB(big), 1);
  (void)OpenGL_Context_Off(handle_, 1);
  handle_ = big;
  ASSERT_EQ(OpenGL_Context_On(handle_, 1), 1);
  menu_flag = 0x60;
  clip_flag = 0;
  // The ray along +x: the hand turned a quarter about y.
  (void)vr_scene::Hand_Matrix_Right.rot_y(-std::acos(0.0), COMBINE_REPLACE);
  (void)Frame(0.0f);
  const Vector_4 dir = VR_Ray_Now().dir;
  ASSERT_GT(dir.x, 5.0f);
  VR_Ray_Set_Distance(150.0f);
  cuda_flag = 0x10000001u;
  glViewport(0, 0, W, H);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-6.0, 6.0, -2.0, 2.0, -10.0, 10.0);
  ASSERT_EQ(volume_steps::Steps().pointer_draw(), 1);
  glFinish();
  EXPECT_EQ(cuda_flag, 0x1u) << "a distance of 150 is no panel";
  // Red from the hand to the far end at x 6.
  int red = 0, yellow = 0;
  for (int x = W / 2 + 2; x < W - 1; ++x)
    for (int y = H / 2 - 1; y <= H / 2; ++y) {
      red += ogltest::Pixel(x, y) == 0xFF6464u ? 1 : 0;
      yellow += ogltest::Pixel(x, y) == 0xFFFF64u ? 1 : 0;
    }
  EXPECT_GE(red, W / 2 - 4);
  EXPECT_EQ(yellow, 0);
  // Near (a panel 0.5 along): yellow to the hit, the bit set.
  VR_Ray_Set_Distance(0.5f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  ASSERT_EQ(volume_steps::Steps().pointer_draw(), 1);
  glFinish();
  EXPECT_EQ(cuda_flag, 0x10000001u);
  EXPECT_TRUE(ogltest::Pixel(W / 2 + W / 8, H / 2) == 0xFFFF64u || ogltest::Pixel(W / 2 + W / 8, H / 2 - 1) == 0xFFFF64u);
  EXPECT_EQ(ogltest::Pixel(W - 5, H / 2), 0u);
}

TEST_F(Volume_Pointer_Test, ClipPageButtonsAndLevels) {
  Start_Request_Word();
  const VR_Page& page = VR_Page_Clip();
  ASSERT_EQ(page.layout(&window_, 580), 1);
  auto press = [&](float u, float v) {
    const int r = page.hit(u, v, VR_Page_Flag_Click | VR_Page_Flag_On_Frame, 1.0f, 0.0f);
    (void)page.hit(u, v, VR_Page_Flag_On_Frame, 0.0f, 0.0f);
    return r;
  };
  const float row = 128.0f + 15.0f;
  // "On": no refresh of its own, the motion flag carries it.
  clip_flag = 3;
  motion = 0;
  EXPECT_EQ(press(114.0f + 60.0f, row), 0);
  EXPECT_EQ(clip_flag, 1);
  EXPECT_EQ(motion & 1, 1);
  EXPECT_EQ(reject & 0x20, 0x20);
  EXPECT_EQ(Requests() & 0x100u, 0u);
  // "Reset": the base planes and the identity, the mode kept.
  reject = 0x04;
  EXPECT_EQ(press(4 * 114.0f + 60.0f, row), 0);
  EXPECT_EQ(volume_clip::State().transform, Matrix_4x4());
  EXPECT_EQ(clip_flag, 1);
  EXPECT_EQ(reject, 0x24);
  for (int i = 0; i < 5; ++i) {
    float base[4];
    volume_clip::Base_Plane(i, clip_size, base);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(records[i][k], base[k], 1e-6f) << i << " " << k;
  }
  ASSERT_EQ(page.draw(), 1);
  // "Disable": a refresh at once.
  EXPECT_EQ(press(60.0f, row), 1);
  EXPECT_EQ(clip_flag, 0);
  EXPECT_NE(Requests() & 0x100u, 0u);

  // The white level pulled below the black one: the ramp turns round.
  black = 500.0f;
  white = 900.0f;
  ASSERT_EQ(page.draw(), 1);
  EXPECT_EQ(press(7.0f + 30.0f, 60.0f + 15.0f), 1);
  EXPECT_LT(white, black);
}

// The Clip and Volume pages drawn by the menu, seen square on in panel
// units: the ramp's picture reaches the screen, black to white between the
// levels with the yellow marks; kept as vr_volume_pages/*.png.
TEST_F(Volume_Pointer_Test, PagesAsDrawnWithTheRampPicture) {
  struct Shot {
    int page, height;
    const char* file;
  };
  for (const Shot& shot : {Shot{4, 188, "clip_page.png"}, Shot{2, 471, "volume_page.png"}}) {
    SCOPED_TRACE(shot.file);
    const int W = 640, H = shot.height + 120;
    ASSERT_NO_FATAL_FAILURE(Big_Window(W, H));
    menu_flag = std::uint16_t(0x60 | shot.page);
    ASSERT_EQ(volume_steps::Steps().menu_build(&window_), 1);
    glViewport(0, 0, W, H);
    glClearColor(0.0f, 0.0f, 0.3f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-20.0, W - 20.0, -70.0, H - 70.0, -100.0, 100.0);
    glMatrixMode(GL_MODELVIEW);
    const GLfloat light_dir[4] = {0.0f, 0.0f, 1.0f, 0.0f}, white_light[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    glLoadIdentity();
    glLightfv(GL_LIGHT0, GL_POSITION, light_dir);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, white_light);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHTING);
    glEnable(GL_NORMALIZE);
    float m[16];
    glLoadMatrixf((!VR_Menu_Transform(vr_scene::Hand_Matrix_Left, shot.height, 0)).to_float(m));
    ASSERT_EQ(volume_steps::Steps().menu_draw(), 1);
    glFinish();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    const std::vector<std::uint32_t> pixels = ogltest::Pixels(W, H);
    if (shot.page == 4) {
      // Panel point (u, v) is pixel (u + 20, v + 70); the ramp's columns
      // run over grey 0 to 1000, black at 100 and white at 900.
      auto ramp = [&](float grey) { return ogltest::Pixel(20 + 7 + int(grey / 1000.0f * 566.0f), 70 + 15); };
      EXPECT_EQ(ramp(50.0f), 0x000000u);
      EXPECT_EQ(ramp(950.0f), 0xFFFFFFu);
      const std::uint32_t mid = ramp(500.0f);
      EXPECT_NEAR(double(mid & 0xFF), 127.0, 4.0);
      int yellow = 0;
      for (int x = 0; x < W; ++x) yellow += ogltest::Pixel(x, 70 + 15) == 0xFFFF00u ? 1 : 0;
      EXPECT_GE(yellow, 2) << "the two level marks";
    }
    Keep(pixels, W, H, shot.file);
  }
}

// The menu's pages as the headset's eye draws them: the 3D pass's state
// (normals normalised), the measuring table drawn first, as each eye draws
// it before the next eye's menu, then the menu under its millimetre scale,
// seen square on (panel point (u, v) is pixel (u + 20, v + 70)). On every
// page the chosen tab shows its white caption on its face; on the VR page
// the chosen buttons show theirs, the Threshold slider its value under the
// thumb, and the Haptic Feedback caption stands clear above the thumb.
// Kept as vr_volume_pages/headset_page_<n>.png.
class Volume_Menu_Drawn : public Volume_Pointer_Test {
 protected:
  void SetUp() override {
    Volume_Pointer_Test::SetUp();
    if (HasFatalFailure()) return;
    fake_.Add("$VR_HAPTIC", &haptic);
    fake_.Add("$VR_HUD", &hud);
    fake_.Add("$VR_BACKFACE", &backface);
    fake_.Add("$VR_HAND_MODEL", &hand_model);
    fake_.Add("$CUDA_ROI_SAMPLING", &sampling);
    fake_.Add("$CUDA_EDIT_SHAPE", &shape);
    fake_.Add("$CUDA_EDIT_SPEED", &speed);
    fake_.Add("$FILTER_RADIUS", &radius);
  }
  // Page p (1 to 6) drawn as the eye draws it; its pixels, rows bottom-up.
  std::vector<std::uint32_t> Draw_Page(int p, int* w, int* h) {
    const int height = Pointer_Heights[p - 1];
    *w = 640;
    *h = height + 120;
    Big_Window(*w, *h);
    if (HasFatalFailure()) return {};
    menu_flag = std::uint16_t(0x60 | p);
    EXPECT_EQ(volume_steps::Steps().menu_build(&window_), 1);
    glViewport(0, 0, *w, *h);
    glEnable(GL_NORMALIZE);  // as the 3D pass leaves every 3D window's context
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const GLfloat light_dir[4] = {0.0f, 0.0f, 1.0f, 0.0f}, half[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    glLightfv(GL_LIGHT0, GL_POSITION, light_dir);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, half);
    glEnable(GL_LIGHT0);
    EXPECT_EQ(volume_steps::Steps().measure_draw(&window_), 1);
    glClearColor(0.0f, 0.0f, 0.3f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Room metres: the menu hangs at the second hand (the identity) one
    // millimetre a panel unit, 50 right of it and 400 - height up.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    const double left = 0.001 * (50 - 20), bottom = 0.001 * (400 - height - 70);
    glOrtho(left, left + 0.001 * *w, bottom, bottom + 0.001 * *h, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    EXPECT_EQ(volume_steps::Steps().menu_draw(), 1);
    glFinish();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    std::vector<std::uint32_t> pixels = ogltest::Pixels(*w, *h);
    Keep(pixels, *w, *h, "headset_page_" + std::to_string(p) + ".png");
    return pixels;
  }

  std::uint8_t haptic = 5, hud = 0, backface = 1, hand_model = 2, sampling = 1, shape = 1;
  float speed = 10.0f, radius = 6.0f;
};

// Pixels of a panel rectangle (panel units) that are white, and that are
// neither white nor the clear colour.
struct Drawn_Count {
  int white = 0, face = 0;
};
Drawn_Count Count_In(const std::vector<std::uint32_t>& pixels, int w, int x0, int y0, int x1, int y1) {
  Drawn_Count n;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const std::uint32_t c = pixels[std::size_t(y + 70) * w + std::size_t(x + 20)];
      n.white += c == 0xFFFFFFu;
      n.face += c != 0xFFFFFFu && c != 0x00004Cu;
    }
  return n;
}
bool Dark(std::uint32_t c) { return (c >> 16 & 0xFF) < 80 && (c >> 8 & 0xFF) < 80 && (c & 0xFF) < 80; }

TEST_F(Volume_Menu_Drawn, ChosenTabsAndButtonsShowTheirCaptions) {
  // The threshold above the work volume's range, the haptic strength in
  // the middle of its own.
  threshold = 1500.0f;
  for (int p = 1; p <= volume_menu::Pages; ++p) {
    SCOPED_TRACE(p);
    int w = 0, h = 0;
    const std::vector<std::uint32_t> pixels = Draw_Page(p, &w, &h);
    ASSERT_EQ(pixels.size(), std::size_t(w) * h);
    // The chosen tab: its face, lit as the others, with its white caption.
    const vr_geometry::Slot tab = vr_geometry::Tab_Slot(0, 580, 30, volume_menu::Pages, p - 1);
    const int tab_y = Pointer_Heights[p - 1] + 10;
    const Drawn_Count t = Count_In(pixels, w, tab.x + 4, tab_y + 4, tab.x + tab.w - 4, tab_y + 26);
    EXPECT_GT(t.white, 10) << "the caption";
    EXPECT_GT(t.face, 2 * t.white) << "the face under it";
    if (p != 1) continue;
    // The VR page's chosen buttons (no editing: the brush shapes are flat).
    const struct {
      const char* what;
      int x, y, w;
    } chosen[] = {{"HUD Off", 190, 7, 59},     {"back faces Yes", 382, 61, 187}, {"room No", 190, 115, 187},
                  {"hand Touch", 446, 169, 123}, {"hand Right", 190, 277, 187},  {"grouping None", 190, 331, 91}};
    for (const auto& b : chosen) {
      const Drawn_Count n = Count_In(pixels, w, b.x + 5, b.y + 5, b.x + b.w - 5, b.y + 25);
      EXPECT_GT(n.white, 10) << b.what << ": the caption";
      EXPECT_GT(n.face, 2 * n.white) << b.what << ": the key's top";
    }
    // The threshold's value under the thumb, held at the track's right end.
    int value = 0;
    for (int y = 463; y < 473; ++y)
      for (int x = 480; x < 580; ++x) value += Dark(pixels[std::size_t(y + 70) * w + std::size_t(x + 20)]);
    EXPECT_GT(value, 5) << "the threshold's value";
    // "Haptic Feedback" centred on its slider, over the thumb in the middle.
    int caption = 0;
    for (int y = 431; y < 455; ++y)
      for (int x = 281; x < 300; ++x) caption += Dark(pixels[std::size_t(y + 70) * w + std::size_t(x + 20)]);
    EXPECT_GT(caption, 10) << "the caption over the haptic thumb";
  }
}

}  // namespace
