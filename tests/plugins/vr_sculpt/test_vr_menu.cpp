// The headset menu and the controller ray (vr_common): the arithmetic of
// the pick without GL (the menu's place, the meeting with a panel, the
// parameter on the ray, the nearest target, the ray-sphere distance, the
// handle sphere and the light rays), then the menu frame on a headless
// window with a table of recording pages and stand-in panels, the ray
// aimed by the hand matrices as the controller handler leaves them.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "core/opengl/ogl_context.h"
#include "platform/canvas/canvas_png.h"
#include "core/view/vorlan_window.h"
#include "tests/core/opengl/ogl_fixture.h"
#include "tests/plugins/vr_sculpt/vr_world.h"
#include "tests/testkit/capture_sink.h"
#include "vr/lib/widgets/vr_geometry.h"
#include "vr/modes/common/vr_handles.h"
#include "vr/modes/common/vr_menu.h"
#include "vr/modes/common/vr_page.h"
#include "vr/modes/common/vr_ray.h"
#include "vr/modes/common/vr_scene.h"

namespace {

constexpr float Menu_None = VR_Page_No_Hit;

Vector_4 Menu_Point(const Matrix_4x4& m, float u, float v) { return Vector_4(u, v, 0.0f).transform(m); }

TEST(Vr_Menu_Math, TheMenuHangsBesideTheSecondHandOneUnitAMillimetre) {
  Matrix_4x4 hand;
  (void)hand.translate(1.0, 2.0, 3.0, COMBINE_REPLACE);
  struct Case {
    int handedness, height;
    float x;
  };
  // Left-handed: 650 units to the left (frame width 600 + 50).
  for (const Case& c : {Case{0, 548, 50.0f}, Case{1, 548, -650.0f}, Case{1, 263, -650.0f}}) {
    SCOPED_TRACE(c.handedness);
    const Matrix_4x4 m = VR_Menu_Transform(hand, c.height, c.handedness);
    const Vector_4 p = Menu_Point(m, 0.0f, 0.0f);
    EXPECT_NEAR(p.x, 1.0f + c.x * 0.001f, 1e-6f);
    EXPECT_NEAR(p.y, 2.0f + (400.0f - float(c.height)) * 0.001f, 1e-6f);
    EXPECT_NEAR(p.z, 3.0f - 0.1f, 1e-6f);
    const Vector_4 q = Menu_Point(m, 100.0f, 0.0f);
    EXPECT_NEAR(q.x - p.x, 0.1f, 1e-6f) << "100 units are 10 cm";
  }
}

TEST(Vr_Menu_Math, ThePanelPlaneIsMetInFrontOnly) {
  const Matrix_4x4 panel = VR_Menu_Transform(Matrix_4x4(), 548, 0);
  const Vector_4 target = Menu_Point(panel, 200.0f, 120.0f);
  struct Case {
    const char* what;
    Vector_4 origin, far;
    int met;
  };
  const Vector_4 in_front = target + Vector_4(0.0f, 0.0f, 0.5f);
  const Case cases[] = {
      {"towards the panel", in_front, target - Vector_4(0.0f, 0.0f, 5.0f), 1},
      {"pointing away", in_front, in_front + Vector_4(0.0f, 0.0f, 5.0f), 0},
      {"along the plane", in_front, in_front + Vector_4(5.0f, 0.0f, 0.0f), 0},
      {"starting behind it, going further", target - Vector_4(0.0f, 0.0f, 0.5f), target - Vector_4(0.0f, 0.0f, 5.0f), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    float u = 0.0f, v = 0.0f, t = -1.0f;
    ASSERT_EQ(VR_Panel_Meet(panel, c.origin, c.far, &u, &v, &t), c.met);
    if (c.met == 0) continue;
    EXPECT_NEAR(u, 200.0f, 1e-2f);
    EXPECT_NEAR(v, 120.0f, 1e-2f);
    EXPECT_NEAR(t, 0.5f / 5.5f, 1e-5f);
  }
}

TEST(Vr_Menu_Math, TheRayParameterReadsTheLongestComponent) {
  const Vector_4 origin(0.2f, 1.0f, 0.3f);
  // Straight down -z: the signed choice took x or y, both 0, and divided
  // by zero; a negative leading component picked a short one.
  for (const Vector_4& dir : {Vector_4(0.0f, 0.0f, -6.0f), Vector_4(0.01f, 0.02f, -6.0f), Vector_4(-4.0f, 0.5f, 0.0f),
                              Vector_4(0.0f, -3.0f, 0.0f), Vector_4(1.0f, 1.0f, 1.0f)}) {
    const Vector_4 point = origin + dir * 0.375f;
    EXPECT_NEAR(VR_Ray_Param(point, origin, dir), 0.375f, 1e-5f) << dir.x << ' ' << dir.y << ' ' << dir.z;
  }
  EXPECT_EQ(VR_Ray_Param(origin, origin, Vector_4()), Menu_None);
}

TEST(Vr_Menu_Math, TheNearestTargetWinsAndTiesKeepTheEarlier) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    std::vector<float> t;
    int nearest;
  };
  const Case cases[] = {
      {{0.3f, 0.2f, 0.4f}, 1},         {{0.2f, 0.2f, 0.2f}, 0},          {{Menu_None, 0.5f, 0.5f}, 1},
      {{-0.1f, 0.7f, Menu_None}, 1},   {{Menu_None, Menu_None, Menu_None}, -1}, {{nan, 0.9f, 0.8f}, 2},
      {{0.0f, 0.0f, 1.0f}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(VR_Ray_Nearest(c.t.data(), int(c.t.size())), c.nearest);
}

TEST(Vr_Menu_Math, RaySphereDistance) {
  const Vector_4 centre(1.0f, 2.0f, 3.0f);
  struct Case {
    const char* what;
    Vector_4 o, d;
    float t;
  };
  const Case cases[] = {
      {"from outside", Vector_4(-4.0f, 2.0f, 3.0f), Vector_4(1.0f, 0.0f, 0.0f), 4.0f},
      {"in units of the direction's length", Vector_4(-4.0f, 2.0f, 3.0f), Vector_4(2.0f, 0.0f, 0.0f), 2.0f},
      {"grazing: the single root", Vector_4(-4.0f, 3.0f, 3.0f), Vector_4(1.0f, 0.0f, 0.0f), 5.0f},
      {"grazing behind", Vector_4(6.0f, 3.0f, 3.0f), Vector_4(1.0f, 0.0f, 0.0f), Menu_None},
      {"starting inside: the exit", Vector_4(1.5f, 2.0f, 3.0f), Vector_4(-1.0f, 0.0f, 0.0f), 1.5f},
      {"wholly behind", Vector_4(4.0f, 2.0f, 3.0f), Vector_4(1.0f, 0.0f, 0.0f), Menu_None},
      {"missing", Vector_4(-4.0f, 3.5f, 3.0f), Vector_4(1.0f, 0.0f, 0.0f), Menu_None},
      {"no direction", Vector_4(-4.0f, 2.0f, 3.0f), Vector_4(), Menu_None},
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(VR_Ray_Sphere(centre, 1.0f, c.o, c.d), c.t) << c.what;
}

TEST(Vr_Menu_Math, HandleSphereAndLightRays) {
  const std::vector<float>& mesh = VR_Sphere_Mesh();
  ASSERT_EQ(mesh.size(), 1800u) << "6 faces of 5 x 5 quads";
  for (std::size_t i = 0; i < mesh.size(); i += 3)
    ASSERT_NEAR(std::sqrt(mesh[i] * mesh[i] + mesh[i + 1] * mesh[i + 1] + mesh[i + 2] * mesh[i + 2]), 1.0, 1e-6);
  // The first quad of the +z face: P(1, 0), P(1, 1), P(0, 1), P(0, 0).
  const float corners[4][3] = {{-1.0f, 0.6f, 1.0f}, {-0.6f, 0.6f, 1.0f}, {-0.6f, 1.0f, 1.0f}, {-1.0f, 1.0f, 1.0f}};
  for (int c = 0; c < 4; ++c) {
    const double n = std::sqrt(double(corners[c][0]) * corners[c][0] + corners[c][1] * corners[c][1] + 1.0);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(mesh[std::size_t(3 * c + i)], corners[c][i] / n, 1e-6) << c;
  }
  // Every face covers its own sixth: the quads' centres point along one
  // axis each, 25 to a half-axis.
  std::map<int, int> per_face;
  for (int q = 0; q < VR_Sphere_Quads; ++q) {
    float s[3] = {0, 0, 0};
    for (int c = 0; c < 4; ++c)
      for (int i = 0; i < 3; ++i) s[i] += mesh[std::size_t(12 * q + 3 * c + i)];
    int axis = 0;
    for (int i = 1; i < 3; ++i)
      if (std::fabs(s[i]) > std::fabs(s[axis])) axis = i;
    ++per_face[axis * 2 + (s[axis] > 0 ? 1 : 0)];
  }
  ASSERT_EQ(per_face.size(), 6u);
  for (const auto& [face, n] : per_face) EXPECT_EQ(n, 25) << face;

  const std::vector<float> rays = VR_Light_Ray_Mesh();
  ASSERT_EQ(rays.size(), std::size_t(3 * VR_Light_Ray_Vertices));
  for (int q = 0; q < VR_Sphere_Quads; ++q)
    for (int i = 0; i < 3; ++i) {
      const float v = mesh[std::size_t(12 * q + i)];
      ASSERT_FLOAT_EQ(rays[std::size_t(6 * q + i)], 1.5f * v) << q;
      ASSERT_FLOAT_EQ(rays[std::size_t(6 * q + 3 + i)], 200.0f * v) << q;
    }
}

// ---------------------------------------------------------------- the frame

constexpr int Menu_Page_Nb = 9;
const int Menu_Heights[Menu_Page_Nb] = {548, 559, 559, 323, 263, 443, 416, 529, 680};
const char* const Menu_Captions[Menu_Page_Nb] = {"VR", "Keys", "Light", "ROI", "Clean", "Rot.", "Proj.", "Fill", "Mask"};

// What the recording pages were asked.
struct Menu_Calls {
  int enter[Menu_Page_Nb + 1] = {}, leave[Menu_Page_Nb + 1] = {}, layout[Menu_Page_Nb + 1] = {};
  int hits = 0, scene = 0;
};
Menu_Calls menu_calls;

template <int P>
VR_Page Menu_Recording_Page() {
  VR_Page page;
  page.name = [] { return Menu_Captions[P - 1]; };
  page.enter = [](int p) { return ++menu_calls.enter[p], 1; };
  page.leave = [](int p) { return ++menu_calls.leave[p], 1; };
  page.layout = [](Vorlan_Window*, int width) { return width == 580 ? (++menu_calls.layout[P], 1) : 0; };
  page.ray_distance = [](int, float, float) { return Menu_None; };
  page.hit = [](float, float, int, float, float) { return ++menu_calls.hits, 0; };
  page.scene_action = [](int, float, float) { return ++menu_calls.scene, 0; };
  page.height = [] { return Menu_Heights[P - 1]; };
  return page;
}
// Pages 1 to 3 and 5 to 9 record; page 4 is not built.
VR_Page_Table Menu_Table() {
  VR_Page_Table t;
  t.column[0] = Menu_Recording_Page<1>();
  t.column[1] = Menu_Recording_Page<2>();
  t.column[2] = Menu_Recording_Page<3>();
  t.missing[3] = "ROI";
  t.column[4] = Menu_Recording_Page<5>();
  t.column[5] = Menu_Recording_Page<6>();
  t.column[6] = Menu_Recording_Page<7>();
  t.column[7] = Menu_Recording_Page<8>();
  t.column[8] = Menu_Recording_Page<9>();
  return t;
}
const VR_Page_Table menu_table = Menu_Table();

// The stand-ins of the option and undo panels: a fixed distance and a hit
// that answers what the test says.
struct Menu_Panel {
  float t = Menu_None;
  int answer = 1, hits = 0, deselects = 0;
};
Menu_Panel menu_option, menu_undo;
const VR_Ray_Panels menu_panels{
    {"option panel", [](int, float, float) { return menu_option.t; },
     [](Vorlan_Window*, int, float, float) { return ++menu_option.hits, menu_option.answer; },
     [] { ++menu_option.deselects; }},
    {"undo panel", [](int, float, float) { return menu_undo.t; },
     [](Vorlan_Window*, int, float, float) { return ++menu_undo.hits, menu_undo.answer; },
     [] { ++menu_undo.deselects; }},
};

class Vr_Menu : public ::testing::Test {
 protected:
  void SetUp() override {
    ogltest::Fresh_Gl_Run();
    vars_.Register(fake_);
    fake_.Add("$VR_MENU_FLAG", &flag_);
    fake_.Add("$VR_HANDEDNESS", &handedness_);
    fake_.Add("$VR_BOX", &box_);
    fake_.Add("$VR_EDIT", &edit_);
    fake_.Add("$CUDA_FLAG", &cuda_flag_);
    handle_ = ogltest::Current_Window(layer_, 64, 64);
    ASSERT_NE(handle_, nullptr);
    window_.Draw_Handle = handle_;
    menu_calls = Menu_Calls{};
    menu_option = Menu_Panel{};
    menu_undo = Menu_Panel{};
    vr_scene::Hand_Matrix_Left.init();
    vr_scene::Hand_Matrix_Right.init();
    vr_scene::Hand_Shown[0] = vr_scene::Hand_Shown[1] = true;  // both controllers tracked
    VR_Menu_Use(&menu_table);
    VR_Ray_Use(&menu_panels);
    VR_Ray_Reset();
    flag_ = 0x90;
    ASSERT_EQ(VR_Menu_Layout(&window_), 1);
  }
  void TearDown() override {
    VR_Menu_Use(nullptr);
    VR_Ray_Use(nullptr);
    if (handle_ != nullptr) (void)OpenGL_Context_Off(handle_, 1);
  }
  int Open_Page() const { return flag_ & 0xF; }
  // The dominant hand half a metre in front of panel point (u, v) of the
  // open page, pointing at it.
  void Aim(float u, float v) {
    const int h = Menu_Heights[Open_Page() - 1];
    const Matrix_4x4& second = handedness_ == 0 ? vr_scene::Hand_Matrix_Left : vr_scene::Hand_Matrix_Right;
    const Vector_4 p = Menu_Point(VR_Menu_Transform(second, h, handedness_), u, v);
    Matrix_4x4& dominant = handedness_ == 0 ? vr_scene::Hand_Matrix_Right : vr_scene::Hand_Matrix_Left;
    (void)dominant.translate(p.x, p.y, p.z + 0.5, COMBINE_REPLACE);
  }
  void Aim_Away() { (void)(handedness_ == 0 ? vr_scene::Hand_Matrix_Right : vr_scene::Hand_Matrix_Left).rot_y(3.14159, COMBINE_REPLACE); }
  // A tab's middle on the open page.
  void Aim_Tab(int page) {
    const vr_geometry::Slot s = vr_geometry::Tab_Slot(0, 580, 30, Menu_Page_Nb, page - 1);
    Aim(float(s.x) + float(s.w) / 2.0f, float(Menu_Heights[Open_Page() - 1] + 25));
  }
  // One frame: the pick with the trigger as given, then the menu drawn.
  int Frame(float held, int click = 0) {
    const int taken = VR_Ray_Pick(&window_, flag_, click, held, 0.0f);
    (void)VR_Menu_Draw();
    return taken;
  }
  // Hover, then a click on the next frame, trigger released after.
  void Click() {
    (void)Frame(0.0f);
    (void)Frame(1.0f, 1);
    (void)Frame(0.0f);
  }

  coretest::Fake_Variables fake_;
  ogltest::Variables vars_;
  ogltest::Layer layer_{"headless"};
  Win_Handle handle_ = nullptr;
  Vorlan_Window window_;
  std::uint16_t flag_ = 0x90;
  std::uint8_t handedness_ = 0, box_ = 1, edit_ = 0;
  std::uint32_t cuda_flag_ = 0;
};

TEST_F(Vr_Menu, LayoutCallsEveryPageAndNamesTheMissing) {
  for (int p = 1; p <= Menu_Page_Nb; ++p) EXPECT_EQ(menu_calls.layout[p], p == 4 ? 0 : 1) << p;
  EXPECT_EQ(VR_Menu_Missing(), std::vector<std::string>{"ROI"});
  // A page that is not built opens as an empty frame.
  flag_ = 0x94;
  EXPECT_EQ(VR_Menu_Draw(), 1);
  EXPECT_EQ(VR_Menu_Now().frame_height, 70);
}

TEST_F(Vr_Menu, ExitClosesAndTheNextOpeningEntersAgain) {
  flag_ = 0x91;
  ASSERT_EQ(VR_Menu_Draw(), 1);
  EXPECT_EQ(menu_calls.enter[1], 1);
  EXPECT_EQ(VR_Menu_Now().frame_height, 548 + 70);
  Aim(290.0f, -30.0f);
  EXPECT_EQ(Frame(0.0f), 1);
  EXPECT_EQ(VR_Ray_Now().target, VR_Ray_Menu);
  EXPECT_LT(VR_Ray_Now().distance, 1.0f);
  EXPECT_EQ(Open_Page(), 1) << "hovering the button leaves the menu open";
  (void)Frame(1.0f, 1);
  EXPECT_EQ(Open_Page(), 0);
  EXPECT_EQ(VR_Ray_Now().distance, Menu_None);
  EXPECT_EQ(VR_Menu_Now().frame_height, 0);
  (void)Frame(0.0f);
  flag_ |= 1;
  (void)Frame(0.0f);
  EXPECT_EQ(menu_calls.enter[1], 2);
}

// A session with another page count than the last (the menu word says how
// many) gets a strip of that many tabs, not the last session's.
TEST_F(Vr_Menu, TheTabStripFollowsEachSessionsPageCount) {
  flag_ = 0x32;  // three pages, the second open
  ASSERT_EQ(VR_Menu_Layout(&window_), 1);
  (void)Frame(0.0f);
  const vr_geometry::Slot s = vr_geometry::Tab_Slot(0, 580, 30, 3, 2);
  Aim(float(s.x) + float(s.w) / 2.0f, float(Menu_Heights[Open_Page() - 1] + 25));
  Click();
  EXPECT_EQ(Open_Page(), 3);
}

// However the menu closes, the page it showed is left once (the Mask page
// turns its surfaces off there) and entered again at the next opening.
TEST_F(Vr_Menu, ClosingTheMenuLeavesThePageShownOnce) {
  flag_ = 0x92;
  (void)Frame(0.0f);
  Aim_Tab(3);
  Click();
  ASSERT_EQ(Open_Page(), 3);
  (void)Frame(0.0f);
  ASSERT_EQ(menu_calls.enter[3], 1);
  flag_ &= ~0xF;  // closed by the controllers' menu action, the ray elsewhere
  (void)Frame(0.0f);
  (void)Frame(0.0f);
  EXPECT_EQ(menu_calls.leave[3], 1);
  flag_ |= 3;
  (void)Frame(0.0f);
  EXPECT_EQ(menu_calls.enter[3], 2) << "the same page opened again is entered";
  Aim(290.0f, -30.0f);  // "Exit"
  (void)Frame(0.0f);
  (void)Frame(1.0f, 1);
  EXPECT_EQ(Open_Page(), 0);
  (void)Frame(0.0f);
  EXPECT_EQ(menu_calls.leave[3], 2);
  EXPECT_EQ(menu_calls.leave[2], 1) << "page 2 was left once, at the tab switch";
}

TEST_F(Vr_Menu, SwitchingBetweenPagesOfOneHeightEntersTheNewPage) {
  flag_ = 0x92;
  (void)Frame(0.0f);
  ASSERT_EQ(menu_calls.enter[2], 1);
  Aim_Tab(3);
  Click();
  ASSERT_EQ(Open_Page(), 3);
  EXPECT_EQ(menu_calls.leave[2], 1);
  EXPECT_EQ(menu_calls.enter[3], 1) << "Keys and Light are both 559 high";
  Click();  // the same tab again: left and entered once more
  EXPECT_EQ(Open_Page(), 3);
  EXPECT_EQ(menu_calls.leave[3], 1);
  EXPECT_EQ(menu_calls.enter[3], 2);
  Aim_Tab(2);
  Click();
  EXPECT_EQ(Open_Page(), 2);
  EXPECT_EQ(menu_calls.enter[2], 2);
}

// A page named in the word by a script leaves the page shown before it is
// entered, as a tab press does.
TEST_F(Vr_Menu, APageNamedInTheWordLeavesTheOneShown) {
  flag_ = 0x92;
  (void)Frame(0.0f);
  ASSERT_EQ(menu_calls.enter[2], 1);
  flag_ = (flag_ & ~0xF) | 5;
  (void)Frame(0.0f);
  EXPECT_EQ(menu_calls.leave[2], 1);
  EXPECT_EQ(menu_calls.enter[5], 1);
  (void)Frame(0.0f);
  EXPECT_EQ(menu_calls.leave[5], 0) << "the same page drawn again is not left";
  EXPECT_EQ(menu_calls.enter[5], 1);
}

TEST_F(Vr_Menu, ATriggerHeldBeforeReachingAPanelTakesNothingUntilReleased) {
  flag_ = 0x91;
  menu_option.t = 0.05f;
  Aim_Away();
  EXPECT_EQ(Frame(1.0f), 0);
  Aim(290.0f, 200.0f);
  EXPECT_EQ(Frame(1.0f), 0);
  EXPECT_EQ(Frame(1.0f, 1), 0);
  EXPECT_EQ(VR_Ray_Now().target, VR_Ray_None);
  EXPECT_EQ(menu_calls.hits + menu_option.hits, 0);
  // A pushed stick holds the ray as the trigger does.
  EXPECT_EQ(VR_Ray_Pick(&window_, flag_, 0, 0.0f, 0.5f), 0);
  EXPECT_EQ(Frame(0.0f), 1);
  EXPECT_EQ(VR_Ray_Now().target, VR_Ray_Option) << "the option panel is nearer";
  // Held, the target keeps the ray whatever comes nearer.
  menu_undo.t = 0.01f;
  edit_ = 1;
  EXPECT_EQ(Frame(1.0f), 1);
  EXPECT_EQ(VR_Ray_Now().target, VR_Ray_Option);
  EXPECT_EQ(Frame(0.0f), 1);
  EXPECT_EQ(VR_Ray_Now().target, VR_Ray_Undo);
  EXPECT_EQ(menu_option.deselects, 1);
}

TEST_F(Vr_Menu, TargetsByDistanceTiesKeepTheEarlier) {
  flag_ = 0x91;
  (void)Frame(0.0f);
  Aim(290.0f, 200.0f);
  (void)Frame(0.0f);
  ASSERT_EQ(VR_Ray_Now().target, VR_Ray_Menu);
  const float menu_t = VR_Ray_Now().distance;
  struct Case {
    const char* what;
    float option, undo;
    std::uint8_t box, edit;
    int target;
  };
  const Case cases[] = {
      {"panels farther", menu_t + 0.1f, menu_t + 0.1f, 1, 1, VR_Ray_Menu},
      {"option nearer", menu_t / 2, Menu_None, 1, 1, VR_Ray_Option},
      {"option as near as the menu", menu_t, Menu_None, 1, 1, VR_Ray_Menu},
      {"option and undo tied", menu_t / 2, menu_t / 2, 1, 1, VR_Ray_Option},
      {"undo nearest", menu_t / 2, menu_t / 4, 1, 1, VR_Ray_Undo},
      {"undo nearest but not editing", menu_t / 2, menu_t / 4, 1, 0, VR_Ray_Option},
      {"no box: only the menu", menu_t / 2, menu_t / 4, 0, 1, VR_Ray_Menu},
      {"a negative distance is none", -0.01f, Menu_None, 1, 1, VR_Ray_Menu},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    menu_option.t = c.option;
    menu_undo.t = c.undo;
    box_ = c.box;
    edit_ = c.edit;
    EXPECT_EQ(Frame(0.0f), 1);
    EXPECT_EQ(VR_Ray_Now().target, c.target);
  }
  // The menu closed: nothing but the panels.
  flag_ &= 0xFFF0;
  box_ = 0;
  EXPECT_EQ(Frame(0.0f), 0);
  EXPECT_EQ(VR_Ray_Now().target, VR_Ray_None);
}

TEST_F(Vr_Menu, AHitAnsweringZeroLeavesTheRayAtItsFarPoint) {
  menu_option.t = 0.25f;
  menu_option.answer = 0;
  Aim_Away();
  EXPECT_EQ(Frame(0.0f), 1);
  EXPECT_EQ(VR_Ray_Now().target, VR_Ray_Option);
  EXPECT_EQ(VR_Ray_Now().distance, Menu_None);
  cuda_flag_ = 0x10000000u;
  ASSERT_EQ(VR_Ray_Draw(), 1);
  EXPECT_EQ(cuda_flag_, 0u) << "the ray is on no panel";
  const VR_Ray_State no_hit = VR_Ray_Now();
  const Vector_4 far = no_hit.origin + no_hit.dir;
  EXPECT_FLOAT_EQ(no_hit.end.dist(far), 0.0f);

  menu_option.answer = 1;
  EXPECT_EQ(Frame(0.0f), 1);
  ASSERT_EQ(VR_Ray_Draw(), 1);
  EXPECT_EQ(cuda_flag_, 0x10000000u);
  const VR_Ray_State hit = VR_Ray_Now();
  EXPECT_NEAR(hit.end.dist(hit.origin), 0.25f * hit.dir.norm(), 1e-4f);
}

// The menu of page 1 seen from the front with the ray on it, a handle
// sphere and a light's rays beside it; kept as vr_menu/vr_menu_frame.png.
TEST_F(Vr_Menu, DrawsTheFrameTheRayAndTheHandles) {
  constexpr int W = 280, H = 300;
  Win_Handle big = layer_.Window(W, H);
  ASSERT_NE(big, nullptr);
  ASSERT_EQ(OpenGL_PixelFormat_RGB(big), 1);
  (void)OpenGL_Context_Off(handle_, 1);
  handle_ = big;
  ASSERT_EQ(OpenGL_Context_On(handle_, 1), 1);
  window_.Draw_Handle = handle_;
  ASSERT_EQ(VR_Menu_Layout(&window_), 1);
  testkit::Capture_Sink sink;
  flag_ = 0x91;
  // The dominant hand to the right of the panel, the ray going left and
  // slightly away, meeting the page at (353, 448).
  (void)vr_scene::Hand_Matrix_Right.rot_y(1.2, COMBINE_REPLACE);
  (void)vr_scene::Hand_Matrix_Right.translate(0.66, 0.3, 0.0, COMBINE_POST);
  ASSERT_EQ(VR_Menu_Draw(), 1) << "the frame takes the page's height when drawn";
  ASSERT_EQ(VR_Ray_Pick(&window_, flag_, 0, 0.0f, 0.0f), 1);
  ASSERT_EQ(VR_Ray_Now().target, VR_Ray_Menu);
  EXPECT_NEAR(VR_Menu_Now().u, 353.0f, 2.0f);
  EXPECT_NEAR(VR_Menu_Now().v, 448.0f, 1.0f);

  glViewport(0, 0, W, H);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0.0, 0.7, -0.25, 0.5, -2.0, 2.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  const GLfloat light_dir[4] = {0.0f, 0.0f, 1.0f, 0.0f}, white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  glLightfv(GL_LIGHT0, GL_POSITION, light_dir);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
  glEnable(GL_LIGHT0);
  glEnable(GL_NORMALIZE);
  ASSERT_EQ(VR_Menu_Draw(), 1);
  ASSERT_EQ(VR_Ray_Draw(), 1);
  EXPECT_EQ(cuda_flag_, 0x10000000u) << "the ray is on a panel";
  ASSERT_EQ(VR_Draw_Sphere(Point_3D(2, 0.15f, -0.18f, 0.0f), 0.03f, 0x0000FFu), 1);
  ASSERT_EQ(VR_Draw_Light_Rays(Point_3D(2, 0.5f, -0.18f, 0.0f), 0.0005f, 0x00FFFFu, 30.0f), 1);
  ASSERT_EQ(VR_Draw_Sphere(Point_3D(2, 0.5f, -0.18f, 0.0f), 0.01f, 0x00FFFFu), 1) << "the buffers again";
  glFinish();
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  EXPECT_FALSE(sink.contains(Level_Trace, "OpenGL Error"));

  const auto at = [&](float x, float y) {
    return ogltest::Pixel(int(x / 0.7f * W), int((y + 0.25f) / 0.75f * H));
  };
  EXPECT_NE(at(0.34f, 0.0f), 0u) << "the page's frame";
  EXPECT_EQ(at(0.68f, -0.22f), 0u) << "outside the frame";
  bool ray_seen = false;  // a line one pixel wide: a row or two about y = 0.3
  for (float dy = -0.005f; dy <= 0.005f; dy += 0.0025f) ray_seen = ray_seen || at(0.60f, 0.3f + dy) == 0xFFFF64u;
  EXPECT_TRUE(ray_seen) << "the ray, yellow on a panel";
  EXPECT_EQ(at(0.15f, -0.18f) & 0xFF0000u, 0xFF0000u) << "the red sphere";
  const std::vector<std::uint32_t> pixels = ogltest::Pixels(W, H);
  int yellow_rays = 0;
  for (int y = 0; y < int(0.1f / 0.75f * H); ++y)
    for (int x = int(0.4f / 0.7f * W); x < W; ++x) yellow_rays += (pixels[std::size_t(y) * W + x] & 0xFFFF00u) != 0;
  EXPECT_GT(yellow_rays, 100) << "the light's rays";

#ifdef VORLAN_VR_ARTEFACTS
  std::vector<std::uint32_t> top_down(pixels.size());
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) top_down[std::size_t(H - 1 - y) * W + x] = pixels[std::size_t(y) * W + x];
  const std::string folder = std::string(VORLAN_VR_ARTEFACTS) + "vr_menu/";
  std::filesystem::create_directories(folder);
  EXPECT_EQ(Canvas_Write_Png_Pixels(top_down.data(), top_down.size(), W, H, (folder + "vr_menu_frame.png").c_str()), 1);
#endif
}

// In the mode itself: a menu opened (the word as the controller handler
// sets it) shows in both eyes of the headset without a GL error; both eyes
// are kept as vr_menu/vr_menu_eyes.png.
class Vr_Menu_Session : public vrtest::Vr_World {
 protected:
  // Pixels of eye e that differ between two submitted frames (the room
  // behind the menu is lit too, so lit pixels alone do not show it).
  static int Menu_Changed(const Headset_Sim_Capture_Frame& a, const Headset_Sim_Capture_Frame& b, int e) {
    int n = 0;
    const std::vector<std::uint8_t>& pa = a.eye[e];
    const std::vector<std::uint8_t>& pb = b.eye[e];
    if (pa.size() != pb.size()) return -1;
    for (std::size_t i = 0; i + 3 < pa.size(); i += 4)
      n += pa[i] != pb[i] || pa[i + 1] != pb[i + 1] || pa[i + 2] != pb[i + 2];
    return n;
  }
};

TEST_F(Vr_Menu_Session, AnOpenMenuShowsInBothEyes) {
  Start_Vr();
  ASSERT_NE(vr_, nullptr);
  Headset_Sim_Capture(true, 2);
  ASSERT_EQ(vr_->Ctrl_Open(0), 1);
  ASSERT_EQ(Frame(), 1);
  const Headset_Sim_Capture_Frame closed = Headset_Sim_Captured().back();
  std::uint16_t* flag = Var<std::uint16_t>("$VR_MENU_FLAG");
  ASSERT_NE(flag, nullptr);
  Store<std::uint16_t>("$VR_MENU_FLAG", std::uint16_t(*flag | 1));
  ASSERT_EQ(Frame(), 1);
  ASSERT_EQ(Frame(), 1);
  const Headset_Sim_Capture_Frame open = Headset_Sim_Captured().back();
  for (int e = 0; e < 2; ++e) EXPECT_GT(Menu_Changed(open, closed, e), 1000) << "eye " << e;
  EXPECT_FALSE(Said(Level_Trace, "OpenGL Error"));
#ifdef VORLAN_VR_ARTEFACTS
  const int w = open.viewport[0].w, h = open.viewport[0].h;
  std::vector<std::uint32_t> both(std::size_t(2 * w) * h);
  for (int e = 0; e < 2; ++e)
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const std::uint8_t* p = &open.eye[e][(std::size_t(y) * w + x) * 4];
        both[std::size_t(y) * 2 * w + std::size_t(e) * w + x] = (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
      }
  const std::string folder = std::string(VORLAN_VR_ARTEFACTS) + "vr_menu/";
  std::filesystem::create_directories(folder);
  EXPECT_EQ(Canvas_Write_Png_Pixels(both.data(), both.size(), 2 * w, h, (folder + "vr_menu_eyes.png").c_str()), 1);
#endif
  ASSERT_EQ(vr_->Ctrl_Close(), 1);
}

}  // namespace
